// The X11 event taps: a key seen as a raw input event to the expander's decision (the
// event's decoding, its text from the keyboard's state and the tap's callback), and
// Super+Tab typed by another client to the switch being open.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <X11/keysym.h>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "app/defaults.h"
#include "input/key_codes.h"
#include "input/hotkey_tap.h"
#include "platform/linux/linux_workspace.h"
#include "platform/linux/qt_dispatch.h"
#include "platform/services.h"
#include "platform/sim/sim_desktop.h"
#include "platform/ui/qt_screens.h"
#include "platform/us_keyboard_layout.h"
#include "platform/x11/x11_desktop.h"
#include "snippets/snippet_expander.h"
#include "snippets/snippet_store.h"
#include "switcher/switcher_engine.h"

namespace {

using namespace orlune;

struct TapSession {
  platform::sim::SimDesktop sim;  // settings and the snippet library
  platform::linux_platform::QtDispatch dispatch;
  platform::linux_desktop::LinuxWorkspace own{dispatch};
  platform::qt::QtScreens screens;
  platform::UsKeyboardLayout layout;
  std::unique_ptr<platform::x11::X11Desktop> desktop;
  platform::Services previous = platform::services();

  TapSession() {
    sim.install();
    settings::registerCmdTabDefaults();
    desktop = platform::x11::X11Desktop::open(own, screens, dispatch, layout);
    if (!desktop || !desktop->eventTaps()) return;
    platform::Services s = platform::services();
    s.dispatch = &dispatch;
    desktop->fill(s);
    platform::install(s);
  }
  ~TapSession() { platform::install(previous); }
  bool ready() const { return desktop && desktop->eventTaps(); }
};

xcb_keycode_t keyCodeOf(xcb_connection_t* c, xcb_keysym_t symbol) {
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, symbol);
  xcb_keycode_t code = codes ? codes[0] : 0;
  std::free(codes);
  xcb_key_symbols_free(symbols);
  return code;
}

// A letter typed in a word, as the server sends it: press and release, each decoded
// and handed to the main tap's expander. Time per key (both events).
void RawKeyToExpanderDecision(benchmark::State& state) {
  TapSession session;
  if (!session.ready()) {
    state.SkipWithError("needs an X11 session with the input extension");
    return;
  }
  snippets::SnippetStore store(session.sim.defaults);
  auto expander = snippets::SnippetExpander::make(store, session.sim.defaults);
  int decided = 0;
  struct Context {
    snippets::SnippetExpander* expander;
    int* decided;
  } context{expander.get(), &decided};
  auto* taps = session.desktop->eventTaps();
  auto tap = taps->createTap(
      platform::TapLocation::hid, platform::TapPlacement::headInsert,
      platform::eventMaskBit(platform::EventType::keyDown),
      [](platform::EventType, platform::Event& event, void* p) {
        auto* c = static_cast<Context*>(p);
        ++*c->decided;
        return c->expander->record(event, event.keyCode) ? platform::TapVerdict::swallow
                                                          : platform::TapVerdict::pass;
      },
      &context);
  tap->schedule(platform::services().threads->mainRunLoop());
  tap->setEnabled(true);

  const xcb_keycode_t a = keyCodeOf(session.desktop->connection().xcb(), XK_a);
  const std::uint8_t opcode =
      xcb_get_extension_data(session.desktop->connection().xcb(), &xcb_input_id)->major_opcode;
  xcb_input_raw_key_press_event_t press{};
  press.response_type = XCB_GE_GENERIC;
  press.extension = opcode;
  press.event_type = XCB_INPUT_RAW_KEY_PRESS;
  press.detail = a;
  xcb_input_raw_key_press_event_t release = press;
  release.event_type = XCB_INPUT_RAW_KEY_RELEASE;
  const QByteArray type("xcb_generic_event_t");
  for (auto _ : state) {
    taps->nativeEventFilter(type, &press, nullptr);
    taps->nativeEventFilter(type, &release, nullptr);
  }
  if (decided != static_cast<int>(state.iterations())) state.SkipWithError("the tap missed keys");
  tap->invalidate();
}
BENCHMARK(RawKeyToExpanderDecision)->Unit(benchmark::kMicrosecond);

