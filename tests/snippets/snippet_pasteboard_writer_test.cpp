/*
 * Tests `writeToPasteboard`, which puts a `TextSnippet` on a pasteboard in one of three forms:
 * plain text, one item per image, or one mixed item holding rich text, the joined text, the first
 * image and every image file. Most tests use the simulated desktop's pasteboard from
 * `SimDesktopTest`. Image writes also create files in a "snippet-images" folder under the cache
 * folder, and the helpers follow file URLs back to those files to check their bytes, modes and
 * cleanup. `RefusingPasteboard` checks that a failed write is reported. The last two tests use the
 * Qt clipboard to check the MIME formats other applications see and that each write is published
 * once.
 */
#include "snippets/snippet_pasteboard_writer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <fstream>
#include <iterator>

#include "image_fixtures.h"
#include "platform/linux/qt_pasteboard.h"
#include "platform/pasteboard.h"
#include "support/sim_fixture.h"

namespace orlune::snippets {
namespace {

namespace pt = platform::pasteboard_type;
using Block = SnippetContentBlock;
using Types = std::vector<std::string>;
using testing::encodedImage;
using testing::pngPayload;
using testing::tinyGif;

// Builds a snippet whose only varying part is its content: a fresh random id, title "Title",
// shortcut "t" and both times 10.
TextSnippet snippet(SnippetContent content) {
  return TextSnippet(platform::Uuid::random(), "Title", "t", std::move(content), 10, 10);
}

std::filesystem::path pathOf(const std::string& fileUrl) {
  return QUrl(QString::fromStdString(fileUrl)).toLocalFile().toStdString();
}

platform::Data fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return platform::Data(std::istreambuf_iterator<char>(in), {});
}

// Uses `lstat`, so a symlink reports its own mode rather than its target's. Masking with 0777
// keeps only the permission bits, so the result compares directly with 0600 or 0700. EXPECT is
// used because ASSERT cannot return a value from this function.
mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

// Sets both the access and the modification time, splitting fractional seconds: 1000.25 becomes
// 1000 s and 250000000 ns. `AT_SYMLINK_NOFOLLOW` ages a link itself rather than its target, which
// the cleanup test needs to age link.png without touching outside.png.
void setModified(const std::filesystem::path& path, double when) {
  timespec times[2];
  for (auto& t : times) {
    t.tv_sec = static_cast<time_t>(when);
    t.tv_nsec = static_cast<long>((when - static_cast<double>(t.tv_sec)) * 1e9);
  }
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The pixel width of encoded image bytes; 0 when they do not decode.
int widthOf(const platform::Data& bytes) {
  QImage image = QImage::fromData(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<qsizetype>(bytes.size())));
  return image.width();
}

void touch(const std::filesystem::path& path) {
  // Creates or truncates the file and writes one byte. It is also used to put a regular file where
  // a folder should be.
  std::ofstream(path) << "x";
}

// `pasteboard` refers to the simulated desktop's pasteboard. `folder()` is where the writer keeps
// image files, and `filesInFolder()` lists only its direct entries, not the contents of
// subfolders.
class WriterTest : public orlune::testing::SimDesktopTest {
 protected:
  platform::sim::SimPasteboard& pasteboard = desktop.pasteboard;
  std::filesystem::path folder() {
    return std::filesystem::path(desktop.folders.cacheFolder()) / "snippet-images";
  }
  std::vector<std::filesystem::path> filesInFolder() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) files.push_back(entry.path());
    return files;
  }
};

// Each case seeds the pasteboard with "before", so an item count of one shows that the write
// replaced the old contents rather than adding to them. The marker flag only decides whether
// `internalMarker` follows the string type. Empty content still writes an item holding an empty
// string.
TEST_F(WriterTest, TextIsThePlainStringThenTheMarker) {
  struct Case {
    SnippetContent content;
    bool marker;
    Types types;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{Block::text("Best, Me")}, true, {pt::string, pt::internalMarker}, "Best, Me"},
      {{Block::text("Best, Me")}, false, {pt::string}, "Best, Me"},
      {{}, true, {pt::string, pt::internalMarker}, ""},  // no content: an empty string
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + (c.marker ? " with marker" : ""));
    pasteboard.setString("before", pt::string);
    EXPECT_TRUE(writeToPasteboard(snippet(c.content), pasteboard, c.marker));
    auto items = pasteboard.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].types(), c.types);
    EXPECT_EQ(items[0].string(pt::string), c.text);
    if (c.marker) {
      // The marker is present but carries empty data; only its type matters.
      EXPECT_EQ(items[0].data(pt::internalMarker), platform::Data{});
    }
  }
  // Text-only writes never create the image folder.
  EXPECT_FALSE(std::filesystem::exists(folder()));  // text writes no file
}

