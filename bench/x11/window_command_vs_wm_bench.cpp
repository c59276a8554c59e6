// A window-command chord until the window has moved, for this program's window mover
// and for the window manager's own key binding doing the same, measured in turns in one
// run. Run it through bench/x11/window_command_vs_openbox.sh, which gives openbox the
// bindings (Control+Alt+Page Up and Page Down) this compares with.
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "input/key_codes.h"
#include "platform/linux/linux_workspace.h"
#include "platform/linux/qt_dispatch.h"
#include "platform/services.h"
#include "platform/ui/qt_screens.h"
#include "platform/us_keyboard_layout.h"
#include "platform/x11/x11_desktop.h"
#include "service_displays.h"
#include "windows/window_command.h"
#include "windows/window_manager.h"

namespace {

using namespace orlune;
using Clock = std::chrono::steady_clock;
using Geometry = std::array<int, 4>;

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Another client: types chords through XTEST and watches the frame of one window.
class Observer {
 public:
  Observer() : c_(xcb_connect(nullptr, nullptr)), symbols_(xcb_key_symbols_alloc(c_)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~Observer() {
    xcb_key_symbols_free(symbols_);
    xcb_disconnect(c_);
  }
  xcb_keycode_t code(xcb_keysym_t symbol) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, symbol);
    xcb_keycode_t k = codes ? codes[0] : 0;
    std::free(codes);
    return k;
  }
  void type(const std::vector<xcb_keysym_t>& chord) {
    std::vector<xcb_keycode_t> keys;
    for (auto s : chord) keys.push_back(code(s));
    for (auto k : keys) xcb_test_fake_input(c_, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, root_, 0, 0, 0);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
      xcb_test_fake_input(c_, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, root_, 0, 0, 0);
    xcb_flush(c_);
  }
  // Watches the window manager's frame of the client (its child of the root).
  bool watch(xcb_window_t client) {
    xcb_window_t w = client;
    for (;;) {
      auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
      if (!tree) return false;
      const xcb_window_t parent = tree->parent;
      std::free(tree);
      if (parent == root_) break;
      w = parent;
    }
    frame_ = w;
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, frame_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
    return true;
  }
  Geometry frame() {
    auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, frame_), nullptr);
    Geometry out{};
    if (g) out = {g->x, g->y, g->width, g->height};
    std::free(g);
    return out;
  }
  // The frame's geometry of each ConfigureNotify received since the last call.
  std::vector<Geometry> configured() {
    std::vector<Geometry> out;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
        auto* n = reinterpret_cast<xcb_configure_notify_event_t*>(e);
        if (n->window == frame_) out.push_back({n->x, n->y, n->width, n->height});
      }
      std::free(e);
    }
    return out;
  }

 private:
  xcb_connection_t* c_;
  xcb_key_symbols_t* symbols_;
  xcb_window_t root_ = XCB_NONE;
  xcb_window_t frame_ = XCB_NONE;
};

struct Session {
  platform::linux_platform::QtDispatch dispatch;
  platform::linux_desktop::LinuxWorkspace own{dispatch};
  platform::qt::QtScreens screens;
  platform::UsKeyboardLayout layout;
  std::unique_ptr<platform::x11::X11Desktop> desktop =
      platform::x11::X11Desktop::open(own, screens, dispatch, layout);
  QProcess window;
  platform::Services previous = platform::services();

  Session() {
    if (!desktop) return;
    platform::Services s = previous;
    s.dispatch = &dispatch;
    desktop->fill(s);
    platform::install(s);
  }
  ~Session() {
    window.kill();
    window.waitForFinished();
    platform::install(previous);
  }
};

