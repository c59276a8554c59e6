// The history file and the images folder across starts.

#include "clipboard/clipboard_history_file.h"
#include "clipboard_store_fixture.h"
#include "platform/base64.h"

namespace orlune::clipboard {
namespace {

TEST_F(ClipboardStoreTest, ASecondStoreOverTheSameFolderHasTheSameHistory) {
  std::vector<ClipboardEntry> before;
  std::set<std::string> files;
  {
    auto store = openStore();
    copyText("first");
    copyImage(picture(Qt::red, 200, 100));
    copyText("multi\r\nline");
    copyImage(picture(Qt::blue));
    before = store->entries.get();
    files = imageFiles();
  }
  // Cleared so the reopened store finds nothing new on the pasteboard and its list is only what it
  // read back.
  desktop.pasteboard.clearContents();
  auto again = openStore();
  EXPECT_EQ(again->entries.get(), before);
  EXPECT_EQ(imageFiles(), files);
  // Two images were copied, so there are two files; text entries have none.
  ASSERT_EQ(files.size(), 2u);
  for (const auto& e : again->entries.get()) {
    if (!e.isImage()) continue;
    // The stored hash must equal the hash of the file's bytes as they are now on disk.
    EXPECT_EQ(e.imageHash, ClipboardHistoryStore::hash([&] {
                auto s = fileContents(imagesFolder() / *e.imageFileName);
                return platform::Data(s.begin(), s.end());
              }()));
    // Start-up makes the thumbnails before anyone asks.
    EXPECT_TRUE(again->cachedThumbnail(e));
  }
}

TEST_F(ClipboardStoreTest, StartUpKeepsTheFilesOrderAndTheFirstHundredRecords) {
  std::vector<ClipboardEntry> stored;
  // createdAt runs 0, 1, 2, 0, ..., so sorting by time would change the order the test expects to
  // be kept.
  for (int i = 0; i < 105; ++i)
    stored.push_back({platform::Uuid::random(), "t" + std::to_string(i), std::nullopt, std::nullopt,
                      double(i % 3)});  // deliberately not sorted
  fs::create_directories(folder.path());
  writeFile(historyFile(), encodeHistory(stored));
  auto store = openStore();
  // Only the first 100 records, in file order, are kept in memory.
  stored.resize(100);
  EXPECT_EQ(store->entries.get(), stored);
  // Nothing changed, so nothing was written: the file still has all 105.
  EXPECT_EQ(decodeHistory(fileContents(historyFile()))->size(), 105u);
}

TEST_F(ClipboardStoreTest, StartUpRemovesOnlyItsOwnStrayImageFilesAndCutShortWrites) {
  auto id = platform::Uuid::random();
  ClipboardEntry kept{id, "Image", imageFileName(id), "h", 1};
  const auto stray = imageFileName(platform::Uuid::random());
  // The dot prefix and ".tmp-" suffix mark an unfinished write of kept's file. stray has a proper
  // image name, but no record names it.
  const auto cutShort = "." + *kept.imageFileName + ".tmp-a1B2c3";
  fs::create_directories(imagesFolder() / "a-folder");
  writeFile(imagesFolder() / "a-folder" / "inside.png", "png");
  writeFile(imagesFolder() / *kept.imageFileName, "png");
  writeFile(imagesFolder() / "notes.txt", "x");
  writeFile(imagesFolder() / stray, "png");
  writeFile(imagesFolder() / cutShort, "cut short");
  writeFile(historyFile(), encodeHistory({kept}));
  writeFile(folder / ".clipboard-history.json.tmp-Zz9y8X", "cut short");
  // A link of the image name form is not an image file of ours, nor is what it names.
  testing::TempFolder elsewhere;
  writeFile(elsewhere / "theirs.png", "theirs");
  const auto linked = imageFileName(platform::Uuid::random());
  fs::create_symlink(elsewhere / "theirs.png", imagesFolder() / linked);

  auto store = openStore();
  // Only the unnamed image file and the unfinished write are gone. The subfolder, the text file
  // and the link of image-name form all stay.
  EXPECT_EQ(imageFiles(), (std::set<std::string>{*kept.imageFileName, "a-folder", "notes.txt",
                                                 linked}));
  EXPECT_EQ(fileContents(imagesFolder() / "a-folder" / "inside.png"), "png");
  EXPECT_EQ(fileContents(elsewhere / "theirs.png"), "theirs");
  // The unfinished write of the history file in the data folder goes as well.
  EXPECT_FALSE(fs::exists(folder / ".clipboard-history.json.tmp-Zz9y8X"));
}

// Start-up with the images folder a link to a folder of someone else's: nothing there is
// narrowed, removed or written, even with an empty history.
TEST_F(ClipboardStoreTest, AnImagesFolderThatIsALinkIsSetAsideNotFollowed) {
  testing::TempFolder elsewhere;
  // The mode is set now so the test can check afterwards that the link's target still has it.
  ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0755), 0);
  fs::create_directories(elsewhere / "sub");
  writeFile(elsewhere / "sub" / "file", "theirs");
  writeFile(elsewhere / "notes.txt", "theirs");
  writeFile(elsewhere / imageFileName(platform::Uuid::random()), "theirs");
  std::set<std::string> before;
  // The target's names are listed before and after to show that nothing was added or removed
  // there, not even the image-named file.
  for (const auto& e : fs::directory_iterator(elsewhere.path()))
    before.insert(e.path().filename().string());
  fs::create_symlink(elsewhere.path(), imagesFolder());

