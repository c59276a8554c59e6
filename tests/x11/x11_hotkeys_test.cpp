#include <X11/keysym.h>
#include <gmock/gmock.h>
#include <xcb/xcb_keysyms.h>

#include <QLabel>

#include "input/key_codes.h"
#include "input/ui/shortcut_recorder.h"
#include "platform/hotkeys.h"
#include "x11_fixture.h"

namespace orlune::x11test {
namespace {

using platform::HotKeyIdentifier;
namespace mod = platform::hotkey_modifier;
namespace key = input::keycode;

constexpr HotKeyIdentifier launcherId{platform::fourCharCode("orll"), 1};
constexpr HotKeyIdentifier leftHalfId{platform::fourCharCode("orlw"), 1};
constexpr std::int64_t f5 = 96, f6 = 97, f7 = 98;

class X11HotKeysTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (HasFatalFailure()) return;
    hotKeys = platform::services().hotKeys;
    handler = hotKeys->installHandler([this](HotKeyIdentifier id) {
      pressed.push_back(id);
      return true;
    });
    otherSymbols = xcb_key_symbols_alloc(other);
  }
  void TearDown() override {
    if (otherSymbols) xcb_key_symbols_free(otherSymbols);
    X11Test::TearDown();
  }
  // Another client's grab of the key symbol with X modifiers; true when the server let it.
  bool otherGrabs(xcb_keysym_t symbol, std::uint16_t modifiers) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(otherSymbols, symbol);
    xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_generic_error_t* error = xcb_request_check(
        other,
        xcb_grab_key_checked(other, 0, xcb_setup_roots_iterator(xcb_get_setup(other)).data->root,
                             modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::free(error);
    return !error;
  }
  // A chord typed on the keyboard, as xdotool types it.
  static void type(const char* chord) {
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(chord)});
  }

  platform::HotKeys* hotKeys = nullptr;
  std::optional<platform::HotKeyHandlerRef> handler;
  std::vector<HotKeyIdentifier> pressed;
  xcb_key_symbols_t* otherSymbols = nullptr;
};

TEST_F(X11HotKeysTest, ARegisteredChordRunsTheHandlerForEachPress) {
  auto alpha = startWindow("Alpha");
  ASSERT_TRUE(activate(alpha->window()));
  ASSERT_TRUE(hotKeys->registerHotKey(key::leftArrow, mod::control | mod::option, leftHalfId));
  ASSERT_TRUE(hotKeys->registerHotKey(key::space, mod::option, launcherId));

  type("ctrl+alt+Left");
  EXPECT_TRUE(waitFor([&] { return pressed.size() == 1; }));
  type("alt+space");
  EXPECT_TRUE(waitFor([&] { return pressed.size() == 2; }));
  EXPECT_EQ(pressed, (std::vector{leftHalfId, launcherId}));
  // The window under the grab never saw the chord as typing.
  EXPECT_THAT(alpha->lines().join(QLatin1Char('\n')).toStdString(),
              ::testing::Not(::testing::HasSubstr("text:")));
}

TEST_F(X11HotKeysTest, CapsLockDoesNotHideAChord) {
  ASSERT_TRUE(hotKeys->registerHotKey(key::leftArrow, mod::control | mod::option, leftHalfId));
  type("Caps_Lock");
  type("ctrl+alt+Left");
  const bool fired = waitFor([&] { return pressed.size() == 1; });
  type("Caps_Lock");
  EXPECT_TRUE(fired);
}

