// Command-V in a simulated application inserts what the general pasteboard holds.

#include <gtest/gtest.h>

#include "platform/pasteboard.h"
#include "support/sim_fixture.h"

namespace orlune::platform {
namespace {

// Key codes fed to the simulated event source; vKey is the code that the swallowing tap below
// checks as 9.
constexpr std::int64_t vKey = 9, commandKey = 55, controlKey = 59, optionKey = 58, shiftKey = 56;

// Builds traits with only the name set, leaving every other field at its AppTraits default.
sim::AppTraits app(std::string name) {
  sim::AppTraits traits;
  traits.name = std::move(name);
  return traits;
}

class SimPasteTest : public testing::SimDesktopTest {
 protected:
  // Notes is launched here for every test and is where typed and pasted text lands; Mail, launched
  // later with false, gets none of it.
  SimPasteTest() { notes = desktop.workspace.launch(app("Notes")); }
  // Presses command, then the optional extra modifier, types V and releases in reverse order, so
  // both modifiers are held while V goes down and up.
  void commandV(std::int64_t extraModifier = 0) {
    desktop.events.pressKey(commandKey);
    if (extraModifier) desktop.events.pressKey(extraModifier);
    desktop.events.typeKey(vKey);
    if (extraModifier) desktop.events.releaseKey(extraModifier);
    desktop.events.releaseKey(commandKey);
  }
  std::shared_ptr<sim::SimApplication> notes;
};

TEST_F(SimPasteTest, PastesThePlainTextOfTheFirstItemHoldingIt) {
  auto mail = desktop.workspace.launch(app("Mail"), false);
  // The UTF-8 copy arrives in the application as UTF-16, with the emoji as a surrogate pair. A
  // held shift still pastes, so the text gains two copies after the typed a.
  desktop.pasteboard.copyText(*mail, "h\xC3\xA9llo \xF0\x9F\x98\x80");
  desktop.events.typeKey(0);  // "a"
  commandV();
  commandV(shiftKey);
  EXPECT_EQ(notes->text, u"ah\u00E9llo \U0001F600h\u00E9llo \U0001F600");
  EXPECT_EQ(mail->text, u"");
}

// Each item carrying an image becomes one U+FFFC object-replacement character; the empty custom
// type on the first item adds nothing more.
TEST_F(SimPasteTest, AnImageOnlyPasteboardInsertsAnAttachmentPerItem) {
  PasteboardItem png, gif;
  png.setData({1, 2, 3}, pasteboard_type::png);
  png.setData({}, "com.example.mark");
  gif.setData({4}, pasteboard_type::gif);
  desktop.pasteboard.clearContents();
  desktop.pasteboard.writeItems({png, gif});
  commandV();
  EXPECT_EQ(notes->text, u"\uFFFC\uFFFC");

  desktop.pasteboard.clearContents();
  commandV();
  EXPECT_EQ(notes->text, u"\uFFFC\uFFFC");  // nothing to paste
}

// Neither command-control-V nor command-option-V pastes or types anything; only the bare V
// afterwards inserts a lowercase v.
TEST_F(SimPasteTest, ControlOrOptionMakeItAnotherShortcut) {
  desktop.pasteboard.copyText(*notes, "x");
  commandV(controlKey);
  commandV(optionKey);
  desktop.events.typeKey(vKey);
  EXPECT_EQ(notes->text, u"v");
}

// A command-V posted at the HID tap pastes whether or not sourceUserData carries a marker; only
// the key-down ever has the marker set.
TEST_F(SimPasteTest, PostedCommandVPastesMarkedOrNot) {
  desktop.pasteboard.copyText(*notes, "snippet");
  for (std::int64_t marker : {0, 0x1234}) {
    Event down = desktop.events.makeKeyboardEvent(vKey, true);
    down.flags = eventflags::command;
    down.sourceUserData = marker;
    Event up = desktop.events.makeKeyboardEvent(vKey, false);
    up.flags = eventflags::command;
    desktop.events.post(down, TapLocation::hid);
    desktop.events.post(up, TapLocation::hid);
  }
  EXPECT_EQ(notes->text, u"snippetsnippet");
}

TEST_F(SimPasteTest, ATapThatSwallowsThePasteKeepsItFromTheApplication) {
  desktop.pasteboard.copyText(*notes, "x");
  // The tap sees every event type through the all-bits mask, sits at the head, and swallows key
  // code 9. It must be scheduled on the main run loop and enabled before it filters anything.
  auto tap = desktop.events.createTap(
      TapLocation::session, TapPlacement::headInsert, ~EventMask{0},
      [](EventType, Event& e, void*) {
        return e.keyCode == 9 ? TapVerdict::swallow : TapVerdict::pass;
      },
      nullptr);
  tap->schedule(desktop.threads.mainRunLoop());
  tap->setEnabled(true);
  commandV();
  EXPECT_EQ(notes->text, u"");
}

}  // namespace
}  // namespace orlune::platform
