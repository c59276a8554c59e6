/*
 * Drives the Settings window by sending synthetic mouse and key events straight to its Qt widgets.
 * Controls are found by object name on the pane of the selected tab, and checked for type and
 * visibility. The action settles the main queue after every step. The expectation reads back
 * switch state, shortcut text, picker text or the status line. The delegate comes from a function
 * called on each line. writeSettingsPicture opens the window, clicks the tab and writes the
 * picture.
 */
#include "app/program/scenario_settings_verbs.h"

// Before Qt, which defines emit as a word of its own.
#include "app/program/scenario_runner.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <filesystem>

#include "app/program/scenario_keys.h"
#include "app/ui/app_delegate.h"
#include "app/window_bridges.h"
#include "input/shortcut_recording.h"
#include "input/ui/qt_key_codes.h"
#include "input/ui/shortcut_recorder.h"
#include "settings/ui/settings_view.h"
#include "settings/ui/settings_window.h"
#include "settings/ui/toggle_switch.h"

namespace orlune::program {
namespace {

using settings::ui::SettingsView;

// A hidden or missing window fails the expectation. The view itself is shown if needed, so its
// widgets have visibility and geometry.
SettingsView& shownView(app::AppDelegate& delegate) {
  auto* window = delegate.settingsWindow();
  if (!window || !window->isVisible() || !window->view()) expectationFailed("the Settings window is not open");
  auto* view = window->view();
  // The simulated window server draws nothing itself; the content is laid out offscreen.
  if (!view->isVisible()) view->show();
  return *view;
}

// Sends a left-button press and then a release at the same point, giving each event its local and
// global coordinates.
void click(QWidget* widget, QPoint at) {
  const QPointF local(at), global(widget->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}
void click(QWidget* widget) { click(widget, widget->rect().center()); }

// Among children whose object name equals title, returns the first of type W that is visible
// within the pane. On the current tab, a title with no match fails as an expectation.
template <class W>
W* control(SettingsView& view, const std::string& title) {
  auto* pane = view.pane(view.selectedTab());
  // The widgets declare no meta-object of their own, so the type is checked here.
  for (auto* widget : pane->findChildren<QWidget*>(QString::fromStdString(title))) {
    auto* w = dynamic_cast<W*>(widget);
    if (w && w->isVisibleTo(pane)) return w;
  }
  expectationFailed("no such control on the " + std::string(settings::tabLabel(view.selectedTab())) +
                    " tab: " + program::quoted(title));
}

// A switch reads "on" or "off", and a disabled control gets " disabled" appended, as in "on
// disabled". A shortcut reads its main button's text. Any other kind is a bad line.
std::string shownValue(SettingsView& view, const std::string& kind, const std::string& title) {
  if (kind == "switch") {
    auto* s = control<settings::ui::ToggleSwitch>(view, title);
    std::string v = s->isChecked() ? "on" : "off";
    return s->isEnabled() ? v : v + " disabled";
  }
  if (kind == "shortcut") return control<input::ui::ShortcutRecorder>(view, title)->mainButton()->text().toStdString();
  if (kind == "choice") {
    auto* c = control<QComboBox>(view, title);
    std::string v = c->currentText().toStdString();
    return c->isEnabled() ? v : v + " disabled";
  }
  badLine("write: expect settings switch|shortcut|choice \"TITLE\" VALUE, or expect settings status \"TEXT\"");
}

// Every code before the last becomes a modifier flag, and the last is the key. With three codes,
// the first two are modifiers.
void pressChord(const std::string& chord) {
  auto codes = parseChord(chord);
  if (!codes || codes->empty()) badLine("unknown keys: " + chord);
  input::ModifierFlags flags = 0;
  std::int64_t key = codes->back();
  for (std::size_t i = 0; i + 1 < codes->size(); ++i) flags |= input::modifierFlagForKeyCode((*codes)[i]);
  auto qtKey = input::ui::qtKeyForKeyCode(input::ui::desktopChordKeyCode(key));
  if (qtKey == Qt::Key_unknown) badLine("that key cannot be typed into a window: " + chord);
  // The recorder reads its keys as a desktop-wide shortcut.
  auto mods = input::ui::qtModifiersFromFlags(input::ui::desktopChordFlags(flags));
  // The keys go to the focused widget, else the active window, else the application.
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
  QObject* receiver = target ? static_cast<QObject*>(target) : qApp;
  QKeyEvent down(QEvent::KeyPress, qtKey, mods);
  QApplication::sendEvent(receiver, &down);
  QKeyEvent up(QEvent::KeyRelease, qtKey, mods);
  QApplication::sendEvent(receiver, &up);
}

// Rejects absolute, empty and ".."-containing names, so "a/../b" fails. The result always lies
// under folder.
std::filesystem::path backupFile(const std::string& folder, const ScenarioLine& l, std::size_t i) {
  std::filesystem::path name = wordArg(l, i);
  if (name.is_absolute() || name.empty()) badLine("a backup file is named relative to the scenario");
  for (const auto& part : name) {
    if (part == "..") badLine("a backup file stays under the scenario's folder");
  }
  return std::filesystem::path(folder) / name;
}

void chooseFile(SettingsView& view, const std::filesystem::path& path) {
  // The QPointer becomes null if accepting deletes the dialog, which the check after accept relies
  // on.
  QPointer<QFileDialog> dialog = view.openFileDialog();
  if (!dialog) expectationFailed("no file dialog opened");
  // Nobody answers a question here: a file that appears meanwhile is replaced.
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  dialog->selectFile(QString::fromStdString(path.string()));
  static_cast<QDialog*>(dialog.data())->accept();
  // A dialog that refuses the name (a folder, say) stays open for a person to choose again.
  if (dialog && dialog->isVisible()) {
    dialog->close();
    expectationFailed("the file dialog did not take " + path.string());
  }
}

// Opens the window only when it is missing or hidden.
void openSettingsWindow(app::AppDelegate& delegate) {
  if (!delegate.settingsWindow() || !delegate.settingsWindow()->isVisible())
    app::SettingsWindowBridge::shared().openSettings();
}

}  // namespace

bool writeSettingsPicture(app::AppDelegate& delegate, const std::string& tab,
                          const std::string& path) {
  // An unknown tab name is a bad line. The result is whatever writePicture returns.
  auto chosen = settings::tabNamed(tab);
  if (!chosen) badLine("tabs: General, Switcher, Launcher, Window, Snippets");
  openSettingsWindow(delegate);
  auto& view = shownView(delegate);
  // The tab enum's value is used as the tab bar index.
  click(view.tabs()->tabBar(), view.tabs()->tabBar()->tabRect(static_cast<int>(*chosen)).center());
  return delegate.settingsWindow()->writePicture(path);
}

void addSettingsVerbs(ScenarioRunner& r, std::function<app::AppDelegate&()> program,
                      const std::string& filesFolder) {
  // settings tab NAME | switch "TITLE" | choose "PICKER" "ITEM" | record "TITLE" KEYS |
  // clear "TITLE" | export FILE | import FILE
  r.addAction("settings", [&r, program, filesFolder](const ScenarioLine& l) {
    // The delegate is fetched afresh for each line.
    auto& delegate = program();
    expectArgCount(l, 2, 3);
    const std::string& what = l.args[0];
    if (what == "tab") {
      auto tab = settings::tabNamed(l.args[1]);
      if (!tab) badLine("tabs: General, Switcher, Launcher, Window, Snippets");
      openSettingsWindow(delegate);
      auto& view = shownView(delegate);
      auto* bar = view.tabs()->tabBar();
      // Clicks the tab's centre rather than setting the index, so the tab bar handles it as a
      // person's click.
      click(bar, bar->tabRect(static_cast<int>(*tab)).center());
    } else if (what == "switch") {
      auto& view = shownView(delegate);
      auto* s = control<settings::ui::ToggleSwitch>(view, l.args[1]);
      // A disabled switch fails the line instead of taking a click that would do nothing.
      if (!s->isEnabled()) expectationFailed(program::quoted(l.args[1]) + " cannot be changed now");
      click(s);
    } else if (what == "choose") {
      expectArgCount(l, 3, 3);
      auto& view = shownView(delegate);
      auto* picker = control<QComboBox>(view, l.args[1]);
      if (!picker->isEnabled()) expectationFailed(program::quoted(l.args[1]) + " cannot be changed now");
      int index = picker->findText(QString::fromStdString(l.args[2]));
      if (index < 0) expectationFailed(program::quoted(l.args[1]) + " offers no " + program::quoted(l.args[2]));
      // The popup is shown so its list has the geometry that visualRect needs. hidePopup
      // afterwards closes it if the click did not.
      picker->showPopup();
      auto* list = picker->view();
      click(list->viewport(), list->visualRect(picker->model()->index(index, 0)).center());
      picker->hidePopup();
    } else if (what == "record") {
      expectArgCount(l, 3, 3);
      auto& view = shownView(delegate);
      auto* recorder = control<input::ui::ShortcutRecorder>(view, l.args[1]);
      // Clicking the main button starts recording, and the chord then goes to whichever widget has
      // focus.
      click(recorder->mainButton());
      pressChord(l.args[2]);
    } else if (what == "clear") {
      auto& view = shownView(delegate);
      auto* recorder = control<input::ui::ShortcutRecorder>(view, l.args[1]);
      // The clear button must be visible within the recorder before it can be clicked.
      if (!recorder->clearButton()->isVisibleTo(recorder)) expectationFailed("no clear button shown");
      click(recorder->clearButton());
    } else if (what == "export" || what == "import") {
      auto& view = shownView(delegate);
      auto path = backupFile(filesFolder, l, 1);
      std::error_code missing;
      if (what == "import" && !std::filesystem::exists(path, missing))
        badLine("no file " + path.string() + " to import");
      if (what == "export") {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        // The dialog would ask before replacing a file, and nobody answers it here.
        std::filesystem::remove(path, ec);
      }
      const char* label = what == "export" ? settings::text::exportButton : settings::text::importButton;
      QPushButton* button = nullptr;
      // Searches the General pane by button text, and the last match wins. The General tab must
      // also be selected, as for a person who can see the button.
      for (auto* b : view.pane(settings::SettingsTab::general)->findChildren<QPushButton*>()) {
        if (b->text() == QString::fromUtf8(label)) button = b;
      }
      if (!button || view.selectedTab() != settings::SettingsTab::general)
        expectationFailed("the backup buttons are on the General tab");
      click(button);
      chooseFile(view, path);
    } else {
      badLine("write: settings tab|switch|choose|record|clear|export|import ...");
    }
    // Settling here lets work queued by the click or the dialog finish before the line ends.
    r.settle();
  });

  // expect settings status "TEXT" | expect settings switch|shortcut|choice "TITLE" VALUE
  r.addExpectation("settings", [program](const ScenarioLine& l) {
    auto& delegate = program();
    expectArgCount(l, 2, 3);
    auto& view = shownView(delegate);
    if (l.args[0] == "status") {
      expectArgCount(l, 2, 2);
      // The status text must match the script exactly, with no trimming.
      if (view.status().toStdString() != l.args[1])
        expectationFailed("the status line reads " + program::quoted(view.status().toStdString()));
      return;
    }
    expectArgCount(l, 3, 3);
    std::string shown = shownValue(view, l.args[0], l.args[1]);
    if (shown != l.args[2]) expectationFailed(program::quoted(l.args[1]) + " shows " + program::quoted(shown));
  });
}

}  // namespace orlune::program
