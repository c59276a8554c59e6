#include <gmock/gmock.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "input/key_codes.h"
#include "platform/text.h"
#include "platform/x11/x11_event_taps.h"
#include "platform/x11/x11_keys.h"
#include "x11_fixture.h"

namespace orlune::x11test {
namespace {

namespace key = input::keycode;
using platform::Event;
using platform::EventType;
using platform::TapVerdict;

// A tap that plays an expander: it sees each key the person types and says whether it
// takes it; what it posts carries a marker and is not seen again.
class X11TypingHoldTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (!desktop || !desktop->eventTaps() || !desktop->eventPoster()) GTEST_SKIP() << "needs raw input events";
    taps = desktop->eventTaps();
    tap = taps->createTap(platform::TapLocation::hid, platform::TapPlacement::headInsert,
                          platform::eventMaskBit(EventType::keyDown), &handle, this);
    tap->schedule(threads.mainRunLoop());
    tap->setEnabled(true);
    ASSERT_TRUE(settleKeyboard());
    alpha = startWindow("Alpha");
    ASSERT_TRUE(activate(alpha->window()));
  }
  void TearDown() override {
    if (taps) taps->releaseTypingNow();
    if (desktop && other) settleKeyboard();
    X11Test::TearDown();
  }
  static TapVerdict handle(EventType, Event& event, void* self) {
    auto* test = static_cast<X11TypingHoldTest*>(self);
    if (event.sourceUserData != 0) return TapVerdict::pass;
    test->seen += platform::text::toUtf8(event.unicodeString());
    return test->decide ? test->decide(event) : TapVerdict::pass;
  }
  // Another client types the keys, and the server has handled them before this returns:
  // they have reached the window, whatever this program has seen of them yet.
  void type(std::initializer_list<xcb_keysym_t> symbols, bool shifted = false) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    auto fake = [&](xcb_keycode_t k, bool press) {
      xcb_test_fake_input(other, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, k, XCB_CURRENT_TIME, root, 0, 0, 0);
    };
    if (shifted) fake(keyCodeOf(XK_Shift_L), true);
    for (xcb_keysym_t symbol : symbols) {
      fake(keyCodeOf(symbol), true);
      fake(keyCodeOf(symbol), false);
    }
    if (shifted) fake(keyCodeOf(XK_Shift_L), false);
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  }
  void post(std::int64_t keyCode) {
    for (bool down : {true, false}) {
      Event event = desktop->eventPoster()->makeKeyboardEvent(keyCode, down);
      event.sourceUserData = 1;
      desktop->eventPoster()->post(event, platform::TapLocation::hid);
    }
  }
  bool windowShows(const QString& text) {
    return waitFor([&] { return alpha->lines().value(alpha->lines().size() - 1) == QStringLiteral("text: ") + text; });
  }
  bool everShown(const QString& text) { return alpha->lines().contains(QStringLiteral("text: ") + text); }

  platform::x11::MainThreadOnly threads{dispatch};
  platform::x11::X11EventTaps* taps = nullptr;
  std::shared_ptr<platform::EventTap> tap;
  std::unique_ptr<TestWindow> alpha;
  std::string seen;
  std::function<TapVerdict(const Event&)> decide;
};

// Held, each key reaches the taps before the window, with the text it typed then: the
// one they take never reaches it, those they pass reach it once, in the order typed, and
// the keyboard is free once no key is asked for.
TEST_F(X11TypingHoldTest, TheNextKeyReachesTheWindowOnlyWhenTheTapsPassIt) {
  decide = [&](const Event& event) {
    if (event.unicodeString() == u"x") {
      taps->holdNextKey();
      return TapVerdict::swallow;
    }
    if (event.unicodeString() == u"a") taps->holdNextKey();
    return TapVerdict::pass;
  };
  taps->holdNextKey();
  type({XK_a, XK_x});
  type({XK_b}, true);
  ASSERT_TRUE(windowShows(QStringLiteral("aB"))) << alpha->lines().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(seen, "axB");
  EXPECT_FALSE(everShown(QStringLiteral("ax")));
  EXPECT_TRUE(waitFor([&] { return !taps->isHoldingKeys(); })) << "the keyboard was never let go";
  type({XK_c});
  EXPECT_TRUE(windowShows(QStringLiteral("aBc")));
  EXPECT_EQ(seen, "axBc");
}

// A busy program: the keys are in the window before the taps see the one that asks for
// the next. The key an expansion ends with, and those after it, are erased and come
// after what it types; where one of them cannot be taken back, the expansion is given up
// and the text stays as typed.
TEST_F(X11TypingHoldTest, KeysThatReachedTheWindowFirstAreTakenBackOrTheExpansionIsGivenUp) {
  struct Case {
    xcb_keysym_t after;
    QString expected;
    bool abandoned;
  } cases[] = {{XK_c, QStringLiteral("abk c"), false}, {XK_Escape, QStringLiteral("ab "), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.toStdString());
    bool abandoned = false;
    const auto shownBefore = alpha->lines().size();
    decide = [&](const Event& event) {
      if (event.unicodeString() == u"a") taps->holdNextKey();
      if (event.unicodeString() != u" ") return TapVerdict::pass;
      EXPECT_TRUE(taps->holdTyping([&] { abandoned = true; }));
      post(key::k);
      post(key::space);
      dispatch.async([&] { taps->releaseTyping(); });
      return TapVerdict::swallow;
    };
    type({XK_a, XK_b, XK_space, c.after});
    ASSERT_TRUE(waitFor([&] { return seen.size() == 4 && !taps->isHoldingKeys(); }))
        << "seen '" << seen << "'; the keyboard held: " << taps->isHoldingKeys();
    EXPECT_TRUE(windowShows(c.expected)) << alpha->lines().mid(shownBefore).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(abandoned, c.abandoned);
    // Given up, nothing of what the expansion posted went out.
    if (c.abandoned) {
      EXPECT_FALSE(alpha->lines().mid(shownBefore).join(QLatin1Char('\n')).contains(QLatin1Char('k')));
    }
    type({XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_BackSpace});
    ASSERT_TRUE(windowShows(QString()));
    seen.clear();
  }
}

// A key the program's own keyboard lacks keeps its X key code, so that what the program
// posts with that code (an ending key typed again) is that key.
TEST_F(X11TypingHoldTest, AKeyTheProgramsKeyboardLacksKeepsItsXKeyCode) {
  const xcb_keycode_t linefeed = keyCodeOf(XK_Linefeed);
  if (linefeed == 0) GTEST_SKIP() << "the server's keymap has no Linefeed";
  std::vector<std::int64_t> codes;
  decide = [&](const Event& event) {
    codes.push_back(event.keyCode);
    return TapVerdict::pass;
  };
  type({XK_Linefeed});
  ASSERT_TRUE(waitFor([&] { return !codes.empty(); }));
  EXPECT_EQ(codes[0], platform::x11::xOnlyKeyCodes + linefeed);
  EXPECT_EQ(platform::x11::xKeyCode(desktop->connection().keySymbols(), codes[0]), linefeed);
}

}  // namespace
}  // namespace orlune::x11test
