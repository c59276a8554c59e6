/*
 * Builds the launcher card: a back button and search field on the top bar, and the result list
 * below, sized to fit the engine's results. It subscribes to the engine's observable values and
 * keeps the widgets in step. Results re-place and refill the list; the selection scrolls it; the
 * mode sets the placeholder and the back button; the reveal token clears cached icons, resets the
 * hover baseline and refocuses. Query and field text are mirrored both ways. picture renders the
 * card off screen over a gradient and shadow, and writePicture saves that as a PNG through
 * QSaveFile.
 */
#include "launcher/ui/launcher_view.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <cmath>

#include "launcher/launcher_engine.h"
#include "launcher/ui/launcher_painter.h"
#include "launcher/ui/launcher_result_list.h"
#include "launcher/ui/launcher_search_field.h"
#include "platform/dispatch.h"
#include "platform/screens.h"
#include "platform/services.h"

namespace orlune::launcher::ui {
namespace {

using namespace view;

// One glyph box serves both the back button and the magnifying glass, which take the same spot.
constexpr double glyphWidth = 28, glyphHeight = 24;

// The back button of the sub-modes: an arrow on a faint rounded plate, all of it
// clickable.
class BackButton final : public QAbstractButton {
 public:
  explicit BackButton(QWidget* parent) : QAbstractButton(parent) {
    setToolTip(QStringLiteral("Back"));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor plate = colours::primary();
    // The plate darkens while the button is held down.
    plate.setAlphaF(isDown() ? 0.16f : 0.08f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(path, plate);
    paintSymbol(p, "arrow.left", QRectF(rect()), 15, colours::primary(), barSymbolLineWidth);
  }
};

}  // namespace

LauncherView::LauncherView(LauncherEngine& engine, std::function<void()> onLaunch,
                           std::function<void()> onResetPosition, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      onLaunch_(std::move(onLaunch)),
      onResetPosition_(std::move(onResetPosition)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);

  // Return in the field launches exactly as a click on a row does.
  field_ = new LauncherSearchField([this] { if (onLaunch_) onLaunch_(); },
                                   [this] { return goBack(); }, this);
  field_->setPlaceholderColour(colours::placeholder());
  QPalette fieldPalette = field_->palette();
  fieldPalette.setColor(QPalette::Text, colours::primary());
  fieldPalette.setColor(QPalette::Highlight, QColor(232, 197, 71, 110));
  fieldPalette.setColor(QPalette::HighlightedText, colours::primary());
  field_->setPalette(fieldPalette);
  // The field starts with the engine's current query.
  field_->setText(QString::fromStdString(engine_.query.get()));
  // textEdited fires only on the user's edits, not on setText, so the engine writing the query
  // back into the field does not echo.
  QObject::connect(field_, &QLineEdit::textEdited, this,
                   [this](const QString& text) { engine_.query = text.toStdString(); });
  // Watched for double clicks on the bar.
  field_->installEventFilter(this);

  back_ = new BackButton(this);
  QObject::connect(back_, &QAbstractButton::clicked, this, [this] { goBack(); });

  list_ = new LauncherResultList(engine_, pointer_, [this] { if (onLaunch_) onLaunch_(); }, this);

  subscriptions_.push_back(engine_.results.subscribe([this](const auto&) { resultsChanged(); }));
  subscriptions_.push_back(engine_.selection.subscribe([this](int) { list_->selectionChanged(); }));
  subscriptions_.push_back(engine_.mode.subscribe([this](LauncherMode) { modeChanged(); }));
  subscriptions_.push_back(
      engine_.revealToken.subscribe([this](int) { revealTokenChanged(); }));
  subscriptions_.push_back(
      engine_.isSearchingFiles.subscribe([this](bool) { list_->refreshIcons(); }));
  subscriptions_.push_back(engine_.query.subscribe([this](const std::string& q) {
    const QString text = QString::fromStdString(q);
    // Compared first so that an engine echoing the user's own edit does not reset the field's text
    // and cursor.
    if (field_->text() != text) field_->setText(text);
  }));

  // The list gets its height before setRows, whose scroll range is computed from it.
  placeChildren();
  list_->setRows(engine_.results.get());
  modeChanged();
  resize(static_cast<int>(cardWidth), fittingHeight());
  // The first showing focuses the field whatever the token.
  requestFocus();
}

LauncherView::~LauncherView() = default;

int LauncherView::fittingHeight() const {
  // The card's height for the current number of results, rounded to whole points.
  return static_cast<int>(std::lround(cardHeight(engine_.results->size())));
}

QWidget* LauncherView::searchField() const {
  return field_;
}

QSize LauncherView::sizeHint() const {
  return QSize(static_cast<int>(cardWidth), fittingHeight());
}

void LauncherView::resultsChanged() {
  placeChildren();
  list_->setRows(engine_.results.get());
  // The size hint depends on the result count, so the geometry is announced as changed.
  updateGeometry();
  update();
}

void LauncherView::modeChanged() {
  const LauncherMode mode = engine_.mode.get();
  // The placeholder is a UTF-8 view, converted with its explicit length.
  field_->setPlaceholderText(QString::fromUtf8(searchPlaceholder(mode).data(),
                                               static_cast<int>(searchPlaceholder(mode).size())));
  back_->setVisible(mode != LauncherMode::main);
  update();
}

void LauncherView::revealTokenChanged() {
  list_->forgetIcons();
  resetPointerSelection();
  requestFocus();
}

void LauncherView::resetPointerSelection() {
  auto* screens = platform::services().screens;
  // The pointer's current position becomes the baseline, so hover selects only after it moves from
  // here.
  pointer_.reset(screens ? screens->mouseLocation() : platform::Point{});
}

void LauncherView::requestFocus() {
  auto* dispatch = platform::services().dispatch;
  if (!dispatch) return;
  // Guards the delayed attempts against a view destroyed before they run.
  std::weak_ptr<bool> alive = alive_;
  auto attempt = [this, alive] {
    if (!alive.expired()) focusField();
  };
  // Once on the next turn, and once more a moment later for a window that only then
  // became key.
  dispatch->async(attempt);
  dispatch->asyncAfter(refocusDelay, attempt);
}

void LauncherView::focusField() {
  if (!field_->window()) return;
  field_->setFocus(Qt::OtherFocusReason);
}

bool LauncherView::goBack() {
  return navigateBack(engine_);
}

void LauncherView::placeChildren() {
  const double x = searchBarPadding;
  // The back button keeps its place in every mode and is only shown or hidden; the field always
  // starts after the glyph box.
  back_->setGeometry(QRect(static_cast<int>(x),
                           static_cast<int>((searchBarHeight - glyphHeight) / 2),
                           static_cast<int>(glyphWidth), static_cast<int>(glyphHeight)));
  const double fieldX = x + glyphWidth + searchBarSpacing;
  field_->setGeometry(QRect(static_cast<int>(fieldX),
                            static_cast<int>((searchBarHeight - searchFieldHeight) / 2),
                            static_cast<int>(cardWidth - searchBarPadding - fieldX),
                            static_cast<int>(searchFieldHeight)));
  const std::size_t n = engine_.results->size();
  // No results: the list is hidden and the card ends at the bar.
  list_->setVisible(n > 0);
  // Full card width, just below the bar and the divider.
  list_->setGeometry(QRect(0, static_cast<int>(searchBarHeight + dividerHeight),
                           static_cast<int>(cardWidth), static_cast<int>(listHeight(n))));
}

void LauncherView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card(0, 0, cardWidth, fittingHeight());
  paintCard(p, card, !engine_.results->empty());
  // In the main mode the back button is hidden and the magnifying glass takes its box.
  if (engine_.mode.get() == LauncherMode::main) {
    const QRectF box(searchBarPadding, (searchBarHeight - glyphHeight) / 2, glyphWidth, glyphHeight);
    paintSymbol(p, "magnifyingglass", box, 21, colours::primary(), barSymbolLineWidth);
  }
}

void LauncherView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChildren();
}

