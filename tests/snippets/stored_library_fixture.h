#pragma once
// The settings and the snippet library stored in files of their own in a private folder,
// as on Linux, with the snippet store over them.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/linux/file_defaults.h"
#include "platform/notifications.h"
#include "platform/subscription.h"
#include "snippets/snippet_json.h"
#include "snippets/snippet_store.h"
#include "support/sim_fixture.h"
#include "support/temp_folder.h"

namespace orlune::snippets {

class StoredLibraryTest : public testing::SimDesktopTest {
 protected:
  // Runs the pending save as the quiet period ends.
  void letSave() { desktop.dispatch.advance(platform::UserDefaults::saveLatestDelay + 0.1); }
  // Another program's library, written beside and renamed into place, and its settings.
  void otherWriterLeaves(const std::vector<TextSnippet>& library, platform::Dictionary settings) {
    ASSERT_TRUE(platform::writeFileAtomically(libraryFile, asText(encodeLibrary(library))).ok());
    settings.emplace("snippets", platform::Data{});
    ASSERT_TRUE(platform::writeFileAtomically(
                    file, platform::linux_platform::encodeDefaults(settings, true))
                    .ok());
  }
  // The watch (see watchStoredFiles) tells of both files.
  void systemTells() {
    desktop.fileWatch.fileChanged(libraryFile);
    desktop.fileWatch.fileChanged(file);
    desktop.dispatch.advance(platform::UserDefaults::reloadDelay);
  }
  static std::string asText(const platform::Data& bytes) {
    return std::string(bytes.begin(), bytes.end());
  }
  std::vector<TextSnippet> libraryOnDisk() {
    auto read = platform::readWholeFile(libraryFile);
    auto list = decodeLibrary(platform::Data(read.contents.begin(), read.contents.end()), 0);
    if (!list) ADD_FAILURE() << "the library file is unreadable: " << read.contents;
    return list.value_or(std::vector<TextSnippet>{});
  }
  static std::vector<std::string> titles(const std::vector<TextSnippet>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.title);
    return out;
  }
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
      std::make_unique<platform::linux_platform::FileDefaultsPersistence>(file, &desktop.logger)};
  SnippetStore store{defaults};
  int lists = 0, notifications = 0;

 private:
  platform::Subscription listsSeen_, changesSeen_;
};

}  // namespace orlune::snippets
