/*
 * Tests how a window to capture is picked. windowChoices reduces raw window-info dictionaries to
 * numbered, titled choices. chooseWindow runs a dialog through four callbacks: remember the focus,
 * list the windows, activate, and show the alert. DialogScript supplies those callbacks, records
 * each call as a step and answers the alert with a scripted button and pop-up position. The
 * desktop tests leave the first three callbacks empty and check the real flow on the simulated
 * workspace: the window order, the focus while the alert is up, and the focus afterwards.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/sim/sim_desktop.h"
#include "platform/window_list.h"
#include "screenshot/screenshot_performer.h"
#include "support/sim_fixture.h"

namespace orlune::screenshot {
namespace {

using platform::Dictionary;
using platform::Value;
namespace key = platform::window_info;
using Choice = ScreenshotPerformer::WindowChoice;

// Builds one window-info entry. Number and layer are always set. Owner name and name are added
// only when given, so a test can leave a key out or give it a value of the wrong kind.
Dictionary window(Value number, Value layer, std::optional<Value> owner,
                  std::optional<Value> name = std::nullopt) {
  Dictionary d{{key::number, std::move(number)}, {key::layer, std::move(layer)}};
  if (owner) d[key::ownerName] = std::move(*owner);
  if (name) d[key::name] = std::move(*name);
  return d;
}

TEST(WindowChoices, OrdinaryWindowsWithAnOwnerAreListedInOrder) {
  // Held in a signed 64-bit integer so that maxNumber + 1 goes past the 32-bit range without
  // wrapping.
  const std::int64_t maxNumber = std::numeric_limits<std::uint32_t>::max();
  // A window survives only when it is on layer 0, has a text owner name and has a whole number
  // that fits in 32 bits unsigned. Its title is "owner — name", or just the owner when the name is
  // empty or not text. For example, 12 with "" gives "Editor". Whole reals count, so 21.0 passes,
  // while 4294967296.0 is one past the 32-bit limit and is dropped.
  std::vector<Dictionary> info = {
      window(11, 0, "Editor", "Report"),
      window(12, 0, "Editor", ""),
      window(13, 0, "Mail"),
      window(14, 25, "Clock", "Menu"),            // another layer
      window(15, 0, std::nullopt, "No owner"),    // no owner name
      window(16, 0, Value(7), "Owner not text"),  // owner of the wrong kind
      window(-1, 0, "Neg", "A"),                  // not an unsigned number
      window(maxNumber + 1, 0, "Big", "A"),       // wider than 32 bits
      window(17.5, 0, "Half", "A"),               // not a whole number
      window(true, 0, "Bool", "A"),               // a Boolean is not a number
      window("18", 0, "Text", "A"),               // a number written as text
      window(19, "0", "Layer text", "A"),         // a layer written as text
      window(20, 0.5, "Layer half", "A"),
      window(22, 9223372036854775808.0, "Layer past 64 bits", "A"),
      window(4294967296.0, 0, "Real past 32 bits", "A"),
      window(21.0, 0.0, "Whole reals", Value(3)),  // a name of the wrong kind is no name
      window(maxNumber, 0, "Widest", "Last"),
  };
  // An entry with no number key at all is dropped too.
  info.push_back({{key::layer, 0}, {key::ownerName, "No number"}});
  // The surviving choices keep the input order and use the number as an unsigned 32-bit value.
  EXPECT_EQ(ScreenshotPerformer::windowChoices(info),
            (std::vector<Choice>{{11, "Editor \u2014 Report"},
                                 {12, "Editor"},
                                 {13, "Mail"},
                                 {21, "Whole reals"},
                                 {static_cast<std::uint32_t>(maxNumber), "Widest \u2014 Last"}}));
}

// Records the order of the dialog's steps and answers it as told.
struct DialogScript {
  explicit DialogScript(std::vector<Dictionary> windows,
                        long response = platform::alertFirstButtonReturn,
                        std::optional<long> select = std::nullopt)
      : windows(std::move(windows)), response(response), select(select) {}

  // Returned by the list callback each time it is called.
  std::vector<Dictionary> windows;
  // The button code the alert callback returns.
  long response;
  std::optional<long> select;  // the pop-up position the person picks
  // Records the order in which chooseWindow calls the callbacks.
  std::vector<std::string> steps;
  // A copy of the alert exactly as it was shown, kept for later checks.
  std::optional<platform::Alert> shown;

  // The remember callback returns a closure, and that closure records "restore" when chooseWindow
  // calls it at the end.
  std::optional<ScreenshotPerformer::WindowNumber> run() {
    return ScreenshotPerformer::chooseWindow(
        [this] {
          steps.push_back("list");
          return windows;
        },
        [this] {
          steps.push_back("remember");
          return std::function<void()>([this] { steps.push_back("restore"); });
        },
        [this] { steps.push_back("activate"); },
        [this](platform::Alert& alert) {
          steps.push_back("alert");
          shown = alert;
          // The pop-up position is changed only when the script has one and the alert carries an
          // accessory; the no-windows alert has none.
          if (select && alert.accessory) alert.accessory->selectedIndex = *select;
          return response;
        });
  }
};

std::vector<Dictionary> threeWindows() {
  return {window(301, 0, "Editor", "Report"), window(302, 0, "Mail", ""),
          window(303, 0, "Editor", "Draft")};
}

TEST(WindowDialog, ListsTheWindowsAndAnswersTheSelectedOne) {
  DialogScript dialog{threeWindows()};
  // The pop-up starts at index 0, so an untouched dialog answers the first window, 301.
  EXPECT_EQ(dialog.run(), 301u) << "the first item is selected";
  // The focus is remembered before the list is read, and it is restored last, after the alert
  // closes.
  EXPECT_EQ(dialog.steps,
            (std::vector<std::string>{"remember", "list", "activate", "alert", "restore"}));
  ASSERT_TRUE(dialog.shown);
  const auto& alert = *dialog.shown;
  EXPECT_EQ(alert.messageText, "Timed Capture Window");
  EXPECT_EQ(alert.informativeText,
            "Choose a window. The screenshot will be taken five seconds after you start the "
            "timer.");
  EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Start Timer", "Cancel"}));
  ASSERT_TRUE(alert.accessory);
  // Items are numbered from 1 and use the same titles as windowChoices; window 302 has an empty
  // name, so it shows only its owner.
  EXPECT_EQ(alert.accessory->itemTitles,
            (std::vector<std::string>{"1. Editor \u2014 Report", "2. Mail", "3. Editor \u2014 Draft"}));
  EXPECT_EQ(alert.accessory->selectedIndex, 0);
  EXPECT_EQ(alert.accessory->frame.size.width, 360);
  EXPECT_EQ(alert.accessory->frame.size.height, 26);

  // Pop-up position 2 maps to the third window, 303.
  DialogScript third{threeWindows(), platform::alertFirstButtonReturn, 2};
  EXPECT_EQ(third.run(), 303u);
}

TEST(WindowDialog, CancelOrASelectionOutsideTheListPicksNothing) {
  // The second button cancels even though a valid position, 1, is selected.
  DialogScript cancelled{threeWindows(), platform::alertSecondButtonReturn, 1};
  EXPECT_EQ(cancelled.run(), std::nullopt);
  EXPECT_EQ(cancelled.steps.back(), "restore");
  // Positions below 0 or past the last index, down to the smallest long, give no window. The focus
  // is still restored afterwards.
  for (long outside : {-1L, 3L, 99L, std::numeric_limits<long>::min()}) {
    DialogScript dialog{threeWindows(), platform::alertFirstButtonReturn, outside};
    EXPECT_EQ(dialog.run(), std::nullopt) << outside;
    EXPECT_EQ(dialog.steps.back(), "restore");
  }
}

TEST(WindowDialog, NoWindowsToCaptureSaysSo) {
  // The only window is on layer 25, so nothing is choosable. The alert still appears, but with a
  // lone OK button and no pop-up.
  DialogScript dialog{{window(1, 25, "Clock", "Menu")}};
  EXPECT_EQ(dialog.run(), std::nullopt);
  EXPECT_EQ(dialog.steps,
            (std::vector<std::string>{"remember", "list", "activate", "alert", "restore"}));
  ASSERT_TRUE(dialog.shown);
  EXPECT_EQ(dialog.shown->messageText, "Timed Capture Window");
  EXPECT_EQ(dialog.shown->informativeText, "No windows are available to capture.");
  EXPECT_EQ(dialog.shown->buttons, (std::vector<std::string>{"OK"}));
  EXPECT_FALSE(dialog.shown->accessory);
}

class WindowDialogOnDesktop : public orlune::testing::SimDesktopTest {
 protected:
  // Launches a simulated application with only its name set.
  std::shared_ptr<platform::sim::SimApplication> launch(const std::string& name) {
    platform::sim::AppTraits traits;
    traits.name = name;
    return desktop.workspace.launch(traits);
  }
};

TEST_F(WindowDialogOnDesktop, TheEarlierApplicationGetsTheFocusBack) {
  auto& ws = desktop.workspace;
  auto atlas = launch("Atlas");
  auto quill = launch("Quill");
  // Atlas gets two windows with Quill's window between them. Quill, launched last, is the front
  // application.
  auto notes = desktop.accessibility.addWindow(atlas->processIdentifier(), "Notes", {0, 0, 400, 300});
  desktop.accessibility.addWindow(quill->processIdentifier(), "Draft", {0, 0, 400, 300});
  auto plan = desktop.accessibility.addWindow(atlas->processIdentifier(), "Plan", {0, 0, 400, 300});
  desktop.dispatch.runUntilIdle();
  ASSERT_EQ(ws.frontmostApplication(), quill);

  // The queued answer presses Start Timer with pop-up position 2, which is the third item, Atlas's
  // Notes.
  desktop.alerts.answers.push_back({"Start Timer", 2});
  std::vector<std::string> frontDuringAlert;
  auto result = ScreenshotPerformer::chooseWindow({}, {}, {}, [&](platform::Alert& alert) {
    // Records whether this program is the active one at the moment the alert shows.
    frontDuringAlert.push_back(ws.ownApplicationActive() ? "orlune" : "other");
    return desktop.alerts.runModal(alert);
  });
  desktop.dispatch.runUntilIdle();

  // Front to back: Quill's window, then Atlas's focused window, then its other one.
  ASSERT_EQ(desktop.alerts.shown.size(), 1u);
  EXPECT_EQ(desktop.alerts.shown[0].accessory->itemTitles,
            (std::vector<std::string>{"1. Quill \u2014 Draft", "2. Atlas \u2014 Plan",
                                      "3. Atlas \u2014 Notes"}));
  // Pos 2 picks Notes, not Plan, so the answer follows the list's order rather than the order the
  // windows were added.
  EXPECT_EQ(result, desktop.windowList.numberOf(notes));
  EXPECT_NE(desktop.windowList.numberOf(notes), desktop.windowList.numberOf(plan));
  EXPECT_EQ(frontDuringAlert, (std::vector<std::string>{"orlune"}));
  // Restoring hands the front back to Quill, the application that was in front before the dialog.
  EXPECT_EQ(ws.frontmostApplication(), quill);
}

TEST_F(WindowDialogOnDesktop, AWindowListThatCannotBeReadCountsAsEmpty) {
  desktop.accessibility.addWindow(launch("Atlas")->processIdentifier(), "Notes", {0, 0, 400, 300});
  // An unreadable window list gives the same no-windows alert as an empty one.
  desktop.windowList.available = false;
  EXPECT_EQ(ScreenshotPerformer::chooseWindow(), std::nullopt);
  ASSERT_EQ(desktop.alerts.shown.size(), 1u);
  EXPECT_EQ(desktop.alerts.shown[0].informativeText, "No windows are available to capture.");
}

}  // namespace
}  // namespace orlune::screenshot
