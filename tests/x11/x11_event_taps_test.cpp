#include <gmock/gmock.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "input/key_codes.h"
#include "platform/x11/x11_event_taps.h"
#include "platform/x11/x11_xkb.h"
#include "x11_fixture.h"

namespace orlune::x11test {
namespace {

namespace key = input::keycode;
namespace flags = platform::eventflags;
using platform::Event;
using platform::EventType;

class X11EventTapsTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (!desktop || !desktop->eventTaps()) GTEST_SKIP() << "needs raw input events";
    taps = desktop->eventTaps();
    tap = taps->createTap(platform::TapLocation::hid, platform::TapPlacement::headInsert,
                          ~platform::EventMask{0}, &collect, this);
    tap->schedule(threads.mainRunLoop());
    tap->setEnabled(true);
    ASSERT_TRUE(settleKeyboard());
    seen.clear();
  }
  void TearDown() override {
    if (desktop && other) settleKeyboard();
    X11Test::TearDown();
  }
  static platform::TapVerdict collect(EventType, Event& event, void* self) {
    auto* test = static_cast<X11EventTapsTest*>(self);
    test->seen.push_back(event);
    if (test->onEvent) test->onEvent(event);
    return platform::TapVerdict::pass;
  }
  // Another client types: the keys go to whatever has the focus.
  void type(std::initializer_list<std::pair<xcb_keysym_t, bool>> keys) {
    for (auto [symbol, press] : keys) typeCode(keyCodeOf(symbol), press);
  }
  void typeCode(xcb_keycode_t key, bool press) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_test_fake_input(other, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key, XCB_CURRENT_TIME,
                        root, 0, 0, 0);
    xcb_flush(other);
  }
  // The text of the last key-down seen, once it is that of the key after the given count.
  std::u16string textOfKeyDown(std::size_t index) {
    if (!waitFor([&] { return ofType(EventType::keyDown).size() > index; })) return u"(none)";
    return std::u16string(ofType(EventType::keyDown)[index].unicodeString());
  }
  std::vector<Event> ofType(EventType type) const {
    std::vector<Event> out;
    for (const Event& e : seen)
      if (e.type == type) out.push_back(e);
    return out;
  }

  platform::x11::MainThreadOnly threads{dispatch};
  platform::x11::X11EventTaps* taps = nullptr;
  std::shared_ptr<platform::EventTap> tap;
  std::vector<Event> seen;
  std::function<void(const Event&)> onEvent;
};

// Keys typed into another application reach it and are seen too, with the program's
// key codes, the modifiers held and the text the layout gives.
TEST_F(X11EventTapsTest, KeysTypedElsewhereAreSeenWithTheirTextAndModifiers) {
  auto alpha = startWindow("Alpha");
  ASSERT_TRUE(activate(alpha->window()));
  type({{XK_Shift_L, true}, {XK_a, true}, {XK_a, false}, {XK_Shift_L, false}, {XK_semicolon, true},
        {XK_semicolon, false}});
  ASSERT_TRUE(waitFor([&] { return ofType(EventType::keyDown).size() >= 2 && ofType(EventType::flagsChanged).size() >= 2; }));
  auto downs = ofType(EventType::keyDown);
  EXPECT_EQ(downs[0].keyCode, key::a);
  EXPECT_EQ(downs[0].unicodeString(), u"A");
  EXPECT_EQ(downs[0].flags & flags::shortcutModifiers, flags::shift);
  EXPECT_EQ(downs[1].keyCode, 41);  // semicolon
  EXPECT_EQ(downs[1].unicodeString(), u";");
  EXPECT_EQ(downs[1].flags & flags::shortcutModifiers, 0u);
  auto changes = ofType(EventType::flagsChanged);
  EXPECT_EQ(changes[0].flags & flags::shift, flags::shift);
  EXPECT_EQ(changes[1].flags & flags::shift, 0u);
  EXPECT_EQ(downs[0].sourceUserData, 0);
  // Only watched: the window got them.
  EXPECT_TRUE(waitFor([&] { return alpha->lines().contains("text: A;"); }));
}

