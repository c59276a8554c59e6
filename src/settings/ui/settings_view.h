#pragma once
// The Settings window's content: five tabs of grouped controls, each bound live to its
// setting, and the backup's export and import with their status line.

#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "input/launcher_hotkey.h"
#include "platform/subscription.h"
#include "settings/settings_window_model.h"

class QTabWidget;

namespace orlune::settings::ui {

class SettingsView : public QWidget {
 public:
  explicit SettingsView(QWidget* parent = nullptr);
  ~SettingsView() override;

  // After an import: the launcher shortcut read again and every pane rebuilt from the
  // store; the tab shown and the status line stay.
  void reloadSettingsState();

  SettingsTab selectedTab() const;
  QTabWidget* tabs() const { return tabs_; }
  // Hears every change of tab (not the first showing).
  std::function<void()> onTabChanged;

  // The backup buttons: each opens a file dialog that works on the chosen file.
  void exportSettings();
  void importSettings();
  QFileDialog* openFileDialog() const { return dialog_; }
  QString status() const { return status_; }
  input::LauncherHotKey launcherHotKey() const { return launcherHotKey_; }

  // The pane of a tab, for finding its controls.
  QWidget* pane(SettingsTab tab) const;

 private:
  void buildPanes();
  QWidget* generalPane();
  QWidget* switcherPane();
  QWidget* launcherPane();
  QWidget* windowPane();
  QWidget* snippetsPane();
  void refreshBoundControls();
  void showStatus(const std::string& text);

  QTabWidget* tabs_;
  QPointer<QFileDialog> dialog_;
  QPointer<QLabel> statusLabel_;
  QString status_;
  input::LauncherHotKey launcherHotKey_;
  std::vector<std::function<void()>> refreshers_;
  platform::Subscription storeObserver_;
};

}  // namespace orlune::settings::ui
