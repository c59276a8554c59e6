#include <gmock/gmock.h>

#include <QClipboard>
#include <QGuiApplication>
#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>

#include "input/key_codes.h"
#include "platform/x11/x11_keys.h"
#include "x11_fixture.h"

namespace orlune::x11test {
namespace {

namespace key = input::keycode;
namespace flags = platform::eventflags;

class X11EventPosterTest : public X11Test {
 protected:
  platform::x11::X11EventPoster& poster() { return *desktop->eventPoster(); }
  void press(std::int64_t keyCode, platform::EventFlags withFlags, std::int64_t marker = 0) {
    for (bool down : {true, false}) {
      platform::Event event = poster().makeKeyboardEvent(keyCode, down);
      event.flags = withFlags;
      event.sourceUserData = marker;
      poster().post(event, platform::TapLocation::hid);
    }
  }
  static bool printed(TestWindow& window, const QString& line) {
    return window.lines().contains(line);
  }
  // The keys held down on the server now.
  std::vector<int> heldKeys() {
    auto* c = desktop->connection().xcb();
    xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    std::vector<int> held;
    for (int k = 8; keymap && k < 256; ++k)
      if (keymap->keys[k / 8] & (1 << (k % 8))) held.push_back(k);
    std::free(keymap);
    return held;
  }
};

TEST_F(X11EventPosterTest, ThePasteChordPastesTheClipboardIntoTheFrontWindow) {
  ASSERT_NE(desktop->eventPoster(), nullptr) << "the server has the test extension";
  auto alpha = startWindow("Alpha");
  ASSERT_TRUE(activate(alpha->window()));
  QGuiApplication::clipboard()->setText(QStringLiteral("pasted from the clipboard"));

  // The program's Command-V: the desktop's Control+V.
  press(key::v, flags::command);
  EXPECT_TRUE(waitFor([&] {
    return printed(*alpha, QStringLiteral("text: pasted from the clipboard"));
  })) << alpha->lines().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(heldKeys(), std::vector<int>{}) << "a modifier stayed down";
}

// A window of another client with the keyboard focus and the given WM_CLASS; the key
// presses it gets, as key symbol and modifier state.
class FocusedWindow {
 public:
  FocusedWindow(xcb_connection_t* c, std::string_view instance, std::string_view windowClass)
      : c_(c), symbols_(xcb_key_symbols_alloc(c)) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window_ = xcb_generate_id(c);
    const std::uint32_t values[] = {XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, values);
    std::string value = std::string(instance) + '\0' + std::string(windowClass) + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(value.size()), value.data());
    xcb_map_window(c, window_);
    xcb_flush(c);
  }
  ~FocusedWindow() {
    xcb_destroy_window(c_, window_);
    xcb_flush(c_);
    xcb_key_symbols_free(symbols_);
  }
  // Takes the focus once the window manager has shown the window.
  bool focus() {
    return waitFor([&] {
      xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
      auto* f = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
      bool focused = f && f->focus == window_;
      std::free(f);
      return focused;
    });
  }
  // The first key press that comes, as its key symbol and modifiers.
  std::optional<std::pair<xcb_keysym_t, std::uint16_t>> firstPress() {
    std::optional<std::pair<xcb_keysym_t, std::uint16_t>> press;
    waitFor([&] {
      while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        if ((e->response_type & 0x7f) == XCB_KEY_PRESS && !press) {
          auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
          xcb_keysym_t symbol = xcb_key_symbols_get_keysym(symbols_, k->detail, 0);
          if (symbol < XK_Shift_L || symbol > XK_Hyper_R)  // not a modifier
            press.emplace(symbol, k->state & platform::x11::shortcutModifierMask);
        }
        std::free(e);
      }
      return press.has_value();
    });
    return press;
  }

 private:
  xcb_connection_t* c_;
  xcb_key_symbols_t* symbols_;
  xcb_window_t window_ = XCB_NONE;
};

