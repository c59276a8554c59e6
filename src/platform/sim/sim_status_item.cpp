/*
 * Keeps what a simulated status item shows and sends each change of image, title or tooltip as one
 * line to the bar, which stores it and passes it on; choosing opens the menu and then performs the
 * titled item.
 */
#include "platform/sim/sim_status_item.h"

#include <QImage>

namespace orlune::platform::sim {

std::string imageName(const Image& image) {
  if (!image) return "none";
  QString name = image.qimage()->text("orlune.name");
  return name.isEmpty() ? "image" : name.toStdString();
}

void SimStatusButton::setImage(Image image) {
  image_ = std::move(image);
  record_("image " + imageName(image_));
}

void SimStatusButton::setTitle(std::string title) {
  title_ = std::move(title);
  record_("title \"" + title_ + "\"");
}

void SimStatusButton::setToolTip(std::string toolTip) {
  toolTip_ = std::move(toolTip);
  record_("tooltip \"" + toolTip_ + "\"");
}

SimStatusItem::SimStatusItem(bool withButton, std::function<void(const std::string&)> record) {
  // Without a button the record function is dropped, and button() answers null.
  if (withButton) button_ = std::make_unique<SimStatusButton>(std::move(record));
}

void SimStatusItem::openMenu() {
  if (menu_) menu_->aboutToOpen();
}

bool SimStatusItem::choose(std::string_view title) {
  if (!menu_) return false;
  // Opened first so the delegate hears of it before the title is looked up.
  openMenu();
  auto item = menu_->itemWithTitle(title);
  if (!item) return false;
  item->perform();
  return true;
}

std::shared_ptr<StatusItem> SimStatusBar::statusItem(double length) {
  auto item = std::make_shared<SimStatusItem>(providesButton, [this](const std::string& line) {
    records.push_back(line);
    if (onRecord) onRecord(line);
  });
  item->setLength(length);
  // Kept weakly, so item() turns null once the caller lets the item go.
  item_ = item;
  return item;
}

}  // namespace orlune::platform::sim
