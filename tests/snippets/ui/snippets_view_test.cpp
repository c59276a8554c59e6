/*
 * Drives the Snippets window against a store on the simulated desktop's defaults: adding, editing,
 * clash messages, content that must show something, row clicks and deletes, row drags that
 * reorder, library changes from elsewhere, the trigger help texts and the editor's scroll bar. The
 * fixture fills the store before the view is built, reads both the store's list and the library as
 * stored under its defaults key, and replaces the list's drag runner with one that keeps the drag
 * open until the test calls endDrag. The free functions behind the form's texts are also checked
 * directly.
 */
#include "snippets/ui/snippets_view.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "app/defaults.h"
#include "platform/defaults.h"
#include "snippets/image_fixtures.h"
#include "snippets/snippet_json.h"
#include "snippets/snippet_printers.h"
#include "snippets/snippet_store.h"
#include "snippets/ui/inline_image_text_view.h"
#include "snippets/ui/rich_snippet_editor.h"
#include "snippets/ui/snippet_list_view.h"
#include "support/sim_fixture.h"
#include "support/thin_scroll_bars.h"

namespace orlune::snippets::ui {
namespace {

using Block = SnippetContentBlock;

class SnippetsViewTest : public orlune::testing::SimDesktopTest {
 protected:
  // The view reads the trigger setting, so its defaults are registered before any test builds one.
  SnippetsViewTest() { settings::registerCmdTabDefaults(); }

  void open(std::vector<std::pair<std::string, std::string>> library = {}) {
    // Each seeded snippet's text is its title followed by " text", which later checks compare
    // against.
    for (const auto& [title, shortcut] : library)
      store.add(title, shortcut, {Block::text(title + " text")});
    view = std::make_unique<SnippetsView>(store);
    view->show();
  }

  SnippetListView* list() { return view->list(); }
  // Row centres come from the list's own layout, so clicks land on a row whatever its height.
  QPoint rowCentre(std::size_t i) { return list()->layout().rows.at(i).center().toPoint(); }
  void clickRow(std::size_t i) { QTest::mouseClick(list(), Qt::LeftButton, {}, rowCentre(i)); }
  void type(QWidget* field, const QString& text) {
    field->setFocus();
    QTest::keyClicks(field, text);
  }
  // Text that no key of the keyboard types, committed as an input method does.
  void commit(QWidget* field, const QString& text) {
    field->setFocus();
    QInputMethodEvent event;
    // A commit string inserts text as a finished input method composition does, without any key
    // events.
    event.setCommitString(text);
    QCoreApplication::sendEvent(field, &event);
  }
  void typeInEditor(const QString& text) { type(view->editor()->textView(), text); }
  void selectAll(QWidget* field) { QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier); }

  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const auto& s : *store.snippets) out.push_back(s.title);
    return out;
  }
  std::vector<std::string> storedTitles() const {
    std::vector<std::string> out;
    // Reads the bytes saved under the store's key, so this shows what was persisted rather than
    // the store's list; no bytes gives an empty list.
    auto bytes = desktop.defaults.data(SnippetStore::defaultsKey);
    if (!bytes) return out;
    auto library = decodeLibrary(*bytes, 0);
    EXPECT_TRUE(library) << "the stored library reads";
    if (library)
      for (const auto& s : *library) out.push_back(s.title);
    return out;
  }
  std::string shortcutLine() { return view->shortcutMessage()->text().toStdString(); }
  bool canSave() { return view->saveButton()->isEnabled(); }

  // Starts a row drag by hand; the drag stays in progress until endDrag().
  void startDrag(std::size_t row) {
    // The runner only records the drag and its end callback instead of running the drag, so the
    // test can send events by hand while it lasts.
    list()->setDragRunner([this](QDrag* drag, std::function<void()> ended) {
      activeDrag = drag;
      endDrag = std::move(ended);
    });
    QTest::mousePress(list(), Qt::LeftButton, {}, rowCentre(row));
    // A 12-pixel move with the button held is enough to start the drag, as the assert checks.
    QTest::mouseMove(list(), rowCentre(row) + QPoint(0, 12));
    ASSERT_NE(activeDrag, nullptr) << "the drag started";
  }
  bool dragOver(QPoint at, const QMimeData* mime) {
    // Only the move's acceptance is returned; the enter is sent first so the list sees a whole
    // drag sequence.
    QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list(), &move);
    return move.isAccepted();
  }
  bool dropAt(QPoint at, const QMimeData* mime) {
    QDropEvent drop(at, Qt::MoveAction, mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list(), &drop);
    return drop.isAccepted();
  }

  SnippetStore store{desktop.defaults};
  std::unique_ptr<SnippetsView> view;
  QDrag* activeDrag = nullptr;
  std::function<void()> endDrag;
};