  auto store = openStore();
  // Copying an image forces a write into the images folder, which must land in the new folder and
  // not behind the link.
  copyImage(picture(Qt::red));

  std::set<std::string> after;
  for (const auto& e : fs::directory_iterator(elsewhere.path()))
    after.insert(e.path().filename().string());
  EXPECT_EQ(after, before);
  EXPECT_EQ(fileContents(elsewhere / "sub" / "file"), "theirs");
  EXPECT_EQ(testing::fileMode(elsewhere.path()), 0755u);

  // A private folder of our own took the link's place; the link went aside.
  EXPECT_FALSE(fs::is_symlink(imagesFolder()));
  EXPECT_EQ(testing::fileMode(imagesFolder()), 0700u);
  ASSERT_EQ(store->entries->size(), 1u);
  EXPECT_EQ(imageFiles(), std::set<std::string>{*store->entries->front().imageFileName});
  fs::path aside;
  for (const auto& e : fs::directory_iterator(folder.path()))
    if (e.path().filename().string().starts_with("clipboard-images.unreadable-")) aside = e.path();
  ASSERT_FALSE(aside.empty());
  EXPECT_TRUE(fs::is_symlink(aside));
  EXPECT_EQ(fs::read_symlink(aside), elsewhere.path());
  // The last log record must name both the images folder path and where the link was moved.
  ASSERT_FALSE(desktop.logger.records.empty());
  const auto& said = desktop.logger.records.back().message;
  EXPECT_NE(said.find(imagesFolder().string()), std::string::npos) << said;
  EXPECT_NE(said.find(aside.string()), std::string::npos) << said;
}

