/*
 * Registers the "snippets" action and expectation on a scenario runner. The action drives the
 * Snippets window with Qt mouse, key, input-method and drag events sent straight to its widgets,
 * and the expectation reads back its list, form and the library stored in defaults. Every action
 * line, and every expectation except "stored", first goes through shownView, which shows the view
 * and flushes pending layout requests so row rectangles are current. A row drag can span several
 * lines: the drag the list starts is caught in a shared optional and kept there until a "to" drop
 * or a "release" deletes it and calls its end callback. writeSnippetsPicture writes through
 * QSaveFile, so a failed save leaves any existing file at the path as it was.
 */
#include "app/program/scenario_snippets_verbs.h"

#include <functional>

// Before any Qt header: Qt defines "emit" as a keyword, and the runner has a member of
// that name.
// clang-format off
#include "app/program/scenario_runner.h"
// clang-format on

#include <QCoreApplication>
#include <QDrag>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "app/ui/app_delegate.h"
#include "platform/defaults.h"
#include "platform/services.h"
#include "snippets/snippet_json.h"
#include "snippets/snippet_store.h"
#include "snippets/ui/inline_image_text_view.h"
#include "snippets/ui/rich_snippet_editor.h"
#include "snippets/ui/snippet_list_view.h"
#include "snippets/ui/snippets_view.h"