TEST_F(SnippetsViewTest, TheFirstSnippetReplacesTheEmptyStateAndIsSelected) {
  open();
  EXPECT_TRUE(view->emptyState()->isVisible());
  EXPECT_EQ(view->heading()->text(), "New Snippet");
  EXPECT_EQ(view->saveButton()->text(), "Add Snippet");
  EXPECT_FALSE(view->deleteButton()->isVisible());
  // The surrounding spaces are trimmed when the snippet is saved, as the loaded title shows below.
  type(view->titleField(), "  Greeting  ");
  EXPECT_FALSE(canSave()) << "no content yet";
  typeInEditor("Hello");
  ASSERT_TRUE(canSave());
  QTest::mouseClick(view->saveButton(), Qt::LeftButton);
  EXPECT_FALSE(view->emptyState()->isVisible());
  EXPECT_EQ(storedTitles(), std::vector<std::string>{"Greeting"});
  EXPECT_EQ(view->titleField()->text(), "Greeting") << "the stored title is loaded";
  EXPECT_EQ(view->heading()->text(), "Edit Snippet");
  EXPECT_EQ(view->saveButton()->text(), "Save Changes");
  EXPECT_TRUE(view->deleteButton()->isVisible());
  // After adding, the form selects the new snippet by its id.
  EXPECT_EQ(view->form().selection, store.snippets->at(0).id());
}

TEST_F(SnippetsViewTest, TheShortcutFieldKeepsOnlyWhatCanExpand) {
  open();
  // The spaces, the semicolon and the ! are removed, leaving signature.
  type(view->shortcutField(), " ;sig nature!");
  EXPECT_EQ(view->shortcutField()->text(), "signature");
  selectAll(view->shortcutField());
  type(view->shortcutField(), QString(40, 'a'));
  // Forty typed a's are cut to 32.
  EXPECT_EQ(view->shortcutField()->text(), QString(32, 'a'));
}

TEST_F(SnippetsViewTest, TheTriggerShowsInTheHelpLineTheLabelAndTheBadges) {
  open({{"Sig", "sig"}});
  EXPECT_EQ(shortcutLine(),
            "Type ;sgtm then space (or punctuation) to insert this snippet anywhere.");
  type(view->shortcutField(), "sig");
  // Typing sig into the new form clashes with the stored Sig's shortcut.
  EXPECT_EQ(shortcutLine(), "Another snippet already uses this shortcut.");
  selectAll(view->shortcutField());
  type(view->shortcutField(), "sign");
  EXPECT_EQ(shortcutLine(),
            "Type ;sign then space (or punctuation) to insert this snippet anywhere.");

  struct Case {
    const char* stored;
    const char* label;
    const char* help;
  };
  // With ! the help line uses !, off hides the label and says expansion is off, and # shows no
  // label while the help falls back to ;.
  const Case cases[] = {
      {"!", "!", "Type !sign then space (or punctuation) to insert this snippet anywhere."},
      {"off", "", "Inline expansion is off. Set a trigger in Settings → Snippets to use this."},
      {"#", "", "Type ;sign then space (or punctuation) to insert this snippet anywhere."},
  };
  for (const auto& c : cases) {
    // Written elsewhere (the Settings window): the view redraws at once.
    desktop.defaults.set(settings::keys::snippetExpansionTrigger.key, c.stored);
    // runUntilIdle delivers the defaults change so the view has redrawn before the checks.
    desktop.dispatch.runUntilIdle();
    EXPECT_EQ(view->triggerLabel()->text().toStdString(), c.label) << c.stored;
    EXPECT_EQ(list()->triggerPreview(), c.label) << c.stored;
    EXPECT_EQ(shortcutLine(), c.help) << c.stored;
  }
}