TEST_F(ClipboardStoreTest, AnUnreadableFileIsSetAsideWithItsImagesBeforeAnyWrite) {
  auto id = platform::Uuid::random();
  const std::string unreadable = "[{\"id\":\"" + id.uuidString() +
                                 "\",\"content\":\"Image\",\"imageFileName\":\"" +
                                 imageFileName(id) + "\"}]";  // no createdAt
  fs::create_directories(imagesFolder());
  writeFile(historyFile(), unreadable);
  writeFile(imagesFolder() / imageFileName(id), "the picture");

  auto store = openStore();
  // The record lacks createdAt, so the whole file is unreadable and the store starts empty.
  EXPECT_TRUE(store->entries->empty());
  copyText("new");
  // The new entry is saved to a fresh history file, not to the one set aside.
  EXPECT_EQ(storedContents(), std::vector<std::string>{"new"});

  // Both went aside together, untouched; the new images folder starts empty.
  std::map<std::string, fs::path> aside;
  for (const auto& e : fs::directory_iterator(folder.path())) {
    auto name = e.path().filename().string();
    if (name.starts_with("clipboard-history.json.unreadable-")) aside["file"] = e.path();
    if (name.starts_with("clipboard-images.unreadable-")) aside["images"] = e.path();
  }
  // Exactly one history file and one images folder were set aside, each with the unreadable-
  // prefix.
  ASSERT_EQ(aside.size(), 2u);
  EXPECT_EQ(fileContents(aside["file"]), unreadable);
  EXPECT_EQ(fileContents(aside["images"] / imageFileName(id)), "the picture");
  EXPECT_TRUE(imageFiles().empty());
  EXPECT_EQ(testing::fileMode(imagesFolder()), 0700u);
  // Said once, with where each went.
  ASSERT_EQ(desktop.logger.records.size(), 1u);
  const auto& said = desktop.logger.records.front().message;
  EXPECT_NE(said.find(historyFile().string() + " could not be read"), std::string::npos) << said;
  EXPECT_NE(said.find(aside["file"].string()), std::string::npos) << said;
  EXPECT_NE(said.find(aside["images"].string()), std::string::npos) << said;

  // The next start reads the new file and sets nothing more aside.
  store.reset();
  auto again = openStore();
  EXPECT_EQ(contents(again->entries.get()), std::vector<std::string>{"new"});
  // Four: the new history file, the new images folder and the two items set aside at the first
  // start.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 4);
}

TEST_F(ClipboardStoreTest, AHistoryFileThatCannotBeReadIsSetAsideToo) {
  // A folder at the history path fails to read. Its file "inside" shows that the set-aside move
  // keeps it whole.
  fs::create_directories(historyFile());  // a folder cannot be read as the file
  writeFile(historyFile() / "inside", "keep");
  auto store = openStore();
  copyText("new");
  EXPECT_EQ(storedContents(), std::vector<std::string>{"new"});
  int found = 0;
  for (const auto& e : fs::directory_iterator(folder.path()))
    if (e.path().filename().string().starts_with("clipboard-history.json.unreadable-"))
      found += fileContents(e.path() / "inside") == "keep";
  EXPECT_EQ(found, 1);
}

TEST_F(ClipboardStoreTest, LegacyInlineImagesBecomeFilesAndTheFileIsRewritten) {
  auto png = picture(Qt::green);
  auto imageId = platform::Uuid::random();
  // Three legacy records, the middle one an image held inline as Base64 PNG bytes. createdAt falls
  // 3, 2, 1, so time order and file order agree.
  std::string legacy = "[{\"id\":\"" + platform::Uuid::random().uuidString() +
                       "\",\"content\":\"a\",\"createdAt\":3},"
                       "{\"id\":\"" +
                       imageId.uuidString() + "\",\"content\":\"Image\",\"createdAt\":2," +
                       "\"imagePNGData\":\"" + platform::base64Encode(png) +
                       "\"},"
                       "{\"id\":\"" +
                       platform::Uuid::random().uuidString() +
                       "\",\"content\":\"b\",\"createdAt\":1}]";
  fs::create_directories(folder.path());
  writeFile(historyFile(), legacy);
  auto store = openStore();

  ASSERT_EQ(contents(store->entries.get()), (std::vector<std::string>{"a", "Image", "b"}));
  const auto& image = store->entries->at(1);
  EXPECT_EQ(image.id, imageId);
  // The migrated image takes its file name from its own id.
  EXPECT_EQ(image.imageFileName, imageId.uuidString() + ".png");
  EXPECT_EQ(image.imageHash, ClipboardHistoryStore::hash(png));
  EXPECT_EQ(image.imageHash->size(), 64u);
  EXPECT_EQ(fileContents(imagesFolder() / *image.imageFileName),
            std::string(png.begin(), png.end()));
  auto rewritten = fileContents(historyFile());
  // The rewritten file holds no inline data, and its image record decodes back to the entry in
  // memory.
  EXPECT_EQ(rewritten.find("imagePNGData"), std::string::npos);
  EXPECT_EQ(decodeHistory(rewritten)->at(1).entry, image);
  EXPECT_FALSE(store->migrationNeedsRetry());
}

