/*
 * Turns the tool's arguments into a CaptureRequest or an error text. Options and the one file may
 * come in any order, and -l consumes the argument after it. Combinations are checked only once the
 * whole list is read. The mode is then set: -l wins, then -i with or without -W, else the default
 * full screen.
 */
#include "tools/screencapture/capture_request.h"

#include <charconv>

namespace orlune::screencapture {
namespace {

std::optional<std::uint32_t> windowNumber(const std::string& text) {
  std::uint32_t n = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, n);
  // The whole text must parse: "12x", "-3", "", "0" and values beyond 32 bits are all refused.
  if (ec != std::errc() || ptr != end || text.empty() || n == 0) return std::nullopt;
  return n;
}

ParsedArguments failure(std::string why) {
  return {std::nullopt, std::move(why)};
}

}  // namespace

ParsedArguments parseArguments(const std::vector<std::string>& arguments) {
  bool interactive = false, window = false;
  std::optional<std::uint32_t> listed;
  CaptureRequest request;
  std::optional<std::string> path;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "-i") {
      interactive = true;
    } else if (a == "-W") {
      window = true;
    } else if (a == "-u") {
      request.present = true;
    } else if (a == "-l") {
      if (i + 1 == arguments.size()) return failure("-l needs a window number");
      // ++i consumes the value, so it is not read again as the file.
      listed = windowNumber(arguments[++i]);
      if (!listed) return failure("not a window number: " + arguments[i]);
    } else if (!a.empty() && a.front() == '-') {
      return failure("unknown option " + a);
    } else if (path) {
      return failure("more than one file: " + a);
    } else {
      path = a;
    }
  }
  // An empty argument fills the file slot and is refused here.
  if (!path || path->empty()) return failure("no file to write");
  // Order of checks decides the message: "-W -l 5 f" reports "-W needs -i".
  if (window && !interactive) return failure("-W needs -i");
  if (listed && interactive) return failure("-l cannot go with -i");
  request.path = *path;
  if (listed) {
    request.mode = CaptureMode::windowById;
    request.windowId = *listed;
  } else if (interactive) {
    request.mode = window ? CaptureMode::window : CaptureMode::area;
  }
  return {request, {}};
}

}  // namespace orlune::screencapture