// An expansion's keys sent by the poster: five BackSpaces and the paste chord, each
// worked out against the keyboard the server has, until the server has taken them all.
void ExpansionKeysSent(benchmark::State& state) {
  TapSession session;
  if (!session.ready() || !session.desktop->eventPoster()) {
    state.SkipWithError("needs an X11 session with the test extension");
    return;
  }
  auto& poster = *session.desktop->eventPoster();
  xcb_connection_t* c = session.desktop->connection().xcb();
  auto stroke = [&](std::int64_t keyCode, platform::EventFlags flags) {
    for (bool down : {true, false}) {
      platform::Event event = poster.makeKeyboardEvent(keyCode, down);
      event.flags = flags;
      poster.post(event, platform::TapLocation::hid);
    }
  };
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) stroke(input::keycode::deleteKey, 0);
    stroke(input::keycode::v, platform::eventflags::command);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // The taps' side of it is not measured here: what they saw is dropped.
    QCoreApplication::processEvents();
  }
}
BENCHMARK(ExpansionKeysSent)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(300);

// Super+Tab typed by another client: from the raw Tab press arriving to the switch
// being open (the engine's selection set, which the panel follows on the same turn).
void SuperTabToSwitchOpen(benchmark::State& state) {
  TapSession session;
  if (!session.ready()) {
    state.SkipWithError("needs an X11 session with the input extension");
    return;
  }
  switcher::SwitcherEngine engine;
  // Two entries at least, or there is nothing to switch to: the program's own.
  engine.shouldShowOrluneUtilityEntry = [] { return true; };
  auto hotKeyTap = std::make_shared<input::HotKeyTap>(engine);
  if (!hotKeyTap->start()) {
    state.SkipWithError("the main tap did not start");
    return;
  }
  using Chord = platform::EventTaps::Chord;
  const Chord chords[] = {{input::keycode::tab, platform::eventflags::command}};
  auto* taps = session.desktop->eventTaps();
  taps->reserveChords(chords);

  std::chrono::steady_clock::time_point arrived;
  auto probe = taps->createTap(
      platform::TapLocation::hid, platform::TapPlacement::headInsert,
      platform::eventMaskBit(platform::EventType::keyDown),
      [](platform::EventType, platform::Event& event, void* p) {
        if (event.keyCode == input::keycode::tab)
          *static_cast<std::chrono::steady_clock::time_point*>(p) = std::chrono::steady_clock::now();
        return platform::TapVerdict::pass;
      },
      &arrived);
  probe->schedule(platform::services().threads->mainRunLoop());
  probe->setEnabled(true);

  xcb_connection_t* keyboard = xcb_connect(nullptr, nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(keyboard)).data->root;
  const xcb_keycode_t super = keyCodeOf(keyboard, XK_Super_L), tab = keyCodeOf(keyboard, XK_Tab);
  auto fake = [&](std::uint8_t type, xcb_keycode_t key) {
    xcb_test_fake_input(keyboard, type, key, XCB_CURRENT_TIME, root, 0, 0, 0);
  };
  auto spinUntil = [](auto condition) {
    QDeadlineTimer deadline(5000);
    while (!condition()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
  };
  double total = 0;
  for (auto _ : state) {
    fake(XCB_KEY_PRESS, super);
    fake(XCB_KEY_PRESS, tab);
    fake(XCB_KEY_RELEASE, tab);
    xcb_flush(keyboard);
    if (!spinUntil([&] { return engine.isVisible(); })) {
      state.SkipWithError("the switch did not open");
      break;
    }
    total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - arrived).count();
    fake(XCB_KEY_RELEASE, super);
    xcb_flush(keyboard);
    spinUntil([&] { return !engine.isVisible(); });
  }
  state.counters["arrival_to_open_us"] = total / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  probe->invalidate();
  hotKeyTap->stop();
  taps->reserveChords({});
  xcb_disconnect(keyboard);
}
BENCHMARK(SuperTabToSwitchOpen)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(50);

}  // namespace