// A terminal takes Control+V as a literal control character: its paste is Shift+Insert,
// with the primary selection lent for it.
TEST_F(X11EventPosterTest, ThePasteChordFollowsTheFocusedWindow) {
  struct Case {
    std::string_view instance, windowClass;
    xcb_keysym_t key;
    std::uint16_t modifiers;
  };
  const Case cases[] = {
      {"xterm", "XTerm", XK_Insert, XCB_MOD_MASK_SHIFT},
      {"st-256color", "st-256color", XK_Insert, XCB_MOD_MASK_SHIFT},
      {"gnome-terminal-server", "Gnome-terminal", XK_Insert, XCB_MOD_MASK_SHIFT},
      {"Alacritty", "Alacritty", XK_Insert, XCB_MOD_MASK_SHIFT},
      {"gedit", "Gedit", XK_v, XCB_MOD_MASK_CONTROL},
      {"sterm-notes", "Sterm-notes", XK_v, XCB_MOD_MASK_CONTROL},
  };
  int lends = 0;
  poster().onTerminalPaste([&] { ++lends; });
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.instance));
    FocusedWindow window(other, c.instance, c.windowClass);
    ASSERT_TRUE(window.focus());
    const int lendsBefore = lends;
    press(key::v, flags::command);
    auto got = window.firstPress();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->first, c.key);
    EXPECT_EQ(got->second, c.modifiers);
    EXPECT_EQ(lends - lendsBefore, c.key == XK_Insert ? 1 : 0);
    EXPECT_TRUE(waitFor([&] { return heldKeys().empty(); })) << "a key stayed down";
    poster().pasteWasRead();
  }
}

TEST_F(X11EventPosterTest, KeysTypeTheirTextAndShiftHoldsForTheKeyOnly) {
  auto alpha = startWindow("Alpha");
  ASSERT_TRUE(activate(alpha->window()));
  press(key::a, 0);
  press(key::s, flags::shift);
  press(key::a, 0);
  EXPECT_TRUE(waitFor([&] { return printed(*alpha, QStringLiteral("text: aSa")); }))
      << alpha->lines().join(QLatin1Char('\n')).toStdString();
  press(key::deleteKey, 0);
  EXPECT_TRUE(waitFor([&] { return printed(*alpha, QStringLiteral("text: aS")); }));
}

// Another client typing through the test extension (a typing tool, a remote desktop)
// shares the poster's keyboard: what it holds and lets go while the program's keys are
// on their way must neither ride along with them nor be pressed again after them.
TEST_F(X11EventPosterTest, AnotherTypistsShiftNeitherRidesAlongNorStaysDown) {
  auto alpha = startWindow("Alpha");
  ASSERT_TRUE(activate(alpha->window()));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, XK_Shift_L);
  const xcb_keycode_t shift = codes ? codes[0] : 0;
  std::free(codes);
  xcb_key_symbols_free(symbols);
  ASSERT_NE(shift, 0);
  // Typed and seen by the server before this returns.
  auto typeShift = [&](bool down) {
    xcb_test_fake_input(other, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, shift, XCB_CURRENT_TIME,
                        root, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  };
  auto shiftDown = [&] {
    const auto held = heldKeys();
    return std::find(held.begin(), held.end(), shift) != held.end();
  };

  // Kept back by a typing hold, the paste goes out after the other client pressed
  // Shift: it is still Control+V alone, and Shift is down again after it.
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  poster().beginTypingHold(true);
  press(key::v, flags::command);
  typeShift(true);
  poster().typingHoldReady(0);
  poster().endTypingHold({});
  EXPECT_TRUE(waitFor([&] { return printed(*alpha, QStringLiteral("text: kept")); }))
      << alpha->lines().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(shiftDown()) << "the other client's Shift was left up";

  // Let go between the key-down and the key-up of a posted key: Shift stays up.
  for (bool down : {true, false}) {
    platform::Event event = poster().makeKeyboardEvent(key::a, down);
    poster().post(event, platform::TapLocation::hid);
    if (down) typeShift(false);
  }
  EXPECT_TRUE(waitFor([&] { return printed(*alpha, QStringLiteral("text: kepta")); }))
      << alpha->lines().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(heldKeys(), std::vector<int>{}) << "a modifier stayed down";

  // A key-down that goes out alone, while the other client holds Control, and its key-up
  // on a later turn, after the other client let go: Control stays up.
  platform::Event down = poster().makeKeyboardEvent(key::a, true);
  poster().post(down, platform::TapLocation::hid);
  xcb_key_symbols_t* controls = xcb_key_symbols_alloc(other);
  xcb_keycode_t* control = xcb_key_symbols_get_keycode(controls, XK_Control_L);
  ASSERT_TRUE(control);
  const xcb_keycode_t controlKey = control[0];
  std::free(control);
  xcb_key_symbols_free(controls);
  xcb_test_fake_input(other, XCB_KEY_PRESS, controlKey, XCB_CURRENT_TIME, root, 0, 0, 0);
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  EXPECT_TRUE(waitFor([&] { return printed(*alpha, QStringLiteral("text: keptaa")); }));
  xcb_test_fake_input(other, XCB_KEY_RELEASE, controlKey, XCB_CURRENT_TIME, root, 0, 0, 0);
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  poster().post(poster().makeKeyboardEvent(key::a, false), platform::TapLocation::hid);
  auto* own = desktop->connection().xcb();
  std::free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));
  EXPECT_EQ(heldKeys(), std::vector<int>{}) << "Control stayed down";
}

