/*
 * Implements the status item's menus and the key equivalents of their items. Each setter on an
 * item calls changed, which reaches the owning menu's onChange so a presenter can redraw.
 * itemForKey first turns a key code into a key-equivalent string with keyEquivalentForKeyCode. It
 * then matches items by that string and by the four modifier flags. keyEquivalentText writes an
 * item's equivalent the way this desktop shows it.
 */
#include "platform/status_item.h"

#include <QString>
#include <array>
#include <utility>

#include "platform/keyboard_layout.h"
#include "platform/services.h"
#include "platform/text.h"

namespace orlune::platform {
namespace {

// commandFlag equals MenuItem's default mask. Only these four bits take part in matching; any
// other bits in event flags are ignored.
constexpr std::uint64_t commandFlag = 0x100000, optionFlag = 0x80000, controlFlag = 0x40000,
                        shiftFlag = 0x20000;
constexpr std::uint64_t keyEquivalentFlags = commandFlag | optionFlag | controlFlag | shiftFlag;

// Key codes whose character does not depend on the layout, checked before the layout is asked.
// Several codes may share one character, as two do for '\r'.
constexpr std::array<std::pair<std::int64_t, char16_t>, 35> fixedKeys{{
    {122, 0xF704}, {120, 0xF705}, {99, 0xF706},  {118, 0xF707}, {96, 0xF708},  {97, 0xF709},
    {98, 0xF70A},  {100, 0xF70B}, {101, 0xF70C}, {109, 0xF70D}, {103, 0xF70E}, {111, 0xF70F},
    {105, 0xF710}, {107, 0xF711}, {113, 0xF712}, {106, 0xF713}, {64, 0xF714},  {79, 0xF715},
    {80, 0xF716},  {90, 0xF717},  {49, u' '},    {36, u'\r'},   {76, u'\r'},   {48, u'\t'},
    {53, 0x1B},    {51, 0x08},    {117, 0xF728}, {123, 0xF702}, {124, 0xF703}, {126, 0xF700},
    {125, 0xF701}, {115, 0xF729}, {119, 0xF72B}, {116, 0xF72C}, {121, 0xF72D},
}};

// Characters from 0xF704 to 0xF717 are numbered from F1, so 0xF70D gives "F10". Named keys get
// their names, and anything else is its upper-cased character, so 'q' gives "Q".
std::string keyName(char16_t c) {
  if (c >= 0xF704 && c <= 0xF717) return "F" + std::to_string(c - 0xF704 + 1);
  switch (c) {
    case u' ': return "Space";
    case u'\r': return "Return";
    case u'\t': return "Tab";
    case 0x1B: return "Esc";
    case 0x08: return "Backspace";
    case 0xF728: return "Del";
    case 0xF702: return "Left";
    case 0xF703: return "Right";
    case 0xF700: return "Up";
    case 0xF701: return "Down";
    case 0xF729: return "Home";
    case 0xF72B: return "End";
    case 0xF72C: return "PgUp";
    case 0xF72D: return "PgDown";
    default: return QString(QChar(c)).toUpper().toStdString();
  }
}

}  // namespace

// Without a layout service, for a code outside 0 to 0xFFFF, or when translation fails, the result
// is empty. The layout is asked without Shift or Caps Lock, and the text is then trimmed and
// lower-cased, so a key that only types whitespace yields empty.
std::u16string keyEquivalentForKeyCode(std::int64_t keyCode) {
  for (const auto& [code, character] : fixedKeys)
    if (code == keyCode) return std::u16string(1, character);
  const KeyboardLayout* layout = services().keyboardLayout;
  if (!layout || keyCode < 0 || keyCode > 0xFFFF) return {};
  auto units = layout->translate(keyCode, /*shift=*/false, /*capsLock=*/false);
  if (!units) return {};
  const QString text = QString::fromStdU16String(*units).trimmed();
  return text.toLower().toStdU16String();
}

// The prefix order is fixed whatever the mask, so u"q" with commandFlag|shiftFlag gives
// "Shift+Super+Q". A key longer than one unit is upper-cased as a whole instead of named.
std::string keyEquivalentText(std::u16string_view key, std::uint64_t mask) {
  if (key.empty()) return {};
  std::string text;
  if (mask & controlFlag) text += "Ctrl+";
  if (mask & optionFlag) text += "Alt+";
  if (mask & shiftFlag) text += "Shift+";
  if (mask & commandFlag) text += "Super+";
  if (key.size() == 1) return text + keyName(key[0]);
  return text + QString::fromStdU16String(std::u16string(key)).toUpper().toStdString();
}

MenuItem::MenuItem(std::string title, std::function<void()> action, std::u16string keyEquivalent)
    : title_(std::move(title)),
      action_(std::move(action)),
      keyEquivalent_(std::move(keyEquivalent)) {}

// Built through the private constructor with new, and its mask is cleared; itemForKey skips
// separators anyway.
std::shared_ptr<MenuItem> MenuItem::separator() {
  std::shared_ptr<MenuItem> item(new MenuItem());
  item->separator_ = true;
  item->modifierMask_ = 0;
  return item;
}

// An item not yet added to a menu changes silently.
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

// Unlike the other setters, this notifies only on a real change.
void MenuItem::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  changed();
}

// The item keeps a plain pointer back to this menu; adding it to a second menu redirects its
// notifications there.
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

// An empty key gives null, so items without an equivalent never match. The modifier bits must be
// equal, not merely included, and the first match in item order wins.
std::shared_ptr<MenuItem> Menu::itemForKey(std::int64_t keyCode, std::uint64_t flags) const {
  const std::u16string key = keyEquivalentForKeyCode(keyCode);
  if (key.empty()) return nullptr;
  for (const auto& item : items_)
    if (!item->isSeparator() && item->keyEquivalent() == key &&
        (item->keyEquivalentModifierMask() & keyEquivalentFlags) == (flags & keyEquivalentFlags))
      return item;
  return nullptr;
}

}  // namespace orlune::platform