TEST_F(ClipboardStoreTest, AFailedMigrationKeepsTheOldFileForTheNextStart) {
  auto png = picture(Qt::green);
  std::string legacy = "[{\"id\":\"" + platform::Uuid::random().uuidString() +
                       "\",\"content\":\"Image\",\"createdAt\":2,\"imagePNGData\":\"" +
                       platform::base64Encode(png) + "\"},{\"id\":\"" +
                       platform::Uuid::random().uuidString() +
                       "\",\"content\":\"b\",\"createdAt\":1}]";
  fs::create_directories(folder.path());
  writeFile(historyFile(), legacy);
  // A plain file at the images path makes writing the migrated image fail.
  writeFile(imagesFolder(), "a file where the images folder should be");
  {
    auto store = openStore();
    EXPECT_TRUE(store->migrationNeedsRetry());
    // The inline image could not become a file, so only "b" is shown, and the store marks the
    // migration for retry.
    EXPECT_EQ(contents(store->entries.get()), std::vector<std::string>{"b"});
    copyText("c");
    EXPECT_EQ(contents(store->entries.get()), (std::vector<std::string>{"c", "b"}));
    // That makes 101 copies in all, more than the 100 kept, yet the file stays the legacy text:
    // while a retry is due, nothing is written over it.
    for (int i = 0; i < 100; ++i) copyText(std::to_string(i));
    EXPECT_EQ(fileContents(historyFile()), legacy);
  }
  fs::remove(imagesFolder());
  desktop.pasteboard.clearContents();
  // With the blocker removed and the pasteboard cleared, the next start migrates. The copies from
  // the first session were never saved, so only "Image" and "b" return.
  auto again = openStore();
  EXPECT_FALSE(again->migrationNeedsRetry());
  EXPECT_EQ(contents(again->entries.get()), (std::vector<std::string>{"Image", "b"}));
  EXPECT_EQ(imageFiles().size(), 1u);
}

TEST_F(ClipboardStoreTest, ImagesNamedBeyondTheImagesFolderMakeTheFileUnreadable) {
  fs::create_directories(folder.path());
  writeFile(folder / "secret", "not yours");
  std::string file = "[{\"id\":\"" + platform::Uuid::random().uuidString() +
                     "\",\"content\":\"Image\",\"imageFileName\":\"../secret\",\"createdAt\":1}]";
  writeFile(historyFile(), file);
  auto store = openStore();
  EXPECT_TRUE(store->entries->empty());
  // The file outside the images folder is neither removed nor changed.
  EXPECT_EQ(fileContents(folder / "secret"), "not yours");
}

// The history kept in the user's dotfiles: the data folder, or the history file alone, is
// a link there. The history is read and saved through it, and it stays a link.
TEST_F(ClipboardStoreTest, AHistoryInTheUsersOwnLinkedFolderOrFileIsReadAndSavedThrough) {
  const ClipboardEntry kept{platform::Uuid::random(), "kept", std::nullopt, std::nullopt, 1};
  for (bool wholeFolder : {true, false}) {
    desktop.pasteboard.clearContents();
    testing::TempFolder home;
    fs::create_directories(home / "dots/orlune");
    fs::create_directories(home / "data");
    const auto stored = home / "dots/orlune" / ClipboardHistoryStore::historyFileName;
    writeFile(stored, encodeHistory({kept}));
    fs::path linked = home / "data/orlune";
    if (wholeFolder) {
      // The relative link resolves from home/data to home/dots/orlune.
      fs::create_symlink("../dots/orlune", linked);
    } else {
      fs::create_directories(linked);
      linked /= ClipboardHistoryStore::historyFileName;
      fs::create_symlink(stored, linked);
    }
    {
      // Opened on a path under home directly, not the fixture's folder. runUntilIdle lets start-up
      // finish before the list is checked.
      ClipboardHistoryStore store(home / "data/orlune");
      desktop.dispatch.runUntilIdle();
      EXPECT_EQ(contents(store.entries.get()), std::vector<std::string>{"kept"}) << wholeFolder;
      copyText("new");
      copyImage(picture(Qt::red));
      EXPECT_EQ(store.entries->size(), 3u);
    }
    EXPECT_TRUE(fs::is_symlink(linked)) << wholeFolder;
    auto records = decodeHistory(fileContents(stored));
    ASSERT_TRUE(records) << wholeFolder;
    ASSERT_EQ(records->size(), 3u);
    // The kept entry, the oldest, is last of the three after the two new copies.
    EXPECT_EQ(records->back().entry, kept);
    // The images folder follows the data folder. It is inside dots only when the whole folder is
    // the link; otherwise it sits under the real data/orlune folder.
    EXPECT_EQ(fs::is_directory(home / "dots/orlune" / ClipboardHistoryStore::imagesFolderName),
              wholeFolder);
  }
}