// A chord another client holds does nothing here and is said; once that client lets
// go, the next focus change takes it.
TEST_F(X11HotKeysTest, AChordAnotherClientHoldsIsTakenOnceItIsFree) {
  auto alpha = startWindow("Alpha");
  auto beta = startWindow("Beta");
  auto& x11 = desktop->hotKeys();
  std::vector<std::pair<std::int64_t, platform::EventFlags>> told;
  x11.onHeldElsewhere = [&](std::int64_t keyCode, platform::EventFlags flags) {
    told.emplace_back(keyCode, flags);
  };
  ASSERT_TRUE(otherGrabs(XK_F5, XCB_MOD_MASK_1));
  EXPECT_TRUE(hotKeys->registerHotKey(f5, mod::option, leftHalfId));
  EXPECT_EQ(told, (std::vector<std::pair<std::int64_t, platform::EventFlags>>{
                      {f5, platform::eventflags::option}}));
  EXPECT_TRUE(hotKeys->isHeldElsewhere(f5, mod::option));
  // A free chord still registers, and the held one left nothing of its own behind.
  EXPECT_TRUE(hotKeys->registerHotKey(f5, mod::option | mod::shift, launcherId));
  EXPECT_FALSE(hotKeys->isHeldElsewhere(f5, mod::option | mod::shift));
  type("alt+F5");
  type("alt+shift+F5");
  ASSERT_TRUE(waitFor([&] { return !pressed.empty(); }));
  EXPECT_EQ(pressed, std::vector{launcherId});

  xcb_ungrab_key(other, XCB_GRAB_ANY, xcb_setup_roots_iterator(xcb_get_setup(other)).data->root,
                 XCB_MOD_MASK_ANY);
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  ASSERT_TRUE(activate(alpha->window()));
  EXPECT_TRUE(waitFor([&] { return !hotKeys->isHeldElsewhere(f5, mod::option); }));
  type("alt+F5");
  EXPECT_TRUE(waitFor([&] { return pressed.size() == 2; }));
  EXPECT_EQ(pressed.back(), leftHalfId);
  EXPECT_EQ(told.size(), 1u);
}

// A new keyboard mapping asks nothing of a chord another client holds: that client grabs
// its own anew on the same notice, and the chord must not be taken in between.
TEST_F(X11HotKeysTest, ANewMappingTakesNoChordAnotherClientIsGrabbingAgain) {
  ASSERT_TRUE(otherGrabs(XK_F5, XCB_MOD_MASK_1));
  ASSERT_TRUE(hotKeys->registerHotKey(f5, mod::option, leftHalfId));
  ASSERT_TRUE(hotKeys->isHeldElsewhere(f5, mod::option));
  bool notice = false;
  auto mapping = desktop->connection().onKeyboardMapping([&] { notice = true; });
  // The other client lets go as the mapping changes, and grabs again once it has read it.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  xcb_ungrab_key(other, XCB_GRAB_ANY, root, XCB_MOD_MASK_ANY);
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(otherSymbols, XK_F12);
  const int f12 = codes ? codes[0] : 0;
  std::free(codes);
  ASSERT_NE(f12, 0);
  run(QStringLiteral("xmodmap"), {QStringLiteral("-e"), QStringLiteral("keycode %1 = F20").arg(f12)});
  ASSERT_TRUE(waitFor([&] { return notice; }));
  // What the program does on the notice runs on the main queue before this.
  bool after = false;
  dispatch.async([&] { after = true; });
  ASSERT_TRUE(waitFor([&] { return after; }));
  EXPECT_TRUE(otherGrabs(XK_F5, XCB_MOD_MASK_1)) << "the program took the chord on the notice";
  EXPECT_TRUE(hotKeys->isHeldElsewhere(f5, mod::option));
  run(QStringLiteral("xmodmap"), {QStringLiteral("-e"), QStringLiteral("keycode %1 = F12").arg(f12)});
}

// Asked of a chord nobody registered here: true only while another client holds it.
TEST_F(X11HotKeysTest, TellsWhetherAnotherClientHoldsAChord) {
  EXPECT_FALSE(hotKeys->isHeldElsewhere(f6, mod::control));
  ASSERT_TRUE(otherGrabs(XK_F6, XCB_MOD_MASK_CONTROL));
  EXPECT_TRUE(hotKeys->isHeldElsewhere(f6, mod::control));
  EXPECT_FALSE(hotKeys->isHeldElsewhere(f6, mod::command));
  // The question took nothing: the chord is still free for this program.
  EXPECT_TRUE(hotKeys->registerHotKey(f6, mod::command, leftHalfId));
  EXPECT_FALSE(hotKeys->isHeldElsewhere(f6, mod::command));
}