// The " \n" block is whitespace only, so this content is written as images alone: two items and no
// rich text, rather than one mixed item.
TEST_F(WriterTest, ImagesAndBlankLinesAreOneItemPerImageWithItsOwnFile) {
  auto png = pngPayload("a.png");
  // A GIF goes under the GIF type whatever its stored type says, and without TIFF.
  SnippetImagePayload gif{tinyGif(), "public.png", "b.gif"};
  ASSERT_TRUE(gif.isGIF());
  EXPECT_TRUE(writeToPasteboard(snippet({Block::image(png), Block::text(" \n"), Block::image(gif)}),
                                pasteboard, true));

  auto items = pasteboard.items();
  ASSERT_EQ(items.size(), 2u);
  // Item types come in a fixed order: file URL, file names, the image's own type, TIFF for non-GIF
  // images, and the marker last.
  EXPECT_EQ(items[0].types(), (Types{pt::fileURL, pt::filenames, pt::png, pt::tiff, pt::internalMarker}));
  EXPECT_EQ(items[1].types(), (Types{pt::fileURL, pt::filenames, pt::gif, pt::internalMarker}));
  EXPECT_EQ(items[0].data(pt::png), png.data);
  EXPECT_EQ(items[1].data(pt::gif), gif.data);
  // The fixture PNG decodes at 4 pixels wide, so a TIFF that also decodes at width 4 is a
  // conversion of the same picture.
  EXPECT_EQ(widthOf(*items[0].data(pt::tiff)), 4);

  // Each item names its own file, which holds exactly the image's bytes, privately.
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto url = items[i].string(pt::fileURL);
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->starts_with("file:///"));
    auto path = pathOf(*url);
    EXPECT_EQ(path.parent_path(), folder());
    // The GIF, stored with a PNG type, still gets a ".png" file. The file name follows the stored
    // type, while the pasteboard type follows what the bytes are.
    EXPECT_EQ(path.extension(), ".png");  // named by the stored type
    EXPECT_EQ(items[i].propertyList(pt::filenames), (std::vector<std::string>{path.string()}));
    EXPECT_EQ(fileBytes(path), i == 0 ? png.data : gif.data);
    // Each image file is readable only by its owner, and the folder itself is 0700.
    EXPECT_EQ(modeOf(path), 0600u);
  }
  EXPECT_EQ(modeOf(folder()), 0700u);
  EXPECT_NE(pathOf(*items[0].string(pt::fileURL)), pathOf(*items[1].string(pt::fileURL)));

  // A new file every time: nothing is reused.
  writeToPasteboard(snippet({Block::image(png)}), pasteboard, true);
  // Two files from the first write plus one from this write make 3. Earlier files are not reused,
  // and they are too new for cleanup to remove.
  EXPECT_EQ(filesInFolder().size(), 3u);
}

