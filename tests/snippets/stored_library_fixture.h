#pragma once
// The settings and the snippet library stored in files of their own in a private folder,
// as on Linux, with the snippet store over them.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/linux/file_defaults.h"
#include "platform/notifications.h"
#include "platform/subscription.h"
#include "snippets/snippet_store.h"
#include "support/sim_fixture.h"
#include "support/temp_folder.h"

namespace orlune::snippets {

class StoredLibraryTest : public testing::SimDesktopTest {
 protected:
  // Runs the pending save as the quiet period ends.
  void letSave() { desktop.dispatch.advance(platform::UserDefaults::saveLatestDelay + 0.1); }
  // From now on counts the lists the store publishes and the settings' change
  // notifications.
  void countChanges() {
    listsSeen_ = store.snippets.subscribe([this](const SnippetList&) { ++lists; });
    changesSeen_ = desktop.notifications.addObserver(
        std::string(platform::UserDefaults::didChangeNotification), &defaults,
        platform::NotificationCenter::Delivery::postingThread,
        [this](const platform::Notification&) { ++notifications; });
  }

  orlune::testing::TempFolder folder;
  std::filesystem::path file = folder / "defaults.json";
  std::filesystem::path libraryFile = folder / "snippets.json";
  platform::UserDefaults defaults{
      desktop.notifications,
      std::make_unique<platform::linux_platform::FileDefaultsPersistence>(file)};
  SnippetStore store{defaults};
  int lists = 0, notifications = 0;

 private:
  platform::Subscription listsSeen_, changesSeen_;
};

}  // namespace orlune::snippets
