#include "input/ui/shortcut_recorder.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

#include "input/ui/qt_key_codes.h"
#include "platform/events.h"
#include "platform/hotkeys.h"
#include "platform/notifications.h"
#include "platform/services.h"
#include "platform/workspace.h"

namespace orlune::input::ui {
namespace {

constexpr int minimumButtonWidth = 110;

// A button that shows the keyboard's place plainly: a ring in the accent colour.
template <class Button>
class Ringed final : public Button {
 public:
  explicit Ringed(QWidget* parent) : Button(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    Button::paintEvent(event);
    if (!this->hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(this->palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(this->rect()).adjusted(1, 1, -1, -1), 4, 4);
  }
};

// A filled circle with a cut-out cross, in the secondary text colour.
QIcon clearIcon(const QPalette& palette) {
  constexpr int side = 14;
  QPixmap pixmap(side * 2, side * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QColor colour = palette.color(QPalette::PlaceholderText);
  QPainterPath circle;
  circle.addEllipse(QRectF(1, 1, side - 2, side - 2));
  QPainterPath cross;
  QPainterPathStroker stroker;
  stroker.setWidth(1.6);
  stroker.setCapStyle(Qt::RoundCap);
  QPainterPath lines;
  lines.moveTo(4.8, 4.8);
  lines.lineTo(side - 4.8, side - 4.8);
  lines.moveTo(side - 4.8, 4.8);
  lines.lineTo(4.8, side - 4.8);
  p.fillPath(circle.subtracted(stroker.createStroke(lines)), colour);
  return QIcon(pixmap);
}

bool heldElsewhere(const LauncherHotKey& hotKey) {
  auto* hotKeys = platform::services().hotKeys;
  if (!hotKeys) return false;
  std::vector<platform::EventTaps::Chord> own;
  if (auto* taps = platform::services().eventTaps) own = taps->heldChords();
  return isHeldByAnotherProgram(hotKey, own, [hotKeys](std::uint32_t keyCode, std::uint32_t modifiers) {
    return hotKeys->isHeldElsewhere(keyCode, modifiers);
  });
}

}  // namespace

ShortcutRecorder::ShortcutRecorder(LauncherHotKey hotKey, bool clearable, bool allowBareModifiers,
                                   QWidget* parent)
    : QWidget(parent),
      hotKey_(hotKey),
      recording_(clearable, allowBareModifiers),
      button_(new Ringed<QPushButton>(this)),
      clear_(new Ringed<QToolButton>(this)),
      held_(new QLabel(QString::fromUtf8(recorderHeldElsewhereLabel), this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->setAlignment(Qt::AlignVCenter);
  button_->setMinimumWidth(minimumButtonWidth);
  button_->setAutoDefault(false);
  // Tab reaches the button and the clear button; Space on the button starts recording.
  button_->setFocusPolicy(Qt::TabFocus);
  clear_->setAutoRaise(true);
  clear_->setIcon(clearIcon(palette()));
  clear_->setIconSize(QSize(14, 14));
  clear_->setToolTip(recorderClearToolTip);
  clear_->setFocusPolicy(Qt::TabFocus);
  clear_->setCursor(Qt::ArrowCursor);
  if (clearable) {
    // Recorders in a column stay aligned whether or not a shortcut is set.
    auto policy = clear_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    clear_->setSizePolicy(policy);
  }
  held_->setToolTip(QString::fromUtf8(recorderHeldElsewhereToolTip));
  held_->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(held_);
  layout->addWidget(button_);
  layout->addWidget(clear_);
  connect(button_, &QPushButton::clicked, this, [this] {
    if (recording_.isRecording()) {
      stop();
    } else {
      start();
    }
  });
  connect(clear_, &QToolButton::clicked, this, [this] { write(LauncherHotKey{}); });
  // Another program took or let go of a chord: the label says what is true now.
  if (platform::services().notifications)
    heldChanged_ = platform::notifications().addObserver(
        platform::heldChordsDidChangeNotification, nullptr,
        platform::NotificationCenter::Delivery::mainQueue, [this](const platform::Notification&) {
          held_->setVisible(!recording_.isRecording() && heldElsewhere(hotKey_));
        });
  refresh();
}

ShortcutRecorder::~ShortcutRecorder() { stop(); }

void ShortcutRecorder::setHotKey(const LauncherHotKey& hotKey) {
  hotKey_ = hotKey;
  refresh();
}

void ShortcutRecorder::start() {
  recording_.start();
  heldModifierKeys_.clear();
  if (!monitoring_) {
    qApp->installEventFilter(this);
    monitoring_ = true;
  }
  // Where the desktop acts on chords before any window sees them, the keyboard is held
  // while recording so that they are recorded instead.
  keyboardRefused_ = false;
  if (auto* taps = platform::services().eventTaps; taps && !holdingKeyboard_) {
    holdingKeyboard_ = taps->hold(platform::EventTaps::Hold::keysToOwnWindows);
    keyboardRefused_ = !holdingKeyboard_;
  }
  // The person went to another application: the keyboard is theirs again. (The hold
  // itself takes the focus from the window for a moment, so the window's own focus
  // does not tell.)
  if (!activation_.active() && platform::services().workspace) {
    auto& workspace = platform::workspace();
    activation_ = workspace.notificationCenter().addObserver(
        std::string(platform::Workspace::didActivateApplication), nullptr,
        platform::NotificationCenter::Delivery::postingThread,
        [this](const platform::Notification& n) {
          const auto* app = std::any_cast<platform::RunningApplicationPtr>(&n.payload);
          if (app && *app &&
              (*app)->processIdentifier() == platform::workspace().ownProcessIdentifier())
            return;
          stop();
        });
  }
  refresh();
}

void ShortcutRecorder::stop() {
  recording_.stop();
  activation_.reset();
  if (holdingKeyboard_) {
    if (auto* taps = platform::services().eventTaps) taps->hold(platform::EventTaps::Hold::none);
    holdingKeyboard_ = false;
  }
  if (monitoring_) {
    qApp->removeEventFilter(this);
    monitoring_ = false;
  }
  refresh();
}

void ShortcutRecorder::write(const LauncherHotKey& hotKey) {
  hotKey_ = hotKey;
  refresh();
  if (onHotKeyChanged) onHotKeyChanged(hotKey);
}

void ShortcutRecorder::refresh() {
  button_->setText(QString::fromStdString(recording_.label(hotKey_)));
  button_->setToolTip(QString::fromStdString(
      recording_.isRecording() && keyboardRefused_ ? recorderKeyboardRefusedToolTip
                                                   : recording_.toolTip()));
  clear_->setVisible(recording_.showsClearButton(hotKey_));
  held_->setVisible(!recording_.isRecording() && heldElsewhere(hotKey_));
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type == QEvent::ShortcutOverride) {
    // Claims the key so that no menu shortcut fires while recording.
    event->accept();
    return true;
  }
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
    return QWidget::eventFilter(watched, event);
  }
  // Consumed at its first receiver, so each key event reaches the recorder once.
  auto& key = static_cast<QKeyEvent&>(*event);
  // What is recorded is a shortcut for the whole desktop, so it is read in the desktop's
  // terms: the Super key is Command there.
  auto code = modifierKeyCode(key);
  if (code) code = desktopChordKeyCode(*code);
  std::optional<LauncherHotKey> recorded;
  const bool wasRecording = recording_.isRecording();
  if (code) {
    if (type == QEvent::KeyPress) {
      heldModifierKeys_.insert(*code);
    } else {
      heldModifierKeys_.erase(*code);
    }
    if (!recording_.allowBareModifiers()) return true;
    ModifierFlags flags = 0;
    for (auto held : heldModifierKeys_) flags |= modifierFlagForKeyCode(held);
    recorded = recording_.handleFlagsChanged(*code, flags);
  } else if (type == QEvent::KeyPress) {
    auto translated = translateKeyEvent(key);
    if (!translated) return true;
    recorded = recording_.handleKeyDown(translated->keyCode, desktopChordFlags(translated->flags));
  } else {
    return true;
  }
  if (recorded) {
    stop();
    write(*recorded);
  } else if (wasRecording && !recording_.isRecording()) {
    stop();
  }
  return true;
}

void ShortcutRecorder::hideEvent(QHideEvent* event) {
  stop();
  QWidget::hideEvent(event);
}

}  // namespace orlune::input::ui
