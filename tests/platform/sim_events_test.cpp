/*
 * Tests the simulated event pipeline. Taps at the HID location run before those at the session
 * location, and head-inserted taps before tail-appended ones. The system hot key hook comes next,
 * and last the launched application gets whatever nobody swallowed. Recorder taps write their name
 * into the fixture's shared log and may swallow events through decide. Further tests cover posted
 * events, the text a key carries, held modifier flags, disabled and invalidated taps, tap
 * permissions, and scroll and click fields.
 */
#include "platform/sim/sim_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hotkeys.h"
#include "platform/run_loop.h"
#include "support/sim_fixture.h"

namespace orlune::platform {
namespace {

using sim::SimEventPipeline;

// A tap that records what it saw under its name and swallows what it is told to.
struct Recorder {
  explicit Recorder(std::string n) : name(std::move(n)) {}
  std::string name;
  std::vector<std::string>* log = nullptr;
  std::vector<EventType> seen;
  std::function<TapVerdict(Event&)> decide;

  // The callback is static so it fits the tap's plain callback signature. context must be a
  // Recorder whose log is set, which install does before creating the tap.
  static TapVerdict callback(EventType type, Event& event, void* context) {
    auto* self = static_cast<Recorder*>(context);
    self->seen.push_back(type);
    self->log->push_back(self->name);
    // Without a decide function every event passes.
    return self->decide ? self->decide(event) : TapVerdict::pass;
  }
};

sim::AppTraits notes() {
  sim::AppTraits traits;
  traits.name = "Notes";
  return traits;
}

class EventPipelineTest : public testing::SimDesktopTest {
 protected:
  // The default mask has every bit set, so the tap sees every event type unless a caller narrows
  // it.
  std::shared_ptr<EventTap> install(Recorder& r, TapLocation location,
                                    TapPlacement placement = TapPlacement::tailAppend,
                                    EventMask mask = ~EventMask{0}) {
    r.log = &log;
    auto tap = desktop.events.createTap(location, placement, mask, &Recorder::callback, &r);
    // Taps are scheduled on the main run loop and enabled at once, so they take part from the next
    // event.
    tap->schedule(desktop.threads.mainRunLoop());
    tap->setEnabled(true);
    return tap;
  }
  // Only key-down events are kept, in the order the applications got them.
  std::vector<std::int64_t> appKeyDowns() const {
    std::vector<std::int64_t> out;
    for (const auto& d : desktop.events.delivered())
      if (d.event.type == EventType::keyDown) out.push_back(d.event.keyCode);
    return out;
  }
  SimEventPipeline& events = desktop.events;
  std::vector<std::string> log;
};

TEST_F(EventPipelineTest, HidTapsComeBeforeSessionTapsAndHeadInsertedTapsFirst) {
  Recorder session("session"), hidTail{"hid-tail"}, hidHead{"hid-head"};
  auto a = install(session, TapLocation::session);
  auto b = install(hidTail, TapLocation::hid);
  auto c = install(hidHead, TapLocation::hid, TapPlacement::headInsert);
  desktop.workspace.launch(notes());
  // typeKey sends a key down and a key up, so each of the three taps appears twice, ordered by
  // location and then by placement.
  events.typeKey(0);
  EXPECT_EQ(log, (std::vector<std::string>{"hid-head", "hid-tail", "session", "hid-head",
                                           "hid-tail", "session"}));
  EXPECT_EQ(appKeyDowns(), (std::vector<std::int64_t>{0}));
  // Key 0 arrives in the application as the text "a".
  EXPECT_EQ(desktop.workspace.find("Notes")->text, u"a");
}

TEST_F(EventPipelineTest, SwallowedEventReachesNoLaterTapNoHotKeyAndNoApplication) {
  Recorder first("first"), second{"second"};
  first.decide = [](Event& e) { return e.keyCode == 48 ? TapVerdict::swallow : TapVerdict::pass; };
  auto a = install(first, TapLocation::hid);
  auto b = install(second, TapLocation::session);
  int hotKeyAsked = 0;
  // The comma expression counts the call and still answers false.
  events.setSystemHotKeyHook([&](const Event&) { return ++hotKeyAsked, false; });
  // The swallowed key stops at the first tap, so the session tap, the hot key hook and the
  // application never see it.
  events.pressKey(48);
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  EXPECT_EQ(hotKeyAsked, 0);
  EXPECT_TRUE(events.delivered().empty());
}

TEST_F(EventPipelineTest, SystemHotKeyTakesKeyDownAndItsKeyUpAfterTheTaps) {
  Recorder tap("tap");
  auto t = install(tap, TapLocation::hid);
  std::vector<std::int64_t> offered;
  events.setSystemHotKeyHook([&](const Event& e) {
    offered.push_back(e.keyCode);
    // The hook answers true only for key 49 with Option held, which takes that key down.
    return e.keyCode == 49 && (e.flags & eventflags::option);
  });
  events.pressKey(58);  // Option
  events.typeKey(49);
  events.releaseKey(58);
  events.typeKey(49);
  // Only key downs are offered to the hook: the taken one and the later one without Option.
  EXPECT_EQ(offered, (std::vector<std::int64_t>{49, 49}));
  // Option down, 49 down, 49 up, Option up, 49 down and 49 up make six events, all seen by the tap
  // before the hook.
  EXPECT_EQ(log.size(), 6u);  // the taps saw everything first
  std::vector<EventType> appTypes;
  for (const auto& d : events.delivered()) appTypes.push_back(d.event.type);
  // The application misses the taken key down and its matching key up, but it gets both flag
  // changes and the second key.
  EXPECT_EQ(appTypes, (std::vector<EventType>{EventType::flagsChanged, EventType::flagsChanged,
                                              EventType::keyDown, EventType::keyUp}));
}

TEST_F(EventPipelineTest, DesktopHotKeysTakeTheirKeysFromThePipeline) {
  // A registered desktop hot key is served from the same pipeline: key 49 pressed with Option is
  // taken, and the later plain 49 arrives.
  ASSERT_TRUE(desktop.hotKeys.registerHotKey(49, hotKeyModifiers(eventflags::option),
                                             {fourCharCode("test"), 1}));
  events.pressKey(58);
  events.typeKey(49);
  events.releaseKey(58);
  events.typeKey(49);
  EXPECT_EQ(appKeyDowns(), (std::vector<std::int64_t>{49}));
}

TEST_F(EventPipelineTest, PostedEventsEnterAtTheirLocationAfterTheCurrentEvent) {
  Recorder hid("hid"), session{"session"};
  // While handling Tab, the HID tap posts an X at HID and a C at the session location.
  hid.decide = [&](Event& e) {
    if (e.keyCode == 48 && e.type == EventType::keyDown) {
      events.post(events.makeKeyboardEvent(7, true), TapLocation::hid);
      events.post(events.makeKeyboardEvent(8, true), TapLocation::session);
      return TapVerdict::swallow;
    }
    return TapVerdict::pass;
  };
  // The mask limits both taps to key downs, so only key downs are logged.
  auto a =
      install(hid, TapLocation::hid, TapPlacement::tailAppend, eventMaskBit(EventType::keyDown));
  auto b = install(session, TapLocation::session, TapPlacement::tailAppend,
                   eventMaskBit(EventType::keyDown));
  events.pressKey(48);
  // Key 48 is logged at the HID tap and swallowed there. Key 7, posted at HID, then passes the HID
  // and session taps. Key 8, posted at session, passes only the session tap. Posted events
  // therefore wait until the current one is done.
  EXPECT_EQ(log, (std::vector<std::string>{"hid", "hid", "session", "session"}));
  // The application gets the posted keys in posting order.
  EXPECT_EQ(appKeyDowns(), (std::vector<std::int64_t>{7, 8}));
  // Posting key downs leaves the held HID flags at zero.
  EXPECT_EQ(events.hidFlagsState(), 0u);
}

TEST_F(EventPipelineTest, APostedKeysTextFollowsItsFlagsUnlessThePosterSetItsOwn) {
  auto posted = [&](std::int64_t keyCode, EventFlags flags, const char16_t* ownText = nullptr) {
    // Each call starts from an empty delivered list and returns the last delivered text, or
    // "(none)" if nothing arrived.
    events.clearDelivered();
    Event e = events.makeKeyboardEvent(keyCode, true);
    e.flags = flags;
    if (ownText) e.setUnicodeString(ownText);
    events.post(e, TapLocation::hid);
    return events.delivered().empty() ? std::u16string(u"(none)")
                                      : std::u16string(events.delivered().back().event.unicodeString());
  };
  EXPECT_EQ(posted(18, 0), u"1");
  // Shift gives the shifted character of the same key.
  EXPECT_EQ(posted(18, eventflags::shift), u"!");
  EXPECT_EQ(posted(0, eventflags::capsLock), u"A");
  EXPECT_EQ(posted(18, eventflags::capsLock), u"1");  // Caps Lock shifts letters only
  EXPECT_EQ(posted(0, eventflags::shift, u"\u00e9"), u"\u00e9");
  // Key 123 yields empty text, and shift does not add any.
  EXPECT_EQ(posted(123, eventflags::shift), u"");  // a key without text stays without
}

TEST_F(EventPipelineTest, ModifierKeysKeepTheHeldFlagsAndReachTapsAsFlagsChanged) {
  Recorder tap("tap");
  std::vector<EventFlags> flags;
  tap.decide = [&](Event& e) { return flags.push_back(e.flags), TapVerdict::pass; };
  auto t = install(tap, TapLocation::hid);
  // Keys 55 and 60 act as modifiers here: the flags read Command, then Command with Shift.
  events.pressKey(55);
  events.pressKey(60);
  // A normal key down carries the flags held at that moment.
  events.pressKey(48);
  events.releaseKey(55);
  // Releasing 55 drops Command, while Shift stays held, as hidFlagsState shows.
  EXPECT_EQ(events.hidFlagsState(), eventflags::shift);
  EXPECT_EQ(flags,
            (std::vector<EventFlags>{eventflags::command, eventflags::command | eventflags::shift,
                                     eventflags::command | eventflags::shift, eventflags::shift}));
  // Modifier keys reach taps as flagsChanged events, not as key downs or key ups.
  EXPECT_EQ(tap.seen, (std::vector<EventType>{EventType::flagsChanged, EventType::flagsChanged,
                                              EventType::keyDown, EventType::flagsChanged}));
}

TEST_F(EventPipelineTest, DisabledTapIsToldAndSeesNothingUntilEnabledAgain) {
  Recorder tap("tap");
  auto t = install(tap, TapLocation::hid);
  // afterNextEvent disables the taps but delivers the notice only after the next event has gone
  // past them.
  events.disableTaps(EventType::tapDisabledByTimeout, SimEventPipeline::Notice::afterNextEvent);
  events.pressKey(55);  // passes the disabled tap unseen, then the notice comes
  EXPECT_EQ(tap.seen, (std::vector<EventType>{EventType::tapDisabledByTimeout}));
  EXPECT_FALSE(t->isEnabled());
  t->setEnabled(true);
  // Without a notice option the notice arrives at once.
  events.disableTaps(EventType::tapDisabledByUserInput);
  EXPECT_EQ(tap.seen.back(), EventType::tapDisabledByUserInput);
  // An invalidated tap stays off even when enabled again, and it no longer counts as live.
  t->invalidate();
  t->setEnabled(true);
  events.pressKey(0);
  EXPECT_EQ(tap.seen.size(), 2u);
  EXPECT_EQ(events.liveTapCount(), 0u);
}

TEST_F(EventPipelineTest, TapsNeedPermissionAndHidTapsCanBeRefusedAlone) {
  Recorder tap("tap");
  events.setHidTapsAllowed(false);
  // With HID taps refused, creating one returns null while a session tap still succeeds. Refusing
  // taps altogether then blocks session taps as well.
  EXPECT_EQ(events.createTap(TapLocation::hid, TapPlacement::headInsert, ~0ull, &Recorder::callback,
                             &tap),
            nullptr);
  EXPECT_NE(events.createTap(TapLocation::session, TapPlacement::headInsert, ~0ull,
                             &Recorder::callback, &tap),
            nullptr);
  events.setTapsAllowed(false);
  EXPECT_EQ(events.createTap(TapLocation::session, TapPlacement::headInsert, ~0ull,
                             &Recorder::callback, &tap),
            nullptr);
}

TEST_F(EventPipelineTest, ScrollsAndClicksReachTheApplicationWithTheirFields) {
  desktop.workspace.launch(notes());
  // Point scrolling is marked continuous and carries point deltas on both axes; line scrolling
  // carries a line delta.
  events.scrollPoints(-100, 3);
  events.scrollLines(1);
  // A click delivers a button down and a button up, and the up keeps the given location.
  events.click(sim::MouseButton::right, {10, 20});
  auto d = events.delivered();
  ASSERT_EQ(d.size(), 4u);
  // The events go to the launched application, which is named Notes.
  EXPECT_EQ(d[0].application, "Notes");
  EXPECT_EQ(d[0].event.integerValueField(EventField::scrollWheelEventIsContinuous), 1);
  EXPECT_EQ(d[0].event.doubleValueField(EventField::scrollWheelEventPointDeltaAxis1), -100);
  EXPECT_EQ(d[0].event.doubleValueField(EventField::scrollWheelEventPointDeltaAxis2), 3);
  EXPECT_EQ(d[1].event.integerValueField(EventField::scrollWheelEventDeltaAxis1), 1);
  EXPECT_EQ(d[2].event.type, EventType::rightMouseDown);
  EXPECT_EQ(d[3].event.type, EventType::rightMouseUp);
  EXPECT_EQ(d[3].event.location, (Point{10, 20}));
}

}  // namespace
}  // namespace orlune::platform
