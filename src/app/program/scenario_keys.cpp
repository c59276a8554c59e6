/*
 * Translates the key names and characters that scenarios write into key codes, and delivered
 * events back into short descriptions. Names come from a fixed table, and single characters from a
 * table built once from the platform keyboard layout. parseChord splits a "+"-joined chord and
 * resolves each part through keyCodeNamed, while keyForCharacter serves typing. describeEvent goes
 * the other way and is used to print what an application received.
 */
#include "app/program/scenario_keys.h"

#include <map>

#include "input/key_codes.h"
#include "input/launcher_hotkey.h"
#include "input/synthetic_event.h"
#include "platform/keyboard_layout.h"
#include "platform/services.h"
#include "platform/text.h"

namespace orlune::program {
namespace {

using namespace input::keycode;

// Several spellings share a code, such as opt, option and alt, and the right-hand modifiers have
// names of their own.
const std::map<std::string, std::int64_t, std::less<>>& namedKeys() {
  static const std::map<std::string, std::int64_t, std::less<>> keys = {
      {"cmd", leftCommand},     {"rcmd", rightCommand},
      {"shift", leftShift},     {"rshift", rightShift},
      {"opt", leftOption},      {"option", leftOption},
      {"alt", leftOption},      {"ropt", rightOption},
      {"ctrl", leftControl},    {"control", leftControl},
      {"rctrl", rightControl},  {"fn", function},
      {"capslock", capsLock},   {"tab", tab},
      {"space", space},         {"return", returnKey},
      {"enter", keypadEnter},   {"escape", escape},
      {"esc", escape},          {"delete", deleteKey},
      {"backspace", deleteKey}, {"forwarddelete", forwardDelete},
      {"grave", grave},         {"left", leftArrow},
      {"right", rightArrow},    {"up", upArrow},
      {"down", downArrow},
  };
  return keys;
}

const std::map<char16_t, TypedKey>& characterKeys() {
  // Built once, on first use, from whatever layout the platform services hold at that moment. With
  // no layout the table stays empty and only named keys resolve.
  static const std::map<char16_t, TypedKey> keys = [] {
    std::map<char16_t, TypedKey> out;
    auto* layout = platform::services().keyboardLayout;
    if (!layout) return out;
    for (std::int64_t code = 0; code < 128; ++code) {
      for (bool shift : {false, true}) {
        auto text = layout->translate(code, shift, false);
        // The unshifted output is tried first and the first code to produce a character keeps it,
        // so a character reachable two ways gets the lower code without Shift. Control characters
        // and output longer than one unit are skipped.
        if (text && text->size() == 1 && (*text)[0] >= 0x20 && !out.contains((*text)[0]))
          out[(*text)[0]] = TypedKey{code, shift};
      }
    }
    return out;
  }();
  return keys;
}

}  // namespace

std::optional<std::int64_t> keyCodeNamed(std::string_view name) {
  if (auto it = namedKeys().find(name); it != namedKeys().end()) return it->second;
  auto u16 = platform::text::toUtf32(name);
  // A single ASCII character is accepted only if it is typed without Shift, so "a" resolves but
  // "A" does not.
  if (u16.size() == 1 && u16[0] < 0x80) {
    char16_t c = static_cast<char16_t>(u16[0]);
    if (auto it = characterKeys().find(c); it != characterKeys().end() && !it->second.shift)
      return it->second.keyCode;
  }
  return std::nullopt;
}

bool isModifierKey(std::int64_t keyCode) {
  // Counts Caps Lock, plus every code from rightCommand through function inclusive.
  return keyCode == capsLock || (keyCode >= rightCommand && keyCode <= function);
}

std::optional<std::vector<std::int64_t>> parseChord(std::string_view chord) {
  std::vector<std::int64_t> codes;
  while (!chord.empty()) {
    // "+" alone (or at the end) is the key itself.
    auto plus = chord.size() > 1 ? chord.find('+', 1) : std::string_view::npos;
    auto name = chord.substr(0, plus);
    auto code = keyCodeNamed(name);
    if (!code) return std::nullopt;
    codes.push_back(*code);
    chord = plus == std::string_view::npos ? std::string_view{} : chord.substr(plus + 1);
  }
  // An empty chord yields no codes and is refused.
  if (codes.empty()) return std::nullopt;
  return codes;
}

std::optional<TypedKey> keyForCharacter(char16_t c) {
  // A newline is typed with Return whether or not the layout produces it.
  if (c == u'\n') return TypedKey{returnKey, false};
  if (auto it = characterKeys().find(c); it != characterKeys().end()) return it->second;
  return std::nullopt;
}

std::string describeEvent(const platform::Event& event) {
  using platform::EventType;
  std::string text;
  switch (event.type) {
    case EventType::keyDown: {
      using namespace input::modifier;
      auto modifiers = input::LauncherHotKey::modifierFlags(event.flags);
      std::string typed = platform::text::toUtf8(event.unicodeString());
      auto* layout = platform::services().keyboardLayout;
      // When the event carries no text, the layout is asked, using the event's Shift and Caps Lock
      // state.
      if (typed.empty() && layout) {
        if (auto t = layout->translate(event.keyCode, (event.flags & shift) != 0,
                                       (event.flags & input::modifier::capsLock) != 0))
          typed = platform::text::toUtf8(*t);
      }
      bool printable = !typed.empty() && static_cast<unsigned char>(typed[0]) >= 0x20;
      // Printable text with no Command, Control or Option prints as typed text, Shift included.
      // Otherwise the key prints by name, together with its modifiers when there are any.
      if ((modifiers & (command | control | option)) == 0 && printable) {
        text = "typed \"" + typed + "\"";
      } else {
        input::LauncherHotKey key{event.keyCode, modifiers};
        text = "key " +
               (modifiers ? key.displayString() : input::LauncherHotKey::keyName(event.keyCode));
      }
      if (event.autorepeat) text += " (repeat)";
      break;
    }
    case EventType::scrollWheel:
      text = "scroll";
      break;
    case EventType::leftMouseDown:
    case EventType::rightMouseDown:
    case EventType::otherMouseDown:
      text = "mouse down";
      break;
    default:
      // Other event types return empty, so no line is printed for them.
      return {};
  }
  if (input::OrluneSyntheticEvent::isMarked(event)) text += " (marked synthetic)";
  return text;
}

}  // namespace orlune::program
