// A save of the Snippets window that a snippet another program saved meanwhile clashes
// with comes back into the form, which names the clash as if it had been typed.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/defaults.h"
#include "snippets/snippet_printers.h"
#include "snippets/snippets_form.h"
#include "snippets/stored_library_fixture.h"
#include "snippets/ui/inline_image_text_view.h"
#include "snippets/ui/rich_snippet_editor.h"
#include "snippets/ui/snippets_view.h"

namespace orlune::snippets::ui {
namespace {

using Block = SnippetContentBlock;

// A snippet with a fresh id and fixed times, as another program would have saved it.
TextSnippet theirs(const char* title, const char* shortcut) {
  return TextSnippet(platform::Uuid::random(), title, shortcut, {Block::text("theirs")},
                     700000000.0, 700000000.0);
}

class RefusedSavesTest : public StoredLibraryTest {
 protected:
  RefusedSavesTest() {
    // The settings defaults are registered before the view reads them, and the defaults follow the
    // simulated file watch so that systemTells reaches them.
    settings::registerCmdTabDefaults();
    defaults.watchStoredFiles(desktop.fileWatch);
  }
  void open() {
    view = std::make_unique<SnippetsView>(store);
    view->show();
  }
  void retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    // Ctrl+A selects the field's text so the typed text replaces it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
  }
  // Return in the title field saves the form.
  void save() { QTest::keyClick(view->titleField(), Qt::Key_Return); }

  std::unique_ptr<SnippetsView> view;
};

TEST_F(RefusedSavesTest, AnAdditionWhoseTitleWasTakenComesBackIntoTheFormNamingTheClash) {
  open();
  retype(view->titleField(), "Greeting");
  retype(view->shortcutField(), "hi");
  QTest::keyClicks(view->editor()->textView(), "Hello");
  save();
  // The heading turns to Edit Snippet as soon as the save is made, before letSave writes anything
  // to disk.
  ASSERT_EQ(view->heading()->text(), "Edit Snippet");
  // The person goes on to the next one, and has typed nothing yet.
  view->newSnippet();

  // The other program saved its own Greeting before this save landed.
  const std::vector<TextSnippet> other{theirs("greeting", "g")};
  // Their library and settings land on disk first, then the watch reports both files and the
  // reload runs, and only after that does the pending save run.
  otherWriterLeaves(other, {});
  systemTells();
  letSave();
  // Greeting clashes with their greeting, differing only by case, so the save is refused and both
  // disk and store hold only theirs.
  EXPECT_EQ(libraryOnDisk(), other);
  EXPECT_EQ(store.snippets->toVector(), other);
  EXPECT_EQ(view->heading()->text(), "New Snippet");
  // The refused addition returns into the blank new form, with its title, shortcut and a new
  // snippet's heading.
  EXPECT_EQ(view->titleField()->text(), "Greeting");
  EXPECT_EQ(view->shortcutField()->text(), "hi");
  EXPECT_TRUE(view->titleMessage()->isVisible());
  EXPECT_EQ(view->titleMessage()->text(), "A snippet with this title already exists.");
  EXPECT_FALSE(view->saveButton()->isEnabled());

  // Named anew, it is saved beside theirs.
  retype(view->titleField(), "Greeting 2");
  save();
  letSave();
  // Their snippet keeps its place ahead of the one added after the rename.
  EXPECT_EQ(titles(libraryOnDisk()), (std::vector<std::string>{"greeting", "Greeting 2"}));
}

TEST_F(RefusedSavesTest, AnEditWhoseShortcutWasTakenStaysInTheFormNamingTheClash) {
  store.add("Alpha", "a", {Block::text("one")});
  letSave();
  // Their library is ours plus Beta with shortcut B, and the clash with the retyped b shows the
  // shortcut check ignores case.
  auto other = store.snippets->toVector();
  other.push_back(theirs("Beta", "B"));
  open();
  view->select(store.snippets->at(0).id());
  retype(view->shortcutField(), "b");
  save();

  otherWriterLeaves(other, {});
  systemTells();
  letSave();
  EXPECT_EQ(libraryOnDisk(), other);
  // The store keeps Alpha's shortcut as a.
  EXPECT_EQ(store.snippets->at(0).shortcut, "a");
  EXPECT_EQ(view->heading()->text(), "Edit Snippet");
  // The form stays on Alpha's id, which other[0] shares.
  EXPECT_EQ(view->form().selection, other[0].id());
  EXPECT_EQ(view->shortcutField()->text(), "b");
  EXPECT_EQ(view->shortcutMessage()->text(), "Another snippet already uses this shortcut.");
  EXPECT_FALSE(view->saveButton()->isEnabled());
}

// What the form holds when the refusal comes decides whether it comes back: never over
// something else the person typed since.
TEST_F(RefusedSavesTest, ARefusalComesBackOnlyIntoAFormThatHoldsNothingTypedSince) {
  store.add("Alpha", "a", {Block::text("one")});
  const TextSnippet alpha = store.snippets->at(0);
  const TextSnippet refused(platform::Uuid::random(), "Beta", "b", {Block::text("mine")},
                            700000000.0, 700000000.0);
  struct Case {
    const char* name;
    SnippetForm form;
    bool comesBack;
  };
  // The first form differs from the refused snippet only by a trailing space in its title and its
  // id is not in the store; the second holds Alpha exactly as stored; the third has only
  // whitespace content; the last two hold changes of their own and so refuse it.
  const Case cases[] = {
      {"still showing it (its id gone)", {"Beta ", "b", {Block::text("mine")}, refused.id()}, true},
      {"a row only clicked since", {"Alpha", "a", {Block::text("one")}, alpha.id()}, true},
      {"a blank new form", {"", "", {Block::text("  ")}, std::nullopt}, true},
      {"a new snippet being typed", {"Gamma", "", {}, std::nullopt}, false},
      {"another snippet being edited", {"Alpha", "a", {Block::text("one!")}, alpha.id()}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // false goes with an addition here and true with an edit below, matching where the refused
    // snippet comes back: as a new snippet or on its own one.
    auto shown = SnippetFormState(store, c.form).showingRefused(refused, false);
    ASSERT_EQ(shown.has_value(), c.comesBack);
    if (!shown) continue;
    // The fields come from the refused snippet, not from the form, so the first case's trailing
    // space is gone.
    EXPECT_EQ(shown->title, "Beta");
    EXPECT_EQ(shown->shortcut, "b");
    EXPECT_EQ(shown->content, refused.content);
    EXPECT_FALSE(shown->selection) << "an addition comes back as a new snippet";
  }
  // An edit comes back on its snippet.
  const TextSnippet edited(alpha.id(), "Beta", "b", {Block::text("mine")}, 700000000.0,
                           700000000.0);
  auto shown = SnippetFormState(store, {"Beta", "b", {Block::text("mine")}, alpha.id()})
                   .showingRefused(edited, true);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->selection, alpha.id());
}

}  // namespace
}  // namespace orlune::snippets::ui
