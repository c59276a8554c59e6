#include "platform/linux/qt_pasteboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace orlune::platform {
namespace {

namespace pt = pasteboard_type;

class QtPasteboardTest : public ::testing::Test {
 protected:
  QtPasteboardTest() {
    QObject::connect(clipboard, &QClipboard::changed, &context, [this](QClipboard::Mode mode) {
      if (mode == QClipboard::Clipboard) ++publications;
    });
  }
  // The end of this turn of the event loop.
  static void endTurn() { QCoreApplication::sendPostedEvents(); }

  QClipboard* clipboard = QGuiApplication::clipboard();
  QtPasteboard pasteboard;
  QObject context;
  int publications = 0;  // what other applications saw change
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
  endTurn();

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
  endTurn();
  EXPECT_EQ(clipboard->text(), QString::fromUtf8("h\xC3\xA9llo"));
  EXPECT_EQ(pasteboard.string(pt::string), "h\xC3\xA9llo");
}

TEST_F(QtPasteboardTest, AnotherApplicationsContentsReadAsOneItemAndMoveTheCount) {
  pasteboard.setString("ours", pt::string);
  endTurn();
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

TEST_F(QtPasteboardTest, APasswordManagersSecretIsConcealedAndGoesBackAsTheSameHint) {
  const QString hint = QStringLiteral("x-kde-passwordManagerHint");
  struct Case {
    QByteArray value;
    bool concealed;
  };
  for (const Case& c : {Case{"secret", true}, Case{"secret\n", true}, Case{"", false},
                        Case{"public", false}}) {
    auto* mime = new QMimeData;
    mime->setText("hunter2");
    mime->setData(hint, c.value);
    clipboard->setMimeData(mime);
    auto types = pasteboard.types();
    EXPECT_EQ(std::count(types.begin(), types.end(), pt::concealed), c.concealed ? 1 : 0)
        << c.value.constData();
  }
  // Written back (as a restore does), it is the desktop's own hint again.
  pasteboard.declareTypes({pt::string, pt::concealed});
  pasteboard.setString("hunter2", pt::string);
  pasteboard.setData(Data{'s', 'e', 'c', 'r', 'e', 't'}, pt::concealed);
  endTurn();
  ASSERT_NE(clipboard->mimeData(), nullptr);
  EXPECT_EQ(clipboard->mimeData()->data(hint), QByteArray("secret"));
}

// Stands in for the reader of other programs' selections: the test answers each read.
class HeldReader final : public SelectionReader {
 public:
  struct Read {
    Selection selection;
    bool images;
    Answer answer;
  };
  void read(Selection selection, bool images, Answer answer) override {
    reads.push_back({selection, images, std::move(answer)});
  }
  std::vector<Read> reads;
};

// Contents that say whether anything of them was read through Qt.
class TellingMimeData final : public QMimeData {
 public:
  mutable int reads = 0;

 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    ++reads;
    return QMimeData::retrieveData(format, type);
  }
};

TEST_F(QtPasteboardTest, WithAReaderAnotherProgramsCopyIsReadThroughItAloneAndCountsOnceRead) {
  using Selection = SelectionReader::Selection;
  HeldReader reader;
  pasteboard.setSelectionReader(&reader);
  // What is there at start is read at once; the primary selection without pictures.
  ASSERT_EQ(reader.reads.size(), 2u);
  EXPECT_EQ(reader.reads[0].selection, Selection::clipboard);
  EXPECT_TRUE(reader.reads[0].images);
  EXPECT_EQ(reader.reads[1].selection, Selection::primary);
  EXPECT_FALSE(reader.reads[1].images);
  reader.reads.clear();

  // Qt's own notice of another program's copy is not used: the reader tells.
  auto* theirs = new TellingMimeData;
  theirs->setText("must not be read through Qt");
  clipboard->setMimeData(theirs);
  struct Case {
    const char* what;
    std::optional<SelectionReader::Formats> answer;  // absent: not read in time, or a secret
    std::vector<std::string> types;
  };
  const Case cases[] = {
      {"text", SelectionReader::Formats{{"UTF8_STRING", "plain words"}}, {pt::string}},
      {"picture and caption",
       SelectionReader::Formats{{"image/png", "P"}, {"UTF8_STRING", "caption"}},
       {pt::png, pt::string}},
      {"not read in time", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const auto before = pasteboard.changeCount();
    reader.onNewOwner(Selection::clipboard);
    ASSERT_EQ(reader.reads.size(), 1u) << c.what;
    // A change at once, with nothing in it yet.
    EXPECT_EQ(pasteboard.changeCount(), before + 1) << c.what;
    EXPECT_TRUE(pasteboard.items().empty()) << c.what;
    EXPECT_TRUE(pasteboard.types().empty()) << c.what;
    auto answer = std::move(reader.reads.front().answer);
    reader.reads.clear();
    answer(c.answer);
    EXPECT_EQ(pasteboard.changeCount(), before + 2) << c.what;
    EXPECT_EQ(pasteboard.types(), c.types) << c.what;
    EXPECT_EQ(pasteboard.items().size(), c.types.empty() ? 0u : 1u) << c.what;
  }
  EXPECT_EQ(pasteboard.string(pt::string), std::nullopt);
  EXPECT_EQ(theirs->reads, 0);
}

TEST_F(QtPasteboardTest, AnAnswerAboutContentsNoLongerThereChangesNothing) {
  using Selection = SelectionReader::Selection;
  HeldReader reader;
  pasteboard.setSelectionReader(&reader);
  reader.reads.clear();
  // A newer copy came before the first one was read.
  reader.onNewOwner(Selection::clipboard);
  reader.onNewOwner(Selection::clipboard);
  ASSERT_EQ(reader.reads.size(), 2u);
  auto before = pasteboard.changeCount();
  reader.reads[0].answer(SelectionReader::Formats{{"UTF8_STRING", "older"}});
  EXPECT_EQ(pasteboard.changeCount(), before);
  EXPECT_TRUE(pasteboard.items().empty());
  reader.reads[1].answer(SelectionReader::Formats{{"UTF8_STRING", "newer"}});
  EXPECT_EQ(pasteboard.changeCount(), before + 1);
  EXPECT_EQ(pasteboard.string(pt::string), "newer");

  // The program wrote before the read came back: its own contents stay.
  reader.reads.clear();
  reader.onNewOwner(Selection::clipboard);
  pasteboard.setString("ours", pt::string);
  before = pasteboard.changeCount();
  ASSERT_EQ(reader.reads.size(), 1u);
  reader.reads[0].answer(SelectionReader::Formats{{"UTF8_STRING", "theirs"}});
  EXPECT_EQ(pasteboard.changeCount(), before);
  EXPECT_EQ(pasteboard.string(pt::string), "ours");
  endTurn();
  // Told of a copy while ours is still there (a late notice): nothing changes.
  reader.reads.clear();
  reader.onNewOwner(Selection::clipboard);
  EXPECT_TRUE(reader.reads.empty());
  EXPECT_EQ(pasteboard.string(pt::string), "ours");
}

TEST_F(QtPasteboardTest, RichTextWithPicturesTravelsAsHtml) {
  const std::string html = "<p>Hi <img src=\"data:image/png;base64,iVBO\"></p>";
  pasteboard.clearContents();
  pasteboard.setString(html, pt::rtfd);
  endTurn();
  EXPECT_EQ(clipboard->mimeData()->html(), QString::fromStdString(html));

  // Another application's HTML comes back under the same type, so it can be put back.
  auto* mime = new QMimeData;
  mime->setHtml("<b>theirs</b>");
  clipboard->setMimeData(mime);
  EXPECT_EQ(pasteboard.types(), (std::vector<std::string>{pt::rtfd}));
  EXPECT_EQ(pasteboard.string(pt::rtfd), "<b>theirs</b>");
}

// A write of several steps reaches other applications once, complete with its marker:
// never an empty clipboard, nor contents without the marker, in between.
TEST_F(QtPasteboardTest, AWriteOfSeveralStepsIsPublishedOnceAndWhole) {
  const QString marker = QString(QtPasteboard::customMimePrefix) + pt::internalMarker;
  std::vector<QStringList> seen;
  QObject::connect(clipboard, &QClipboard::changed, &context, [&](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard) seen.push_back(clipboard->mimeData()->formats());
  });
  const int before = publications;
  {
    PasteboardWrite write(pasteboard);
    pasteboard.clearContents();
    pasteboard.declareTypes({pt::png, pt::tiff, pt::internalMarker});
    pasteboard.setData({1, 2}, pt::png);
    pasteboard.setData({3}, pt::tiff);
    // Our own reads see the write as it stands.
    EXPECT_EQ(pasteboard.data(pt::png), (Data{1, 2}));
    pasteboard.setData({}, pt::internalMarker);
    EXPECT_EQ(publications, before);
  }
  EXPECT_EQ(publications, before + 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].contains(marker));
  EXPECT_TRUE(seen[0].contains("image/png"));
  EXPECT_TRUE(seen[0].contains("image/tiff"));
  endTurn();
  EXPECT_EQ(publications, before + 1);
}

