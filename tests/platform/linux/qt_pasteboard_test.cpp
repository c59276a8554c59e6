#include "platform/linux/qt_pasteboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace orlune::platform {
namespace {

namespace pt = pasteboard_type;

class QtPasteboardTest : public ::testing::Test {
 protected:
  QClipboard* clipboard = QGuiApplication::clipboard();
  QtPasteboard pasteboard;
};

TEST_F(QtPasteboardTest, OwnWritesKeepEveryItemAndOfferTheFirstItemsFormats) {
  PasteboardItem first({pt::png, pt::tiff, pt::fileURL, "com.example.mark"});
  first.setData({1, 2, 3}, pt::png);
  first.setString("file:///tmp/a.png", pt::fileURL);
  first.setData({}, "com.example.mark");
  PasteboardItem second;
  second.setString("file:///tmp/b.png", pt::fileURL);
  second.setData({4}, pt::png);
  auto before = pasteboard.changeCount();
  pasteboard.clearContents();
  pasteboard.writeItems({first, second});

  EXPECT_EQ(pasteboard.items(), (std::vector<PasteboardItem>{first, second}));
  EXPECT_EQ(pasteboard.changeCount(), before + 2);  // our own writes count once
  const QMimeData* mime = clipboard->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(mime->data("image/png"), QByteArray("\x01\x02\x03", 3));
  EXPECT_TRUE(mime->hasFormat(QString(QtPasteboard::customMimePrefix) + "com.example.mark"));
  EXPECT_EQ(mime->urls(), (QList<QUrl>{QUrl("file:///tmp/a.png"), QUrl("file:///tmp/b.png")}));
}

TEST_F(QtPasteboardTest, PlainTextIsTheClipboardsText) {
  pasteboard.clearContents();
  pasteboard.setString("h\xC3\xA9llo", pt::string);
  EXPECT_EQ(clipboard->text(), QString::fromUtf8("h\xC3\xA9llo"));
  EXPECT_EQ(pasteboard.string(pt::string), "h\xC3\xA9llo");
}

TEST_F(QtPasteboardTest, AnotherApplicationsContentsReadAsOneItemAndMoveTheCount) {
  pasteboard.setString("ours", pt::string);
  auto before = pasteboard.changeCount();
  auto* mime = new QMimeData;
  mime->setText("theirs");
  mime->setData("image/gif", QByteArray("G"));
  mime->setData(QString(QtPasteboard::customMimePrefix) + "com.example.mark", QByteArray());
  mime->setData("application/x-unrelated", QByteArray("z"));
  clipboard->setMimeData(mime);

  EXPECT_EQ(pasteboard.changeCount(), before + 1);
  auto items = pasteboard.items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].string(pt::string), "theirs");
  EXPECT_EQ(items[0].data(pt::gif), Data{'G'});
  EXPECT_EQ(items[0].data("com.example.mark"), Data{});
  EXPECT_EQ(items[0].types().size(), 3u);
}

TEST_F(QtPasteboardTest, AnotherApplicationsContentsAreReadTypeByType) {
  auto before = pasteboard.changeCount();
  auto* mime = new QMimeData;
  mime->setText("caption");
  mime->setData("image/png", QByteArray("P"));
  mime->setData("image/tiff", QByteArray("T"));
  mime->setData(QString(QtPasteboard::customMimePrefix) + "com.example.mark", QByteArray());
  clipboard->setMimeData(mime);

  EXPECT_EQ(pasteboard.changeCount(), before + 1);
  EXPECT_EQ(pasteboard.types(),
            (std::vector<std::string>{pt::string, pt::png, pt::tiff, "com.example.mark"}));
  EXPECT_EQ(pasteboard.data(pt::png), Data{'P'});
  EXPECT_EQ(pasteboard.data(pt::tiff), Data{'T'});
  EXPECT_EQ(pasteboard.data("com.example.mark"), Data{});
  EXPECT_EQ(pasteboard.string(pt::string), "caption");
  EXPECT_EQ(pasteboard.data(pt::jpeg), std::nullopt);
  EXPECT_EQ(pasteboard.data(pt::fileURL), std::nullopt);
  // The readings agree with the whole item.
  auto items = pasteboard.items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].types(), pasteboard.types());
}

TEST_F(QtPasteboardTest, RichTextWithPicturesTravelsAsHtml) {
  const std::string html = "<p>Hi <img src=\"data:image/png;base64,iVBO\"></p>";
  pasteboard.clearContents();
  pasteboard.setString(html, pt::rtfd);
  EXPECT_EQ(clipboard->mimeData()->html(), QString::fromStdString(html));

  // Another application's HTML comes back under the same type, so it can be put back.
  auto* mime = new QMimeData;
  mime->setHtml("<b>theirs</b>");
  clipboard->setMimeData(mime);
  EXPECT_EQ(pasteboard.types(), (std::vector<std::string>{pt::rtfd}));
  EXPECT_EQ(pasteboard.string(pt::rtfd), "<b>theirs</b>");
}

}  // namespace
}  // namespace orlune::platform
