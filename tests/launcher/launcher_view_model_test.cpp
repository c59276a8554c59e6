/*
 * Tests the launcher view-model: list and card heights and row hit-testing from one row geometry,
 * the scroll offset that centres a selected row, per-mode placeholders, each row kind's icon, text
 * and trailing label, the hover rule for pointer selection, and leaving sub-modes. Row cases run
 * on the simulated desktop so state-read names such as Caffeinate resolve; back navigation builds
 * a LauncherEngine over a clipboard store given an empty path, a snippet store on the simulated
 * defaults and an app catalog.
 */
#include <gtest/gtest.h>

#include "app/defaults.h"
#include "clipboard/clipboard_history_store.h"
#include "launcher/app_catalog.h"
#include "launcher/launcher_engine.h"
#include "launcher/launcher_view_model.h"
#include "snippets/snippet_store.h"
#include "support/sim_fixture.h"

namespace orlune::launcher::view {
namespace {

using IconKind = RowIcon::Kind;

clipboard::ClipboardEntry textEntry(std::string text) {
  return {platform::Uuid::random(), std::move(text), std::nullopt, std::nullopt, 0};
}

clipboard::ClipboardEntry imageEntry() {
  const auto id = platform::Uuid::random();
  return {id, "Image", clipboard::imageFileName(id), std::string(64, 'a'), 0};
}

snippets::TextSnippet snippet(snippets::SnippetContent content) {
  return snippets::TextSnippet(platform::Uuid::random(), "Greeting", "hi", std::move(content), 0,
                               0);
}

// The list is 42 points per row plus 12 of padding, capped at eight rows (348); the card adds the
// 62-point search bar and a 1-point divider, and with no rows both list and divider go.
TEST(LauncherViewModel, ListAndCardHeights) {
  struct Case {
    std::size_t rows;
    double list;
    double card;
  } cases[] = {
      {0, 0, 62},     // the search bar alone, no divider
      {1, 54, 117},   // 62 + 1 + 54
      {3, 138, 201},  // 3 × 42 + 12
      {8, 348, 411},  // the last size that shows every row
      {20, 348, 411}, // more rows scroll
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listHeight(c.rows), c.list) << c.rows;
    EXPECT_EQ(cardHeight(c.rows), c.card) << c.rows;
  }
}

// Rows start 6 points down and are 40 tall with 2 between, so row i spans 6 + 42i to 46 + 42i;
// 46.5 falls in a gap, and 132 is where a fourth row would start.
TEST(LauncherViewModel, RowsUnderAPointAndTheCentredScrollOffset) {
  EXPECT_EQ(rowAt(5.9, 3), std::nullopt);  // the padding above the first row
  EXPECT_EQ(rowAt(6, 3), 0u);
  EXPECT_EQ(rowAt(45.9, 3), 0u);
  EXPECT_EQ(rowAt(46.5, 3), std::nullopt);  // the spacing between rows
  EXPECT_EQ(rowAt(48, 3), 1u);
  EXPECT_EQ(rowAt(6 + 3 * 42, 3), std::nullopt);

  // Twenty rows in a 348-point list: row 15's middle (6 + 15 × 42 + 20 = 656) goes to
  // the list's middle (174); the first rows cannot scroll and the last stop at the end.
  EXPECT_EQ(centredScrollOffset(15, 20), 656 - 174);
  // Row 2's middle is 110, above half the list, so the offset clamps at 0.
  EXPECT_EQ(centredScrollOffset(2, 20), 0);
  // Row 19's middle, 824, would need 650, but the content is 12 + 20 × 42 - 2 = 850 tall, so the
  // offset stops at 850 - 348 = 502.
  EXPECT_EQ(centredScrollOffset(19, 20), 12 + 20 * 42 - 2 - 348);
  EXPECT_EQ(centredScrollOffset(2, 3), 0);
}

TEST(LauncherViewModel, PlaceholdersByMode) {
  EXPECT_EQ(searchPlaceholder(LauncherMode::main), "Search apps and commands…");
  EXPECT_EQ(searchPlaceholder(LauncherMode::clipboardHistory), "Search clipboard history…");
  EXPECT_EQ(searchPlaceholder(LauncherMode::fileSearch), "Search files by name or contents…");
}

class LauncherViewModelRows : public testing::SimDesktopTest {};

TEST_F(LauncherViewModelRows, IconsTextsAndLabelsOfEveryKind) {
  using snippets::SnippetContentBlock;
  snippets::SnippetImagePayload png{{1, 2, 3}, "public.png", "a.png"};
  struct Case {
    LauncherItem item;
    RowIcon icon;
    RowText text;
    std::string label;
  };
  // Each case gives the icon (kind, symbol name, flag), the row text (title, subtitle, two flags)
  // and the trailing label. A lone CR is kept in the title yet still counts as multi-line, an
  // all-whitespace entry shows "(blank)", image content brings a thumbnail icon, and a file row's
  // subtitle is its parent folder.
  const std::vector<Case> cases{
      {LauncherItem::app({"com.example.atlas", "Atlas", "/Applications/Atlas.app"}),
       {IconKind::appIcon, "app", false}, {"Atlas", "", false, false}, "Application"},
      {LauncherItem::command(windows::WindowCommand::Case::leftHalf),
       {IconKind::symbol, "rectangle.split.2x1.fill", false}, {"Left Half", "", false, false},
       "Command"},
      {LauncherItem::action(LauncherAction::clipboardHistory),
       {IconKind::symbol, "doc.on.clipboard", false}, {"Clipboard History", "", false, false},
       "Command"},
      {LauncherItem::action(LauncherAction::settings), {IconKind::symbol, "gearshape", false},
       {"orlune Settings", "", false, false}, "Setting"},
      {LauncherItem::action(LauncherAction::snippets), {IconKind::symbol, "text.quote", false},
       {"orlune Snippets", "", false, false}, "Command"},
      {LauncherItem::action(LauncherAction::caffeine), {IconKind::keepAwakeCup, "", false},
       {"Caffeinate", "", false, false}, "Command"},
      {LauncherItem::clipboardEntry(textEntry("a\nb")),
       {IconKind::symbol, "doc.on.clipboard", false}, {"a b", "", false, false}, "Multi-line"},
      {LauncherItem::clipboardEntry(textEntry("a\rb")),
       {IconKind::symbol, "doc.on.clipboard", false}, {"a\rb", "", false, false}, "Multi-line"},
      {LauncherItem::clipboardEntry(textEntry("ab")),
       {IconKind::symbol, "doc.on.clipboard", false}, {"ab", "", false, false}, ""},
      {LauncherItem::clipboardEntry(textEntry(" \t ")),
       {IconKind::symbol, "doc.on.clipboard", false}, {"(blank)", "", false, false}, ""},
      {LauncherItem::clipboardEntry(imageEntry()),
       {IconKind::clipboardThumbnail, "doc.on.clipboard", false}, {"Image", "", false, false},
       "Image"},
      {LauncherItem::file({"/home/x/Reports/q4.pdf"}), {IconKind::fileIcon, "doc", false},
       {"q4.pdf", "/home/x/Reports", false, true}, "File"},
      {LauncherItem::fileSearch("q4"), {IconKind::symbol, "doc.text.magnifyingglass", false},
       {"Search Files for \"q4\"", "", false, false}, "Command"},
      {LauncherItem::fileSearchStatus("No Spotlight results found"),
       {IconKind::symbol, "doc.text.magnifyingglass", true},
       {"No Spotlight results found", "", true, false}, ""},
      {LauncherItem::snippet(snippet({SnippetContentBlock::text("Hello")})),
       {IconKind::symbol, "text.quote", false}, {"Greeting", "", false, false}, "Snippet"},
      {LauncherItem::snippet(
           snippet({SnippetContentBlock::text("Logo:"), SnippetContentBlock::image(png)})),
       {IconKind::snippetThumbnail, "text.quote", false}, {"Greeting", "", false, false},
       "Snippet"},
      {LauncherItem::screenshot(screenshot::ScreenshotCommand::Case::area),
       {IconKind::symbol, "selection.pin.in.out", false}, {"Capture Area", "", false, false},
       "Application"},
      {LauncherItem::webSearch("q4"), {IconKind::symbol, "globe", false},
       {"Search Web for \"q4\"", "", false, false}, "Command"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item.id());
    // The second argument is whether a file search is running.
    EXPECT_EQ(rowIcon(c.item, false), c.icon);
    EXPECT_EQ(rowText(c.item), c.text);
    EXPECT_EQ(trailingLabel(c.item), c.label);
  }
}

// Drawing a row lays out its whole title: a clipboard entry's is the start of its text
// alone, however long the text.
TEST_F(LauncherViewModelRows, AClipboardRowsTitleIsTheStartOfItsTextWhateverItsLength) {
  // Each line is 20 bytes, and lines are added until the text reaches 5 << 20 bytes.
  std::string log;
  while (log.size() < (5 << 20)) log += "INFO request served\n";
  const RowText row = rowText(LauncherItem::clipboardEntry(textEntry(log)));
  // The three extra bytes are the UTF-8 ellipsis that ends a cut title.
  EXPECT_LE(row.title.size(), clipboardTitleBytes + 3);
  EXPECT_TRUE(row.title.starts_with("INFO request served INFO")) << row.title.substr(0, 40);
  EXPECT_TRUE(row.title.ends_with("\xE2\x80\xA6"));
  // The label still sees newlines beyond the cut title.
  EXPECT_EQ(trailingLabel(LauncherItem::clipboardEntry(textEntry(log))), "Multi-line");
}

TEST_F(LauncherViewModelRows, TheStatusRowShowsAnHourglassOnlyWhileSearching) {
  const auto row = LauncherItem::fileSearchStatus("Searching files...");
  EXPECT_EQ(rowIcon(row, true), (RowIcon{IconKind::symbol, "hourglass", true}));
  EXPECT_EQ(rowIcon(row, false), (RowIcon{IconKind::symbol, "doc.text.magnifyingglass", true}));
  // Other rows do not follow the flag.
  EXPECT_EQ(rowIcon(LauncherItem::fileSearch("x"), true).symbol, "doc.text.magnifyingglass");
}

TEST(LauncherViewModel, HoverSelectsOnlyAfterThePointerMovedMoreThanOnePoint) {
  PointerSelection pointer;
  pointer.reset({100, 100});
  EXPECT_FALSE(pointer.moved({100, 100}));  // resting
  EXPECT_FALSE(pointer.moved({100.5, 100}));
  EXPECT_FALSE(pointer.moved({101, 100}));  // exactly one point is not more than one
  EXPECT_TRUE(pointer.moved({102, 100}));
  EXPECT_EQ(pointer.last(), (platform::Point{102, 100}));
  // Measured from the point of the last selection, not from the last event.
  EXPECT_FALSE(pointer.moved({102.7, 100.7}));
  EXPECT_TRUE(pointer.moved({102.8, 100.8}));
}

TEST(LauncherViewModel, HoverBeforeAnyResetMeasuresFromTheOrigin) {
  PointerSelection pointer;
  // A fresh PointerSelection measures from (0, 0): 0.5 on each axis is about 0.71 away, 3 is
  // enough.
  EXPECT_FALSE(pointer.moved({0.5, 0.5}));
  EXPECT_TRUE(pointer.moved({3, 0}));
}

class LauncherBackNavigation : public testing::SimDesktopTest {
 protected:
  // The body runs after every member, engine included, has been built; engine is declared after
  // the three stores it is given, so they exist before it.
  LauncherBackNavigation() { settings::registerCmdTabDefaults(); }
  clipboard::ClipboardHistoryStore clipboard{std::filesystem::path()};
  snippets::SnippetStore snippetStore{desktop.defaults};
  AppCatalog catalog;
  LauncherEngine engine{catalog, clipboard, snippetStore};
};

TEST_F(LauncherBackNavigation, LeavesASubModeAndIsNotTakenInTheMainMode) {
  // In main mode navigateBack declines and leaves revealToken unchanged; from a sub-mode it
  // returns to main mode and clears the query.
  const int token = engine.revealToken.get();
  EXPECT_FALSE(navigateBack(engine));
  EXPECT_EQ(engine.revealToken.get(), token);

  engine.enterFileSearch("report");
  EXPECT_TRUE(navigateBack(engine));
  EXPECT_EQ(engine.mode.get(), LauncherMode::main);
  EXPECT_EQ(engine.query.get(), "");

  engine.enterClipboardHistory();
  EXPECT_TRUE(navigateBack(engine));
  EXPECT_EQ(engine.mode.get(), LauncherMode::main);
}

}  // namespace
}  // namespace orlune::launcher::view
