// The X11 services on a real X server with a window manager (run it under
// tests/live/with_window_manager.sh): a hot-key press to the window command it asks
// for, and the running applications listed with 20 windows open.
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <chrono>
#include <memory>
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

// Spins the event loop until the condition holds; false after ten seconds.
template <class F>
bool spinUntil(F condition) {
  // Each pass processes events for at most 10 ms. A condition that never holds therefore returns
  // false shortly after ten seconds instead of blocking.
  QDeadlineTimer deadline(10000);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Each benchmark builds one Session. It opens the X11 desktop, installs the desktop's services for
// the benchmark's duration and owns the helper processes whose windows it opened. desktop is built
// from own, screens, dispatch and layout, so those members must stay declared before it.
struct Session {
  platform::linux_platform::QtDispatch dispatch;
  platform::linux_desktop::LinuxWorkspace own{dispatch};
  platform::qt::QtScreens screens;
  platform::UsKeyboardLayout layout;
  std::unique_ptr<platform::x11::X11Desktop> desktop =
      platform::x11::X11Desktop::open(own, screens, dispatch, layout);
  std::vector<std::unique_ptr<QProcess>> windows;
  platform::Services previous = platform::services();

  // The client-list size before any helper starts, so the destructor can wait until the desktop is
  // back to it.
  std::size_t initialWindows = 0;

  Session() {
    // Without a desktop nothing is installed; the benchmarks see the null desktop and skip.
    if (!desktop) return;
    initialWindows = listedWindows();
    // Starts from the services already installed, so only dispatch and whatever fill sets change.
    platform::Services s = previous;
    s.dispatch = &dispatch;
    desktop->fill(s);
    platform::install(s);
  }
  ~Session() {
    // Each helper is killed and reaped before the wait below, so its window can leave the client
    // list.
    for (auto& w : windows) {
      w->kill();
      w->waitForFinished();
    }
    // The next benchmark starts on a desktop without them.
    if (desktop) spinUntil([&] { return listedWindows() <= initialWindows; });
    // Reinstalls the services captured at construction, undoing the constructor's install.
    platform::install(previous);
  }
  // Reads the root window's _NET_CLIENT_LIST as window IDs. An absent or unreadable property
  // counts as zero windows.
  std::size_t listedWindows() {
    auto& x = desktop->connection();
    return x.cardinals(x.root(), x.ewmh()._NET_CLIENT_LIST, XCB_ATOM_WINDOW)
        .value_or(std::vector<std::uint32_t>{})
        .size();
  }
  // Starts count helpers titled Window0, Window1 and so on, then waits for the list to grow by
  // count. With 3 windows listed and a count of 20, it waits for 23. The processes stay in windows
  // even on timeout, so the destructor still kills them.
  bool open(int count) {
    const std::size_t before = listedWindows();
    for (int i = 0; i < count; ++i) {
      auto p = std::make_unique<QProcess>();
      p->start(QStringLiteral(ORLUNE_TEST_WINDOW), {QStringLiteral("Window%1").arg(i)});
      windows.push_back(std::move(p));
    }
    return spinUntil([&] { return listedWindows() >= before + static_cast<std::size_t>(count); });
  }
};

// Times the whole path: a second client fakes Ctrl+Alt+Left, the server delivers it, and the
// handler requests Left Half for the frontmost application. One window is opened so there is a
// front window.
void HotKeyPressToWindowCommandRequested(benchmark::State& state) {
  Session session;
  if (!session.desktop || !session.open(1)) {
    state.SkipWithError("needs an X11 session with a window manager");
    return;
  }
  windows::WindowManager mover(bench::serviceDisplays());
  int requested = 0;
  auto* hotKeys = platform::services().hotKeys;
  hotKeys->installHandler([&](platform::HotKeyIdentifier) {
    mover.perform(windows::WindowCommand::Case::leftHalf,
                  platform::services().workspace->frontmostApplication());
    // The loop compares this count with its value before sending to know its chord was handled.
    ++requested;
    return true;
  });
  // The faked chord below pairs Control_L and Alt_L with this registration's control and option
  // modifiers.
  if (!hotKeys->registerHotKey(
          input::keycode::leftArrow,
          platform::hotkey_modifier::control | platform::hotkey_modifier::option,
          {platform::fourCharCode("orlw"), 1})) {
    state.SkipWithError("the chord is taken");
    return;
  }
  // The keyboard of another client types the chord.
  xcb_connection_t* keyboard = xcb_connect(nullptr, nullptr);
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(keyboard);
  // Finds the first keycode bound to a keysym in the current mapping, or 0 if none. The array
  // returned by xcb is freed here.
  auto code = [&](xcb_keysym_t symbol) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, symbol);
    xcb_keycode_t c = codes ? codes[0] : 0;
    free(codes);
    return c;
  };
  const xcb_keycode_t chord[] = {code(XK_Control_L), code(XK_Alt_L), code(XK_Left)};
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(keyboard)).data->root;
  double arrival = 0, handled = 0;
  std::chrono::steady_clock::time_point sent, seen;
  // Stamps each key press the desktop's connection sees; seen ends up holding the latest one.
  auto probe = session.desktop->connection().onKey([&](const xcb_key_press_event_t&, bool press) {
    if (press) seen = std::chrono::steady_clock::now();
    return false;
  });
  for (auto _ : state) {
    sent = std::chrono::steady_clock::now();
    const int before = requested;
    // Presses go out in chord order and releases in reverse, so the modifiers are down while Left
    // is pressed and released.
    for (xcb_keycode_t k : chord)
      xcb_test_fake_input(keyboard, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, root, 0, 0, 0);
    for (auto it = std::rbegin(chord); it != std::rend(chord); ++it)
      xcb_test_fake_input(keyboard, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, root, 0, 0, 0);
    // Sends the faked input now; without the flush the requests could sit in the client's buffer.
    xcb_flush(keyboard);
    if (!spinUntil([&] { return requested > before; })) {
      state.SkipWithError("the press did not arrive");
      break;
    }
    auto end = std::chrono::steady_clock::now();
    // arrival runs from sending to the last press seen, and handled runs from that press to the
    // handler having run.
    arrival += std::chrono::duration<double, std::micro>(seen - sent).count();
    handled += std::chrono::duration<double, std::micro>(end - seen).count();
  }
  // Per-iteration means: 50 iterations totalling 5000 µs of arrival report 100.
  state.counters["arrival_us"] = arrival / static_cast<double>(state.iterations());
  state.counters["handled_us"] = handled / static_cast<double>(state.iterations());
  xcb_key_symbols_free(symbols);
  xcb_disconnect(keyboard);
}
// Real time, because most of the latency lies in the X server and the window manager rather than
// in this thread's CPU time.
BENCHMARK(HotKeyPressToWindowCommandRequested)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The window mover's part alone: Left Half on the front window, requested.
void LeftHalfOnTheFrontWindowRequested(benchmark::State& state) {
  Session session;
  if (!session.desktop || !session.open(1)) {
    state.SkipWithError("needs an X11 session with a window manager");
    return;
  }
  windows::WindowManager mover(bench::serviceDisplays());
  // The same request as the hot-key handler makes, without the keyboard path, to isolate the
  // mover's cost.
  for (auto _ : state)
    mover.perform(windows::WindowCommand::Case::leftHalf,
                  platform::services().workspace->frontmostApplication());
}
BENCHMARK(LeftHalfOnTheFrontWindowRequested)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The switcher's refresh: the running applications with 20 windows of 20 processes.
void ListRunningApplicationsWith20Windows(benchmark::State& state) {
  Session session;
  if (!session.desktop || !session.open(20)) {
    state.SkipWithError("needs an X11 session with a window manager");
    return;
  }
  // Keeps the last iteration's application count, reported so the run shows how many the workspace
  // listed.
  std::size_t count = 0;
  for (auto _ : state) {
    auto apps = platform::services().workspace->runningApplications();
    // Reading every name puts its lookup in the timing; DoNotOptimize keeps the call from being
    // dropped.
    for (const auto& app : apps) benchmark::DoNotOptimize(app->localizedName());
    count = apps.size();
  }
  state.counters["applications"] = static_cast<double>(count);
}
BENCHMARK(ListRunningApplicationsWith20Windows)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same on a workspace that has seen none of the windows yet (every window's
// process and class read afresh), as at start-up.
void ListRunningApplicationsWith20WindowsFirstTime(benchmark::State& state) {
  Session session;
  if (!session.desktop || !session.open(20)) {
    state.SkipWithError("needs an X11 session with a window manager");
    return;
  }
  for (auto _ : state) {
    // Built anew each iteration over the same connection, so every pass starts from a workspace
    // that has not listed these windows.
    platform::x11::X11Workspace fresh(session.desktop->connection(), session.own, session.dispatch);
    benchmark::DoNotOptimize(fresh.runningApplications());
  }
}
BENCHMARK(ListRunningApplicationsWith20WindowsFirstTime)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Runs first so the library takes its own flags out of argc and argv before Qt parses the rest.
  benchmark::Initialize(&argc, argv);
  // Set before QApplication is built so Qt uses its xcb platform plugin on the same X server.
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
