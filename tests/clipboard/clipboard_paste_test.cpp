// Writing an entry back for pasting, and the thumbnails the launcher shows.

#include "clipboard_store_fixture.h"
#include "platform/images.h"
#include "platform/pasteboard.h"

namespace orlune::clipboard {
namespace {

namespace pt = platform::pasteboard_type;

TEST_F(ClipboardStoreTest, PastingATextMarksItAndMovesItToTheFrontAsANewEntry) {
  auto store = openStore();
  copyText("older");
  copyText("newest");
  auto newest = store->entries->front();

  // The newest text: pasted, nothing else changes.
  ASSERT_TRUE(store->writeForPaste(newest));
  // Pasting the front entry leaves it as it was, id and time included.
  EXPECT_EQ(store->entries->front(), newest);
  EXPECT_EQ(desktop.pasteboard.types(),
            (std::vector<std::string>{pt::string, ClipboardHistoryStore::internalMarker}));
  EXPECT_EQ(desktop.pasteboard.string(pt::string), "newest");
  // The marker carries no bytes; only its type is there.
  EXPECT_EQ(desktop.pasteboard.data(ClipboardHistoryStore::internalMarker), platform::Data{});
  // The store records the change count of its own write.
  EXPECT_EQ(store->lastChangeCount(), desktop.pasteboard.changeCount());

  auto older = store->entries->at(1);
  ASSERT_TRUE(store->writeForPaste(older));
  EXPECT_EQ(contents(store->entries.get()), (std::vector<std::string>{"older", "newest"}));
  // The list keeps the same two contents in the new order, and the front no longer has the old
  // entry's id: a fresh entry replaced it.
  EXPECT_NE(store->entries->front().id, older.id);
  // The poll does not take the program's own write for a copy.
  auto list = store->entries.get();
  desktop.dispatch.advance(1);
  EXPECT_EQ(store->entries.get(), list);
}

TEST_F(ClipboardStoreTest, PastingAnImageOffersPngAndTiffAndKeepsItsId) {
  auto store = openStore();
  auto png = picture(Qt::red, 12, 8);
  copyImage(png);
  copyText("after");
  auto image = store->entries->at(1);
  desktop.dispatch.advance(3);

  ASSERT_TRUE(store->writeForPaste(image));
  EXPECT_EQ(desktop.pasteboard.types(),
            (std::vector<std::string>{pt::png, pt::tiff, ClipboardHistoryStore::internalMarker}));
  // The PNG offered is exactly the copied bytes. TIFF is made from it and decodes to the same 12
  // by 8 size.
  EXPECT_EQ(desktop.pasteboard.data(pt::png), png);
  auto tiff = desktop.pasteboard.data(pt::tiff);
  ASSERT_TRUE(tiff);
  auto decoded = desktop.images.decode(*tiff);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded.qimage()->size(), QSize(12, 8));
  ASSERT_EQ(store->entries->size(), 2u);
  EXPECT_EQ(store->entries->front().id, image.id);
  // The entry keeps its id but gets a later createdAt on moving to the front.
  EXPECT_GT(store->entries->front().createdAt, image.createdAt);
  desktop.dispatch.advance(1);
  // The poll after the paste adds no entry.
  EXPECT_EQ(store->entries->size(), 2u);
}

TEST_F(ClipboardStoreTest, PastingAnImageWhoseFileIsGoneDropsTheEntry) {
  auto store = openStore();
  copyImage(picture(Qt::red));
  copyText("text");
  auto image = store->entries->at(1);
  // Only the file is removed; the entry still names it.
  fs::remove(imagesFolder() / *image.imageFileName);
  auto count = store->lastChangeCount();
  // A failed paste drops the entry from memory and from the saved file, but leaves the pasteboard
  // and the change count as they were.
  EXPECT_FALSE(store->writeForPaste(image));
  EXPECT_EQ(contents(store->entries.get()), std::vector<std::string>{"text"});
  EXPECT_EQ(storedContents(), std::vector<std::string>{"text"});
  EXPECT_EQ(desktop.pasteboard.string(pt::string), "text");  // nothing was written
  EXPECT_EQ(store->lastChangeCount(), count);
}

// An image file replaced by a link is not read through it: what the link names never
// reaches the pasteboard.
TEST_F(ClipboardStoreTest, PastingAnImageWhoseFileIsALinkDropsTheEntry) {
  auto store = openStore();
  copyImage(picture(Qt::red));
  copyText("text");
  auto image = store->entries->at(1);
  testing::TempFolder elsewhere;
  auto secret = picture(Qt::blue);
  writeFile(elsewhere / "secret.png", std::string(secret.begin(), secret.end()));
  auto file = imagesFolder() / *image.imageFileName;
  fs::remove(file);
  // The entry's file is replaced by a link to another picture.
  fs::create_symlink(elsewhere / "secret.png", file);
  EXPECT_FALSE(store->writeForPaste(image));
  EXPECT_EQ(contents(store->entries.get()), std::vector<std::string>{"text"});
  // No PNG reached the pasteboard, so the linked picture was never read.
  EXPECT_FALSE(desktop.pasteboard.data(pt::png));
  EXPECT_EQ(desktop.pasteboard.string(pt::string), "text");
}

TEST_F(ClipboardStoreTest, ARefusedPasteboardWriteReportsFailureAndChangesNothing) {
  auto store = openStore();
  copyImage(picture(Qt::red));
  copyText("older");
  copyText("newest");
  auto list = store->entries.get();
  auto count = store->lastChangeCount();
  desktop.pasteboard.refusesWrites = true;
  for (const auto& entry : list) {
    // Text and image entries fail alike, each leaving the list and the change count unchanged.
    EXPECT_FALSE(store->writeForPaste(entry)) << entry.content;
    EXPECT_EQ(store->entries.get(), list);
    EXPECT_EQ(store->lastChangeCount(), count);
  }
  // What the failed writes left behind carries the marker, so the poll skips it.
  desktop.pasteboard.refusesWrites = false;
  desktop.dispatch.advance(1);
  EXPECT_EQ(store->entries.get(), list);
}

TEST_F(ClipboardStoreTest, ThumbnailsAreCachedAndLoadedOnTheImageQueue) {
  platform::Data png = picture(Qt::red, 50, 200);
  auto store = openStore();
  copyImage(png);
  copyText("text");
  auto image = store->entries->at(1);
  auto text = store->entries->at(0);
  // A text never has a thumbnail.
  EXPECT_FALSE(store->cachedThumbnail(text));

  int textCalls = 0;
  store->loadThumbnail(text, [&](const platform::Image& t) {
    ++textCalls;
    EXPECT_FALSE(t);
  });
  EXPECT_EQ(textCalls, 1);  // at once

  // Cached: at once, the same image.
  platform::Image delivered;
  store->loadThumbnail(image, [&](const platform::Image& t) { delivered = t; });
  EXPECT_TRUE(delivered);
  EXPECT_EQ(delivered, store->cachedThumbnail(image));
  // A 50 by 200 picture gives a 24 by 96 thumbnail: both sides are scaled by 0.48.
  EXPECT_EQ(desktop.images.size(delivered), (platform::Size{24, 96}));

  // A fresh store (its warm-up not yet run): made on the queue, delivered on the main queue.
  store.reset();
  desktop.pasteboard.clearContents();
  // Constructed over the same folder, so it reads the image file the first store wrote.
  ClipboardHistoryStore fresh(folder.path());
  platform::Image later;
  bool called = false;
  fresh.loadThumbnail(image, [&](const platform::Image& t) {
    called = true;
    later = t;
  });
  EXPECT_FALSE(called);
  desktop.dispatch.runUntilIdle();
  EXPECT_TRUE(called);
  EXPECT_EQ(desktop.images.size(later), (platform::Size{24, 96}));
  // The loaded thumbnail is also kept in the cache.
  EXPECT_TRUE(fresh.cachedThumbnail(image));
}

TEST_F(ClipboardStoreTest, AnImageFileThatIsNotAnImageHasNoThumbnailButStillPastes) {
  auto id = platform::Uuid::random();
  ClipboardEntry broken{id, "Image", imageFileName(id), "h", 1};
  fs::create_directories(imagesFolder());
  // Bytes that do not decode as a picture, under a valid image name and history record.
  writeFile(imagesFolder() / *broken.imageFileName, "not a picture");
  writeFile(historyFile(), encodeHistory({broken}));
  auto store = openStore();
  ASSERT_EQ(store->entries->size(), 1u);
  EXPECT_FALSE(store->cachedThumbnail(broken));
  bool called = false;
  store->loadThumbnail(broken, [&](const platform::Image& t) {
    called = true;
    EXPECT_FALSE(t);
  });
  desktop.dispatch.runUntilIdle();
  EXPECT_TRUE(called);
  // Pasting does not need the bytes to decode. PNG and TIFF types are both offered, but since no
  // TIFF could be made, the TIFF data is absent.
  EXPECT_TRUE(store->writeForPaste(broken));
  EXPECT_EQ(desktop.pasteboard.types(),
            (std::vector<std::string>{pt::png, pt::tiff, ClipboardHistoryStore::internalMarker}));
  EXPECT_EQ(desktop.pasteboard.data(pt::tiff), std::nullopt);
}

}  // namespace
}  // namespace orlune::clipboard
