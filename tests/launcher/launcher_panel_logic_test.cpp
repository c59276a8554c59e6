/*
 * Exercises the plain-value helpers behind the launcher panel: where it goes on which screen, how
 * remembered per-display corners are read and written, which key and modifier combinations map to
 * which panel action, what launching each row kind records and whether it hides the panel, and how
 * web-search queries are percent-encoded. Coordinates have y growing upward, so a frame's top is
 * its y plus its height.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/launcher_panel_logic.h"

namespace orlune::launcher::panel {
namespace {

using platform::Point;
using platform::Rect;
using platform::Screen;
using platform::Value;

// The panel is 640 wide, so x = 0 + 1440 / 2 - 320 = 400; its top sits 28 percent of the visible
// height below the visible top, 875 - 231 = 644, and frameFrom puts the bottom of a 62-point card
// at 644 - 62 = 582.
TEST(LauncherPlacement, DefaultsToCentredWithItsTopBelowTheVisibleTop) {
  // The visible frame of a 1440 x 900 display with a 25-point menu bar and a 50-point Dock.
  EXPECT_EQ(defaultTopLeft(Rect{0, 50, 1440, 825}), (Point{400, 875 - 0.28 * 825}));
  EXPECT_EQ(defaultTopLeft(Rect{1440, 0, 1920, 1080}), (Point{1440 + 960 - 320, 1080 - 0.28 * 1080}));
  EXPECT_EQ(frameFrom({400, 644}, 62), (Rect{400, 582, 640, 62}));
}

TEST(LauncherPlacement, ARememberedCornerCountsWhileThePointInFromItLiesOnTheFullFrame) {
  // The cases test a point 40 right of and 40 below the corner: x = -40 puts it at 0 and counts, x
  // = 1400 puts it at 1440 and does not; y = 40 puts it at 0 (in) and y = 940 at 900 (out). The
  // full frame is used, not the visible one.
  const Rect screen{0, 0, 1440, 900};
  struct Case {
    Point corner;
    bool on;
  } cases[] = {
      {{100, 800}, true},     {{-40, 800}, true},  // the left edge is inside
      {{-40.5, 800}, false},  {{1399.5, 800}, true},
      {{1400, 800}, false},  // the right edge is outside
      {{100, 40}, true},      // the bottom edge is inside
      {{100, 39.5}, false},   {{100, 939.5}, true},
      {{100, 940}, false},  // the top edge is outside
      {{3000, 500}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isOnScreen(c.corner, screen), c.on) << c.corner.x << ", " << c.corner.y;
}

TEST(LauncherPlacement, TheScreenUnderTheMouseElseTheMainElseTheFirst) {
  Screen left{Rect{0, 0, 1440, 900}, Rect{0, 50, 1440, 825}, 1};
  Screen right{Rect{1440, 0, 1920, 1080}, Rect{1440, 0, 1920, 1080}, 2};
  // The screen under the mouse wins even when another is the main one; with the mouse on none, the
  // main screen is taken, else the first, and an empty list gives nothing.
  EXPECT_EQ(screenWithMouse({left, right}, left, {2000, 500}), right);
  EXPECT_EQ(screenWithMouse({left, right}, right, {-10, -10}), right);
  EXPECT_EQ(screenWithMouse({left, right}, std::nullopt, {-10, -10}), left);
  EXPECT_FALSE(screenWithMouse({}, std::nullopt, {0, 0}));

  // The frame with most of its area on a screen picks that screen: 140 of its 640 points are on
  // the left, 500 on the right; no overlap gives nothing.
  EXPECT_EQ(screenOfFrame({left, right}, Rect{1300, 500, 640, 100}), right) << "most of it is there";
  EXPECT_EQ(screenOfFrame({left, right}, Rect{1000, 500, 640, 100}), left);
  EXPECT_FALSE(screenOfFrame({left, right}, Rect{5000, 500, 640, 100}));
  EXPECT_EQ(displayKey(0), "0");
  EXPECT_EQ(displayKey(4128836), "4128836");
}

TEST(LauncherPositions, AreReadAllOrNothing) {
  platform::Dictionary good{{"1", platform::Array{Value(100), Value(800.5)}},
                            {"2", platform::Array{Value(1.0), Value(2.0), Value(3.0)}},
                            {"3", platform::Array{}}};
  auto positions = readPositions(&static_cast<const Value&>(Value(good)));
  EXPECT_EQ(savedPosition(positions, "1"), (Point{100, 800.5}));
  EXPECT_FALSE(savedPosition(positions, "2")) << "three numbers are no position";
  EXPECT_FALSE(savedPosition(positions, "3"));
  EXPECT_FALSE(savedPosition(positions, "4"));
  EXPECT_EQ(positions.size(), 3u) << "the others stay, to be written back";

  const Value bad[] = {
      Value("not a dictionary"),
      Value(platform::Array{Value(1), Value(2)}),
      Value(platform::Dictionary{{"1", platform::Array{Value(100), Value(800)}},
                                 {"2", Value("somewhere")}}),
      Value(platform::Dictionary{{"1", platform::Array{Value(100), Value("800")}}}),
  };
  // One bad entry empties the whole result, so entry "1" of the third dictionary is lost with its
  // neighbour; a string inside an array is as bad as a string in place of one.
  for (const auto& value : bad) EXPECT_TRUE(readPositions(&value).empty());
  EXPECT_TRUE(readPositions(nullptr).empty());

  Positions written{{"0", {12.5, 300}}, {"7", {-5, 40}}};
  Value stored = positionsValue(written);
  EXPECT_EQ(readPositions(&stored), written);
}

TEST(LauncherKeys, FollowTheTableInItsOrder) {
  using enum KeyAction;
  // leftCommandBit is a device-dependent bit; the others are the modifiers keyAction weighs.
  constexpr platform::EventFlags cmd = 0x100000, shift = 0x20000, opt = 0x80000, caps = 0x10000,
                                 leftCommandBit = 0x8;
  // Key 1 opens snippets only with exactly Command and Shift among the weighed modifiers; adding
  // Caps Lock or Option, or dropping Command, makes it a typed letter. Key 43 opens settings only
  // with Command alone. Keys 125 and 126 with Command jump to the ends whatever else is held, and
  // move by one without it.
  struct Case {
    std::int64_t key;
    platform::EventFlags flags;
    KeyAction action;
  } cases[] = {
      {1, cmd | shift, openSnippets},
      {1, cmd | shift | leftCommandBit, openSnippets},  // device-dependent bits do not count
      {1, cmd | shift | caps, typeLetter},              // with Caps Lock it is typed
      {1, cmd | shift | opt, typeLetter},
      {1, shift, typeLetter},
      {43, cmd, openSettings},
      {43, cmd | caps, pass},
      {43, cmd | shift, pass},
      {43, 0, pass},
      {125, cmd, selectLast},
      {125, cmd | shift | caps, selectLast},
      {126, cmd | opt, selectFirst},
      {125, shift, moveDown},
      {125, caps, moveDown},
      {126, 0, moveUp},
      {76, cmd | shift, launch},
      {36, opt, launch},
      {53, cmd, back},
      {53, 0, back},
      {0, 0, pass},
      {51, 0, pass},  // Backspace is the field's
  };
  for (const auto& c : cases)
    EXPECT_EQ(keyAction(c.key, c.flags), c.action) << c.key << " with " << std::hex << c.flags;
}

// Rows that run something are recorded as recent: apps, commands, actions, snippets and
// screenshots. The clipboard history action, a clipboard entry, the file-search row and its status
// row keep the panel open.
TEST(LauncherLaunch, EachRowKindRecordsAndHidesAsPlanned) {
  clipboard::ClipboardEntry entry{platform::Uuid::random(), "hello", std::nullopt, std::nullopt, 0};
  snippets::TextSnippet snippet(platform::Uuid::random(), "Greeting", "hi",
                                {snippets::SnippetContentBlock::text("Hello")}, 0, 0);
  struct Case {
    LauncherItem item;
    bool recent, hides;
  } cases[] = {
      {LauncherItem::app(LaunchableApp{"com.example.atlas", "Atlas", "/Applications/Atlas.app"}), true,
       true},
      {LauncherItem::command(windows::WindowCommand::Case::leftHalf), true, true},
      {LauncherItem::action(LauncherAction::clipboardHistory), true, false},
      {LauncherItem::action(LauncherAction::settings), true, true},
      {LauncherItem::action(LauncherAction::snippets), true, true},
      {LauncherItem::action(LauncherAction::caffeine), true, true},
      {LauncherItem::clipboardEntry(entry), false, false},
      {LauncherItem::file(FileSearchResult{"/Users/me/a.txt"}), false, true},
      {LauncherItem::fileSearch("a.txt"), false, false},
      {LauncherItem::fileSearchStatus("Searching files..."), false, false},
      {LauncherItem::snippet(snippet), true, true},
      {LauncherItem::screenshot(screenshot::ScreenshotCommand::Case::area), true, true},
      {LauncherItem::webSearch("x"), false, true},
  };
  for (const auto& c : cases) {
    auto plan = launchPlan(c.item);
    EXPECT_EQ(plan.recordsRecent, c.recent) << c.item.id();
    EXPECT_EQ(plan.hides, c.hides) << c.item.id();
  }
}

// Only letters, digits and - . _ ~ pass through; everything else, space included (%20, not +),
// becomes %XX with upper-case hex, one per UTF-8 byte, so é is %C3%A9.
TEST(LauncherWebSearch, EncodesEverythingButTheUnreservedCharacters) {
  EXPECT_EQ(webSearchURL("C++ & co"), "https://www.google.com/search?q=C%2B%2B%20%26%20co");
  EXPECT_EQ(percentEncodeQueryValue("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(percentEncodeQueryValue("a#b?c=d/e%f"), "a%23b%3Fc%3Dd%2Fe%25f");
  EXPECT_EQ(percentEncodeQueryValue("café 日"), "caf%C3%A9%20%E6%97%A5");
  EXPECT_EQ(percentEncodeQueryValue(""), "");
}

}  // namespace
}  // namespace orlune::launcher::panel
