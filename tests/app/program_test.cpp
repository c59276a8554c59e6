#include "app/program/program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "snippets/snippet_store.h"
#include "support/temp_folder.h"

namespace orlune::program {
namespace {

// Plays a whole scenario as `orlune --scenario` does.
class ProgramTest : public ::testing::Test {
 protected:
  // Each run makes the shared library over its own desktop's settings, which end with it.
  ~ProgramTest() override { snippets::SnippetStore::resetShared(); }
  int play(const std::string& script) {
    auto path = folder / "test.scenario";
    std::ofstream(path) << script;
    out.str("");
    err.str("");
    snippets::SnippetStore::resetShared();
    return runScenario({path.string(), (folder / "pictures").string()}, out, err);
  }
  // The run as started from `from`, with the scenario and its pictures named relative to it.
  int playFrom(const std::filesystem::path& from, const std::string& script) {
    std::filesystem::create_directories(from / "plays");
    std::ofstream(from / "plays/test.scenario") << script;
    out.str("");
    err.str("");
    snippets::SnippetStore::resetShared();
    auto started = std::filesystem::current_path();
    std::filesystem::current_path(from);
    int status = runScenario({"plays/test.scenario", "pictures"}, out, err);
    std::filesystem::current_path(started);
    return status;
  }
  bool said(const std::string& text) const { return err.str().find(text) != std::string::npos; }
  bool printed(const std::string& text) const {
    return out.str().find(text) != std::string::npos;
  }
  // Where the text first shows in the output (npos when it does not).
  std::size_t at(const std::string& text) const { return out.str().find(text); }

