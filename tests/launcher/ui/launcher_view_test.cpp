/*
 * Tests the launcher view on its own, against a real engine on a simulated desktop. The checks
 * cover the card's fitted height, how the field and the engine's query follow each other,
 * result-list scrolling, caret drawing and blinking, and which keys the view takes. They also
 * cover hover and click selection, focus, row colours read back from rendered pictures, and
 * clipboard thumbnails that arrive after their rows. The engine and view are made on first use,
 * and the engine takes whatever store clipboard_ holds then, so a derived fixture can swap the
 * store first. Tests change engine state and then read the view with no refresh call in between.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QStyleHints>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <optional>

#include "app/defaults.h"
#include "clipboard/clipboard_history_store.h"
#include "launcher/app_catalog.h"
#include "launcher/launcher_engine.h"
#include "launcher/ui/launcher_painter.h"
#include "launcher/ui/launcher_result_list.h"
#include "launcher/ui/launcher_search_field.h"
#include "launcher/ui/launcher_view.h"
#include "snippets/snippet_store.h"
#include "support/sim_fixture.h"
#include "support/temp_folder.h"

namespace orlune::launcher::ui {
namespace {

// Rows all of one kind, so the card's height depends only on how many there are.
std::vector<LauncherItem> statusRows(int n) {
  std::vector<LauncherItem> rows;
  for (int i = 0; i < n; ++i)
    rows.push_back(LauncherItem::fileSearchStatus("row " + std::to_string(i)));
  return rows;
}

// A 40 x 30 PNG filled with one colour, copied as an image so that its thumbnail can be checked by
// colour.
platform::Data pictureBytes(QColor colour) {
  QImage image(40, 30, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return platform::Data(bytes.begin(), bytes.end());
}

// Sends a key to the widget; true when something took it.
bool press(QWidget* widget, int key) {
  // A key event starts out accepted, so it is cleared first; otherwise the result would be true
  // whether or not a handler took the key.
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  event.setAccepted(false);
  QCoreApplication::sendEvent(widget, &event);
  return event.isAccepted();
}

class LauncherViewTest : public testing::SimDesktopTest {
 protected:
  LauncherViewTest() { settings::registerCmdTabDefaults(); }

  LauncherEngine& engine() {
    // The engine keeps the store clipboard_ points to at this call, so replacing clipboard_
    // afterwards would not reach it.
    if (!engine_) engine_ = std::make_unique<LauncherEngine>(catalog, *clipboard_, snippetStore);
    return *engine_;
  }
  LauncherView& view() {
    if (!view_)
      view_ = std::make_unique<LauncherView>(engine(), [this] { ++launches; }, [this] { ++resets; });
    return *view_;
  }
  LauncherResultList& list() { return *view().resultList(); }

  // A pointer movement event over the row, wherever the desktop's pointer is.
  void hoverOver(std::size_t row) {
    // Only the event's position is set here. Whether it counts as movement is judged against the
    // desktop's pointer, which tests move with moveMouse.
    const QPointF at = list().rowRect(row).center();
    QMouseEvent move(QEvent::MouseMove, at, list().viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list().viewport(), &move);
  }
  void click(std::size_t row) {
    const QPoint at = list().rowRect(row).center().toPoint();
    QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }

  // Held by pointer so that LauncherThumbnails can replace the store before the engine is made.
  std::unique_ptr<clipboard::ClipboardHistoryStore> clipboard_ =
      std::make_unique<clipboard::ClipboardHistoryStore>(std::filesystem::path());
  snippets::SnippetStore snippetStore{desktop.defaults};
  AppCatalog catalog;
  std::unique_ptr<LauncherEngine> engine_;
  std::unique_ptr<LauncherView> view_;
  int launches = 0;
  int resets = 0;
};

TEST_F(LauncherViewTest, TheCardFitsItsRows) {
  struct Case {
    int rows;
    int height;
    int listHeight;
  } cases[] = {{0, 62, 0}, {3, 62 + 1 + 138, 138}, {20, 62 + 1 + 348, 348}, {2, 62 + 1 + 96, 96}};
  for (const auto& c : cases) {
    engine().results = statusRows(c.rows);
    EXPECT_EQ(view().fittingHeight(), c.height) << c.rows << " rows";
    EXPECT_EQ(view().sizeHint().height(), c.height) << c.rows << " rows";
    EXPECT_EQ(list().isVisibleTo(&view()), c.rows > 0) << c.rows << " rows";
    EXPECT_EQ(list().height(), c.listHeight) << c.rows << " rows";
    EXPECT_EQ(list().rowCount(), static_cast<std::size_t>(c.rows));
  }
}

TEST_F(LauncherViewTest, TypingWritesTheQueryAndTheQueryFillsTheField) {
  // Keys typed into the field set the engine's query, and setting the query back to empty empties
  // the field.
  QTest::keyClicks(view().field(), "ter");
  EXPECT_EQ(engine().query.get(), "ter");
  EXPECT_EQ(list().row(0).item.id(), engine().results->front().id());
  engine().query = "";
  EXPECT_EQ(view().field()->text(), "");
  EXPECT_EQ(view().searchField(), view().field());
}

TEST_F(LauncherViewTest, TwentyRowsScrollTheSelectionToTheMiddle) {
  engine().results = statusRows(20);
  // The range is the content, 12 + 20 * 42 - 2 = 850, less the 348-point list: 502.
  EXPECT_EQ(list().verticalScrollBar()->maximum(), 12 + 20 * 42 - 2 - 348);
  EXPECT_EQ(list().scrollTarget(), 0);
  for (int i = 0; i < 15; ++i) engine().moveSelection(1);
  // 6 + 630 + 20 - 174 = 482, where 174 is half the 348-point list, so the selected row sits in
  // the list's middle.
  EXPECT_EQ(list().scrollTarget(), 6 + 15 * 42 + 20 - 174);
  engine().selectLastResult();
  EXPECT_EQ(list().scrollTarget(), list().verticalScrollBar()->maximum());
  engine().selectFirstResult();
  EXPECT_EQ(list().scrollTarget(), 0);

  // The wheel scrolls the rows without a scroll bar on show.
  list().settleScrolling();
  const QPointF at = list().rowRect(1).center();
  // A wheel delta of -120 is one notch downwards, which raises the scroll bar's value from 0.
  QWheelEvent wheel(at, list().viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(list().viewport(), &wheel);
  EXPECT_GT(list().verticalScrollBar()->value(), 0);
  EXPECT_EQ(engine().selection.get(), 0) << "scrolling moves no selection";
}

TEST_F(LauncherViewTest, OnlyANewSelectionScrollsTheList) {
  auto quill = desktop.workspace.launch(platform::sim::AppTraits{"Quill", "com.example.quill", std::nullopt});
  auto copy = [&](const std::string& text) {
    desktop.pasteboard.copyText(*quill, text);
    clipboard_->pollPasteboard();
    desktop.dispatch.runUntilIdle();
  };
  // Twenty copies make twenty clipboard rows; fifteen moves take the selection past the first
  // screenful, so the list is scrolled.
  for (int i = 0; i < 20; ++i) copy("copy " + std::to_string(i));
  engine().enterClipboardHistory();
  ASSERT_EQ(list().rowCount(), 20u);
  for (int i = 0; i < 15; ++i) engine().moveSelection(1);
  list().settleScrolling();
  const int middle = list().verticalScrollBar()->value();
  ASSERT_GT(middle, 0);

  // A new copy comes in below the selection's index: the rows change, the selection
  // does not, and the list neither jumps nor moves at all.
  std::vector<int> seen;
  auto watch = QObject::connect(list().verticalScrollBar(), &QScrollBar::valueChanged,
                                [&](int value) { seen.push_back(value); });
  // The new copy adds a row above the selected one while the selection stays at 15; the scroll
  // target stays at middle and the bar never moves.
  copy("a new copy");
  ASSERT_EQ(list().rowCount(), 21u);
  EXPECT_EQ(engine().selection.get(), 15);
  EXPECT_EQ(list().scrollTarget(), middle);
  EXPECT_TRUE(seen.empty()) << "went through " << seen.front();

  // The same selection set again is no change.
  engine().selection = 15;
  EXPECT_TRUE(seen.empty());
  QObject::disconnect(watch);

  // A query selects its first row, and that scrolls to the top.
  engine().query = "copy";
  // The new query resets the selection to 0, which scrolls back to the top.
  EXPECT_EQ(engine().selection.get(), 0);
  EXPECT_EQ(list().scrollTarget(), 0);
}

TEST_F(LauncherViewTest, TheCaretIsWhiteAtTheEndOfTheTextAndBlinks) {
  EXPECT_EQ(view::caretColour, (view::Colour{255, 255, 255, 1}));

  QWidget window;
  window.resize(400, 60);
  // The field is given empty callbacks, and the one that returns a bool returns false.
  auto* field = new LauncherSearchField([] {}, [] { return false; }, &window);
  field->setGeometry(10, 10, 380, 34);
  QPalette palette = field->palette();
  palette.setColor(QPalette::Text, QColor(244, 244, 246));
  field->setPalette(palette);
  window.show();
  // The window is made active and the field focused, so the caret is drawn.
  QApplication::setActiveWindow(&window);
  field->setFocus();
  ASSERT_TRUE(field->hasFocus());
  QTest::keyClicks(field, "ter");
  ASSERT_TRUE(field->caretShown());

  // Over the card's grey, which the toolkit's own caret would turn into its inverse.
  QImage image(field->size(), QImage::Format_ARGB32);
  // The field is rendered onto the card's grey. Pure white pixels then belong to the caret, and
  // any other light pixels belong to the text.
  image.fill(QColor(48, 48, 54));
  field->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  QRect white;
  int textRight = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c == QColor(Qt::white))
        white |= QRect(x, y, 1, 1);
      else if (c.lightness() > 120)
        textRight = std::max(textRight, x);
    }
  ASSERT_FALSE(white.isEmpty());
  EXPECT_EQ(white, field->caretRect());
  EXPECT_GT(white.height(), 20);
  // Right after the last letter, with nothing light beyond it.
  EXPECT_GT(white.left(), textRight - 2);
  EXPECT_LT(white.left(), textRight + 4);

  // Half a flash later it is off, and typing shows it again at once.
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  ASSERT_GT(flash, 0);
  // cursorFlashTime is in milliseconds for a whole on-and-off cycle, so half of it in seconds is
  // flash / 2000; for 1000 ms that is 0.5 s. The caret is still shown 10 ms before that and off at
  // it.
  desktop.dispatch.advance(flash / 2000.0 - 0.01);
  EXPECT_TRUE(field->caretShown());
  desktop.dispatch.advance(0.01);
  EXPECT_FALSE(field->caretShown());
  // Typing shows the caret again at once, without waiting for the next flash.
  QTest::keyClick(field, Qt::Key_S);
  EXPECT_TRUE(field->caretShown());
}

TEST_F(LauncherViewTest, TheBackButtonAndPlaceholderFollowTheMode) {
  auto* back = view().backButton();
  // The back button is hidden in the main mode, shown in either sub-mode, and returns to the main
  // list when clicked. The placeholder text changes with the mode.
  EXPECT_TRUE(back->isHidden());
  EXPECT_EQ(view().field()->placeholderText(), "Search apps and commands…");

  engine().enterClipboardHistory();
  EXPECT_FALSE(back->isHidden());
  EXPECT_EQ(back->toolTip(), "Back");
  EXPECT_EQ(view().field()->placeholderText(), "Search clipboard history…");
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(engine().mode.get(), LauncherMode::main);
  EXPECT_TRUE(back->isHidden());
  EXPECT_EQ(view().field()->placeholderText(), "Search apps and commands…");

  engine().enterFileSearch("");
  EXPECT_FALSE(back->isHidden());
  EXPECT_EQ(view().field()->placeholderText(), "Search files by name or contents…");
}

TEST_F(LauncherViewTest, BackspaceInAnEmptyFieldLeavesFileSearchAndDoesNothingInTheMainList) {
  engine().enterFileSearch("ab");
  auto* field = view().field();
  EXPECT_EQ(field->text(), "ab");
  // Two presses empty "ab" but stay in file search; only the third, on an empty field, is taken
  // and leaves the mode.
  press(field, Qt::Key_Backspace);
  press(field, Qt::Key_Backspace);
  EXPECT_EQ(engine().query.get(), "");
  EXPECT_EQ(engine().mode.get(), LauncherMode::fileSearch) << "the field was not empty yet";
  EXPECT_TRUE(press(field, Qt::Key_Backspace));
  EXPECT_EQ(engine().mode.get(), LauncherMode::main);

  // The reveal token, the field's text and the row count are all unchanged, showing that a
  // Backspace in the main list's empty field does nothing.
  const int token = engine().revealToken.get();
  const auto rows = engine().results.get().size();
  press(field, Qt::Key_Backspace);
  EXPECT_EQ(engine().mode.get(), LauncherMode::main);
  EXPECT_EQ(engine().revealToken.get(), token);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(engine().results.get().size(), rows);
}

TEST_F(LauncherViewTest, EscapeLeavesASubModeOrGoesOnToThePanelAndReturnLaunches) {
  auto* field = view().field();
  engine().enterClipboardHistory();
  // Escape is taken only when it has a sub-mode to leave. In the main mode it goes unaccepted, so
  // the panel's own handling decides, while Return is always taken and launches.
  EXPECT_TRUE(press(field, Qt::Key_Escape));
  EXPECT_EQ(engine().mode.get(), LauncherMode::main);
  EXPECT_FALSE(press(field, Qt::Key_Escape)) << "the panel decides in the main mode";
  EXPECT_EQ(launches, 0);
  EXPECT_TRUE(press(field, Qt::Key_Return));
  EXPECT_EQ(launches, 1);
}

TEST_F(LauncherViewTest, HoverSelectsOnlyAfterThePointerMoved) {
  ASSERT_GE(engine().results->size(), 4u);
  desktop.screens.moveMouse({500, 500});
  view().show();
  hoverOver(2);
  // The card was shown with the pointer at rest at (500, 500), so a hover event alone selects
  // nothing.
  EXPECT_EQ(engine().selection.get(), 0) << "the card opened under a resting pointer";

  // A 2-point move counts and selects row 2; the further half point does not count, so row 1 is
  // not selected.
  desktop.screens.moveMouse({502, 500});
  hoverOver(2);
  EXPECT_EQ(engine().selection.get(), 2);
  desktop.screens.moveMouse({502.5, 500});
  hoverOver(1);
  EXPECT_EQ(engine().selection.get(), 2) << "half a point is no movement";

  // Each showing measures from where the pointer is then.
  desktop.screens.moveMouse({700, 300});
  // prepareForShow takes (700, 300) as the new resting point. The hover there selects nothing
  // until the pointer moves 3 points.
  engine().prepareForShow();
  hoverOver(3);
  EXPECT_EQ(engine().selection.get(), 0);
  desktop.screens.moveMouse({700, 297});
  hoverOver(3);
  EXPECT_EQ(engine().selection.get(), 3);
}

TEST_F(LauncherViewTest, AClickSelectsAndLaunches) {
  view().show();
  // One click both selects row 2 and launches once.
  click(2);
  EXPECT_EQ(engine().selection.get(), 2);
  EXPECT_EQ(launches, 1);
}

TEST_F(LauncherViewTest, TheFieldTakesTheFocusOnTheNextTurnAndAgainAMomentLater) {
  view().show();
  desktop.dispatch.runUntilIdle();
  ASSERT_TRUE(view().focusWidget());
  EXPECT_EQ(view().focusWidget(), view().field()) << view().focusWidget()->metaObject()->className();
  auto* elsewhere = new QLineEdit(&view());
  elsewhere->show();
  elsewhere->setFocus();
  ASSERT_EQ(view().focusWidget(), elsewhere);

  engine().enterClipboardHistory();
  // Entering clipboard history does not take the focus inside the change; the field gets it on the
  // next turn.
  EXPECT_EQ(view().focusWidget(), elsewhere) << "not inside the change";
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(view().focusWidget(), view().field());

  elsewhere->setFocus();
  // After focus is moved away again, the field takes it back 30 ms later, not at 29 ms.
  desktop.dispatch.advance(0.029);
  EXPECT_EQ(view().focusWidget(), elsewhere);
  desktop.dispatch.advance(0.001);
  EXPECT_EQ(view().focusWidget(), view().field());
}

// The colours of a drawn row, read back from a picture of the card.
class LauncherRowColours : public LauncherViewTest {
 protected:
  // The picture is drawn at twice the point size with a 48-point margin around the card.
  static constexpr double scale = 2, margin = 48;

  QImage picture() { return view().picture(scale); }
  // Row i's rectangle in the picture's points.
  QRectF rowInPicture(std::size_t i) {
    // Moves a row's list rectangle into picture points by the margin and by the list's offset
    // inside the card.
    return list().rowRect(i).translated(margin, margin + list().y());
  }
  static QColor at(const QImage& image, QPointF point) {
    // Converts a point to its pixel at the picture's scale.
    return image.pixelColor((point * scale).toPoint());
  }
  // The darkest (or lightest) pixel inside the rectangle (points): where a stroke
  // covers a pixel fully, it has the stroke's own colour.
  static QColor extreme(const QImage& image, const QRectF& rect, bool dark) {
    std::optional<QColor> best;
    const QRect pixels((rect.topLeft() * scale).toPoint(), (rect.bottomRight() * scale).toPoint());
    for (int y = pixels.top(); y < pixels.bottom(); ++y)
      for (int x = pixels.left(); x < pixels.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        const int sum = c.red() + c.green() + c.blue();
        // Colours are compared by the sum of their three channels.
        if (!best || (dark ? sum < best->red() + best->green() + best->blue()
                           : sum > best->red() + best->green() + best->blue()))
          best = c;
      }
    return best.value_or(QColor());
  }
  static QColor darkest(const QImage& image, const QRectF& rect) {
    return extreme(image, rect, true);
  }
  static QColor lightest(const QImage& image, const QRectF& rect) {
    return extreme(image, rect, false);
  }
  // Each channel must lie within the tolerance, 3 levels by default.
  static void expectNear(const QColor& actual, const QColor& expected, int tolerance = 3) {
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << actual.name().toStdString();
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << actual.name().toStdString();
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << actual.name().toStdString();
  }
};

TEST_F(LauncherRowColours, ASelectedCommandRowIsYellowWithInkAndALighterLabel) {
  engine().results = {LauncherItem::command(windows::WindowCommand::Case::leftHalf),
                      LauncherItem::command(windows::WindowCommand::Case::rightHalf)};
  const QImage image = picture();
  const QRectF row = rowInPicture(0);
  const QColor yellow(232, 197, 71);
  // A point 5 in from the row's left edge and 20 down lies off the icon and the text, so it shows
  // the selection colour alone.
  expectNear(at(image, row.topLeft() + QPointF(5, 20)), yellow, 1);
  const QRectF icon(row.left() + 11, row.top() + 6, 28, 28);
  expectNear(darkest(image, icon), QColor(20, 20, 20));
  const QRectF title(icon.right() + 12, row.top(), 120, row.height());
  expectNear(darkest(image, title), QColor(20, 20, 20));
  // "Command" in ink at 0.65 over the yellow.
  const QRectF label(row.right() - 11 - 60, row.top(), 60, row.height());
  // The label's darkest pixel is ink at 0.65 over the yellow: 0.65 * 20 + 0.35 * 232 = 94.2 for
  // red, 81.95 for green and 37.85 for blue, rounded to (94, 82, 38).
  expectNear(darkest(image, label), QColor(qRound(0.65 * 20 + 0.35 * 232),
                                           qRound(0.65 * 20 + 0.35 * 197),
                                           qRound(0.65 * 20 + 0.35 * 71)));

  // Off the selection: the dark card, a light title.
  const QRectF other = rowInPicture(1);
  // The unselected row shows the dark card behind a light title.
  EXPECT_LT(at(image, other.topLeft() + QPointF(5, 20)).lightness(), 70);
  EXPECT_GT(lightest(image, QRectF(other.left() + 50, other.top(), 120, other.height())).lightness(),
            200);
}

TEST_F(LauncherRowColours, TheStatusRowKeepsASecondaryHourglassWhenSelected) {
  // While the search is still running, the first row is the status row with the hourglass symbol.
  engine().enterFileSearch("report");
  ASSERT_TRUE(engine().isSearchingFiles.get());
  ASSERT_EQ(list().row(0).icon.symbol, "hourglass");
  const QImage image = picture();
  const QRectF row = rowInPicture(0);
  // The row shows no yellow: the stroke is the lightest of the icon's box.
  expectNear(lightest(image, QRectF(row.left() + 11, row.top() + 6, 28, 28)), colours::secondary());

  // Running the queue lets the search finish, and the status row's symbol changes.
  desktop.dispatch.runUntilIdle();  // the search answers
  EXPECT_FALSE(engine().isSearchingFiles.get());
  EXPECT_EQ(list().row(0).icon.symbol, "doc.text.magnifyingglass");
}

TEST_F(LauncherRowColours, AStatusRowIsNeverDrawnAsTheSelectionAndItsTextReads) {
  engine().enterFileSearch("report");
  ASSERT_EQ(engine().selection.get(), 0);
  ASSERT_EQ(list().row(0).item.kind(), LauncherItem::Kind::fileSearchStatus);
  const QImage image = picture();
  const QRectF row = rowInPicture(0);
  // The row is at selection 0 yet drawn on the plain dark card, and its grey text is light and
  // nearly colourless.
  EXPECT_LT(at(image, row.topLeft() + QPointF(5, 20)).lightness(), 70) << "the dark card";
  // "Searching files…" in the secondary grey, well lighter than the card under it.
  const QColor text = lightest(image, QRectF(row.left() + 50, row.top(), 100, row.height()));
  EXPECT_GT(text.lightness(), 140) << text.name().toStdString();
  EXPECT_LT(text.saturation(), 60) << text.name().toStdString();

  // The files found are results again: the first one shows as selected.
  desktop.fileIndex.add("/home/ada/report.pdf", "");
  desktop.fileIndex.installSearchTool(desktop.processes);
  engine().enterFileSearch("report");
  desktop.dispatch.runUntilIdle();
  ASSERT_EQ(list().row(0).item.kind(), LauncherItem::Kind::file);
  expectNear(at(picture(), rowInPicture(0).topLeft() + QPointF(5, 20)), QColor(232, 197, 71), 1);
}

TEST_F(LauncherRowColours, AnApplicationIconOverhangsTheBoxAndAFileIconFillsIt) {
  auto solid = std::make_shared<QImage>(64, 64, QImage::Format_ARGB32);
  solid->fill(Qt::red);
  struct Case {
    LauncherItem item;
    int side;  // points
  } cases[] = {{LauncherItem::app({"com.example.atlas", "Atlas", "/Applications/Atlas.app"}), 32},
               {LauncherItem::file({"/home/x/a.pdf"}), 28}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item.id());
    // The row is built directly with a solid red picture, so every red pixel drawn comes from the
    // icon.
    LauncherResultList::Row row{c.item, view::rowIcon(c.item, false), view::rowText(c.item),
                                view::trailingLabel(c.item), platform::Image(solid), {}};
    // 1280 x 80 pixels at a device pixel ratio of 2, which is 640 x 40 points, the size paintRow
    // is given.
    QImage image(640 * 2, 40 * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::black);
    {
      QPainter p(&image);
      paintRow(p, row, QRectF(0, 0, 640, 40), false);
    }
    QRect red;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == QColor(Qt::red)) red |= QRect(x, y, 1, 1);
    // Sides in pixels are twice the points: the application icon covers 64 pixels, beyond the
    // 28-point box, while the file icon fills the box's 56.
    EXPECT_EQ(red.size(), QSize(c.side * 2, c.side * 2));
    // Centred in the 28-point box after the row's 11-point padding.
    EXPECT_EQ(red.center().x() / 2, 11 + 14 - 1);
    EXPECT_EQ(red.center().y() / 2, 20 - 1);
  }
}

// A clipboard history kept in a folder, opened again so that no thumbnail is made yet.
class LauncherThumbnails : public LauncherViewTest {
 protected:
  // Copies an image and then a text into a store kept in the folder, then opens the folder again
  // with a new store. The text, copied last, becomes the first row and the image the second, and
  // neither has a thumbnail made yet.
  LauncherThumbnails() {
    auto quill = desktop.workspace.launch(platform::sim::AppTraits{"Quill", "com.example.quill", std::nullopt});
    clipboard_ = std::make_unique<clipboard::ClipboardHistoryStore>(folder.path());
    desktop.dispatch.runUntilIdle();
    desktop.pasteboard.copyImage(*quill, pictureBytes(Qt::red));
    clipboard_->pollPasteboard();
    desktop.dispatch.runUntilIdle();
    desktop.pasteboard.copyText(*quill, "notes");
    clipboard_->pollPasteboard();
    desktop.dispatch.runUntilIdle();
    clipboard_ = std::make_unique<clipboard::ClipboardHistoryStore>(folder.path());
  }
  testing::TempFolder folder;
};

TEST_F(LauncherThumbnails, TheSymbolStandsInUntilTheThumbnailComes) {
  engine().enterClipboardHistory();
  ASSERT_EQ(list().rowCount(), 2u);
  const auto& image = list().row(1);
  ASSERT_TRUE(image.item.clipboardEntryValue()->isImage());
  // The image row first shows the clipboard symbol; once the queue runs, its red thumbnail
  // replaces it.
  EXPECT_FALSE(image.picture);
  EXPECT_EQ(image.icon.symbol, "doc.on.clipboard");
  desktop.dispatch.runUntilIdle();
  ASSERT_TRUE(list().row(1).picture);
  EXPECT_EQ(list().row(1).picture.qimage()->pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(LauncherThumbnails, ALateThumbnailForAnEntryNoLongerShownIsDropped) {
  engine().enterClipboardHistory();
  ASSERT_FALSE(list().row(1).picture);
  // The row that asked now shows a text before the answer comes.
  auto rows = engine().results.get();
  // Swapping the rows puts the text where the image row was before its thumbnail came back.
  std::swap(rows[0], rows[1]);
  engine().results = rows;
  desktop.dispatch.runUntilIdle();
  // The second row now holds a text, so the answer meant for the image there is not shown on it.
  EXPECT_FALSE(list().row(1).item.clipboardEntryValue()->isImage());
  EXPECT_FALSE(list().row(1).picture);
  // Its own row asked again and got it.
  ASSERT_TRUE(list().row(0).picture);
}

}  // namespace
}  // namespace orlune::launcher::ui