TEST_F(SnippetsViewTest, ClashesAreNamedAndStopSaving) {
  open({{"Résumé", "cv"}, {"Other", ""}});
  // RESUME clashes with Résumé, so the title check ignores both case and the accent.
  type(view->titleField(), "RESUME");
  typeInEditor("text");
  EXPECT_TRUE(view->titleMessage()->isVisible());
  EXPECT_EQ(view->titleMessage()->text(), "A snippet with this title already exists.");
  EXPECT_FALSE(canSave());
  selectAll(view->titleField());
  type(view->titleField(), "Fresh");
  EXPECT_FALSE(view->titleMessage()->isVisible());
  EXPECT_TRUE(canSave());
  // CV clashes with the stored cv, case ignored.
  type(view->shortcutField(), "CV");
  EXPECT_EQ(shortcutLine(), "Another snippet already uses this shortcut.");
  EXPECT_FALSE(canSave());

  // Editing a snippet: its own title never clashes, another's does.
  clickRow(0);
  // Row 0 is Résumé, whose own title and shortcut do not clash with itself.
  EXPECT_TRUE(canSave());
  selectAll(view->titleField());
  // other clashes with the stored Other, case ignored.
  type(view->titleField(), "other");
  EXPECT_FALSE(canSave());
  selectAll(view->titleField());
  // commit types the accented é that key clicks cannot.
  commit(view->titleField(), "Résumé");
  EXPECT_EQ(view->titleField()->text(), "Résumé");
  EXPECT_TRUE(canSave());
  EXPECT_FALSE(view->titleMessage()->isVisible());
}

TEST_F(SnippetsViewTest, ContentMustShowSomething) {
  open();
  type(view->titleField(), "Blank");
  // Spaces and a Return give content with only whitespace, which does not count as showing
  // something.
  typeInEditor("  ");
  QTest::keyClick(view->editor()->textView(), Qt::Key_Return);
  EXPECT_FALSE(canSave());
  // Return in a field is the default action: it does nothing while saving is disabled.
  QTest::keyClick(view->titleField(), Qt::Key_Return);
  EXPECT_TRUE(store.snippets->empty());

  QMimeData image;
  auto png = testing::encodedImage(3, 3);
  image.setData("image/png", QByteArray(reinterpret_cast<const char*>(png.data()),
                                        static_cast<qsizetype>(png.size())));
  QWidget* target = view->editor()->textView()->viewport();
  // A copy drag of PNG data onto the editor's viewport, sent as enter and drop without a move.
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &image, Qt::LeftButton, {});
  QCoreApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &image, Qt::LeftButton, {});
  QCoreApplication::sendEvent(target, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_TRUE(canSave());
  QTest::keyClick(view->titleField(), Qt::Key_Return);
  ASSERT_EQ(store.snippets->size(), 1u);
  // The image alone made the content savable, and the saved snippet holds it.
  EXPECT_TRUE(store.snippets->at(0).firstImage());
}

TEST_F(SnippetsViewTest, ClicksLoadAnotherSnippetButNotTheSelectedOneAgain) {
  open({{"A", "a"}, {"B", "b"}});
  clickRow(0);
  type(view->titleField(), " edited");
  // Clicking the already selected row again keeps its unsaved edit.
  clickRow(0);
  EXPECT_EQ(view->titleField()->text(), "A edited") << "unsaved edits stay";
  clickRow(1);
  EXPECT_EQ(view->titleField()->text(), "B");
  EXPECT_EQ(view->shortcutField()->text(), "b");
  EXPECT_EQ(view->form().content, SnippetContent{Block::text("B text")});
  EXPECT_EQ(view->editor()->textView()->toPlainText(), "B text");
  EXPECT_EQ(titles(), (std::vector<std::string>{"A", "B"})) << "nothing was saved";

  // Saving changes updates in place and keeps the selection.
  selectAll(view->titleField());
  type(view->titleField(), "Bee");
  QTest::mouseClick(view->saveButton(), Qt::LeftButton);
  // Bee replaces B in the same place in the stored order.
  EXPECT_EQ(storedTitles(), (std::vector<std::string>{"A", "Bee"}));
  EXPECT_EQ(view->heading()->text(), "Edit Snippet");

  // The plus button clears the form, also with nothing selected.
  QTest::mouseClick(view->newButton(), Qt::LeftButton);
  type(view->titleField(), "Draft");
  // A second click, now with nothing selected, still clears the typed Draft.
  QTest::mouseClick(view->newButton(), Qt::LeftButton);
  EXPECT_EQ(view->titleField()->text(), "");
  EXPECT_TRUE(view->form().content.empty());
  EXPECT_EQ(view->heading()->text(), "New Snippet");
}