namespace orlune::program {
namespace {

using snippets::ui::SnippetsView;

// Gives the delegate's Snippets view and fails the line when none is open.
SnippetsView& shownView(app::AppDelegate& delegate) {
  auto* view = delegate.snippetsView();
  if (!view) badLine("the Snippets window is not open (write: open snippets)");
  // The simulated desktop draws nothing; the view is laid out as its window would.
  if (!view->isVisible()) view->show();
  // No event loop runs between two lines: let the layouts settle as it would.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  return *view;
}

// A left click, as the pointer delivers it.
void click(QWidget* widget, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
  QPointF global = widget->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  // The release carries no held buttons, as after a real release; the press carries the button
  // both as the cause and as held.
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

void click(QWidget* widget) {
  // The centre is taken from a QRectF, not a QRect, so it is not rounded down: for a
  // 100-pixel-wide widget QRect gives x 49 while QRectF gives x 50.
  click(widget, QRectF(widget->rect()).center());
}

void key(QWidget* widget, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = {}) {
  // Both events carry the same key, modifiers and text.
  QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
  QCoreApplication::sendEvent(widget, &release);
}

// Types at the end of the field's text: keys for what a US keyboard has, an input
// method's commit for the rest.
void typeInto(QWidget* field, const QString& text) {
  field->setFocus();
  // With the focus set, Ctrl+End puts the caret after the existing text before anything is typed.
  key(field, Qt::Key_End, Qt::ControlModifier);
  for (QChar c : text) {
    if (c == u'\n') {
      // Return carries "\r" as its text, as a real Return key does.
      key(field, Qt::Key_Return, Qt::NoModifier, "\r");
    } else if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
      // Qt's letter key codes are the upper-case characters, so 'a' goes as Key_A with text "a",
      // and 'A' goes as Key_A with Shift and text "A".
      key(field, c.toUpper().unicode(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, c);
    } else {
      // Anything outside printable ASCII, such as 'é', is committed as input-method text, one
      // QChar at a time.
      QInputMethodEvent commit;
      commit.setCommitString(c);
      QCoreApplication::sendEvent(field, &commit);
    }
  }
}

// Maps a scenario's field name to its widget; for "editor" that is the rich editor's text view.
// Any other name fails the line.
QWidget* field(SnippetsView& view, const std::string& name) {
  if (name == "title") return view.titleField();
  if (name == "shortcut") return view.shortcutField();
  if (name == "editor") return view.editor()->textView();
  badLine("the fields are: title, shortcut, editor");
}

// Index of the first listed snippet whose title matches exactly, so with duplicate titles the
// topmost wins; no match fails the expectation.
std::size_t rowOf(SnippetsView& view, const std::string& title) {
  const auto& snippets = view.list()->snippets();
  for (std::size_t i = 0; i < snippets.size(); ++i)
    if (snippets[i].title == title) return i;
  expectationFailed("the list has no snippet " + program::quoted(title));
}

QPoint rowCentre(SnippetsView& view, std::size_t row) {
  // The row's rectangle is in the list's own coordinates, and its centre is rounded to whole
  // pixels for the mouse events.
  return view.list()->layout().rows.at(row).center().toPoint();
}

// Text with each image as [image NAME].
std::string describe(const snippets::SnippetContent& content) {
  // Example: a text block "Hi", an image named logo.png and a text block "!" give "Hi[image
  // logo.png]!".
  std::string out;
  for (const auto& block : content) {
    if (auto t = block.textValue())
      out += *t;
    else
      out += "[image " + block.imageValue()->displayName() + "]";
  }
  return out;
}

std::vector<snippets::TextSnippet> storedLibrary() {
  // Nothing stored under the store's defaults key gives an empty library, while bytes that do not
  // decode fail the expectation.
  auto bytes = platform::defaults().data(snippets::SnippetStore::defaultsKey);
  if (!bytes) return {};
  auto library = snippets::decodeLibrary(*bytes, 0);
  if (!library) expectationFailed("the stored library cannot be read");
  return *library;
}

std::string titleList(const std::vector<snippets::TextSnippet>& list) {
  std::string out;
  // Each title is quoted and joined with single spaces; an empty list reads "nothing".
  for (const auto& s : list) out += (out.empty() ? "" : " ") + program::quoted(s.title);
  return out.empty() ? "nothing" : out;
}

void expectTitles(const std::vector<snippets::TextSnippet>& list, const ScenarioLine& l,
                  std::size_t first, const char* what) {
  // The arguments from `first` on must match the titles exactly, in order and in number.
  std::vector<std::string> expected(l.args.begin() + static_cast<std::ptrdiff_t>(first),
                                    l.args.end());
  std::vector<std::string> actual;
  for (const auto& s : list) actual.push_back(s.title);
  if (actual != expected) expectationFailed(std::string(what) + " " + titleList(list));
}

QByteArray readFile(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  // An unreadable file fails the line rather than the expectation.
  if (!file.open(QIODevice::ReadOnly)) badLine("cannot read the file " + path.string());
  return file.readAll();
}

// A row drag in progress: the list's drag, held until it is dropped or let go.
struct RowDrag {
  // The drag the list created, and the callback the list handed over to run when that drag
  // finishes.
  QDrag* drag = nullptr;
  std::function<void()> ended;
  // Last position sent, in the list's coordinates, so that the next drag line glides on from
  // there.
  QPointF pointer;
};

void sendDrag(QWidget* target, QEvent::Type type, QPointF at, const QMimeData* mime) {
  // Only DragEnter gets an enter event; any other type is sent as a move. Both use MoveAction,
  // since a row drag moves rows.
  if (type == QEvent::DragEnter) {
    QDragEnterEvent e(at.toPoint(), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
  } else {
    QDragMoveEvent e(at.toPoint(), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
  }
}

}  // namespace

bool writeSnippetsPicture(app::AppDelegate& delegate, const std::string& path) {
  auto* view = delegate.snippetsView();
  if (!view) return false;
  if (!view->isVisible()) view->show();
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  // The window is drawn at scale 2; if the PNG cannot be written, cancelWriting drops it so commit
  // never runs.
  if (!view->picture(2).save(&file, "PNG")) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

void addSnippetsVerbs(ScenarioRunner& r, std::function<app::AppDelegate&()> delegate,
                      std::string baseDir) {
  // Shared between this action and the drag runner installed on the list, and kept across lines;
  // an empty optional means no row is being dragged.
  auto drag = std::make_shared<std::optional<RowDrag>>();

  r.addAction("snippets", [delegate, baseDir, drag](const ScenarioLine& l) {
    const std::string& what = wordArg(l, 0);
    // Showing the view and settling its layout comes before any row lookup, because rowCentre
    // reads the list's layout.
    SnippetsView& view = shownView(delegate());
    auto* list = view.list();

    if (what == "new") {
      expectArgCount(l, 1, 1);
      click(view.newButton());
    } else if (what == "select") {
      expectArgCount(l, 2, 2);
      click(list, rowCentre(view, rowOf(view, l.args[1])));
    } else if (what == "type") {
      expectArgCount(l, 3, 3);
      typeInto(field(view, l.args[1]), QString::fromStdString(l.args[2]));
    } else if (what == "clear") {
      expectArgCount(l, 2, 2);
      QWidget* f = field(view, l.args[1]);
      f->setFocus();
      // Ctrl+A selects all the text, and Delete then removes the selection.
      key(f, Qt::Key_A, Qt::ControlModifier);
      key(f, Qt::Key_Delete);
    } else if (what == "save") {
      expectArgCount(l, 1, 1);
      click(view.saveButton());  // a disabled button does nothing
    } else if (what == "delete" && l.args.size() == 1) {
      if (!view.deleteButton()->isVisible()) badLine("the form shows no Delete button");
      click(view.deleteButton());
    } else if (what == "delete") {
      expectArgCount(l, 2, 2);
      QPoint at = rowCentre(view, rowOf(view, l.args[1]));
      QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, list->mapToGlobal(at));
      QCoreApplication::sendEvent(list, &menuEvent);
      QMenu* menu = list->contextMenu();
      if (!menu || menu->actions().isEmpty()) expectationFailed("the row shows no context menu");
      // Clicks the centre of the menu's first action.
      click(menu, QRectF(menu->actionGeometry(menu->actions().front())).center());
    } else if (what == "drop") {
      // snippets drop [data] FILE... [at X Y | at text N]
      std::size_t end = l.args.size();
      std::optional<QPointF> at;
      auto* textView = view.editor()->textView();
      // "at text N" is tested first, because the plain "at X Y" test would also match it and read
      // "text" as a number.
      if (end >= 4 && l.args[end - 3] == "at" && l.args[end - 2] == "text") {
        QTextCursor cursor(textView->document());
        int index = static_cast<int>(numberArg(l, end - 1));
        // Valid positions run from 0 to characterCount() - 1, because the count includes the
        // document's final paragraph separator: for text "abc" the count is 4, so N may be 0 to 3.
        if (index < 0 || index > textView->document()->characterCount() - 1)
          badLine("the editor's text has no position " + l.args[end - 1]);
        cursor.setPosition(index);
        QRect r = textView->cursorRect(cursor);
        // Two pixels right of the caret's left edge and halfway down its line, so the drop lands
        // at that position.
        at = QPointF(r.left() + 2, r.center().y());
        end -= 3;
      } else if (end >= 4 && l.args[end - 3] == "at") {
        at = QPointF(numberArg(l, end - 2), numberArg(l, end - 1));
        end -= 3;
      }
      bool asData = l.args.size() > 1 && l.args[1] == "data";
      std::size_t first = asData ? 2 : 1;
      // Example: "snippets drop at 10 20" leaves end at 1 with first at 1, so no file is named and
      // the line fails.
      if (end <= first) badLine("write: snippets drop [data] FILE... [at X Y | at text N]");
      QMimeData mime;
      QList<QUrl> urls;
      for (std::size_t i = first; i < end; ++i) {
        // Files are named relative to the scenario's folder.
        auto path = std::filesystem::absolute(std::filesystem::path(baseDir) / l.args[i]);
        if (asData) {
          QString type =
              QMimeDatabase().mimeTypeForFile(QString::fromStdString(path.string())).name();
          // The bytes go in under the type QMimeDatabase finds for the file.
          mime.setData(type, readFile(path));
        } else {
          // Only URL drops check for the file here; data drops fail in readFile instead.
          if (!std::filesystem::exists(path)) badLine("no file " + path.string());
          urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path.string())));
        }
      }
      if (!asData) mime.setUrls(urls);
      // Past the end of the text unless told otherwise.
      QPointF point = at.value_or(
          QPointF(textView->viewport()->width() - 4, textView->viewport()->height() - 4));
      QWidget* target = textView->viewport();
      // Enter, then move, then drop, all at one point: the same order a real drag delivers, so the
      // viewport can accept the drag before it gets the drop.
      QDragEnterEvent enter(point.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &enter);
      QDragMoveEvent move(point.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &move);
      QDropEvent dropEvent(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &dropEvent);
    } else if (what == "drag") {
      // snippets drag "TITLE" over|to "TITLE"|end
      expectArgCount(l, 4, 4);
      if (l.args[2] != "over" && l.args[2] != "to")
        badLine("write: snippets drag \"TITLE\" over|to \"TITLE\"|end");
      // Only an unquoted end means the end zone, so a snippet titled "end" can still be named by
      // quoting it.
      bool endZone = l.args[3] == "end" && !l.quotedArgs[3];
      if (!*drag) {
        // The runner only stores the list's drag and its end callback in the shared state, so the
        // drag stays open across scenario lines.
        list->setDragRunner([drag](QDrag* d, std::function<void()> ended) {
          *drag = RowDrag{d, std::move(ended), {}};
        });
        QPoint from = rowCentre(view, rowOf(view, l.args[1]));
        QPointF global = list->mapToGlobal(QPointF(from));
        QMouseEvent press(QEvent::MouseButtonPress, from, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(list, &press);
        // A 12-pixel move with the left button held is what has to start the list's drag; if no
        // drag was caught, the line fails.
        QPointF moved = QPointF(from) + QPointF(0, 12);
        QMouseEvent move(QEvent::MouseMove, moved, list->mapToGlobal(moved), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &move);
        if (!*drag) expectationFailed("the row did not start a drag");
        (*drag)->pointer = from;
        // The list gets its DragEnter at the pressed row, carrying the drag's own MIME data.
        sendDrag(list, QEvent::DragEnter, from, (*drag)->drag->mimeData());
      }
      // The pointer glides to the target in small steps; rows it crosses move at once.
      QPointF to = endZone ? list->layout().endZone.center()
                           : QPointF(rowCentre(view, rowOf(view, l.args[3])));
      QPointF from = (*drag)->pointer;
      // About one step for every 4 pixels of vertical travel, and at least one: going from y 30 to
      // y 130 takes 25 steps, and staying on the same row takes 1.
      int steps = std::max(1, static_cast<int>(std::abs(to.y() - from.y()) / 4));
      for (int i = 1; i <= steps; ++i)
        sendDrag(list, QEvent::DragMove, from + (to - from) * (double(i) / steps),
                 (*drag)->drag->mimeData());
      (*drag)->pointer = to;
      // "over" leaves the drag open at the new point for a later line, while "to" drops there and
      // ends it.
      if (l.args[2] == "to") {
        QDropEvent dropEvent(to, Qt::MoveAction, (*drag)->drag->mimeData(), Qt::LeftButton,
                             Qt::NoModifier);
        QCoreApplication::sendEvent(list, &dropEvent);
        // The callback is moved out first because reset destroys the RowDrag that holds it; it
        // runs only after the shared state is empty.
        auto ended = std::move((*drag)->ended);
        (*drag)->drag->deleteLater();
        drag->reset();
        ended();
      }
    } else if (what == "release") {
      // Lets go of a row drag outside the list.
      expectArgCount(l, 1, 1);
      // Letting go needs a drag started by an earlier "drag … over" line.
      if (!*drag) badLine("no row is being dragged");
      // The list gets a leave and no drop, then the drag is torn down in the same way as after a
      // drop.
      QDragLeaveEvent leave;
      QCoreApplication::sendEvent(list, &leave);
      auto ended = std::move((*drag)->ended);
      (*drag)->drag->deleteLater();
      drag->reset();
      ended();
    } else {
      badLine("snippets can: new, select, type, clear, save, delete, drop, drag, release");
    }
  });

  r.addExpectation("snippets", [delegate](const ScenarioLine& l) {
    const std::string& what = wordArg(l, 0);
    // "stored" is handled before shownView, so it works while the Snippets window is closed.
    if (what == "stored") return expectTitles(storedLibrary(), l, 1, "the stored library holds");
    SnippetsView& view = shownView(delegate());
    if (what == "list") return expectTitles(view.list()->snippets().toVector(), l, 1, "the list shows");
    if (what == "heading") {
      expectArgCount(l, 2, 2);
      if (view.heading()->text().toStdString() != l.args[1])
        expectationFailed("the heading reads " +
                          program::quoted(view.heading()->text().toStdString()));
      return;
    }
    if (what == "field") {
      expectArgCount(l, 3, 3);
      std::string actual;
      // The editor is checked through the form's content, with each image shown as [image NAME];
      // the title and shortcut fields are read as QLineEdit text.
      if (l.args[1] == "editor")
        actual = describe(view.form().content);
      else
        actual = static_cast<QLineEdit*>(field(view, l.args[1]))->text().toStdString();
      if (actual != l.args[2])
        expectationFailed("the " + l.args[1] + " field holds " + program::quoted(actual));
      return;
    }
    if (what == "message") {
      expectArgCount(l, 2, 2);
      std::string title =
          view.titleMessage()->isVisible() ? view.titleMessage()->text().toStdString() : "";
      std::string shortcut = view.shortcutMessage()->text().toStdString();
      if (title != l.args[1] && shortcut != l.args[1])
        expectationFailed("the form says " +
                          (title.empty() ? "" : program::quoted(title) + " and ") +
                          program::quoted(shortcut));
      return;
    }
    if (what == "save") {
      // expect snippets save enabled|disabled ["BUTTON TITLE"]
      expectArgCount(l, 2, 3);
      if (l.args[1] != "enabled" && l.args[1] != "disabled") badLine("write: enabled or disabled");
      bool enabled = view.saveButton()->isEnabled();
      std::string title = view.saveButton()->text().toStdString();
      // Fails when the enabled state differs, or when a title was given and differs.
      if (enabled != (l.args[1] == "enabled") || (l.args.size() == 3 && title != l.args[2]))
        expectationFailed("the button " + program::quoted(title) + " is " +
                          (enabled ? "enabled" : "disabled"));
      return;
    }
    if (what == "content") {
      // expect snippets content "TITLE" "TEXT [image NAME] ..."  (the stored snippet)
      expectArgCount(l, 3, 3);
      // Checks the first stored snippet with that title; the form and list are not looked at.
      for (const auto& s : storedLibrary()) {
        if (s.title != l.args[1]) continue;
        if (describe(s.content) != l.args[2])
          expectationFailed("the stored content is " + program::quoted(describe(s.content)));
        return;
      }
      expectationFailed("the stored library has no snippet " + program::quoted(l.args[1]));
    }
    badLine("expect snippets: stored, list, heading, field, message, save, content");
  });
}

}  // namespace orlune::program
