#pragma once
// The status item as a tray icon with a menu. A tray shows no text, so a title (the
// capture countdown) is drawn into the icon. The item keeps its button while no tray
// runs: at login the program often starts before the panel, and the icon shows as soon
// as a tray appears.

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

#include "platform/status_item.h"

namespace orlune::platform::qt {

// Hears the X server tell that a system tray started or went.
class TrayWatcher final : public QObject {
  Q_OBJECT
 public:
  explicit TrayWatcher(std::function<void()> changed);

 private slots:
  void trayChanged();

 private:
  std::function<void()> changed_;
};

class QtStatusItem final : public StatusItem, private StatusButton {
 public:
  // trayAppeared: told, on the main thread, each time a tray starts after the item
  // was made.
  explicit QtStatusItem(std::function<void()> trayAppeared = nullptr);
  ~QtStatusItem() override;

  // The menu as the tray shows it.
  QMenu& qmenu() { return qmenu_; }

  StatusButton* button() override { return this; }
  void setLength(double) override {}
  void setMenu(std::shared_ptr<Menu> menu) override;

 private:
  Image image() const override { return image_; }
  void setImage(Image image) override;
  std::string title() const override { return title_; }
  void setTitle(std::string title) override;
  std::string toolTip() const override { return toolTip_; }
  void setToolTip(std::string toolTip) override;
  ButtonFont font() const override { return font_; }
  void setFont(ButtonFont font) override;

  class KeyFilter;
  void refreshIcon();
  void rebuildMenu();
  void trayChanged();

  std::function<void()> trayAppeared_;
  bool trayAvailable_;
  QSystemTrayIcon tray_;
  QMenu qmenu_;
  std::shared_ptr<Menu> menu_;
  Image image_;
  std::string title_;
  std::string toolTip_;
  ButtonFont font_;
  TrayWatcher watcher_;
  std::unique_ptr<KeyFilter> keyFilter_;
};

class QtStatusBar final : public StatusBar {
 public:
  std::shared_ptr<StatusItem> statusItem(double) override {
    return std::make_shared<QtStatusItem>(trayAppeared);
  }
  // Handed to every item made afterwards.
  std::function<void()> trayAppeared;
};

// The menu entry's text: the title and, after a tab, its key equivalent as this
// desktop writes it.
QString actionText(const MenuItem& item);
// A template image in the given colour; other images unchanged.
QIcon iconFor(const Image& image, const QColor& tint);

}  // namespace orlune::platform::qt
