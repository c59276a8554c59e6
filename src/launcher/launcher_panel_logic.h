#pragma once
// The launcher panel's decisions as plain functions: where it goes on a screen, the
// positions it remembers per display, what a key does while it is shown, what each
// row kind does when launched, and the web search address.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/launcher_item.h"
#include "platform/events.h"
#include "platform/geometry.h"
#include "platform/screens.h"
#include "platform/value.h"

namespace orlune::launcher::panel {

inline constexpr double panelWidth = 640;
inline constexpr double initialHeight = 60;
// The panel's style: non-activating (bit 7), floating, at the modal-panel level, on
// every space and beside full-screen windows.
inline constexpr int panelLevel = 8;
inline constexpr unsigned collectionBehavior = 257;
// How far below the visible frame's top the panel's top edge goes by default.
inline constexpr double topFraction = 0.28;
// A remembered corner counts while this point, in from it, lies on the screen.
inline constexpr double onScreenInset = 40;

inline constexpr const char* positionsKey = "launcherWindowPositions";
inline constexpr double clipboardPasteDelay = 0.08;
inline constexpr double snippetPasteDelay = 0.04;
inline constexpr std::int64_t vKeyCode = 9;
// Secure, and answers "/search" with the query item "q".
inline constexpr const char* webSearchHost = "www.google.com";

// The screen under the mouse (the unflipped mouse-in-rect test on full frames), else the
// main screen, else the first; absent without screens.
std::optional<platform::Screen> screenWithMouse(const std::vector<platform::Screen>& screens,
                                                const std::optional<platform::Screen>& main,
                                                platform::Point mouse);
// The screen that holds the larger part of the frame; absent when it lies on none.
std::optional<platform::Screen> screenOfFrame(const std::vector<platform::Screen>& screens,
                                              const platform::Rect& frame);

// The key a display's remembered position goes under: its number in decimal, "0" for a
// screen without one.
std::string displayKey(std::uint32_t displayNumber);

// Default top-left corner: centred on the visible frame, its top 28 % of the visible
// height below the visible frame's top.
platform::Point defaultTopLeft(const platform::Rect& visibleFrame);
// True when the screen's full frame holds the point 40 right of and 40 below the corner.
bool isOnScreen(platform::Point topLeft, const platform::Rect& screenFrame);
// The panel's frame hanging from its top-left corner.
platform::Rect frameFrom(platform::Point topLeft, double height);

// The stored positions read all-or-nothing: anything but a dictionary whose every value
// is a list of numbers reads as empty.
using Positions = std::map<std::string, std::vector<double>, std::less<>>;
Positions readPositions(const platform::Value* stored);
platform::Value positionsValue(const Positions& positions);
// A list of exactly two numbers is a corner; any other length is none.
std::optional<platform::Point> savedPosition(const Positions& positions, std::string_view display);

// What a key-down does while the panel is shown, in the order the rules are tried.
enum class KeyAction {
  pass,  // on to the search field
  typeLetter,  // on to the search field as the letter it types, whatever is held
  openSnippets,
  openSettings,
  selectLast,
  selectFirst,
  moveDown,
  moveUp,
  launch,
  back,  // leave a sub-mode, or hide in the main list
};
KeyAction keyAction(std::int64_t keyCode, platform::EventFlags flags);

// What launching a row does around its own effect.
struct LaunchPlan {
  bool recordsRecent = false;
  bool hides = false;  // before the effect (a clipboard paste hides only once written)
};
LaunchPlan launchPlan(const LauncherItem& item);

// "https://HOST/search?q=" with every byte of the query percent-encoded but the
// unreserved characters, so "+", "&" and "#" search for themselves.
std::string percentEncodeQueryValue(std::string_view text);
std::string webSearchURL(std::string_view query);

}  // namespace orlune::launcher::panel
