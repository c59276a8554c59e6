// An X client that misbehaves as some clients do, for the tests on a real X server.
//   bogus-clients COUNT   appends COUNT made-up window ids to the root's _NET_CLIENT_LIST
//                         (after the window manager's own), says "done LENGTH" and exits.
//   mute-secret TEXT      owns the clipboard, offering TEXT with the password-manager
//                         hint, and never answers a request for the hint.
//   frozen TEXT           owns the clipboard, offering TEXT, and never answers anything,
//                         as a hung application.
//   slow MS TEXT          owns the clipboard, offering TEXT, and answers each request
//                         correctly but MS milliseconds late.
//                         The owners say "owning" once they own the clipboard, "asked:
//                         TARGET" for each request, "answered: TARGET" for each answer
//                         sent and "cleared" once another client took the clipboard.
//   time-keys KEY...      presses the keys (key symbol names) in order through the test
//                         extension and lets go of all but the first; says "mapped MS"
//                         once a top-level window is mapped, MS milliseconds after the
//                         press, or "none" after ten seconds.
// Usage: orlune-test-hostile-client bogus-clients COUNT | mute-secret TEXT | frozen TEXT |
//        slow MS TEXT | time-keys KEY...

#include <X11/keysym.h>
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "selection_notify.h"

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(
          c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : XCB_NONE;
}

int bogusClients(xcb_connection_t* c, xcb_window_t root, std::uint32_t count) {
  const xcb_atom_t list = atom(c, "_NET_CLIENT_LIST");
  std::vector<std::uint32_t> ids;
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, list, XCB_ATOM_WINDOW, 0, 1 << 16),
                             nullptr),
      &std::free);
  if (reply && reply->format == 32) {
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    ids.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
  }
  // Ids of a client base no client has, in place of any written before.
  constexpr std::uint32_t base = 0x3e000000u;
  std::erase_if(ids, [&](std::uint32_t id) { return id >= base && id - base < count; });
  for (std::uint32_t i = 0; i < count; ++i) ids.push_back(base + i);
  // Requests are limited in length: the first part replaces, the rest is appended.
  constexpr std::size_t chunk = 32768;
  for (std::size_t at = 0; at < ids.size(); at += chunk) {
    const std::size_t n = std::min(chunk, ids.size() - at);
    xcb_change_property(c, at == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND, root, list,
                        XCB_ATOM_WINDOW, 32, static_cast<std::uint32_t>(n), ids.data() + at);
  }
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  std::printf("done %zu\n", ids.size());
  return 0;
}

// How an owner of the clipboard answers a request for a target: after so many
// milliseconds, or never.
struct Answering {
  std::optional<int> delayMs = 0;
  bool answersHint = true;
};

struct Request {
  xcb_selection_request_event_t event;
  std::chrono::steady_clock::time_point due;
  std::string target;
};

std::string atomName(xcb_connection_t* c, xcb_atom_t atom) {
  std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> name(
      xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr), &std::free);
  if (!name) return {};
  return std::string(xcb_get_atom_name_name(name.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get())));
}

