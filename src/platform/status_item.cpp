#include "platform/status_item.h"

namespace orlune::platform {

MenuItem::MenuItem(std::string title, std::function<void()> action, std::u16string keyEquivalent)
    : title_(std::move(title)),
      action_(std::move(action)),
      keyEquivalent_(std::move(keyEquivalent)) {}

std::shared_ptr<MenuItem> MenuItem::separator() {
  std::shared_ptr<MenuItem> item(new MenuItem());
  item->separator_ = true;
  item->modifierMask_ = 0;
  return item;
}

void MenuItem::changed() const {
  if (menu_) menu_->changed();
}

void MenuItem::setTitle(std::string title) {
  title_ = std::move(title);
  changed();
}

void MenuItem::setKeyEquivalent(std::u16string key) {
  keyEquivalent_ = std::move(key);
  changed();
}

void MenuItem::setKeyEquivalentModifierMask(std::uint64_t mask) {
  modifierMask_ = mask;
  changed();
}

void MenuItem::setImage(Image image) {
  image_ = std::move(image);
  changed();
}

void MenuItem::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  changed();
}

void Menu::addItem(std::shared_ptr<MenuItem> item) {
  item->menu_ = this;
  items_.push_back(std::move(item));
  changed();
}

std::shared_ptr<MenuItem> Menu::itemWithTitle(std::string_view title) const {
  for (const auto& item : items_)
    if (!item->isSeparator() && item->title() == title) return item;
  return nullptr;
}

}  // namespace orlune::platform
