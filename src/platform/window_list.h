#pragma once
// The windows on screen, of every application, as the window server lists them: front
// to back, each a dictionary with the keys below (desktop elements left out).

#include <optional>
#include <vector>

#include "platform/value.h"

namespace orlune::platform {

namespace window_info {
inline constexpr const char* number = "kCGWindowNumber";        // unsigned 32-bit
inline constexpr const char* layer = "kCGWindowLayer";          // 0: ordinary windows
inline constexpr const char* ownerName = "kCGWindowOwnerName";  // the application's name
inline constexpr const char* ownerPID = "kCGWindowOwnerPID";
inline constexpr const char* name = "kCGWindowName";  // the title; absent when not known
}  // namespace window_info

class WindowList {
 public:
  virtual ~WindowList() = default;
  // Absent when the window server cannot be asked.
  virtual std::optional<std::vector<Dictionary>> onScreenWindows() const = 0;
};

}  // namespace orlune::platform