// A keyboard of its own for the other client, as a person's is: a second master
// device pair, whose test-extension keyboard types for that client.
class SecondKeyboard {
 public:
  explicit SecondKeyboard(xcb_connection_t* c) : c_(c) {
    const std::string name = "orlune-test";
    std::vector<std::uint8_t> change(sizeof(xcb_input_add_master_t) + (name.size() + 3) / 4 * 4);
    auto* add = reinterpret_cast<xcb_input_add_master_t*>(change.data());
    add->type = XCB_INPUT_HIERARCHY_CHANGE_TYPE_ADD_MASTER;
    add->len = static_cast<std::uint16_t>(change.size() / 4);
    add->name_len = static_cast<std::uint16_t>(name.size());
    add->send_core = 1;
    add->enable = 1;
    std::copy(name.begin(), name.end(), change.begin() + sizeof(xcb_input_add_master_t));
    xcb_input_xi_change_hierarchy(c, 1, reinterpret_cast<xcb_input_hierarchy_change_t*>(change.data()));
    xcb_input_xi_query_device_reply_t* devices = xcb_input_xi_query_device_reply(
        c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr);
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices); devices && it.rem;
         xcb_input_xi_device_info_next(&it)) {
      std::string device(xcb_input_xi_device_info_name(it.data),
                         static_cast<std::size_t>(xcb_input_xi_device_info_name_length(it.data)));
      if (device == name + " pointer") pointer_ = it.data->deviceid;
      if (device == name + " XTEST keyboard") keyboard_ = it.data->deviceid;
    }
    std::free(devices);
    if (pointer_) xcb_input_xi_set_client_pointer(c, XCB_NONE, pointer_);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  ~SecondKeyboard() {
    if (!pointer_) return;
    xcb_input_remove_master_t remove{};
    remove.type = XCB_INPUT_HIERARCHY_CHANGE_TYPE_REMOVE_MASTER;
    remove.len = sizeof(remove) / 4;
    remove.deviceid = pointer_;
    remove.return_mode = XCB_INPUT_CHANGE_MODE_FLOAT;
    xcb_input_xi_change_hierarchy(c_, 1, reinterpret_cast<xcb_input_hierarchy_change_t*>(&remove));
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  // The keyboard its keys come from; 0 when the server would not add it.
  std::uint16_t keyboard() const { return keyboard_; }

 private:
  xcb_connection_t* c_;
  std::uint16_t pointer_ = 0;
  std::uint16_t keyboard_ = 0;
};

// What the program posts itself carries its marker; the person's keys do not, even the
// same key typed just before the program's came through.
TEST_F(X11EventTapsTest, TheProgramsOwnKeysCarryTheirMarker) {
  auto& poster = *desktop->eventPoster();
  ASSERT_TRUE(poster.postingDevice());
  SecondKeyboard persons(other);
  ASSERT_NE(persons.keyboard(), 0) << "the server added no second keyboard";
  ASSERT_NE(persons.keyboard(), *poster.postingDevice());
  // The person's b reaches the server first; the program posts its own b before the
  // taps have seen either.
  type({{XK_b, true}, {XK_b, false}});
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  constexpr std::int64_t marker = 0x6F726C756E6501;
  for (bool down : {true, false}) {
    Event event = poster.makeKeyboardEvent(11, down);  // b
    event.sourceUserData = marker;
    poster.post(event, platform::TapLocation::hid);
  }
  ASSERT_TRUE(waitFor([&] { return ofType(EventType::keyDown).size() >= 2; }));
  auto downs = ofType(EventType::keyDown);
  EXPECT_EQ(downs[0].sourceUserData, 0) << "the person's key was taken for the program's";
  EXPECT_EQ(downs[1].sourceUserData, marker);
}

