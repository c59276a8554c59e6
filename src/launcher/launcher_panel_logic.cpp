/*
 * Pure functions behind the launcher panel: choosing a screen, placing the panel on it, reading
 * and writing the per-display positions, mapping keys and row kinds to behaviour, and building the
 * web search address. Positions travel as a dictionary keyed by displayKey(), with each key
 * holding a list of numbers. savedPosition() turns a two-number list back into a corner, which
 * isOnScreen() can check against a screen and frameFrom() turns into a frame. Nothing here keeps
 * state between calls.
 */
#include "launcher/launcher_panel_logic.h"

#include <cmath>

namespace orlune::launcher::panel {

using platform::EventFlags;
using platform::Point;
using platform::Rect;
using platform::Screen;
namespace flags = platform::eventflags;

std::optional<Screen> screenWithMouse(const std::vector<Screen>& screens,
                                      const std::optional<Screen>& main, Point mouse) {
  // The first screen whose frame holds the mouse wins, so overlapping frames are settled by list
  // order.
  for (const auto& s : screens)
    if (s.frame.containsPoint(mouse)) return s;
  if (main) return main;
  if (!screens.empty()) return screens.front();
  return std::nullopt;
}

// Picks the screen whose frame overlaps the given frame by the largest area. A later screen must
// beat the best strictly, so ties keep the earlier screen, and a frame that overlaps no screen
// leaves the result absent.
std::optional<Screen> screenOfFrame(const std::vector<Screen>& screens, const Rect& frame) {
  std::optional<Screen> best;
  double bestArea = 0;
  for (const auto& s : screens) {
    Rect common = s.frame.intersection(frame);
    double area = common.width() * common.height();
    if (area > bestArea) {
      bestArea = area;
      best = s;
    }
  }
  return best;
}

std::string displayKey(std::uint32_t displayNumber) {
  return std::to_string(displayNumber);
}

// x centres the panel by taking half the panel width off the visible frame's middle. y lies
// topFraction of the visible height below the top, since y grows upward here.
Point defaultTopLeft(const Rect& visibleFrame) {
  return {visibleFrame.midX() - panelWidth / 2,
          visibleFrame.maxY() - topFraction * visibleFrame.height()};
}

bool isOnScreen(Point topLeft, const Rect& screenFrame) {
  // Left and bottom edges inside, right and top edges outside.
  const Point p{topLeft.x + onScreenInset, topLeft.y - onScreenInset};
  // The bounds are half-open: an inset point that lands exactly on maxX or maxY counts as off the
  // screen.
  return p.x >= screenFrame.minX() && p.x < screenFrame.maxX() && p.y >= screenFrame.minY() &&
         p.y < screenFrame.maxY();
}

// The origin is the bottom-left corner, so the frame's bottom is the top edge minus the height.
Rect frameFrom(Point topLeft, double height) {
  return Rect{topLeft.x, topLeft.y - height, panelWidth, height};
}

// One bad value empties the whole result, not just its own entry: a value that is not a list, or
// an element that is not a number, returns an empty map at once.
Positions readPositions(const platform::Value* stored) {
  const auto* dictionary = stored ? stored->get<platform::Dictionary>() : nullptr;
  if (!dictionary) return {};
  Positions out;
  for (const auto& [display, value] : *dictionary) {
    const auto* array = value.get<platform::Array>();
    if (!array) return {};
    std::vector<double> numbers;
    for (const auto& element : *array) {
      if (!element.isNumber()) return {};
      numbers.push_back(platform::realReading(element));
    }
    out.emplace(display, std::move(numbers));
  }
  return out;
}

platform::Value positionsValue(const Positions& positions) {
  platform::Dictionary dictionary;
  for (const auto& [display, numbers] : positions) {
    platform::Array array;
    for (double n : numbers) array.emplace_back(n);
    dictionary.emplace(display, std::move(array));
  }
  return dictionary;
}

// A display with no entry, or an entry of any length but two, gives no corner; the pair is read as
// x, then y.
std::optional<Point> savedPosition(const Positions& positions, std::string_view display) {
  auto it = positions.find(display);
  if (it == positions.end() || it->second.size() != 2) return std::nullopt;
  return Point{it->second[0], it->second[1]};
}

KeyAction keyAction(std::int64_t keyCode, EventFlags eventFlags) {
  // Caps Lock is one of these bits: with it on, the two shortcuts are typed instead.
  const EventFlags deviceIndependent = eventFlags & flags::deviceIndependentMask;
  // The arrow keys test only the Command bit. Command still jumps to the ends with Caps Lock or
  // other modifiers held, unlike S and comma, which need an exact modifier set.
  const bool command = eventFlags & flags::command;
  switch (keyCode) {
    // Only Shift with Command, and nothing else, makes S open snippets; any other S, Command-S
    // alone included, goes to the field as the letter.
    case 1:  // S
      return deviceIndependent == (flags::command | flags::shift) ? KeyAction::openSnippets
                                                                  : KeyAction::typeLetter;
    case 43:  // comma
      return deviceIndependent == flags::command ? KeyAction::openSettings : KeyAction::pass;
    case 125:  // Down
      return command ? KeyAction::selectLast : KeyAction::moveDown;
    case 126:  // Up
      return command ? KeyAction::selectFirst : KeyAction::moveUp;
    case 76:  // keypad Enter
    case 36:  // Return
      return KeyAction::launch;
    case 53:  // Escape
      return KeyAction::back;
    default:
      return KeyAction::pass;
  }
}

// The first field says whether the row is recorded as recent, the second whether the panel hides.
// A file or web search hides without recording, and a clipboard entry or a file-search row does
// neither.
LaunchPlan launchPlan(const LauncherItem& item) {
  using Kind = LauncherItem::Kind;
  switch (item.kind()) {
    case Kind::app:
    case Kind::command:
    case Kind::snippet:
    case Kind::screenshot:
      return {true, true};
    case Kind::action:
      // Clipboard history opens inside the panel.
      return {true, *item.actionValue() != LauncherAction::clipboardHistory};
    case Kind::file:
    case Kind::webSearch:
      return {false, true};
    case Kind::clipboardEntry:
    case Kind::fileSearch:
    case Kind::fileSearchStatus:
      return {false, false};
  }
  return {};
}

// Every byte outside A–Z, a–z, 0–9 and - . _ ~ becomes a percent sign and two upper-case hex
// digits. A space becomes %20, and a plus sign becomes %2B (high nibble 2, low nibble 11 gives B).
// Each byte of a multi-byte UTF-8 character is encoded on its own.
std::string percentEncodeQueryValue(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // Reading each byte as unsigned char keeps values above 127 positive, so the shift and the mask
  // index the 16-digit table.
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

// Only the query is encoded, so text such as a&b=c stays inside the single q value.
std::string webSearchURL(std::string_view query) {
  return std::string("https://") + webSearchHost + "/search?q=" + percentEncodeQueryValue(query);
}

}  // namespace orlune::launcher::panel
