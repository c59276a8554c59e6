#include "platform/x11/x11_terminals.h"

#include <algorithm>
#include <cstdlib>

namespace orlune::platform::x11 {
namespace {

// Instances and classes, compared without case. Some terminals name their instance
// after the program's full identifier or its terminal type.
constexpr std::string_view terminalNames[] = {
    "xterm",          "urxvt",          "rxvt",          "st",
    "st-256color",    "alacritty",      "kitty",         "gnome-terminal",
    "gnome-terminal-server", "konsole", "xfce4-terminal", "tilix",
    "terminator",     "foot",           "footclient",    "wezterm",
    "org.wezfurlong.wezterm", "mate-terminal", "lxterminal", "qterminal",
    "sakura",         "terminology"};

bool sameWithoutCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

bool isTerminalName(std::string_view name) {
  return std::any_of(std::begin(terminalNames), std::end(terminalNames),
                     [&](std::string_view t) { return sameWithoutCase(t, name); });
}

}  // namespace

bool isTerminalWindowClass(std::string_view instance, std::string_view windowClass) {
  return isTerminalName(instance) || isTerminalName(windowClass);
}

std::optional<WindowClass> focusedWindowClass(X11Connection& connection) {
  xcb_connection_t* c = connection.xcb();
  xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  xcb_window_t window = focus ? focus->focus : XCB_NONE;
  std::free(focus);
  // A toolkit may focus a child of its top-level window; WM_CLASS is on the top level.
  for (int depth = 0; depth < 32 && window != XCB_NONE && window != connection.root() &&
                      window != XCB_INPUT_FOCUS_POINTER_ROOT;
       ++depth) {
    if (auto value = connection.bytes(window, XCB_ATOM_WM_CLASS)) {
      std::size_t end = value->find('\0');
      WindowClass found{value->substr(0, end), {}};
      if (end != std::string::npos) {
        std::size_t next = value->find('\0', end + 1);
        found.windowClass = value->substr(end + 1, next == std::string::npos ? next : next - end - 1);
      }
      return found;
    }
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    window = tree ? tree->parent : XCB_NONE;
    std::free(tree);
  }
  return std::nullopt;
}

}  // namespace orlune::platform::x11