// Owns the clipboard, offering TEXT (with the password managers' hint when hint is set),
// and answers each request as answering says: the request's own time, target and
// property, as a well-behaved owner does, only late or never.
int ownClipboard(xcb_connection_t* c, xcb_window_t root, const std::string& text,
                 const std::optional<std::string>& hint, Answering answering) {
  const xcb_atom_t clipboard = atom(c, "CLIPBOARD"), targets = atom(c, "TARGETS"),
                   utf8 = atom(c, "UTF8_STRING"), hintTarget = atom(c, "x-kde-passwordManagerHint");
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  // A real server time, from a property change, to own the selection with.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 5,
                      "owner");
  xcb_flush(c);
  xcb_timestamp_t time = XCB_CURRENT_TIME;
  while (time == XCB_CURRENT_TIME) {
    xcb_generic_event_t* e = xcb_wait_for_event(c);
    if (!e) return 1;
    if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
      time = reinterpret_cast<xcb_property_notify_event_t*>(e)->time;
    std::free(e);
  }
  xcb_set_selection_owner(c, window, clipboard, time);
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr),
      &std::free);
  if (!owner || owner->owner != window) return 1;
  std::printf("owning\n");
  std::fflush(stdout);

  auto answer = [&](const Request& r) {
    const xcb_selection_request_event_t& request = r.event;
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    xcb_atom_t answered = XCB_NONE;
    if (request.target == targets) {
      std::vector<xcb_atom_t> offered{targets, utf8};
      if (hint) offered.push_back(hintTarget);
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                          static_cast<std::uint32_t>(offered.size()), offered.data());
      answered = property;
    } else if (request.target == utf8 || (hint && request.target == hintTarget)) {
      const std::string& bytes = request.target == utf8 ? text : *hint;
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                          static_cast<std::uint32_t>(bytes.size()), bytes.data());
      answered = property;
    }
    orlune::testing::tellRequestor(c, request, answered);
    std::printf("answered: %s\n", r.target.c_str());
    std::fflush(stdout);
  };

  std::vector<Request> waiting;
  for (;;) {
    // Requests that came while the ownership was checked wait in the queue already.
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
        const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(e);
        Request r{*request, std::chrono::steady_clock::now(), atomName(c, request->target)};
        std::printf("asked: %s\n", r.target.c_str());
        std::fflush(stdout);
        const bool never =
            !answering.delayMs || (request->target == hintTarget && !answering.answersHint);
        if (!never) {
          r.due += std::chrono::milliseconds(*answering.delayMs);
          waiting.push_back(r);
        }
      } else if ((e->response_type & 0x7f) == XCB_SELECTION_CLEAR) {
        std::printf("cleared\n");
        std::fflush(stdout);
      }
      std::free(e);
    }
    const auto now = std::chrono::steady_clock::now();
    for (auto it = waiting.begin(); it != waiting.end();) {
      if (it->due > now) {
        ++it;
        continue;
      }
      answer(*it);
      it = waiting.erase(it);
    }
    int timeout = -1;
    for (const auto& r : waiting) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(r.due - now).count();
      const int wait = static_cast<int>(std::max<long long>(0, ms + 1));
      timeout = timeout < 0 ? wait : std::min(timeout, wait);
    }
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&fd, 1, timeout);
    if (xcb_connection_has_error(c)) return 1;
  }
}

int timeKeys(xcb_connection_t* c, xcb_window_t root, const std::vector<std::string>& names) {
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
  std::vector<xcb_keycode_t> keys;
  for (const auto& name : names) {
    const std::uint32_t symbol = name == "super"   ? XK_Super_L
                                 : name == "alt"   ? XK_Alt_L
                                 : name == "Tab"   ? XK_Tab
                                 : name == "space" ? XK_space
                                                   : 0;
    xcb_keycode_t* codes = symbol ? xcb_key_symbols_get_keycode(symbols, symbol) : nullptr;
    if (!codes || !*codes) {
      std::fprintf(stderr, "no key for %s\n", name.c_str());
      return 2;
    }
    keys.push_back(*codes);
    std::free(codes);
  }
  xcb_key_symbols_free(symbols);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  const auto start = std::chrono::steady_clock::now();
  for (xcb_keycode_t key : keys)
    xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  for (std::size_t i = keys.size(); i-- > 1;)
    xcb_test_fake_input(c, XCB_KEY_RELEASE, keys[i], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(c);
  const auto limit = start + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < limit) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
      std::free(e);
      if (!mapped) continue;
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
      std::printf("mapped %lld\n", static_cast<long long>(ms));
      return 0;
    }
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&fd, 1, 50);
  }
  std::printf("none\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s bogus-clients COUNT | mute-secret TEXT | frozen TEXT | slow MS TEXT | "
                 "time-keys KEY...\n",
                 argv[0]);
    return 2;
  }
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
  const xcb_window_t root = it.data->root;
  const std::string mode = argv[1];
  int result = 2;
  if (mode == "bogus-clients")
    result = bogusClients(c, root, static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
  else if (mode == "mute-secret")
    result = ownClipboard(c, root, argv[2], "secret", Answering{0, false});
  else if (mode == "frozen")
    result = ownClipboard(c, root, argv[2], std::nullopt, Answering{std::nullopt, false});
  else if (mode == "slow" && argc > 3)
    result = ownClipboard(c, root, argv[3], std::nullopt,
                          Answering{static_cast<int>(std::strtol(argv[2], nullptr, 10)), true});
  else if (mode == "time-keys")
    result = timeKeys(c, root, std::vector<std::string>(argv + 2, argv + argc));
  std::fflush(stdout);
  xcb_disconnect(c);
  return result;
}