// The types run rich text, string, PNG, TIFF, file URL, file names, then the marker. The string
// joins only the text blocks: "Hi " + " and " gives "Hi  and ", with two spaces. The PNG and the
// TIFF come from the first image, so the width is 6, not 3.
TEST_F(WriterTest, MixedContentIsOneItemOfRichTextTextFirstImageAndEveryFile) {
  auto first = pngPayload("first.png", 6, 2);
  auto second = pngPayload("second.png", 3, 3, QColor(200, 10, 10));
  EXPECT_TRUE(writeToPasteboard(
      snippet({Block::text("Hi "), Block::image(first), Block::text(" and "), Block::image(second)}),
      pasteboard, true));

  auto items = pasteboard.items();
  ASSERT_EQ(items.size(), 1u);
  const auto& item = items[0];
  EXPECT_EQ(item.types(), (Types{pt::rtfd, pt::string, pt::png, pt::tiff, pt::fileURL, pt::filenames,
                                 pt::internalMarker}));
  EXPECT_EQ(item.string(pt::string), "Hi  and ");
  EXPECT_EQ(item.data(pt::png), first.data);
  EXPECT_EQ(widthOf(*item.data(pt::tiff)), 6);

  // The rich text carries both pictures inside it, as PNG data.
  auto html = QString::fromStdString(*item.string(pt::rtfd));
  EXPECT_TRUE(html.contains("Hi "));
  EXPECT_EQ(html.count("src=\"data:image/png;base64,"), 2);

  // The file URL is the first image's file; the names list both, in order.
  auto paths = item.propertyList(pt::filenames);
  ASSERT_TRUE(paths && paths->size() == 2);
  EXPECT_EQ(pathOf(*item.string(pt::fileURL)), (*paths)[0]);
  EXPECT_EQ(fileBytes((*paths)[0]), first.data);
  EXPECT_EQ(fileBytes((*paths)[1]), second.data);
}

// Without the marker flag, no marker type is written. A GIF in mixed content takes the GIF type in
// place of PNG and gets no TIFF.
TEST_F(WriterTest, AMixedGifKeepsItsStoredTypeAndHasNoTiff) {
  SnippetImagePayload gif{tinyGif(), "com.compuserve.gif", "g.gif"};
  writeToPasteboard(snippet({Block::text("look"), Block::image(gif)}), pasteboard, false);
  EXPECT_EQ(pasteboard.types(), (Types{pt::rtfd, pt::string, pt::gif, pt::fileURL, pt::filenames}));
}

// When the folder cannot be created, the write still succeeds. Only the file URL and file-name
// types are dropped, in both the image-only and the mixed form.
TEST_F(WriterTest, WithoutTheFolderImagesGoWithoutFiles) {
  // A file where the folder should be: it cannot be made.
  std::filesystem::create_directories(folder().parent_path());
  touch(folder());
  EXPECT_TRUE(writeToPasteboard(snippet({Block::image(pngPayload("a.png"))}), pasteboard, true));
  EXPECT_EQ(pasteboard.types(), (Types{pt::png, pt::tiff, pt::internalMarker}));
  EXPECT_TRUE(writeToPasteboard(snippet({Block::text("x"), Block::image(pngPayload("a.png"))}),
                                pasteboard, true));
  EXPECT_EQ(pasteboard.types(), (Types{pt::rtfd, pt::string, pt::png, pt::tiff, pt::internalMarker}));
}

// Ages are set against the simulated wall clock. One day is 86400 s, so old.png (86401 s) is
// deleted and fresh.png (86399 s) stays. The 200000-second-old dot file, the file in the
// subfolder, the subfolder itself and the symlink are all kept, as is the link's target outside
// the folder.
TEST_F(WriterTest, EachWriteDeletesOnlyRegularFilesOlderThanADayInTheFolder) {
  std::filesystem::create_directories(folder() / "inner");
  const double now = desktop.dispatch.wallClock();
  auto outside = folder().parent_path() / "outside.png";
  touch(outside);
  setModified(outside, now - 200000);
  for (const char* name : {"old.png", "fresh.png", ".hidden-old", "inner/old.png"}) touch(folder() / name);
  // The link's target lies outside the folder, so deleting through the link would remove a file
  // the writer does not own.
  std::filesystem::create_symlink(outside, folder() / "link.png");
  setModified(folder() / "old.png", now - 86401);
  setModified(folder() / "fresh.png", now - 86399);
  setModified(folder() / ".hidden-old", now - 200000);
  setModified(folder() / "inner/old.png", now - 200000);
  setModified(folder() / "inner", now - 200000);
  setModified(folder() / "link.png", now - 200000);

  // One image write is enough to trigger the cleanup; its own new file is fresh and is kept.
  writeToPasteboard(snippet({Block::image(pngPayload("a.png"))}), pasteboard, true);

  EXPECT_FALSE(std::filesystem::exists(folder() / "old.png"));
  for (const char* kept : {"fresh.png", ".hidden-old", "inner/old.png"})
    EXPECT_TRUE(std::filesystem::exists(folder() / kept)) << kept;
  EXPECT_TRUE(std::filesystem::is_symlink(folder() / "link.png"));
  EXPECT_TRUE(std::filesystem::exists(outside));  // a link leads nowhere it may delete
}