void LauncherView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  resetPointerSelection();
  // Refocuses only when the field lacks the focus, since a shown view may already have it.
  if (!field_->hasFocus()) requestFocus();
}

void LauncherView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Only the bar's strip, above searchBarHeight, resets the position.
  if (event->button() == Qt::LeftButton && event->position().y() < searchBarHeight) {
    if (onResetPosition_) onResetPosition_();
    event->accept();
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

bool LauncherView::eventFilter(QObject* watched, QEvent* event) {
  // The field lies on the bar: a double click there resets the position as well, and
  // still selects the word under it.
  if (watched == field_ && event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && onResetPosition_)
    onResetPosition_();
  // The event is passed on, not consumed, so the field still handles the double click.
  return QWidget::eventFilter(watched, event);
}

QImage LauncherView::picture(double scale) const {
  // Rendering needs layout work on the widget, hence the const_cast.
  auto* self = const_cast<LauncherView*>(this);
  self->ensurePolished();
  // Pending layout requests are handled first so that the geometry is settled before painting.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const QSize cardSize(static_cast<int>(cardWidth), fittingHeight());
  if (size() != cardSize) self->resize(cardSize);
  self->placeChildren();
  // A running scroll animation jumps to its end so that the picture shows the list's final place.
  list_->settleScrolling();
  // The 48-point margin on every side leaves room for the card's shadow.
  const double margin = 48;
  const QSizeF points(cardSize.width() + 2 * margin, cardSize.height() + 2 * margin);
  // Pixel size is the point size times the scale, rounded up; with the device pixel ratio set,
  // painting stays in points.
  QImage image(static_cast<int>(std::ceil(points.width() * scale)),
               static_cast<int>(std::ceil(points.height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient desktop(0, 0, points.width(), points.height());
  desktop.setColorAt(0, QColor(58, 110, 165));
  desktop.setColorAt(1, QColor(150, 92, 140));
  // The gradient covers the whole image, so no pixel is left unpainted.
  p.fillRect(QRectF(QPointF(0, 0), points), desktop);
  paintCardShadow(p, QRectF(margin, margin, cardSize.width(), cardSize.height()));
  // Drawn at the margin with its children and without a filled background, so the translucent card
  // shows the gradient through.
  self->render(&p, QPoint(static_cast<int>(margin), static_cast<int>(margin)), QRegion(),
               QWidget::DrawChildren);
  p.end();
  return image;
}

bool LauncherView::writePicture(const std::string& path, double scale) const {
  // QSaveFile writes aside and replaces the file only on commit, so a failed save leaves any
  // existing file untouched.
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!picture(scale).save(&file, "PNG")) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace orlune::launcher::ui
