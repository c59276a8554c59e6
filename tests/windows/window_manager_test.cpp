/*
 * Drives WindowManager::perform against a simulated desktop with accessibility windows and a
 * display list the tests can change. The checks cover the frame written to the target window, the
 * order of attribute writes, the last frame kept for restore, and a beep for each failure. The
 * fixture launches two applications with one window each. It gives the manager a display source
 * that reads the screens member on every call, so a test changes displays by editing that vector.
 */
#include "windows/window_manager.h"

#include <gtest/gtest.h>

#include "support/sim_fixture.h"
#include "windows/rect_printing.h"

namespace orlune::windows {
namespace {

using Cmd = WindowCommand::Case;

using platform::sim::AppTraits;
using platform::sim::SimWindowPtr;

class WindowManagerTest : public testing::SimDesktopTest {
 protected:
  WindowManagerTest() {
    // Accessibility coordinates flip through the primary display's top edge taken from the current
    // screens.
    desktop.accessibility.primaryMaxY = [this] { return primaryMaxY(screens); };
    editor = launch("Editor");
    notes = launch("Notes");
    window = desktop.accessibility.addWindow(editor->processIdentifier(), "doc", kStart);
    desktop.accessibility.addWindow(notes->processIdentifier(), "note", {50, 50, 300, 200});
  }

  std::shared_ptr<platform::sim::SimApplication> launch(std::string name) {
    AppTraits traits;
    traits.name = std::move(name);
    return desktop.workspace.launch(traits);
  }
  int beeps() const { return desktop.beeper.count; }