TEST_F(SnippetsViewTest, DeletingFromTheContextMenuClearsTheFormOnlyForItsSnippet) {
  open({{"A", ""}, {"B", ""}, {"C", ""}});
  clickRow(0);
  // Opens the row's context menu, expects exactly one action named Delete and clicks it.
  auto deleteRow = [&](std::size_t row) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, rowCentre(row),
                            list()->mapToGlobal(rowCentre(row)));
    QCoreApplication::sendEvent(list(), &event);
    QMenu* menu = list()->contextMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* action = menu->actions()[0];
    EXPECT_EQ(action->text(), "Delete");
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
  };
  deleteRow(2);
  EXPECT_EQ(storedTitles(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(view->titleField()->text(), "A") << "another snippet: the form stays";
  // Deleting row 0, the selected A, clears the form back to a new snippet.
  deleteRow(0);
  EXPECT_EQ(storedTitles(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(view->titleField()->text(), "");
  EXPECT_EQ(view->heading()->text(), "New Snippet");

  // The form's own Delete button.
  clickRow(0);
  QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
  EXPECT_TRUE(storedTitles().empty());
  // With the last snippet gone, the empty state shows again.
  EXPECT_TRUE(view->emptyState()->isVisible());
  EXPECT_EQ(view->titleField()->text(), "");
}

TEST_F(SnippetsViewTest, DraggingARowMovesItWhileTheDragGoesOn) {
  open({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}});
  startDrag(0);
  // The drag carries the dragged snippet's id as its text.
  EXPECT_EQ(activeDrag->mimeData()->text().toStdString(), store.snippets->at(0).id().uuidString());
  EXPECT_TRUE(dragOver(rowCentre(2), activeDrag->mimeData()));
  // Hovering over row 2 already moves A there, before any drop, and the new order is stored at
  // once.
  EXPECT_EQ(titles(), (std::vector<std::string>{"B", "C", "A", "D"}));
  EXPECT_EQ(storedTitles(), titles()) << "stored at once";
  EXPECT_TRUE(dropAt(rowCentre(2), activeDrag->mimeData()));
  endDrag();
  EXPECT_EQ(titles(), (std::vector<std::string>{"B", "C", "A", "D"}));
  // Ending the drag clears the list's record of which snippet is being dragged.
  EXPECT_FALSE(list()->draggingSnippetID());

  // Past the last row, into the end zone.
  startDrag(0);
  // The end zone lies past the last row; dropping B there turns B C A D into C A D B.
  QPoint endZone = list()->layout().endZone.center().toPoint();
  dragOver(endZone, activeDrag->mimeData());
  EXPECT_TRUE(dropAt(endZone, activeDrag->mimeData()));
  endDrag();
  EXPECT_EQ(storedTitles(), (std::vector<std::string>{"C", "A", "D", "B"}));
}

TEST_F(SnippetsViewTest, OnlyTheListsOwnDragsReorder) {
  open({{"A", ""}, {"B", ""}, {"C", ""}});
  // A row drag that ends outside the list leaves nothing behind...
  startDrag(0);
  auto ownData = std::make_unique<QMimeData>();
  // Copies every format of the list's own drag data, to offer it again once that drag has ended.
  for (const auto& format : activeDrag->mimeData()->formats())
    ownData->setData(format, activeDrag->mimeData()->data(format));
  endDrag();
  EXPECT_FALSE(list()->draggingSnippetID());
  // ...so neither its data dragged in again nor another program's text moves a row.
  QMimeData outside;
  outside.setText(QString::fromStdString(store.snippets->at(0).id().uuidString()));
  // Text holding a real snippet id does not reorder, and neither does the list's own data once its
  // drag is over.
  EXPECT_FALSE(dragOver(rowCentre(2), &outside));
  EXPECT_FALSE(dragOver(rowCentre(2), ownData.get()));
  EXPECT_FALSE(dropAt(rowCentre(2), &outside));
  EXPECT_EQ(titles(), (std::vector<std::string>{"A", "B", "C"}));

  // While a row drag goes on, text from elsewhere still moves nothing.
  startDrag(1);
  // Outside text is refused even while a row drag is in progress.
  EXPECT_FALSE(dragOver(rowCentre(0), &outside));
  EXPECT_EQ(titles(), (std::vector<std::string>{"A", "B", "C"}));
  endDrag();
}

TEST_F(SnippetsViewTest, LibraryChangesElsewhereRedrawButDoNotReloadTheForm) {
  open({{"A", ""}, {"B", ""}});
  clickRow(0);
  type(view->titleField(), "!");
  // recordUse changes the library, yet the form keeps the typed edit.
  store.recordUse(store.snippets->at(0));
  EXPECT_EQ(view->titleField()->text(), "A!");
  // An import that drops the selected snippet: the form now makes a new one.
  store.replaceAll({store.snippets->at(1)});
  EXPECT_EQ(list()->snippets().size(), 1u);
  EXPECT_EQ(view->heading()->text(), "New Snippet");
  EXPECT_FALSE(view->deleteButton()->isVisible());
  EXPECT_EQ(view->saveButton()->text(), "Add Snippet");
  // Saving now adds A! as a new snippet after B.
  QTest::mouseClick(view->saveButton(), Qt::LeftButton);
  EXPECT_EQ(storedTitles(), (std::vector<std::string>{"B", "A!"}));
  EXPECT_EQ(view->heading()->text(), "Edit Snippet");
}

// Typing in the form shows the store's own list: nothing is copied and no row is laid
// out again. A change of the library lays it out anew, with the rows where they belong.
TEST_F(SnippetsViewTest, TypingNeitherCopiesTheLibraryNorLaysOutItsRows) {
  std::vector<std::pair<std::string, std::string>> library;
  // Seventy snippets, titled Snippet 0 to Snippet 69, each with no shortcut.
  for (int i = 0; i < 70; ++i) library.emplace_back("Snippet " + std::to_string(i), "");
  open(library);
  clickRow(3);
  // Keeps the address of the rows buffer; the same address after typing shows the rows were not
  // laid out again.
  const QRectF* rows = list()->layout().rows.data();
  type(view->titleField(), "xy");
  typeInEditor("more");
  type(view->shortcutField(), "sc");
  // The list view still holds the store's own list rather than a copy of it.
  EXPECT_TRUE(list()->snippets().isSameList(store.snippets.get()));
  EXPECT_EQ(list()->layout().rows.data(), rows) << "the rows were laid out again";
  EXPECT_EQ(view->titleField()->text(), "Snippet 3xy");

  // A longer preview makes its row taller and moves the rows below it.
  const double below = list()->layout().rows.at(5).top();
  // The snippet at index 4 sits directly above row 5, whose top was recorded.
  const auto& sixth = store.snippets->at(4);
  // A preview of 400 w's makes that row taller, so row 5 moves down while the row count stays 70.
  store.update(sixth, sixth.title, "", {Block::text(std::string(400, 'w') + " long text")});
  EXPECT_TRUE(list()->snippets().isSameList(store.snippets.get()));
  EXPECT_GT(list()->layout().rows.at(5).top(), below);
  EXPECT_EQ(list()->layout().rows.size(), 70u);
}

TEST(SnippetFormTexts, TriggerPreviewAndHelp) {
  EXPECT_EQ(triggerPreview(";"), ";");
  EXPECT_EQ(triggerPreview("/"), "/");
  // off hides the preview whatever its case.
  EXPECT_EQ(triggerPreview("off"), "");
  EXPECT_EQ(triggerPreview("OFF"), "");
  EXPECT_EQ(shortcutHelpText("OFF", "x"),
            "Type ;x then space (or punctuation) to insert this snippet anywhere.");
  // Any non-whitespace character counts; whitespace-only blocks and an empty list do not.
  EXPECT_TRUE(contentHasVisibleValue({Block::text(" \n x")}));
  EXPECT_FALSE(contentHasVisibleValue({Block::text(" \n\t"), Block::text("  ")}));
  EXPECT_FALSE(contentHasVisibleValue({}));
}

TEST_F(SnippetsViewTest, TheEditorShowsTheThinScrollBarOnlyWhenItsTextOverflows) {
  open();
  typeInEditor("one line");
  QScrollBar* bar = view->editor()->textView()->verticalScrollBar();
  // One line fits, so the bar stays hidden until the 40 Returns below overflow the editor.
  EXPECT_FALSE(bar->isVisible());
  for (int i = 0; i < 40; ++i) QTest::keyClick(view->editor()->textView(), Qt::Key_Return);
  EXPECT_TRUE(bar->isVisible());
  orlune::testing::expectThinScrollBar(bar);
}

}  // namespace
}  // namespace orlune::snippets::ui