  testing::TempFolder folder;
  std::ostringstream out, err;
};

TEST_F(ProgramTest, TheProgramStartsAtTheStartLineAndReadsWhatWasSetUpBefore) {
  // Stored recents order the applications the program has not seen activated (not
  // the order they were launched in, nor their names).
  ASSERT_EQ(play("launch Alpha background\nlaunch Zeta background\nlaunch Main\n"
                 "set switcherRecentApplications [\"com.example.zeta\",\"com.example.alpha\"]\n"
                 "start\nhold cmd\npress tab\nrelease cmd\nexpect frontmost Zeta\n"),
            0)
      << err.str() << out.str();
  EXPECT_LT(at("activated Main"), at("orlune started"));
  EXPECT_LT(at("setting switcherRecentApplications"), at("orlune started"));
  EXPECT_LT(at("orlune started"), at("hot key orll 1 registered"));
}

TEST_F(ProgramTest, ALineThatCannotBeUnderstoodStartsNothing) {
  for (const char* script : {"launch Atlas\nfly away\n", "start\nexpect weather sunny\n"}) {
    EXPECT_EQ(play(script), 2) << script;
    EXPECT_EQ(out.str(), "") << script;
  }
}

TEST_F(ProgramTest, EnvironmentIsSetBeforeTheStartAndRestoredAfterTheRun) {
  ::unsetenv("ORLUNE_UI_TESTING");
  // In the UI-testing mode only the status item comes up: no hot keys.
  ASSERT_EQ(play("env ORLUNE_UI_TESTING 1\nstart\nexpect no-output \"hot key\"\n"), 0)
      << err.str() << out.str();
  EXPECT_TRUE(printed("environment ORLUNE_UI_TESTING=1"));
  EXPECT_TRUE(printed("status item: "));
  EXPECT_EQ(std::getenv("ORLUNE_UI_TESTING"), nullptr);

  EXPECT_EQ(play("start\nenv ORLUNE_UI_TESTING 1\n"), 2);
  EXPECT_NE(err.str().find("line 2: env comes before the program starts"), std::string::npos)
      << err.str();
}

TEST_F(ProgramTest, QuitFromTheStatusMenuRunsTheShutDownOnce) {
  ASSERT_EQ(play("launch Atlas\nmenu \"Caffeinate\"\nmenu \"Quit orlune\"\n"
                 "press cmd+tab\nexpect output \"Atlas got key\"\n"),
            0)
      << err.str() << out.str();
  // Keep-awake ends with the program, the system drops its hot keys, Command-Tab reaches
  // the application again.
  EXPECT_LT(at("orlune quitting"), at("power assertion released"));
  EXPECT_LT(at("power assertion released"), at("orlune quit\n"));
  EXPECT_LT(at("hot key orll 1 removed"), at("orlune quit\n"));
  auto first = at("orlune quit\n");
  EXPECT_EQ(out.str().find("orlune quit", first + 1), std::string::npos) << out.str();

  EXPECT_EQ(play("menu \"Quit orlune\"\nopen snippets\n"), 2);
  EXPECT_NE(err.str().find("line 2: the program has quit"), std::string::npos) << err.str();
}

TEST_F(ProgramTest, FailingServicesAreSetUpBeforeTheStart) {
  struct Case {
    const char* script;
    const char* shows;
  } cases[] = {
      // Trusted, yet no tap can be made: the retry keeps trying without a prompt.
      {"service event-taps fails\nstart\nwait 1.5\n"
       "expect output \"accessibility retry: trusted, starting the event tap\"\n"
       "expect no-output \"permission prompt\"\n",
       "log info [hotkey] event tap created (HID=false)"},
      {"service power fails\nstart\nmenu \"Caffeinate\"\nexpect output beep\n",
       "power assertion refused"},
      {"service login-item fails \"not allowed\"\nset launchAtLoginEnabled true\nstart\n",
       "Failed to register login item: not allowed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(play(c.script), 0) << c.script << err.str() << out.str();
    EXPECT_TRUE(printed(c.shows)) << c.script << out.str();
  }
}

TEST_F(ProgramTest, RelativePathsAreTakenFromTheFolderTheRunStartedIn) {
  // The backup goes through the file dialog, which resolves a relative name against its
  // own folder: the round trip holds only with the paths fixed when the run starts.
  ASSERT_EQ(playFrom(folder.path(),
                     "settings tab general\nsettings export backup/orlune-settings.toml\n"
                     "settings import backup/orlune-settings.toml\n"
                     "expect settings status \"Imported orlune-settings.toml.\"\n"
                     "picture settings general general.png\n"),
            0)
      << err.str() << out.str();
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "pictures/backup/orlune-settings.toml"));
  EXPECT_TRUE(printed("picture written: " + (folder / "pictures/general.png").string()))
      << out.str();
}

TEST_F(ProgramTest, FilesTheFileDialogCannotTakeFailTheirLine) {
  std::filesystem::create_directories(folder / "pictures/a-folder");
  struct Case {
    const char* line;
    int status;
    std::string message;
  } cases[] = {
      {"settings import missing.toml", 2,
       "line 2: no file " + (folder / "pictures/missing.toml").string() + " to import"},
      {"settings import a-folder", 1,
       "line 2: expectation failed: the file dialog did not take " +
           (folder / "pictures/a-folder").string()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(play(std::string("settings tab general\n") + c.line + "\nsay after\n"), c.status)
        << c.line << err.str();
    EXPECT_TRUE(said(c.message)) << err.str();
    EXPECT_FALSE(printed("after")) << c.line;
  }
}

TEST_F(ProgramTest, ThePictureOfASettingsTabOpensTheWindow) {
  ASSERT_EQ(play("picture settings window window.png\n"), 0) << err.str() << out.str();
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "pictures/window.png"));
}

TEST_F(ProgramTest, AScenarioThatCannotBeReadSaysWhy) {
  std::filesystem::create_directories(folder / "plays.scenario");
  struct Case {
    std::filesystem::path path;
    std::string message;
  } cases[] = {
      {folder / "plays.scenario", "orlune: cannot read scenario " +
                                      (folder / "plays.scenario").string() + ": is a folder\n"},
      {folder / "missing.scenario", "orlune: cannot read scenario " +
                                        (folder / "missing.scenario").string() + ": " +
                                        std::strerror(ENOENT) + "\n"},
  };
  for (const auto& c : cases) {
    err.str("");
    out.str("");
    EXPECT_EQ(runScenario({c.path.string(), (folder / "pictures").string()}, out, err), 2);
    EXPECT_EQ(err.str(), c.message);
    EXPECT_EQ(out.str(), "");
  }
}

}  // namespace
}  // namespace orlune::program
