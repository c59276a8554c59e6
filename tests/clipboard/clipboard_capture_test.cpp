// What the poll records from the general pasteboard, and in which order.

#include <openssl/evp.h>

#include "clipboard/clipboard_history_file.h"
#include "clipboard_store_fixture.h"
#include "platform/images.h"
#include "platform/pasteboard.h"

namespace orlune::clipboard {
namespace {

namespace pt = platform::pasteboard_type;

TEST_F(ClipboardStoreTest, TextsAreRecordedNewestFirstWithoutDuplicates) {
  auto store = openStore();
  copyText("A");
  copyText("B");
  ASSERT_EQ(contents(store->entries.get()), (std::vector<std::string>{"B", "A"}));
  auto firstA = store->entries->at(1).id;

  copyText("A");
  // Copying A again after B puts A at the front under a new id instead of moving the old entry.
  EXPECT_EQ(contents(store->entries.get()), (std::vector<std::string>{"A", "B"}));
  EXPECT_NE(store->entries->front().id, firstA);

  // The same text again: nothing changes, the file is not written.
  ino_t written = historyInode();
  // historyInode and a subscription counting publications of entries are checked before and after,
  // to show that a repeated copy neither publishes nor writes.
  int published = 0;
  auto subscription = store->entries.subscribe([&](const auto&) { ++published; });
  copyText("A");
  EXPECT_EQ(published, 0);
  EXPECT_EQ(historyInode(), written);
  EXPECT_EQ(store->entries->size(), 2u);
}

TEST_F(ClipboardStoreTest, BlankTextsAreNotRecordedAndOthersAreKeptUntrimmed) {
  auto store = openStore();
  // Texts that are empty or only spaces, tabs and line breaks are dropped. A kept text is stored
  // exactly as copied, while its preview is trimmed.
  copyText("   ");
  copyText("");
  copyText(" \n\t ");
  EXPECT_TRUE(store->entries->empty());
  copyText(" word ");
  ASSERT_EQ(store->entries->size(), 1u);
  EXPECT_EQ(store->entries->front().content, " word ");
  EXPECT_EQ(store->entries->front().preview(), "word");
}

TEST_F(ClipboardStoreTest, TextsAreEqualUnderCanonicalEquivalenceOnly) {
  auto store = openStore();
  // Composed and decomposed forms of the same accented text compare equal, so the later copy
  // replaces the earlier one and the entry keeps the newest bytes. Case and a trailing space still
  // make separate entries, giving four.
  copyText("caf\xC3\xA9");  // é composed
  copyText("x");
  copyText("cafe\xCC\x81");  // e + combining acute: the same text
  EXPECT_EQ(store->entries->size(), 2u);
  EXPECT_EQ(store->entries->front().content, "cafe\xCC\x81");
  // Case and white space count.
  copyText("CAFE\xCC\x81");
  copyText("cafe\xCC\x81 ");
  EXPECT_EQ(store->entries->size(), 4u);
}

TEST_F(ClipboardStoreTest, MarkedContentsAreRecordedOnlyAtStartUp) {
  // Contents carrying the internal marker are the store's own writes. The capture at start-up
  // records them, but a later poll skips them while still moving lastChangeCount forward so that
  // change is not read again.
  auto writeMarked = [&](std::string_view text) {
    desktop.pasteboard.declareTypes({pt::string, ClipboardHistoryStore::internalMarker});
    desktop.pasteboard.setString(text, pt::string);
    desktop.pasteboard.setData({}, ClipboardHistoryStore::internalMarker);
  };
  writeMarked("ours at start");
  auto store = openStore();
  EXPECT_EQ(contents(store->entries.get()), std::vector<std::string>{"ours at start"});

  writeMarked("ours later");
  desktop.dispatch.advance(1);
  EXPECT_EQ(store->entries->size(), 1u);
  EXPECT_EQ(store->lastChangeCount(), desktop.pasteboard.changeCount());
}

TEST_F(ClipboardStoreTest, SecretsAreNeverRecordedNorFileNorMemoryAndTheNextCopyIs) {
  // Contents declaring the concealed type are skipped both at start-up and by polls. A secret
  // equal to an existing entry does not move that entry, and the history file written afterwards
  // must not contain the secret.
  auto copySecret = [&](std::string_view text) {
    desktop.pasteboard.declareTypes({pt::string, pt::concealed});
    desktop.pasteboard.setString(text, pt::string);
    desktop.pasteboard.setData({}, pt::concealed);
    desktop.dispatch.advance(1);
  };
  copySecret("hunter2 at start");
  auto store = openStore();  // the capture at start-up skips it too
  EXPECT_TRUE(store->entries->empty());

  copyText("before");
  copySecret("hunter2");
  copySecret("before");  // the same text as a secret does not move the entry either
  EXPECT_EQ(contents(store->entries.get()), std::vector<std::string>{"before"});
  copyText("after");
  EXPECT_EQ(contents(store->entries.get()), (std::vector<std::string>{"after", "before"}));
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(storedContents(), (std::vector<std::string>{"after", "before"}));
  EXPECT_EQ(fileContents(historyFile()).find("hunter2"), std::string::npos);
}

// Reads of the pasteboard besides the change count.
class CountingPasteboard final : public platform::Pasteboard {
 public:
  // Forwards every call to the wrapped pasteboard but counts each content read. changeCount is not
  // counted, and reads is mutable so the const readers can count.
  explicit CountingPasteboard(platform::Pasteboard& inner) : inner_(inner) {}
  std::int64_t changeCount() const override { return inner_.changeCount(); }
  std::int64_t clearContents() override { return inner_.clearContents(); }
  std::int64_t declareTypes(const std::vector<std::string>& t) override {
    return inner_.declareTypes(t);
  }
  bool writeItems(std::vector<platform::PasteboardItem> i) override {
    return inner_.writeItems(std::move(i));
  }
  bool setData(platform::Data d, std::string_view t) override { return inner_.setData(d, t); }
  std::vector<platform::PasteboardItem> items() const override {
    ++reads;
    return inner_.items();
  }
  std::vector<std::string> types() const override {
    ++reads;
    return inner_.types();
  }
  std::optional<platform::Data> data(std::string_view t) const override {
    ++reads;
    return inner_.data(t);
  }
  std::optional<std::string> string(std::string_view t) const override {
    ++reads;
    return inner_.string(t);
  }
  mutable int reads = 0;