TEST_F(X11EventPosterTest, ThePosterRecognisesWhatItPostedWithItsMarker) {
  auto alpha = startWindow("Alpha");
  ASSERT_TRUE(activate(alpha->window()));
  auto v = platform::x11::xKeyCode(desktop->connection().keySymbols(), key::v);
  auto a = platform::x11::xKeyCode(desktop->connection().keySymbols(), key::a);
  ASSERT_TRUE(v && a);
  press(key::a, 0, 0x4f524c4e);
  // Not posted: a release of a key never posted, and a press of another key.
  EXPECT_FALSE(poster().recognise(*v, true));
  auto down = poster().recognise(*a, true);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->sourceUserData, 0x4f524c4e);
  EXPECT_TRUE(poster().recognise(*a, false));
  // Each posted event is recognised once.
  EXPECT_FALSE(poster().recognise(*a, true));

  // Only ever the next one sent, and only from the device the poster types on.
  press(key::a, 0, 1);
  press(key::v, 0, 2);
  ASSERT_TRUE(poster().postingDevice());
  const std::uint16_t elsewhere = *poster().postingDevice() + 1;
  EXPECT_FALSE(poster().recognise(*a, true, elsewhere));
  EXPECT_FALSE(poster().recognise(*v, true, *poster().postingDevice()));
  EXPECT_FALSE(poster().recognise(*a, false));
  EXPECT_TRUE(poster().recognise(*a, true, *poster().postingDevice()));
  EXPECT_TRUE(poster().recognise(*a, false));
  auto vDown = poster().recognise(*v, true);
  ASSERT_TRUE(vDown);
  EXPECT_EQ(vDown->sourceUserData, 2);
}

TEST(X11Keys, TheDesktopPastesWithControlAndKeepsOtherChords) {
  using platform::x11::Chord;
  using platform::x11::desktopChord;
  EXPECT_EQ(desktopChord({key::v, flags::command}), (Chord{key::v, flags::control}));
  // Only Command-V itself is the paste.
  EXPECT_EQ(desktopChord({key::v, flags::command | flags::shift}),
            (Chord{key::v, flags::command | flags::shift}));
  EXPECT_EQ(desktopChord({key::v, 0}), (Chord{key::v, 0}));
  EXPECT_EQ(desktopChord({key::returnKey, flags::command}),
            (Chord{key::returnKey, flags::command}));
}

}  // namespace
}  // namespace orlune::x11test
