/*
 * A QLineEdit that draws its own blinking caret. A proxy style sets the toolkit's cursor width to
 * zero, and paintEvent fills caretRect in the view's caret colour while caretOn_ is set and the
 * field has focus. restartBlinking runs on focus changes, cursor moves and text changes; it shows
 * the caret solid and schedules a repeating timer on the dispatch service that toggles it every
 * half flash period. Return calls the submit callback, and Escape, or Backspace on empty text,
 * first offers the back-navigation callback, counting as handled only when that returns true.
 */
#include "launcher/ui/launcher_search_field.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleHints>

#include "launcher/launcher_view_model.h"
#include "platform/services.h"

namespace orlune::launcher::ui {
namespace {

// Hides the toolkit's caret, which the field draws itself.
class NoCaretStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    // Only the text cursor width changes; every other metric comes from the base style.
    if (metric == PM_TextCursorWidth) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

}  // namespace

LauncherSearchField::LauncherSearchField(std::function<void()> onSubmit,
                                         std::function<bool()> onBackNavigation, QWidget* parent)
    : QLineEdit(parent),
      onSubmit_(std::move(onSubmit)),
      onBackNavigation_(std::move(onBackNavigation)) {
  setFrame(false);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setContextMenuPolicy(Qt::NoContextMenu);
  QFont f = font();
  // Points here are the view's own units, so sizes go by pixels, not by the screen's dpi.
  f.setPixelSize(static_cast<int>(view::searchFontSize));
  f.setWeight(QFont::Normal);
  setFont(f);
  setTextMargins(0, 0, 0, 0);
  QPalette p = palette();
  p.setColor(QPalette::Base, Qt::transparent);
  setPalette(p);
  setAutoFillBackground(false);

  // The real caret width is read before the style is replaced, and is at least one pixel.
  caretWidth_ = std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
  // Parented to the field so that it is deleted with it; setStyle does not take ownership.
  auto* noCaret = new NoCaretStyle;
  noCaret->setParent(this);
  setStyle(noCaret);
  // Moving the cursor or typing restarts the cycle, so the caret stays solid while the user types.
  QObject::connect(this, &QLineEdit::cursorPositionChanged, this, [this] { restartBlinking(); });
  QObject::connect(this, &QLineEdit::textChanged, this, [this] { restartBlinking(); });
}

QRect LauncherSearchField::caretRect() const {
  // The toolkit's cursor rectangle holds a zero-wide caret five pixels in from its left.
  const QRect around = cursorRect();
  // One pixel shorter than the cursor rectangle.
  return QRect(around.left() + 5, around.top(), caretWidth_, around.height() - 1);
}

LauncherSearchField::~LauncherSearchField() {
  // The timer's callback captures this, so it is invalidated before the field goes.
  if (blink_) blink_->invalidate();
}

void LauncherSearchField::restartBlinking() {
  if (blink_) blink_->invalidate();
  blink_.reset();
  caretOn_ = hasFocus();
  update();
  // The flash time is in milliseconds for a full on-off cycle; dividing by 2000 gives seconds per
  // toggle, so 1000 ms toggles every 0.5 s.
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  auto* dispatch = platform::services().dispatch;
  // Without focus, with blinking turned off (a flash time of zero or less) or without a dispatch
  // service, the caret stays as set: solid when focused.
  if (!caretOn_ || flash <= 0 || !dispatch) return;
  blink_ = dispatch->scheduleTimer(flash / 2000.0, true, [this] {
    // A hidden panel may take the focus away without telling the field.
    if (!hasFocus()) {
      caretOn_ = false;
      if (blink_) blink_->invalidate();
      return;
    }
    caretOn_ = !caretOn_;
    update(caretRect());
  });
}

void LauncherSearchField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  restartBlinking();
}

void LauncherSearchField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  restartBlinking();
}

void LauncherSearchField::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  // A read-only field shows no caret.
  if (!caretShown() || isReadOnly()) return;
  QPainter p(this);
  const view::Colour c = view::caretColour;
  // The colour's opacity is applied separately as alpha.
  QColor colour(c.red, c.green, c.blue);
  colour.setAlphaF(static_cast<float>(c.opacity));
  p.fillRect(caretRect(), colour);
}

void LauncherSearchField::setPlaceholderColour(const QColor& colour) {
  QPalette p = palette();
  p.setColor(QPalette::PlaceholderText, colour);
  setPalette(p);
}

void LauncherSearchField::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (onSubmit_) onSubmit_();
      event->accept();
      return;
    case Qt::Key_Backspace:
      // With text in the field, Backspace deletes as usual, and the back callback is not asked.
      if (text().isEmpty() && onBackNavigation_ && onBackNavigation_()) {
        event->accept();
        return;
      }
      break;
    case Qt::Key_Escape:
      if (onBackNavigation_ && onBackNavigation_()) {
        event->accept();
        return;
      }
      // Not taken: the panel decides what Escape does.
      event->ignore();
      return;
    default:
      break;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace orlune::launcher::ui