// A modifier the person lets go while a posted key is down stays up: only what is
// still held is pressed again.
TEST_F(X11EventTapsTest, AModifierLetGoDuringAPostedKeyStaysUp) {
  auto& poster = *desktop->eventPoster();
  auto alpha = startWindow("Alpha");
  ASSERT_TRUE(activate(alpha->window()));
  const xcb_keycode_t shift = keyCodeOf(XK_Shift_L);
  auto shiftDown = [&] {
    auto* c = desktop->connection().xcb();
    xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    bool down = keymap && (keymap->keys[shift / 8] & (1 << (shift % 8)));
    std::free(keymap);
    return down;
  };
  auto post = [&](bool down) {
    Event event = poster.makeKeyboardEvent(key::a, down);
    poster.post(event, platform::TapLocation::hid);
  };
  // Held while the program posts a, which goes down without it; let go before a comes up.
  type({{XK_Shift_L, true}});
  ASSERT_TRUE(waitFor(shiftDown));
  post(true);
  type({{XK_Shift_L, false}});
  // Shift's release changes no state the server reports (the posted release came first):
  // Control tapped after it says when it has been seen.
  type({{XK_Control_L, true}, {XK_Control_L, false}});
  ASSERT_TRUE(waitFor([&] { return ofType(EventType::flagsChanged).size() >= 4; }));
  post(false);
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  EXPECT_FALSE(shiftDown()) << "Shift stayed down after the person let it go";

  // Held throughout: it is down again after the posted key.
  type({{XK_Shift_L, true}});
  ASSERT_TRUE(waitFor(shiftDown));
  post(true);
  post(false);
  EXPECT_TRUE(shiftDown()) << "Shift, still held, was left up";
  type({{XK_Shift_L, false}});
  EXPECT_TRUE(waitFor([&] { return !shiftDown(); }));
  EXPECT_TRUE(waitFor([&] { return alpha->lines().contains("text: aa"); }))
      << alpha->lines().join(QLatin1Char('\n')).toStdString();
}

// A reserved chord is the program's alone; held input is too, until let go.
TEST_F(X11EventTapsTest, ReservedChordsAndHeldInputNeverReachTheWindow) {
  auto alpha = startWindow("Alpha");
  ASSERT_TRUE(activate(alpha->window()));
  const platform::EventTaps::Chord chords[] = {{key::tab, flags::command}};
  taps->reserveChords(chords);
  type({{XK_Super_L, true}, {XK_Tab, true}, {XK_Tab, false}, {XK_Super_L, false}});
  ASSERT_TRUE(waitFor([&] { return ofType(EventType::keyDown).size() >= 1; }));
  EXPECT_EQ(ofType(EventType::keyDown)[0].keyCode, key::tab);
  EXPECT_EQ(ofType(EventType::keyDown)[0].flags & flags::command, flags::command);

  // The chord's grabbed press, sent before the hold began but read after it (a busy
  // program), is the same Tab again: it is not a second one.
  auto* own = desktop->connection().xcb();
  const auto before = xcb_get_input_focus(own);
  std::free(xcb_get_input_focus_reply(own, before, nullptr));
  ASSERT_TRUE(taps->hold(platform::EventTaps::Hold::keysAndPointer));
  xcb_key_press_event_t late{};
  late.response_type = XCB_KEY_PRESS;
  late.sequence = static_cast<std::uint16_t>(before.sequence);
  late.detail = keyCodeOf(XK_Tab);
  late.root = late.event = desktop->connection().root();
  late.state = XCB_MOD_MASK_4;
  EXPECT_TRUE(taps->nativeEventFilter("xcb_generic_event_t", &late, nullptr));
  EXPECT_EQ(ofType(EventType::keyDown).size(), 1u);

  type({{XK_q, true}, {XK_q, false}});
  ASSERT_TRUE(waitFor([&] { return ofType(EventType::keyDown).size() >= 2; }));
  EXPECT_EQ(ofType(EventType::keyDown)[1].keyCode, key::q);
  // A second program cannot take the keyboard while it is held.
  auto* c = other;
  xcb_grab_keyboard_reply_t* grab = xcb_grab_keyboard_reply(
      c, xcb_grab_keyboard(c, 0, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, XCB_CURRENT_TIME,
                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
  ASSERT_NE(grab, nullptr);
  EXPECT_EQ(grab->status, XCB_GRAB_STATUS_ALREADY_GRABBED);
  std::free(grab);
  // Let go: typing reaches the window again.
  ASSERT_TRUE(taps->hold(platform::EventTaps::Hold::none));
  // The server has the program's ungrab before the other client types.
  std::free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));
  type({{XK_z, true}, {XK_z, false}});
  EXPECT_TRUE(waitFor([&] { return alpha->lines().contains("text: z"); }));
  EXPECT_FALSE(alpha->lines().contains("text: q"));
  taps->reserveChords({});
}

