// Several programs of one user (one per X display) change different settings at the
// same instant, round after round: every change is kept in the file and in each of them.
#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/linux/file_defaults.h"
#include "support/shared_files_writers.h"
#include "support/temp_folder.h"

namespace orlune::platform::linux_platform {
namespace {

TEST(SharedSettingsTest, SettingsChangedAtTheSameInstantByManyProcessesAreAllKept) {
  constexpr int processes = 4, rounds = 8;
  testing::TempFolder folder;
  testing::SharedFilesWriters writers(folder.path(), processes, "settings");
  for (int round = 0; round < rounds; ++round) {
    ASSERT_EQ(writers.round(), "") << "round " << round;
    // Each process stores the round under its own name.
    auto values =
        decodeDefaults(readWholeFile(writers.settingsFolder() / "defaults.json").contents);
    ASSERT_TRUE(values) << "round " << round;
    for (int w = 0; w < processes; ++w) {
      const auto name = "w" + std::to_string(w);
      const auto found = values->find(name);
      EXPECT_TRUE(found != values->end() && found->second == Value(std::int64_t{round}))
          << "round " << round << ": the change of " << name << " is gone";
    }
  }
  for (const auto& held : writers.finish())
    EXPECT_EQ(held, "settings " + std::to_string(processes));
}

}  // namespace
}  // namespace orlune::platform::linux_platform
