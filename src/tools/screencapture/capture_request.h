#pragma once
// What the capture tool is asked for, read from its command line:
//   -u P            the whole screen
//   -i -u P         an area the person drags on a frozen picture of the screen
//   -i -W -u P      a window the person clicks on that picture
//   -l N -u P       the window N (an X window id) as shown
// The PNG goes to P; with -u it is then saved in the pictures folder, put on the
// clipboard and told by a notification.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orlune::screencapture {

enum class CaptureMode { fullScreen, area, window, windowById };

struct CaptureRequest {
  CaptureMode mode = CaptureMode::fullScreen;
  std::uint32_t windowId = 0;  // windowById only
  bool present = false;        // -u
  std::string path;
  friend bool operator==(const CaptureRequest&, const CaptureRequest&) = default;
};

struct ParsedArguments {
  std::optional<CaptureRequest> request;
  std::string error;  // why there is none
};

// The arguments after the program's name.
ParsedArguments parseArguments(const std::vector<std::string>& arguments);

inline constexpr const char* usageText =
    "usage: orlune-screencapture [-i [-W] | -l WINDOW] [-u] FILE.png\n"
    "  (none)  the whole screen       -i     an area dragged on the screen\n"
    "  -i -W   a window clicked on    -l N   the X window N, frame included\n"
    "  -u      then save it in the pictures folder, copy it and tell so\n";

}  // namespace orlune::screencapture