// Runs the event loop (this program's part) until the observer has seen the frame take
// the geometry; the time it took and how many times the frame was configured.
std::optional<std::pair<double, int>> untilMoved(Observer& observer, const Geometry& target,
                                                 Clock::time_point sent) {
  QDeadlineTimer deadline(5000);
  int configures = 0;
  auto lastAsked = Clock::now();
  for (;;) {
    const auto events = observer.configured();
    configures += static_cast<int>(events.size());
    // An event that tells the target, or, after any event and now and then, the
    // frame asked for: the events of one request may tell of a state passed through.
    bool there = std::find(events.begin(), events.end(), target) != events.end();
    if (!there && (!events.empty() || Clock::now() - lastAsked > std::chrono::milliseconds(20))) {
      there = observer.frame() == target;
      lastAsked = Clock::now();
    }
    if (there)
      return std::pair{std::chrono::duration<double, std::milli>(Clock::now() - sent).count(),
                       configures};
    if (deadline.hasExpired()) return std::nullopt;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
}

// Lets the frame settle after a chord (warm-up only): its geometry once it left the one
// it had and no ConfigureNotify came for 300 ms.
Geometry settled(Observer& observer, const Geometry& before) {
  QDeadlineTimer deadline(5000);
  while (observer.frame() == before && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  auto quietSince = Clock::now();
  while (Clock::now() - quietSince < std::chrono::milliseconds(300)) {
    if (!observer.configured().empty()) quietSince = Clock::now();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return observer.frame();
}

void WindowCommandChordToWindowMovedAgainstOpenbox(benchmark::State& state) {
  Session session;
  if (!session.desktop) {
    state.SkipWithError("needs an X11 session with a window manager");
    return;
  }
  windows::WindowManager mover(bench::serviceDisplays());
  auto* hotKeys = platform::services().hotKeys;
  // The requests the command sends, counted by their sequence numbers (a request whose
  // reply nobody waits for marks each end).
  xcb_connection_t* own = session.desktop->connection().xcb();
  auto mark = [own] {
    auto cookie = xcb_get_input_focus(own);
    xcb_discard_reply(own, cookie.sequence);
    return cookie.sequence;
  };
  double requests = 0;
  int commands = 0;
  hotKeys->installHandler([&](platform::HotKeyIdentifier id) {
    const auto before = mark();
    mover.perform(id.number == 1 ? windows::WindowCommand::Case::leftHalf
                                 : windows::WindowCommand::Case::topHalf,
                  platform::services().workspace->frontmostApplication());
    requests += mark() - before - 1;
    ++commands;
    return true;
  });
  const auto mods = platform::hotkey_modifier::control | platform::hotkey_modifier::option;
  if (!hotKeys->registerHotKey(input::keycode::leftArrow, mods,
                               {platform::fourCharCode("orlw"), 1}) ||
      !hotKeys->registerHotKey(input::keycode::upArrow, mods,
                               {platform::fourCharCode("orlw"), 2})) {
    state.SkipWithError("the chords are taken");
    return;
  }
  auto& x = session.desktop->connection();
  auto clients = [&] {
    return x.cardinals(x.root(), x.ewmh()._NET_CLIENT_LIST, XCB_ATOM_WINDOW)
        .value_or(std::vector<std::uint32_t>{});
  };
  const auto before = clients();
  session.window.start(QStringLiteral(ORLUNE_TEST_WINDOW), {QStringLiteral("Moved")});
  xcb_window_t client = XCB_NONE;
  QDeadlineTimer deadline(10000);
  while (client == XCB_NONE && !deadline.hasExpired()) {
    for (auto w : clients())
      if (std::find(before.begin(), before.end(), w) == before.end()) client = w;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Both sides act on the active window: the new one, once the window manager says so.
  auto active = [&] {
    auto a = x.cardinals(x.root(), x.ewmh()._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
    return a && !a->empty() && a->front() == client;
  };
  deadline.setRemainingTime(10000);
  while (client != XCB_NONE && !active() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  Observer observer;
  if (client == XCB_NONE || !active() || !observer.watch(client)) {
    state.SkipWithError("the test window did not open in front");
    return;
  }
  // Each side's two chords and where each puts the frame, learnt once.
  struct Side {
    std::vector<xcb_keysym_t> first, second;
    Geometry a{}, b{};
    std::vector<double> times{};
    int configures = 0;
  };
  Side orlune{{XK_Control_L, XK_Alt_L, XK_Left}, {XK_Control_L, XK_Alt_L, XK_Up}};
  Side openbox{{XK_Control_L, XK_Alt_L, XK_Prior}, {XK_Control_L, XK_Alt_L, XK_Next}};
  for (Side* side : {&orlune, &openbox}) {
    const Geometry before = observer.frame();
    observer.type(side->first);
    side->a = settled(observer, before);
    observer.type(side->second);
    side->b = settled(observer, side->a);
    if (side->a == side->b) {
      state.SkipWithError(
          "a chord did not move the window (openbox needs the bindings of "
          "window_command_vs_openbox.sh)");
      return;
    }
  }
  Side* last = nullptr;
  auto press = [&](Side& side, bool first) {
    // What came after the last press matched still belongs to it.
    const auto late = static_cast<int>(observer.configured().size());
    if (last) last->configures += late;
    last = &side;
    const auto sent = Clock::now();
    observer.type(first ? side.first : side.second);
    auto moved = untilMoved(observer, first ? side.a : side.b, sent);
    if (!moved) {
      const Geometry want = first ? side.a : side.b, now = observer.frame();
      std::fprintf(stderr, "wanted %d,%d %dx%d; the frame is at %d,%d %dx%d\n", want[0], want[1],
                   want[2], want[3], now[0], now[1], now[2], now[3]);
      return false;
    }
    side.times.push_back(moved->first);
    side.configures += moved->second;
    return true;
  };
  requests = 0;
  commands = 0;
  for (auto _ : state) {
    // Both sides in turn, each chord moving the window from the frame the other left.
    if (!press(orlune, true) || !press(orlune, false) || !press(openbox, true) ||
        !press(openbox, false)) {
      state.SkipWithError("the window did not move");
      return;
    }
  }
  // The last press's late events.
  for (auto end = Clock::now() + std::chrono::milliseconds(200); Clock::now() < end;) {
    if (last) last->configures += static_cast<int>(observer.configured().size());
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  const double ours = median(orlune.times), theirs = median(openbox.times);
  const auto presses = static_cast<double>(orlune.times.size());
  state.counters["orlune_ms"] = ours;
  state.counters["openbox_ms"] = theirs;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  state.counters["orlune_configures"] = orlune.configures / presses;
  state.counters["openbox_configures"] = openbox.configures / presses;
  state.counters["orlune_requests"] = commands ? requests / commands : 0;
}
BENCHMARK(WindowCommandChordToWindowMovedAgainstOpenbox)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(60);

}  // namespace