// A history file that is a link to someone else's file is neither read nor written: it
// goes aside with the images it might name, and the log says why.
TEST_F(ClipboardStoreTest, AHistoryFileLinkedToSomeoneElsesFileIsSetAsideSayingWhy) {
  testing::TempFolder elsewhere;
  const ClipboardEntry theirs{platform::Uuid::random(), "theirs", std::nullopt, std::nullopt, 1};
  writeFile(elsewhere / "history.json", encodeHistory({theirs}));
  // The target gets an owner id other than the current user's, so the link does not lead to a file
  // of the user's own.
  ASSERT_EQ(::chown((elsewhere / "history.json").c_str(), ::getuid() + 4321, -1), 0);
  fs::create_directories(folder.path());
  fs::create_symlink(elsewhere / "history.json", historyFile());

  auto store = openStore();
  EXPECT_TRUE(store->entries->empty());
  copyText("mine");
  // The link is replaced by a plain file for the new history.
  EXPECT_FALSE(fs::is_symlink(historyFile()));
  EXPECT_EQ(storedContents(), std::vector<std::string>{"mine"});
  // The other owner's file keeps the bytes it had.
  EXPECT_EQ(fileContents(elsewhere / "history.json"), encodeHistory({theirs}));
  ASSERT_FALSE(desktop.logger.records.empty());
  const auto& said = desktop.logger.records.back().message;
  EXPECT_NE(said.find(historyFile().string() + " is a symbolic link to " +
                      (elsewhere / "history.json").string() + ", which is not yours; moved to "),
            std::string::npos)
      << said;
}

// An image file that is a link, even to a picture of the user's own, is never opened:
// start-up makes no thumbnail from it, and neither does asking for one.
TEST_F(ClipboardStoreTest, AnImageFileThatIsALinkIsNeverOpenedForItsThumbnail) {
  testing::TempFolder elsewhere;
  auto png = picture(Qt::red);
  writeFile(elsewhere / "picture.png", std::string(png.begin(), png.end()));
  auto id = platform::Uuid::random();
  // The record names the link's file name and the hash of the very picture it leads to, so only
  // the link itself keeps it from a thumbnail.
  ClipboardEntry linked{id, "Image", imageFileName(id), ClipboardHistoryStore::hash(png), 1};
  fs::create_directories(imagesFolder());
  fs::create_symlink(elsewhere / "picture.png", imagesFolder() / *linked.imageFileName);
  writeFile(historyFile(), encodeHistory({linked}));

  auto store = openStore();
  ASSERT_EQ(store->entries.get(), std::vector<ClipboardEntry>{linked});
  EXPECT_FALSE(store->cachedThumbnail(linked));
  std::optional<platform::Image> loaded;
  store->loadThumbnail(linked, [&](const platform::Image& image) { loaded = image; });
  desktop.dispatch.runUntilIdle();
  ASSERT_TRUE(loaded);
  // The callback runs with an image, but an empty one.
  EXPECT_FALSE(*loaded);
}

}  // namespace
}  // namespace orlune::clipboard
