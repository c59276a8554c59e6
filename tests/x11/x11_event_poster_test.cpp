#include <gmock/gmock.h>

#include <QClipboard>
#include <QGuiApplication>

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

TEST(X11Keys, ModifiersMapToSuperAltControlAndShift) {
  using namespace platform::x11;
  EXPECT_EQ(xModifiersFromHotKeyMask(platform::hotkey_modifier::command), XCB_MOD_MASK_4);
  EXPECT_EQ(xModifiersFromHotKeyMask(platform::hotkey_modifier::option), XCB_MOD_MASK_1);
  EXPECT_EQ(xModifiersFromHotKeyMask(platform::hotkey_modifier::control |
                                     platform::hotkey_modifier::shift),
            XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT);
  EXPECT_EQ(xModifiersFromFlags(flags::command | flags::option | flags::capsLock),
            XCB_MOD_MASK_4 | XCB_MOD_MASK_1);
  EXPECT_EQ(flagsFromXModifiers(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK),
            flags::control | flags::option);
  EXPECT_EQ(keySymbol(key::space), 0x20u);
  EXPECT_EQ(keySymbol(key::leftArrow), 0xff51u);
  EXPECT_EQ(keySymbol(10), std::nullopt);
}

}  // namespace
}  // namespace orlune::x11test
