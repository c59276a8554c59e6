#pragma once
// The status item in the menu bar (a tray icon elsewhere) and its menu.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/image.h"

namespace orlune::platform {

class Menu;

class MenuItem {
 public:
  // A plain item; the key equivalent's modifier mask defaults to Command.
  MenuItem(std::string title, std::function<void()> action, std::u16string keyEquivalent);
  static std::shared_ptr<MenuItem> separator();

  bool isSeparator() const { return separator_; }
  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::u16string& keyEquivalent() const { return keyEquivalent_; }
  void setKeyEquivalent(std::u16string key);
  std::uint64_t keyEquivalentModifierMask() const { return modifierMask_; }
  void setKeyEquivalentModifierMask(std::uint64_t mask);
  const Image& image() const { return image_; }
  void setImage(Image image);
  // A disabled item is shown greyed and cannot be chosen.
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Runs the item's action, as choosing it does.
  void perform() const {
    if (enabled_ && action_) action_();
  }

 private:
  friend class Menu;
  MenuItem() = default;
  void changed() const;

  bool separator_ = false;
  std::string title_;
  std::function<void()> action_;
  std::u16string keyEquivalent_;
  std::uint64_t modifierMask_ = 0x100000;
  Image image_;
  bool enabled_ = true;
  const Menu* menu_ = nullptr;
};

class Menu {
 public:
  Menu() = default;
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  void addItem(std::shared_ptr<MenuItem> item);
  const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
  std::shared_ptr<MenuItem> itemWithTitle(std::string_view title) const;
  // The item whose key equivalent a key press is: the key's character and exactly its
  // Command, Option, Control and Shift flags; null when none.
  std::shared_ptr<MenuItem> itemForKey(std::int64_t keyCode, std::uint64_t flags) const;

  // Called each time the menu is about to open (the menu's delegate).
  std::function<void(Menu&)> willOpen;
  // Called after every change of an item, so a presenter can redraw.
  std::function<void()> onChange;

  // What the presenter calls as the menu opens.
  void aboutToOpen() {
    if (willOpen) willOpen(*this);
  }

 private:
  friend class MenuItem;
  void changed() const {
    if (onChange) onChange();
  }
  std::vector<std::shared_ptr<MenuItem>> items_;
};

// The key equivalent a key code stands for: the fixed character of a function, editing
// or arrow key, else what the keyboard layout types with it, in lower case; empty when
// the key has none.
std::u16string keyEquivalentForKeyCode(std::int64_t keyCode);
// A key equivalent as this desktop writes it, with the keys a person presses:
// "Ctrl+Alt+Shift+Super+" (Control, Option, Shift, Command) and the key's name; empty
// without a key.
std::string keyEquivalentText(std::u16string_view key, std::uint64_t modifierMask);

struct ButtonFont {
  double pointSize = 13;  // the standard system font size
  bool monospacedDigits = false;
  int weight = 400;  // 400 regular, 600 semibold
  friend bool operator==(const ButtonFont&, const ButtonFont&) = default;
};

// The clickable part of a status item.
class StatusButton {
 public:
  virtual ~StatusButton() = default;
  virtual Image image() const = 0;
  virtual void setImage(Image image) = 0;
  virtual std::string title() const = 0;
  virtual void setTitle(std::string title) = 0;
  virtual std::string toolTip() const = 0;
  virtual void setToolTip(std::string toolTip) = 0;
  virtual ButtonFont font() const = 0;
  virtual void setFont(ButtonFont font) = 0;
};

class StatusItem {
 public:
  static constexpr double variableLength = -1;

  virtual ~StatusItem() = default;
  // Absent when the system gave the item no button.
  virtual StatusButton* button() = 0;
  virtual void setLength(double length) = 0;
  virtual void setMenu(std::shared_ptr<Menu> menu) = 0;
};

class StatusBar {
 public:
  virtual ~StatusBar() = default;
  // The item goes away with its last owner.
  virtual std::shared_ptr<StatusItem> statusItem(double length) = 0;
};

}  // namespace orlune::platform