// While the switch holds the keys, the work its keys ask of the main queue runs before
// the program reads on: a panel just mapped would otherwise be drawn first.
TEST_F(X11EventTapsTest, TheSwitchsWorkRunsBeforeWhatComesAfterItsKeys) {
  auto alpha = startWindow("Alpha");
  ASSERT_TRUE(activate(alpha->window()));
  type({{XK_Super_L, true}});
  ASSERT_TRUE(waitFor([&] {
    auto changes = ofType(EventType::flagsChanged);
    return !changes.empty() && (changes.back().flags & flags::command);
  }));
  ASSERT_TRUE(taps->hold(platform::EventTaps::Hold::keysAndPointer));
  std::vector<std::string> order;
  onEvent = [&](const Event& e) {
    if (e.type == EventType::flagsChanged && !(e.flags & flags::command))
      dispatch.async([&] { order.push_back("work"); });
    if (e.type == EventType::keyDown && e.keyCode == key::s) order.push_back("s");
  };
  // Both are at the server before the program reads either.
  type({{XK_Super_L, false}, {XK_s, true}, {XK_s, false}});
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  ASSERT_TRUE(waitFor([&] { return order.size() >= 2; }));
  EXPECT_THAT(order, testing::ElementsAre("work", "s"));
  onEvent = nullptr;
  taps->hold(platform::EventTaps::Hold::none);
}

// Another program holds the keyboard: the hold fails at once and nothing is taken.
TEST_F(X11EventTapsTest, AHoldFailsWhileAnotherProgramHasTheKeyboard) {
  auto* c = other;
  xcb_grab_keyboard_reply_t* grab = xcb_grab_keyboard_reply(
      c, xcb_grab_keyboard(c, 0, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, XCB_CURRENT_TIME,
                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
  ASSERT_NE(grab, nullptr);
  ASSERT_EQ(grab->status, XCB_GRAB_STATUS_SUCCESS);
  std::free(grab);
  EXPECT_FALSE(taps->hold(platform::EventTaps::Hold::keysAndPointer));
  EXPECT_EQ(taps->holding(), platform::EventTaps::Hold::none);
  // Once the other program has let go (its request answered), the hold succeeds.
  std::free(xcb_request_check(c, xcb_ungrab_keyboard_checked(c, XCB_CURRENT_TIME)));
  EXPECT_TRUE(taps->hold(platform::EventTaps::Hold::keysAndPointer));
  taps->hold(platform::EventTaps::Hold::none);
}

// The program's own grab hides the release of Super from it (the server sends no raw
// events while the program holds a key): the modifiers still follow the server's.
TEST_F(X11EventTapsTest, ModifiersLetGoUnderTheProgramsOwnGrabAreSeenLetGo) {
  const platform::EventTaps::Chord chords[] = {{key::tab, flags::command}};
  taps->reserveChords(chords);
  type({{XK_Super_L, true}, {XK_Tab, true}, {XK_Super_L, false}, {XK_Tab, false}, {XK_a, true},
        {XK_a, false}});
  ASSERT_TRUE(waitFor([&] { return ofType(EventType::keyDown).size() >= 2; }));
  auto downs = ofType(EventType::keyDown);
  EXPECT_EQ(downs[0].flags & flags::command, flags::command);
  EXPECT_EQ(downs[1].keyCode, key::a);
  EXPECT_EQ(downs[1].flags & flags::command, 0u);
  auto changes = ofType(EventType::flagsChanged);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().flags & flags::command, 0u);
  taps->reserveChords({});
}

// When the program takes the keyboard, it is told the modifiers held at that moment,
// also when no change came since it was last told.
TEST_F(X11EventTapsTest, AHoldTellsTheModifiersHeldAsItBegins) {
  for (bool superHeld : {false, true}) {
    SCOPED_TRACE(superHeld ? "Super held" : "nothing held");
    if (superHeld) {
      type({{XK_Super_L, true}});
      ASSERT_TRUE(waitFor([&] {
        auto changes = ofType(EventType::flagsChanged);
        return !changes.empty() && (changes.back().flags & flags::command);
      }));
    }
    seen.clear();
    ASSERT_TRUE(taps->hold(platform::EventTaps::Hold::keysAndPointer));
    auto changes = ofType(EventType::flagsChanged);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].flags & flags::command, superHeld ? flags::command : 0u);
    taps->hold(platform::EventTaps::Hold::none);
  }
  type({{XK_Super_L, false}});
}

