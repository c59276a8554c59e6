#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

#include "app/defaults.h"
#include "clipboard/clipboard_history_store.h"
#include "launcher/app_catalog.h"
#include "launcher/launcher_engine.h"
#include "launcher/ui/launcher_result_list.h"
#include "launcher/ui/launcher_search_field.h"
#include "launcher/ui/launcher_view.h"
#include "snippets/snippet_store.h"
#include "support/sim_fixture.h"

namespace orlune::launcher::ui {
namespace {

std::vector<LauncherItem> statusRows(int n) {
  std::vector<LauncherItem> rows;
  for (int i = 0; i < n; ++i) rows.push_back(LauncherItem::fileSearchStatus("row " + std::to_string(i)));
  return rows;
}

class LauncherViewTest : public testing::SimDesktopTest {
 protected:
  LauncherViewTest() { settings::registerCmdTabDefaults(); }

  LauncherView& view() {
    if (!view_) {
      view_ = std::make_unique<LauncherView>(engine, [this] { ++launches; },
                                             [this] { ++resets; });
    }
    return *view_;
  }

  clipboard::ClipboardHistoryStore clipboard{std::filesystem::path()};
  snippets::SnippetStore snippetStore{desktop.defaults};
  AppCatalog catalog;
  LauncherEngine engine{catalog, clipboard, snippetStore};
  std::unique_ptr<LauncherView> view_;
  int launches = 0;
  int resets = 0;
};

TEST_F(LauncherViewTest, TheCardFitsItsRows) {
  struct Case {
    int rows;
    int height;
    int listHeight;
  } cases[] = {{0, 62, 0}, {3, 62 + 1 + 138, 138}, {20, 62 + 1 + 348, 348}};
  for (const auto& c : cases) {
    engine.results = statusRows(c.rows);
    EXPECT_EQ(view().fittingHeight(), c.height) << c.rows << " rows";
    EXPECT_EQ(view().resultList()->isVisibleTo(&view()), c.rows > 0) << c.rows << " rows";
    EXPECT_EQ(view().resultList()->height(), c.listHeight) << c.rows << " rows";
  }
}

TEST_F(LauncherViewTest, TypingWritesTheQueryAndTheQueryFillsTheField) {
  QTest::keyClicks(view().field(), "ter");
  EXPECT_EQ(engine.query.get(), "ter");
  engine.query = "";
  EXPECT_EQ(view().field()->text(), "");
  EXPECT_EQ(view().searchField(), view().field());
}

}  // namespace
}  // namespace orlune::launcher::ui