// The shortcut recorder shows beside a shortcut that another program holds that it
// is held, and nothing beside a free one.
TEST_F(X11HotKeysTest, TheRecorderShowsAShortcutAnotherProgramHolds) {
  ASSERT_TRUE(otherGrabs(XK_F7, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
  namespace m = input::modifier;
  input::ui::ShortcutRecorder held(input::LauncherHotKey{f7, m::control | m::option}, true);
  input::ui::ShortcutRecorder free(input::LauncherHotKey{f7, m::command}, true);
  EXPECT_FALSE(held.heldElsewhereLabel()->isHidden());
  EXPECT_EQ(held.heldElsewhereLabel()->text(), QStringLiteral("Held by another program"));
  EXPECT_TRUE(free.heldElsewhereLabel()->isHidden());
  // Recorded anew onto a free chord, the note goes.
  held.setHotKey(input::LauncherHotKey{f7, m::shift | m::command});
  EXPECT_TRUE(held.heldElsewhereLabel()->isHidden());
}

// Keys remapped: each grab moves to the key that now types its symbol.
TEST_F(X11HotKeysTest, ARemapMovesTheGrabsToTheKeysThatNowTypeTheirSymbols) {
  ASSERT_TRUE(hotKeys->registerHotKey(key::leftArrow, mod::control | mod::option, leftHalfId));
  ASSERT_TRUE(hotKeys->registerHotKey(key::rightArrow, mod::control | mod::option, launcherId));
  const int left = keyCodeOf(XK_Left), right = keyCodeOf(XK_Right);
  ASSERT_NE(left, 0);
  auto swap = [&](int a, int b) {
    run(QStringLiteral("xmodmap"), {QStringLiteral("-e"), QStringLiteral("keycode %1 = Right").arg(a),
                                    QStringLiteral("-e"), QStringLiteral("keycode %1 = Left").arg(b)});
  };
  swap(left, right);
  ASSERT_TRUE(waitFor([&] { return keyCodeOf(XK_Left) == right; }));
  // The key that types Right now runs what Control-Option-Right is for, once moved.
  EXPECT_TRUE(waitFor([&] {
    pressed.clear();
    type("ctrl+alt+Right");
    return waitFor([&] { return !pressed.empty(); }, 500) && pressed.front() == launcherId;
  }));
  pressed.clear();
  type("ctrl+alt+Left");
  EXPECT_TRUE(waitFor([&] { return !pressed.empty(); }));
  EXPECT_EQ(pressed, std::vector{leftHalfId});
  swap(right, left);
}

TEST_F(X11HotKeysTest, AChordIsHeldOnceAndLetGoWhenUnregistered) {
  auto ref = hotKeys->registerHotKey(f6, mod::command, leftHalfId);
  ASSERT_TRUE(ref);
  // Held: neither this program nor another client gets it again.
  EXPECT_FALSE(hotKeys->registerHotKey(f6, mod::command, launcherId));
  EXPECT_FALSE(otherGrabs(XK_F6, XCB_MOD_MASK_4));
  // With Caps Lock on, too.
  EXPECT_FALSE(otherGrabs(XK_F6, XCB_MOD_MASK_4 | XCB_MOD_MASK_LOCK));
  hotKeys->unregisterHotKey(*ref);
  EXPECT_TRUE(otherGrabs(XK_F6, XCB_MOD_MASK_4));
  EXPECT_TRUE(otherGrabs(XK_F6, XCB_MOD_MASK_4 | XCB_MOD_MASK_LOCK));
}

TEST_F(X11HotKeysTest, ABareKeyIsNeverGrabbed) {
  EXPECT_FALSE(hotKeys->registerHotKey(f6, 0, leftHalfId));
  // Bits outside the four shortcut modifiers do not count.
  EXPECT_FALSE(hotKeys->registerHotKey(f6, 0x10000, leftHalfId));
  EXPECT_TRUE(otherGrabs(XK_F6, 0));
}

TEST_F(X11HotKeysTest, APressGoesToTheMostRecentHandlerThatTakesIt) {
  std::vector<int> calls;
  auto declining = hotKeys->installHandler([&](HotKeyIdentifier) {
    calls.push_back(2);
    return false;
  });
  ASSERT_TRUE(declining);
  ASSERT_TRUE(hotKeys->registerHotKey(key::leftArrow, mod::control | mod::option, leftHalfId));
  type("ctrl+alt+Left");
  EXPECT_TRUE(waitFor([&] { return pressed.size() == 1; }));
  EXPECT_EQ(calls, std::vector<int>{2});
  hotKeys->removeHandler(*handler);
  type("ctrl+alt+Left");
  EXPECT_TRUE(waitFor([&] { return calls.size() == 2; }));
  EXPECT_EQ(pressed.size(), 1u);
}

}  // namespace
}  // namespace orlune::x11test