// A writer that does not say where its write ends, such as putting back what an
// expansion replaced: its steps go out together at the end of the turn.
TEST_F(QtPasteboardTest, StepsOutsideAWriteArePublishedOnceAtTheEndOfTheTurn) {
  const int before = publications;
  PasteboardItem item;
  item.setString("restored", pt::string);
  pasteboard.clearContents();
  pasteboard.writeItems({item});
  EXPECT_EQ(publications, before);
  EXPECT_EQ(pasteboard.string(pt::string), "restored");
  endTurn();
  EXPECT_EQ(publications, before + 1);
  EXPECT_EQ(clipboard->text(), QString("restored"));
  EXPECT_EQ(pasteboard.items(), std::vector<PasteboardItem>{item});
}

// What an expansion pastes must stay until the target has read it.
TEST_F(QtPasteboardTest, KnowsWhetherAnotherProgramHasReadWhatItPublished) {
  pasteboard.setString("first", pt::string);
  endTurn();
  EXPECT_EQ(clipboard->text(), QString("first"));
  EXPECT_TRUE(pasteboard.contentsReadByOthers());

  pasteboard.clearContents();
  pasteboard.setString("snippet", pt::string);
  EXPECT_FALSE(pasteboard.contentsReadByOthers());  // not offered yet
  endTurn();
  EXPECT_FALSE(pasteboard.contentsReadByOthers());
  EXPECT_TRUE(clipboard->mimeData()->hasText());  // asking what formats there are reads nothing
  EXPECT_EQ(pasteboard.string(pt::string), "snippet");  // nor do our own reads
  EXPECT_FALSE(pasteboard.contentsReadByOthers());
  EXPECT_EQ(clipboard->text(), QString("snippet"));
  EXPECT_TRUE(pasteboard.contentsReadByOthers());

  pasteboard.setString("again", pt::string);
  endTurn();
  EXPECT_FALSE(pasteboard.contentsReadByOthers());
  auto* mime = new QMimeData;
  mime->setText("theirs");
  clipboard->setMimeData(mime);
  EXPECT_TRUE(pasteboard.contentsReadByOthers());  // nothing of ours left to read
}

}  // namespace
}  // namespace orlune::platform