  inline static const Rect kStart{100, 100, 600, 400};
  // A single 1440×900 display whose visible frame starts at y 25 with height 875, leaving out a
  // 25-point strip.
  ScreenList screens{{1, {0, 0, 1440, 900}, {0, 25, 1440, 875}}};
  WindowManager manager{Displays{[this] { return screens; }, {}}};
  std::shared_ptr<platform::sim::SimApplication> editor, notes;
  SimWindowPtr window;
};

TEST_F(WindowManagerTest, MovesTheFocusedWindowWithSizePositionSizeWrites) {
  manager.perform(Cmd::leftHalf, editor);
  // Half of the 1440-wide visible frame is 720, and the top of the window is placed at the visible
  // frame's y of 25.
  EXPECT_EQ(window->frame, Rect(0, 25, 720, 875));
  EXPECT_EQ(window->writes, (std::vector<std::string>{"size", "position", "size"}));
  ASSERT_TRUE(manager.lastFrame());
  // The frame from before the move is remembered together with the owning process.
  EXPECT_EQ(manager.lastFrame()->rect, kStart);
  EXPECT_EQ(manager.lastFrame()->pid, editor->processIdentifier());
  EXPECT_EQ(beeps(), 0);
}

TEST_F(WindowManagerTest, RestoreGivesBackWhatTheLastCommandReplaced) {
  // Nothing is remembered yet, so restore beeps and leaves the window alone.
  manager.perform(Cmd::restore, editor);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(window->frame, kStart);

  manager.perform(Cmd::leftHalf, editor);
  manager.perform(Cmd::maximize, editor);
  EXPECT_EQ(window->frame, Rect(0, 25, 1440, 875));
  manager.perform(Cmd::restore, editor);
  // Restore writes back the frame that maximize replaced, the left half, not the original starting
  // frame.
  EXPECT_EQ(window->frame, Rect(0, 25, 720, 875));
  // Restore remembers nothing: a second one writes the same frame again.
  window->frame = kStart;
  manager.perform(Cmd::restore, editor);
  EXPECT_EQ(window->frame, Rect(0, 25, 720, 875));
  EXPECT_EQ(beeps(), 1);

  // Another application has nothing to restore.
  manager.perform(Cmd::restore, notes);
  // The remembered frame belongs to the editor's process, so restore on notes fails.
  EXPECT_EQ(beeps(), 2);
  EXPECT_EQ(desktop.accessibility.window(notes->processIdentifier(), "note")->frame,
            Rect(50, 50, 300, 200));
}

TEST_F(WindowManagerTest, AnUnchangedFrameIsStillRemembered) {
  manager.perform(Cmd::maximize, editor);
  manager.perform(Cmd::maximize, editor);
  // The second maximize replaces the remembered frame even though it writes the same frame.
  EXPECT_EQ(manager.lastFrame()->rect, Rect(0, 25, 1440, 875));
}

TEST_F(WindowManagerTest, EveryFailureBeepsAndChangesNothing) {
  desktop.accessibility.trusted = false;
  manager.perform(Cmd::leftHalf, editor);
  desktop.accessibility.trusted = true;
  manager.perform(Cmd::leftHalf, platform::RunningApplicationPtr{});
  window->geometryReadable = false;
  manager.perform(Cmd::leftHalf, editor);
  auto lonely = launch("Lonely");
  manager.perform(Cmd::leftHalf, lonely);
  window->geometryReadable = true;
  screens.clear();
  manager.perform(Cmd::leftHalf, editor);

  // There are five failures, one per call: untrusted accessibility, a null application, unreadable
  // geometry, an application without windows, and no displays. None of them writes or remembers
  // anything.
  EXPECT_EQ(beeps(), 5);
  EXPECT_FALSE(manager.lastFrame());
  EXPECT_TRUE(window->writes.empty());
}

TEST_F(WindowManagerTest, DisplayMovesNeedASecondUsableDisplay) {
  const Rect start{100, 100, 500, 400};
  window->frame = start;
  manager.perform(Cmd::nextDisplay, editor);
  // With one display there is no next one.
  EXPECT_EQ(beeps(), 1);
  EXPECT_FALSE(manager.lastFrame());

  screens = {{1, {0, 0, 1000, 800}, {0, 0, 1000, 800}},
             {2, {1000, 0, 2000, 1600}, {1000, 0, 2000, 1600}}};
  manager.perform(Cmd::nextDisplay, editor);
  // The source is 1000×800 and the target is 2000×1600, so everything doubles: 100,100,500,400
  // becomes 1000+200, 200, 1000, 800.
  EXPECT_EQ(window->frame, Rect(1200, 200, 1000, 800));
  manager.perform(Cmd::previousDisplay, editor);
  EXPECT_EQ(window->frame, start);

  // A source or target display without a usable visible frame gives no target.
  screens[0].visibleFrame = {0, 0, 1000, 0};
  manager.perform(Cmd::nextDisplay, editor);
  EXPECT_EQ(beeps(), 2);
  screens[0].visibleFrame = {0, 0, 1000, 800};
  screens[1].visibleFrame = {1000, 0, 0, 1600};
  manager.perform(Cmd::nextDisplay, editor);
  EXPECT_EQ(beeps(), 3);
  EXPECT_EQ(window->frame, start);
  // The failed moves keep the frame remembered by the last successful one, the previousDisplay
  // move from this frame.
  EXPECT_EQ(manager.lastFrame()->rect, Rect(1200, 200, 1000, 800));
}

TEST_F(WindowManagerTest, AWindowOffEveryDisplayIsLaidOutOnTheFirst) {
  screens = {{1, {0, 0, 1440, 900}, {0, 25, 1440, 875}},
             {2, {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}}};
  window->frame = {5000, 5000, 400, 300};
  manager.perform(Cmd::rightHalf, editor);
  // The window overlaps no display, so the first display is used and its right half is x 720 with
  // width 720.
  EXPECT_EQ(window->frame, Rect(720, 25, 720, 875));
}

TEST_F(WindowManagerTest, WithoutFocusedOrMainWindowTheFirstStandardListedWindowMoves) {
  auto pid = notes->processIdentifier();
  auto& ax = desktop.accessibility;
  auto sheet = ax.addWindow(pid, "sheet", {0, 0, 100, 100}, false, "AXSheet");
  auto second = ax.addWindow(pid, "second", {0, 0, 200, 200}, false);
  ax.setFocusedWindow(pid, nullptr);
  ax.setMainWindow(pid, nullptr);
  // The listed order is note, sheet, second: put a non-window first.
  ax.window(pid, "note")->roleValue = "AXDrawer";
  // With no focused or main window, note is skipped because its role is now AXDrawer, and sheet is
  // also skipped, so second is chosen.
  manager.perform(Cmd::maximize, notes);
  EXPECT_TRUE(ax.window(pid, "note")->writes.empty());
  EXPECT_TRUE(sheet->writes.empty());
  EXPECT_EQ(second->frame, Rect(0, 25, 1440, 875));

  second->roleValue.reset();
  // Once second has no role value it is passed over, and this command lands on note.
  manager.perform(Cmd::leftHalf, notes);
  EXPECT_EQ(ax.window(pid, "note")->frame, Rect(0, 25, 720, 875));
  EXPECT_EQ(beeps(), 0);
}

}  // namespace
}  // namespace orlune::windows