 private:
  platform::Pasteboard& inner_;
};

TEST_F(ClipboardStoreTest, AnUnchangedPollReadsOnlyTheChangeCount) {
  CountingPasteboard counting(desktop.pasteboard);
  auto services = desktop.services();
  services.pasteboard = &counting;
  // Installing services that point at the wrapper makes the store poll through it. reads is reset
  // after opening so the start-up capture is not counted.
  platform::install(services);
  auto store = openStore();
  counting.reads = 0;
  // Ten poll intervals with no change must read nothing but the change count.
  desktop.dispatch.advance(10 * ClipboardHistoryStore::pollInterval);
  EXPECT_EQ(counting.reads, 0);
  copyText("moved");
  EXPECT_GT(counting.reads, 0);
  EXPECT_EQ(store->entries->size(), 1u);
}

TEST_F(ClipboardStoreTest, ThePollRunsEveryHalfSecondOnTheMainQueue) {
  auto store = openStore();
  desktop.pasteboard.copyText(*app, "soon");
  // At 0.49 seconds the copy is not yet seen; at 0.50 the next poll records it.
  desktop.dispatch.advance(0.49);
  EXPECT_TRUE(store->entries->empty());
  desktop.dispatch.advance(0.01);
  EXPECT_EQ(store->entries->size(), 1u);
  // Once the store has gone its timer does nothing.
  store.reset();
  desktop.pasteboard.copyText(*app, "later");
  desktop.dispatch.advance(1);
  // No pending work left shows the timer stopped rescheduling itself, not merely that it ignored
  // the copy.
  EXPECT_EQ(desktop.dispatch.pendingCount(), 0u);
}

// Uses OpenSSL's one-shot EVP_Digest. The 32 digest bytes become 64 lowercase hex characters, and
// each snprintf also writes a terminating null, so the last one needs the 65th byte.
std::string sha256(const platform::Data& bytes) {
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  char hex[65];
  for (unsigned i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return hex;
}

TEST_F(ClipboardStoreTest, AnImageBecomesAPrivatePngFileWithItsHashAndThumbnail) {
  auto store = openStore();
  // The picture is 300 by 150. The thumbnail keeps the 2:1 ratio at 96 by 48.
  auto bytes = picture(Qt::red, 300, 150);
  copyImage(bytes);
  ASSERT_EQ(store->entries->size(), 1u);
  const auto& entry = store->entries->front();
  // An image entry's content is the word Image. Its file is named from the entry id, holds the
  // copied bytes unchanged, and is owner-only (0600), as is the history file, inside a 0700
  // folder.
  EXPECT_EQ(entry.content, "Image");
  ASSERT_TRUE(entry.imageFileName);
  EXPECT_TRUE(isImageFileName(*entry.imageFileName));
  EXPECT_EQ(*entry.imageFileName, imageFileName(entry.id));
  EXPECT_EQ(entry.imageHash, sha256(bytes));
  EXPECT_EQ(fileContents(imagesFolder() / *entry.imageFileName),
            std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(testing::fileMode(imagesFolder() / *entry.imageFileName), 0600u);
  EXPECT_EQ(testing::fileMode(imagesFolder()), 0700u);
  EXPECT_EQ(testing::fileMode(historyFile()), 0600u);

  auto thumbnail = store->cachedThumbnail(entry);
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(desktop.images.size(thumbnail), (platform::Size{96, 48}));
  // hash of empty data is pinned to one fixed 64-character lowercase hex string.
  EXPECT_EQ(ClipboardHistoryStore::hash(platform::Data{}),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(ClipboardStoreTest, AnImageThatAlsoOffersTextIsRecordedAsTheImagePngFirst) {
  auto store = openStore();
  platform::PasteboardItem item;
  item.setString("caption", pt::string);
  item.setData(picture(Qt::blue, 8, 8, "tiff"), pt::tiff);
  // The item offers text, a TIFF and a PNG. The entry's hash matches the green PNG, so the PNG is
  // taken before the TIFF and the caption is not recorded.
  item.setData(picture(Qt::green), pt::png);
  desktop.pasteboard.copyItem(*app, item);
  desktop.dispatch.advance(0.5);
  ASSERT_EQ(store->entries->size(), 1u);
  EXPECT_EQ(store->entries->front().imageHash, sha256(picture(Qt::green)));
}

TEST_F(ClipboardStoreTest, TheSamePictureAgainMovesItsEntryAndKeepsOneFile) {
  auto store = openStore();
  copyImage(picture(Qt::red));
  copyText("between");
  auto first = store->entries->at(1);
  // The same picture again keeps the entry's id and file but gets a later createdAt and moves to
  // the front, and only one file remains.
  copyImage(picture(Qt::red));
  ASSERT_EQ(store->entries->size(), 2u);
  const auto& moved = store->entries->front();
  EXPECT_EQ(moved.id, first.id);
  EXPECT_EQ(moved.imageFileName, first.imageFileName);
  EXPECT_GT(moved.createdAt, first.createdAt);
  EXPECT_EQ(imageFiles(), std::set<std::string>{*first.imageFileName});
}

TEST_F(ClipboardStoreTest, ASameHashWhoseFileIsGoneTakesTheNewFile) {
  auto store = openStore();
  copyImage(picture(Qt::red));
  auto first = store->entries->front();
  // With the file deleted, the matching hash points at nothing, so the entry keeps its id but
  // takes a new file name, and only that new file exists.
  fs::remove(imagesFolder() / *first.imageFileName);
  copyImage(picture(Qt::red));
  ASSERT_EQ(store->entries->size(), 1u);
  EXPECT_EQ(store->entries->front().id, first.id);
  EXPECT_NE(store->entries->front().imageFileName, first.imageFileName);
  EXPECT_EQ(imageFiles(), std::set<std::string>{*store->entries->front().imageFileName});
}

TEST_F(ClipboardStoreTest, ATiffIsKeptAsPngAndMatchesThePngItConvertsTo) {
  auto store = openStore();
  auto tiff = picture(Qt::cyan, 20, 10, "tiff");
  // converted is the desktop's PNG encoding of the decoded TIFF. Copying the TIFF after it adds no
  // entry, so the TIFF is hashed as the PNG it converts to.
  auto converted = desktop.images.pngData(desktop.images.decode(tiff));
  ASSERT_TRUE(converted);
  copyImage(*converted);
  copyImage(tiff, pt::tiff);
  ASSERT_EQ(store->entries->size(), 1u);
  EXPECT_EQ(store->entries->front().imageHash, sha256(*converted));

  copyImage(picture(Qt::magenta, 20, 10, "tiff"), pt::tiff);  // other pixels
  EXPECT_EQ(store->entries->size(), 2u);
  auto file = imagesFolder() / *store->entries->front().imageFileName;
  // Bytes 1 to 3 of a PNG file's signature are the letters PNG, which shows a TIFF copy is stored
  // as PNG.
  EXPECT_EQ(fileContents(file).substr(1, 3), "PNG");

  copyImage({'n', 'o', 't'}, pt::tiff);  // cannot be converted: nothing recorded
  EXPECT_EQ(store->entries->size(), 2u);
}

// One image plus 99 texts fill the 100 entries. The next copy pushes out the oldest, the image,
// deletes its file and writes a history of 100.
TEST_F(ClipboardStoreTest, TheHundredAndFirstEntryPushesOutTheOldestAndItsFile) {
  auto store = openStore();
  copyImage(picture(Qt::red));
  auto oldest = store->entries->front();
  for (int i = 1; i < 100; ++i) copyText("text " + std::to_string(i));
  EXPECT_EQ(store->entries->size(), 100u);
  EXPECT_EQ(imageFiles().size(), 1u);

  copyText("one more");
  EXPECT_EQ(store->entries->size(), 100u);
  EXPECT_EQ(store->entries->back().content, "text 1");
  EXPECT_EQ(store->entries->front().content, "one more");
  EXPECT_TRUE(imageFiles().empty());
  auto stored = decodeHistory(fileContents(historyFile()));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 100u);
  (void)oldest;
}

TEST_F(ClipboardStoreTest, ImagesGoInByCaptureTimeAndTextsToTheFront) {
  auto store = openStore();
  copyText("A");
  copyImage(picture(Qt::red));
  copyText("B");
  EXPECT_EQ(contents(store->entries.get()), (std::vector<std::string>{"B", "Image", "A"}));
  // Copying the picture again moves it by its new time: above B.
  copyImage(picture(Qt::red));
  EXPECT_EQ(contents(store->entries.get()), (std::vector<std::string>{"Image", "B", "A"}));
}

TEST_F(ClipboardStoreTest, SearchMatchesPreviewsIgnoringCaseAndSurroundingSpace) {
  auto store = openStore();
  copyText("Hello\tWorld");
  copyImage(picture(Qt::red));
  copyText("second line\nhello again");
  copyImage(picture(Qt::blue));
  // Search runs on previews, ignores case and trims surrounding spaces and tabs from the query. A
  // blank or empty query returns all four entries, in newest-first order.
  auto found = [&](std::string_view q) { return contents(store->search(q)); };
  EXPECT_EQ(found(" IMAGE "), (std::vector<std::string>{"Image", "Image"}));
  EXPECT_EQ(found("hello"), (std::vector<std::string>{"second line\nhello again", "Hello\tWorld"}));
  EXPECT_EQ(found("hello world"), std::vector<std::string>{"Hello\tWorld"});
  EXPECT_EQ(found("line hello"), std::vector<std::string>{"second line\nhello again"});
  EXPECT_EQ(found(" \t").size(), 4u);
  EXPECT_EQ(found("").size(), 4u);
  EXPECT_TRUE(found("nothing").empty());
  EXPECT_TRUE(found("\n").empty());  // a line break is not trimmed from the query
}

// A long text is searched whole, though its row shows only its start; it is prepared
// for searching on the image queue as soon as it is kept, and pasted back whole.
TEST_F(ClipboardStoreTest, ALongTextIsSearchedAndPastedWhole) {
  auto store = openStore();
  std::string log;
  // The log is built until it exceeds three times preparedAsideBytes, so "The End" lies far past
  // the start a row shows. A query spanning a line break matches when written with a space but not
  // with a literal newline.
  for (int i = 0; log.size() < 3 * ClipboardHistoryStore::preparedAsideBytes; ++i)
    log += "request " + std::to_string(i) + " served\n";
  log += "The End";
  copyText(log);
  copyText("short");
  auto found = [&](std::string_view q) { return store->search(q).size(); };
  EXPECT_EQ(found("the end"), 1u);
  EXPECT_EQ(found("served request 42 "), 1u);
  EXPECT_EQ(found("short"), 1u);
  EXPECT_EQ(found("served\nrequest"), 0u);
  // writeForPaste puts the whole text back on the pasteboard, and search still finds the end
  // afterwards.
  ASSERT_TRUE(store->writeForPaste(store->entries->at(1)));
  EXPECT_EQ(desktop.pasteboard.string(pt::string), log);
  EXPECT_EQ(found("the end"), 1u);
}

TEST_F(ClipboardStoreTest, WithoutAFolderTheHistoryLivesInMemory) {
  // An empty path keeps the history in memory. Texts are recorded, an image is dropped because
  // there is no folder for its file, and the temporary folder stays empty.
  ClipboardHistoryStore store{fs::path()};
  desktop.dispatch.runUntilIdle();
  copyText("kept");
  copyImage(picture(Qt::red));  // no place for its file
  EXPECT_EQ(contents(store.entries.get()), std::vector<std::string>{"kept"});
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(ClipboardStoreTest, TheDefaultFolderIsTheDesktopsNotTheUsers) {
  // The default store writes clipboard-history.json under the desktop's data folder, which is
  // created owner-only (0700) and is not under HOME.
  ClipboardHistoryStore store;
  desktop.dispatch.runUntilIdle();
  copyText("private");
  EXPECT_EQ(store.persistenceURL(),
            fs::path(desktop.folders.dataFolder()) / "clipboard-history.json");
  EXPECT_TRUE(fs::exists(store.persistenceURL()));
  EXPECT_EQ(testing::fileMode(store.persistenceURL().parent_path()), 0700u);
  if (const char* home = std::getenv("HOME")) {
    EXPECT_FALSE(store.persistenceURL().string().starts_with(std::string(home) + "/"));
  }
}

}  // namespace
}  // namespace orlune::clipboard
