#pragma once
// The status item as a tray icon with a menu. A tray shows no text, so a title (the
// capture countdown) is drawn into the icon.

#include <QMenu>
#include <QSystemTrayIcon>
#include <memory>

#include "platform/status_item.h"

namespace orlune::platform::qt {

class QtStatusItem final : public StatusItem, private StatusButton {
 public:
  QtStatusItem();
  ~QtStatusItem() override;

  StatusButton* button() override { return hasButton_ ? this : nullptr; }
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

  void refreshIcon();
  void rebuildMenu();

  bool hasButton_;
  QSystemTrayIcon tray_;
  QMenu qmenu_;
  std::shared_ptr<Menu> menu_;
  Image image_;
  std::string title_;
  std::string toolTip_;
  ButtonFont font_;
};

class QtStatusBar final : public StatusBar {
 public:
  std::shared_ptr<StatusItem> statusItem(double) override {
    return std::make_shared<QtStatusItem>();
  }
};

// The menu's key equivalent as a Qt key sequence (Command shows as Ctrl here).
QKeySequence keySequence(const std::u16string& keyEquivalent, std::uint64_t modifierMask);
// A template image in the given colour; other images unchanged.
QIcon iconFor(const Image& image, const QColor& tint);

}  // namespace orlune::platform::qt