// Keys type what the server's layout and group give: a new keymap, and a second layout
// locked by another program as a layout switcher does.
TEST_F(X11EventTapsTest, KeysTypeTheLettersOfTheLayoutTheServerHas) {
  const xcb_keycode_t y = keyCodeOf(XK_y);
  struct Case {
    QStringList layout;
    std::uint8_t lockedGroup;
  } cases[] = {{{"-layout", "de"}, 0}, {{"-layout", "us,de"}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout.join(' ').toStdString());
    run(QStringLiteral("setxkbmap"), c.layout);
    auto typesY = [&](const char16_t* text) {
      return waitFor([&] {
        seen.clear();
        typeCode(y, true);
        typeCode(y, false);
        return textOfKeyDown(0) == text;
      });
    };
    if (c.lockedGroup) {
      // The two layouts are in place, the first in use; then the second is locked.
      ASSERT_TRUE(typesY(u"y"));
      std::free(xcb_xkb_use_extension_reply(other, xcb_xkb_use_extension(other, 1, 0), nullptr));
      xcb_xkb_latch_lock_state(other, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, c.lockedGroup, 0, 0, 0);
    }
    // The layout's Z sits where the US layout has its Y.
    EXPECT_TRUE(typesY(u"z"));
    xcb_xkb_latch_lock_state(other, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, 0, 0, 0, 0);
    xcb_flush(other);
  }
  run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us")});
}

// A reserved chord another program holds is that program's: the taps neither see it
// nor act on it, and say so; once the program lets go, the next focus change takes it.
TEST_F(X11EventTapsTest, AReservedChordAnotherProgramHoldsIsTakenOnceItIsFree) {
  auto alpha = startWindow("Alpha");
  auto beta = startWindow("Beta");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  std::free(xcb_request_check(other, xcb_grab_key_checked(other, 0, root, XCB_MOD_MASK_4, keyCodeOf(XK_Tab),
                                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
  std::vector<platform::EventTaps::Chord> told;
  taps->onHeldElsewhere = [&](const platform::EventTaps::Chord& chord) { told.push_back(chord); };
  const platform::EventTaps::Chord chords[] = {{key::tab, flags::command}};
  taps->reserveChords(chords);
  EXPECT_EQ(told, std::vector<platform::EventTaps::Chord>(std::begin(chords), std::end(chords)));
  EXPECT_TRUE(taps->isHeldElsewhere(chords[0]));
  type({{XK_Super_L, true}, {XK_Tab, true}, {XK_Tab, false}, {XK_Super_L, false}, {XK_a, true},
        {XK_a, false}});
  ASSERT_TRUE(waitFor([&] { return !ofType(EventType::keyDown).empty(); }));
  EXPECT_EQ(ofType(EventType::keyDown)[0].keyCode, key::a);

  std::free(xcb_request_check(other, xcb_ungrab_key_checked(other, XCB_GRAB_ANY, root, XCB_MOD_MASK_ANY)));
  ASSERT_TRUE(activate(alpha->window()));
  EXPECT_TRUE(waitFor([&] { return !taps->isHeldElsewhere(chords[0]); }));
  seen.clear();
  type({{XK_Super_L, true}, {XK_Tab, true}, {XK_Tab, false}, {XK_Super_L, false}});
  ASSERT_TRUE(waitFor([&] { return !ofType(EventType::keyDown).empty(); }));
  EXPECT_EQ(ofType(EventType::keyDown)[0].keyCode, key::tab);
  taps->reserveChords({});
  taps->onHeldElsewhere = nullptr;
}

}  // namespace
}  // namespace orlune::x11test