// Refuses every write, as a clipboard that cannot be had would.
class RefusingPasteboard final : public platform::Pasteboard {
 public:
  std::int64_t changeCount() const override { return count_; }
  // Clearing and declaring types advance the change count as a working pasteboard would. Only the
  // data writes fail, so the writer must report failure from those.
  std::int64_t clearContents() override { return ++count_; }
  std::int64_t declareTypes(const std::vector<std::string>&) override { return ++count_; }
  bool writeItems(std::vector<platform::PasteboardItem>) override { return false; }
  bool setData(platform::Data, std::string_view) override { return false; }
  std::vector<platform::PasteboardItem> items() const override { return {}; }

 private:
  std::int64_t count_ = 0;
};

// Text, image-only and mixed content each use a different write path, and every one must return
// false when the pasteboard refuses.
TEST_F(WriterTest, EveryFormReportsARefusedWrite) {
  RefusingPasteboard refusing;
  for (const auto& content : std::vector<SnippetContent>{
           {Block::text("text")},
           {Block::image(pngPayload("a.png"))},
           {Block::text("mixed"), Block::image(pngPayload("a.png"))}}) {
    EXPECT_FALSE(writeToPasteboard(snippet(content), refusing, true)) << content.size();
  }
}

// On the Qt clipboard the rich text appears as HTML with an inline PNG. The string becomes plain
// text exactly as written, trailing space included. The PNG bytes sit under "image/png", and the
// single URL names a file holding those bytes.
TEST_F(WriterTest, OnTheDesktopClipboardRichTextIsHtmlBesideTextAndTheImage) {
  platform::QtPasteboard clipboard;
  auto image = pngPayload("a.png");
  ASSERT_TRUE(writeToPasteboard(snippet({Block::text("Hello "), Block::image(image)}), clipboard, true));

  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasHtml());
  EXPECT_TRUE(mime->html().contains("src=\"data:image/png;base64,"));
  EXPECT_TRUE(mime->html().contains("Hello"));
  EXPECT_EQ(mime->text(), QString("Hello "));
  auto png = mime->data("image/png");
  EXPECT_EQ(platform::Data(png.begin(), png.end()), image.data);
  ASSERT_EQ(mime->urls().size(), 1);
  EXPECT_EQ(fileBytes(mime->urls()[0].toLocalFile().toStdString()), image.data);
}

// Other applications see each snippet once, whole and marked: every form is one
// publication, made before the writer returns (the paste keystroke follows at once).
TEST_F(WriterTest, OnTheDesktopClipboardEachFormIsPublishedOnceWithTheMarker) {
  platform::QtPasteboard clipboard;
  auto* desktop = QGuiApplication::clipboard();
  // The marker format is `customMimePrefix` followed by the marker type name.
  const QString marker =
      QString(platform::QtPasteboard::customMimePrefix) + platform::pasteboard_type::internalMarker;
  std::vector<bool> marked;
  QObject context;
  // Records, for each change of the Clipboard mode only, whether the marker was present at that
  // moment; selection changes are ignored. `context` ties the connection to this test's scope, so
  // it is disconnected when the test ends.
  QObject::connect(desktop, &QClipboard::changed, &context, [&](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard) marked.push_back(desktop->mimeData()->hasFormat(marker));
  });
  for (const auto& content : std::vector<SnippetContent>{
           {Block::text("text")},
           {Block::image(pngPayload("a.png"))},
           {Block::text("mixed"), Block::image(pngPayload("a.png"))}}) {
    marked.clear();
    ASSERT_TRUE(writeToPasteboard(snippet(content), clipboard, true));
    // Exactly one marked change before the writer returns means the whole snippet was published in
    // one step.
    EXPECT_EQ(marked, std::vector<bool>{true}) << content.size();
    // Delivering posted events and checking again catches a second, deferred publication that
    // would reach other applications after the paste.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(marked, std::vector<bool>{true}) << content.size();
  }
}

}  // namespace
}  // namespace orlune::snippets
