/*
 * Drives ScenarioRunner end to end through the play helper. Each test gives parseScenario a script
 * text and runs it with the desktop verbs registered. It then checks the exit status and what
 * reached the out and err streams. The statuses follow one scheme: 0 when every line runs and
 * every expectation holds, 1 when an expectation fails, and 2 when a script cannot be parsed or a
 * line's arguments are rejected. Effects printed to out carry a bracketed simulated time stamp, so
 * tests can match both text and time. The last test adds a ModalWatch so that a dialog opened
 * inside an action fails its line instead of blocking.
 */
#include "app/program/scenario_runner.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <functional>
#include <sstream>

#include "app/program/scenario_desktop_verbs.h"
#include "app/program/scenario_modal_watch.h"
#include "support/sim_fixture.h"

namespace orlune::program {
namespace {

class ScenarioRunnerTest : public orlune::testing::SimDesktopTest {
 protected:
  // Builds a fresh runner for each call, so verbs added elsewhere do not carry over. parseScenario
  // is evaluated before run starts, so a ScenarioError it throws means no line has run. The catch
  // writes that message to err and returns 2, the same status run gives for rejected arguments.
  int play(const std::string& script) {
    ScenarioRunner runner(desktop, out);
    addDesktopVerbs(runner);
    try {
      return runner.run(parseScenario(script), err);
    } catch (const ScenarioError& e) {
      err << e.what();
      return 2;
    }
  }
  // Shared by every play call in a test. Tests that play several scripts reset err with str("")
  // between them, while out keeps growing.
  std::ostringstream out, err;
};

TEST_F(ScenarioRunnerTest, PlaysActionsAndPrintsEachEffect) {
  EXPECT_EQ(play("launch Mail\nlaunch \"Text Edit\" background\nactivate \"Text Edit\"\n"
                 "wait 1.5\nquit \"Text Edit\"\nexpect frontmost Mail\n"),
            0)
      << err.str();
  // The stamp is the simulated clock when the effect happened. activate runs before wait 1.5, so
  // it prints at 0.000, and quit runs after it, so it prints at 1.500.
  EXPECT_NE(out.str().find("[   0.000] activated Text Edit"), std::string::npos);
  EXPECT_NE(out.str().find("[   1.500] quit Text Edit"), std::string::npos);
}

TEST_F(ScenarioRunnerTest, UnknownWordStopsBeforeAnythingRuns) {
  // The fourth script line is the unknown word, because blank and comment lines are counted. The
  // set on the first line must not have reached the defaults, which shows the whole script is
  // parsed before any action runs.
  EXPECT_EQ(play("set switcherEnabled false\n\n# fine\nfly away\n"), 2);
  EXPECT_NE(err.str().find("line 4: unknown action 'fly'"), std::string::npos) << err.str();
  EXPECT_FALSE(desktop.defaults.storedObject("switcherEnabled"));
}

TEST_F(ScenarioRunnerTest, BadArgumentsNameTheirLine) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"wait soon\n", "line 1: 'soon' is not a number"},
      {"launch A\nactivate B\n", "line 2: no running application called \"B\""},
      {"set launcherHotKeyKeyCode [1,\n", "line 1: '[1,' is not a value"},
      {"say \"unfinished\n", "line 1: unterminated quoted text"},
  };
  // Parse-time and run-time argument errors both give status 2 and name the script line where they
  // arose. The second case fails only when activate runs, after launch A has already succeeded.
  for (const auto& c : cases) {
    err.str("");
    EXPECT_EQ(play(c.script), 2) << c.script;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

TEST_F(ScenarioRunnerTest, FailedExpectationExitsWithOneAndSaysWhy) {
  // The third script line passes. The fourth fails because switcherEnabled was never written, so
  // the message reports it absent, and a failed expectation yields 1 rather than 2.
  EXPECT_EQ(play("launch Mail\nset snippetExpansionTrigger \"off\"\n"
                 "expect setting snippetExpansionTrigger \"off\"\n"
                 "expect setting switcherEnabled false\n"),
            1);
  EXPECT_NE(err.str().find("line 4: expectation failed: switcherEnabled is absent"),
            std::string::npos)
      << err.str();
}

TEST_F(ScenarioRunnerTest, SettingsWrittenAreReportedWithTheirValues) {
  // The array is echoed as the text it was written with. remove reports the removal even though
  // the key was never set.
  EXPECT_EQ(play("set switcherRecentApplications [\"a\",\"b\"]\nremove switcherEnabled\n"), 0);
  EXPECT_NE(out.str().find("setting switcherRecentApplications = [\"a\",\"b\"]"),
            std::string::npos);
  EXPECT_NE(out.str().find("setting switcherEnabled removed"), std::string::npos);
}

TEST_F(ScenarioRunnerTest, OutputIsMatchedWithItsTimeStamp) {
  // The first expectation matches the whole stamped line. The second matches the text plus a time,
  // and 1.5 is the clock after wait.
  EXPECT_EQ(play("launch Mail\nwait 1.5\nlaunch Notes\n"
                 "expect output \"[   1.500] activated Notes\"\n"
                 "expect output \"activated Notes\" at 1.5\n"),
            0)
      << err.str();
  // Notes was activated at 1.500, so asking for 1.4 fails with status 1. out and err still hold
  // the earlier play's text, which is why the checks use find.
  EXPECT_EQ(play("launch Mail\nwait 1.5\nlaunch Notes\nexpect output \"activated Notes\" at 1.4\n"),
            1);
  EXPECT_NE(err.str().find("no recent output line contains \"activated Notes\" at 1.4 seconds"),
            std::string::npos)
      << err.str();
}

TEST_F(ScenarioRunnerTest, NothingPrintedSinceAMark) {
  // mark names a point in the output, and since limits the check to lines printed after it. The
  // launched Mail line before the mark therefore does not count.
  EXPECT_EQ(play("launch Mail\nmark later\nlaunch Notes\nexpect no-output \"Mail\" since later\n"),
            0)
      << err.str();
  // Without since, the check covers all output from the start. A since naming a mark not yet seen
  // is a script error (2), not a failed expectation (1).
  struct Case {
    const char* script;
    int status;
    const char* message;
  } cases[] = {
      {"launch Mail\nmark later\nactivate Mail\nexpect no-output Mail since later\n", 1,
       "line 4: expectation failed: printed: [   0.000] activated Mail"},
      {"launch Mail\nexpect no-output Mail\n", 1, "printed: [   0.000] launched Mail"},
      {"expect no-output Mail since never\n", 2, "no mark called \"never\" came before"},
  };
  for (const auto& c : cases) {
    err.str("");
    EXPECT_EQ(play(c.script), c.status) << c.script;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

TEST_F(ScenarioRunnerTest, ADialogThatWaitsForAPersonFailsItsLine) {
  struct Case {
    std::function<void()> ask;
    int status;
    const char* message;
  } cases[] = {
      {[] { QMessageBox::warning(nullptr, "Backup", "The disk is full."); }, 1,
       "line 2: expectation failed: a message box (\"The disk is full.\") waited for an answer"},
      {[] {
         QDialog dialog;
         dialog.setWindowTitle("Choose a window");
         dialog.exec();
       },
       1, "line 2: expectation failed: a dialog (\"Choose a window\") waited for an answer"},
      // What the box asked is the reason, not what the line failed on after it closed.
      {[] {
         QMessageBox::information(nullptr, "Import", "File not found.");
         badLine("the file dialog did not take it");
       },
       1, "line 2: expectation failed: a message box (\"File not found.\")"},
      // A window that waits for nobody is no failure.
      {[] {
         QWidget window;
         window.show();
       },
       0, ""},
  };
  for (const auto& c : cases) {
    ScenarioRunner runner(desktop, out);
    addDesktopVerbs(runner);
    // The watch is created after the verbs and lives through the whole run. Without it,
    // QDialog::exec and the static QMessageBox calls would wait for input.
    ModalWatch watch(runner);
    // Captures c by reference; the action is only called during this iteration's run.
    runner.addAction("ask", [&c](const ScenarioLine&) { c.ask(); });
    out.str("");
    err.str("");
    EXPECT_EQ(runner.run(parseScenario("say before\nask\nsay after\n"), err), c.status) << c.message;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    // after is printed exactly when the status is 0, so a failed ask line stops the script there.
    EXPECT_EQ(out.str().find("after") == std::string::npos, c.status != 0) << out.str();
  }
}

}  // namespace
}  // namespace orlune::program
