#pragma once
// A simulated status item: what it shows is kept and every change is recorded, and a
// test or scenario can open its menu and choose an item.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/status_item.h"

namespace orlune::platform::sim {

class SimStatusButton final : public StatusButton {
 public:
  explicit SimStatusButton(std::function<void(const std::string&)> record)
      : record_(std::move(record)) {}
  Image image() const override { return image_; }
  void setImage(Image image) override;
  std::string title() const override { return title_; }
  void setTitle(std::string title) override;
  std::string toolTip() const override { return toolTip_; }
  void setToolTip(std::string toolTip) override;
  ButtonFont font() const override { return font_; }
  void setFont(ButtonFont font) override { font_ = font; }

 private:
  std::function<void(const std::string&)> record_;
  Image image_;
  std::string title_;
  std::string toolTip_;
  ButtonFont font_;
};

class SimStatusItem final : public StatusItem {
 public:
  SimStatusItem(bool withButton, std::function<void(const std::string&)> record);
  StatusButton* button() override { return button_.get(); }
  void setLength(double length) override { length_ = length; }
  void setMenu(std::shared_ptr<Menu> menu) override { menu_ = std::move(menu); }

  double length() const { return length_; }
  std::shared_ptr<Menu> menu() const { return menu_; }
  // The person opens the menu (its delegate hears of it) and chooses the titled item;
  // false when the menu has no such item.
  void openMenu();
  bool choose(std::string_view title);

 private:
  std::unique_ptr<SimStatusButton> button_;
  double length_ = 0;
  std::shared_ptr<Menu> menu_;
};

class SimStatusBar final : public StatusBar {
 public:
  std::shared_ptr<StatusItem> statusItem(double length) override;

  // The most recently created item still alive.
  SimStatusItem* item() const { return item_.lock().get(); }
  // Whether new items get a button (the system may give none).
  bool providesButton = true;
  // "image <kind>", "title 5", "tooltip ...": every change the item shows.
  std::vector<std::string> records;
  std::function<void(const std::string&)> onRecord;

 private:
  std::weak_ptr<SimStatusItem> item_;
};

// The image's record name: "none", or the text stored under "orlune.name", else "image".
std::string imageName(const Image& image);

}  // namespace orlune::platform::sim
