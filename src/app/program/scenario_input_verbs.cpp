/*
 * Registers the verbs that send simulated keyboard, scroll and mouse events, set the Accessibility
 * permission, occupy a system hot key, and check an application's text. Chords are parsed into key
 * codes by the scenario_keys helpers, and pressChord turns one chord into presses, a typed key and
 * releases. The delivery hook prints each event an application receives, in the words of
 * describeEvent. Verbs that step key by key call settle between steps, so the program handles each
 * event before the next.
 */
#include "app/program/scenario_input_verbs.h"

#include <utility>

#include "app/program/scenario_keys.h"
#include "app/program/scenario_runner.h"
#include "input/key_codes.h"
#include "platform/hotkeys.h"
#include "platform/sim/sim_desktop.h"
#include "platform/text.h"

namespace orlune::program {
namespace {

// Rejects the line for an unknown key name; parseChord never yields an empty list, so callers may
// take back().
std::vector<std::int64_t> chordArg(const ScenarioLine& line, std::size_t index) {
  auto codes = parseChord(wordArg(line, index));
  if (!codes) badLine("'" + line.args[index] + "' is not a key (see docs/scenarios.md)");
  return *codes;
}

// Holds the modifiers of a chord, types its last key, and lets go in reverse.
void pressChord(platform::sim::SimEventPipeline& events, const std::vector<std::int64_t>& codes,
                int repeats) {
  // Example: cmd+shift+tab presses cmd and shift, types tab with the given repeats, then releases
  // shift and cmd.
  for (std::size_t i = 0; i + 1 < codes.size(); ++i) events.pressKey(codes[i]);
  std::int64_t key = codes.back();
  // A chord that ends in a modifier, such as cmd+shift, has nothing to type, so its last key is
  // pressed and released.
  if (isModifierKey(key)) {
    events.pressKey(key);
    events.releaseKey(key);
  } else {
    events.typeKey(key, repeats);
  }
  // Counts down from the second-last code to the first, releasing in the reverse order of
  // pressing; the last key has already gone up.
  for (std::size_t i = codes.size() - 1; i-- > 0;) events.releaseKey(codes[i]);
}

// Maps either side of a modifier to its flag; any other key contributes 0.
std::uint64_t modifierFlag(std::int64_t keyCode) {
  using namespace input::keycode;
  if (keyCode == leftCommand || keyCode == rightCommand) return input::modifier::command;
  if (keyCode == leftOption || keyCode == rightOption) return input::modifier::option;
  if (keyCode == leftControl || keyCode == rightControl) return input::modifier::control;
  if (keyCode == leftShift || keyCode == rightShift) return input::modifier::shift;
  return 0;
}

bool yesNoArg(const ScenarioLine& line, std::size_t index) {
  const std::string& w = wordArg(line, index);
  if (w == "yes") return true;
  if (w == "no") return false;
  badLine("'" + w + "' is neither yes nor no");
}

}  // namespace

void addInputVerbs(ScenarioRunner& r) {
  auto& desktop = r.desktop();
  // Events that describeEvent leaves empty print no line.
  desktop.events.onDeliver = [&r](const platform::sim::DeliveredEvent& d) {
    std::string what = describeEvent(d.event);
    if (!what.empty()) r.emit(d.application + " got " + what);
  };

  // press CHORD [repeats N]: each step lets the program react, as a person's pace would.
  r.addAction("press", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 3);
    // Without a repeats clause the key is typed with 0 repeats.
    int repeats = 0;
    if (l.args.size() > 1) {
      if (l.args[1] != "repeats" || l.args.size() != 3) badLine("write: press KEYS repeats N");
      repeats = static_cast<int>(numberArg(l, 2));
      if (repeats < 0 || repeats > 100) badLine("repeats takes 0 to 100");
    }
    pressChord(r.desktop().events, chordArg(l, 0), repeats);
  });
  r.addAction("hold", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    for (auto code : chordArg(l, 0)) {
      r.desktop().events.pressKey(code);
      // Settling after each key lets the program see each intermediate modifier state.
      r.settle();
    }
  });
  r.addAction("release", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    for (auto code : chordArg(l, 0)) {
      r.desktop().events.releaseKey(code);
      r.settle();
    }
  });
  r.addAction("repeat", [&r](const ScenarioLine& l) {
    expectArgCount(l, 2, 2);
    auto codes = chordArg(l, 0);
    int times = static_cast<int>(numberArg(l, 1));
    // repeat takes exactly one key rather than a chord, and 1 to 100 repeats.
    if (codes.size() != 1 || times < 1 || times > 100) badLine("write: repeat KEY N (1 to 100)");
    r.desktop().events.repeatKey(codes[0], times);
  });
  r.addAction("type", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    auto& events = r.desktop().events;
    for (char32_t c : platform::text::toUtf32(l.args[0])) {
      // keyForCharacter takes one UTF-16 unit, so characters above 0xFFFF, such as most emoji, are
      // rejected rather than split.
      auto key = c <= 0xFFFF ? keyForCharacter(static_cast<char16_t>(c)) : std::nullopt;
      if (!key)
        badLine("this keyboard cannot type " + platform::text::toUtf8(std::u32string(1, c)));
      // Shift is held around the key only for characters that need it, and released before the
      // next character.
      if (key->shift) events.pressKey(input::keycode::leftShift);
      events.typeKey(key->keyCode);
      if (key->shift) events.releaseKey(input::keycode::leftShift);
      r.settle();
    }
  });
  r.addAction("scroll", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 2);
    // "scroll lines N" scrolls by lines; otherwise the line must be a single number and scrolls by
    // points.
    if (l.args[0] == "lines") {
      r.desktop().events.scrollLines(static_cast<std::int64_t>(numberArg(l, 1)));
    } else {
      expectArgCount(l, 1, 1);
      r.desktop().events.scrollPoints(numberArg(l, 0));
    }
  });
  r.addAction("click", [&r](const ScenarioLine& l) {
    expectArgCount(l, 0, 2);
    platform::Point at = r.desktop().screens.mouseLocation();
    // Without two numbers the click lands where the mouse already is.
    if (l.args.size() == 2) at = {numberArg(l, 0), numberArg(l, 1)};
    r.desktop().events.click(platform::sim::MouseButton::left, at);
  });
  r.addAction("trust", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    bool trusted = yesNoArg(l, 0);
    r.desktop().setAccessibilityTrusted(trusted);
    r.emit(trusted ? "accessibility permission granted" : "accessibility permission withheld");
  });

  // hotkey-taken CHORD: another application already holds this system hot key.
  r.addAction("hotkey-taken", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    auto codes = chordArg(l, 0);
    std::uint64_t flags = 0;
    // All keys but the last count as modifiers; a non-modifier among them adds no flag.
    for (std::size_t i = 0; i + 1 < codes.size(); ++i) flags |= modifierFlag(codes[i]);
    auto& hotKeys = r.desktop().hotKeys;
    platform::HotKeyIdentifier id{platform::fourCharCode("othr"), 1};
    // Another application's registration is not the program's: print it as its own line.
    auto effect = std::exchange(hotKeys.onEffect, nullptr);
    auto ref = hotKeys.registerHotKey(static_cast<std::uint32_t>(codes.back()),
                                      platform::hotKeyModifiers(flags), id);
    hotKeys.onEffect = std::move(effect);
    // An empty reference means the registration was refused.
    if (!ref) badLine("that hot key is taken already");
    r.emit("another application holds the hot key " + l.args[0]);
  });

  r.addExpectation("text", [&r](const ScenarioLine& l) {
    expectArgCount(l, 2, 2);
    auto app = r.desktop().workspace.find(l.args[0]);
    if (!app) badLine("no running application called " + quoted(l.args[0]));
    // The application's text is converted to UTF-8 before it is compared with the scenario's
    // words.
    std::string actual = platform::text::toUtf8(app->text);
    if (actual != l.args[1]) expectationFailed(l.args[0] + " shows " + program::quoted(actual));
  });
}

}  // namespace orlune::program
