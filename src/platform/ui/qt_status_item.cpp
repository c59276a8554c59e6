#include "platform/ui/qt_status_item.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>

#include "input/ui/qt_key_codes.h"
#include "platform/dispatch.h"
#include "platform/image_assets.h"
#include "platform/services.h"

namespace orlune::platform::qt {
// While the menu is open it holds the keyboard: a press of an item's key equivalent
// closes the menu and runs the item, as choosing it does.
class QtStatusItem::KeyFilter final : public QObject {
 public:
  explicit KeyFilter(QtStatusItem& item) : item_(item) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !item_.menu_)
      return QObject::eventFilter(watched, event);
    // Alt alone would close the menu, as it leaves a menu bar: it begins a chord here.
    const int pressed = static_cast<QKeyEvent&>(*event).key();
    if (pressed == Qt::Key_Alt || pressed == Qt::Key_AltGr) return true;
    const auto key = input::ui::translateKeyEvent(static_cast<QKeyEvent&>(*event));
    if (!key) return QObject::eventFilter(watched, event);
    // A key equivalent is a desktop chord: Super is Command, Ctrl is Control.
    auto item = item_.menu_->itemForKey(key->keyCode, input::ui::desktopChordFlags(key->flags));
    if (!item) return QObject::eventFilter(watched, event);
    // Run once the menu has closed and let go of the keyboard, as a click's choice is,
    // so that what the item opens keeps the focus.
    item_.qmenu_.close();
    dispatch().async([weak = std::weak_ptr<MenuItem>(item)] {
      if (auto chosen = weak.lock()) chosen->perform();
    });
    return true;
  }

 private:
  QtStatusItem& item_;
};

QString actionText(const MenuItem& item) {
  QString text = QString::fromStdString(item.title());
  const std::string chord = keyEquivalentText(item.keyEquivalent(), item.keyEquivalentModifierMask());
  // The menu shows what follows a tab in its shortcut column.
  if (!chord.empty()) text += QLatin1Char('\t') + QString::fromStdString(chord);
  return text;
}

QIcon iconFor(const Image& image, const QColor& tint) {
  if (!image) return QIcon();
  QImage pixels = *image.qimage();
  if (isTemplateImage(image)) {
    pixels = pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&pixels);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), pixels.deviceIndependentSize()), tint);
  }
  return QIcon(QPixmap::fromImage(pixels));
}

TrayWatcher::TrayWatcher(std::function<void()> changed) : changed_(std::move(changed)) {
  // The xcb platform tells through its native interface, a QObject whose own header is
  // private to Qt; other platforms have no such signal, and nothing is connected.
  auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
  if (native && native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0)
    connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(trayChanged()));
}

void TrayWatcher::trayChanged() {
  changed_();
}

QtStatusItem::QtStatusItem(std::function<void()> trayAppeared)
    : trayAppeared_(std::move(trayAppeared)),
      trayAvailable_(QSystemTrayIcon::isSystemTrayAvailable()),
      watcher_([this] { trayChanged(); }),
      keyFilter_(std::make_unique<KeyFilter>(*this)) {
  tray_.setContextMenu(&qmenu_);
  qmenu_.installEventFilter(keyFilter_.get());
  QObject::connect(&qmenu_, &QMenu::aboutToShow, [this] {
    if (menu_) menu_->aboutToOpen();
  });
  // A left click opens the menu too, where the right button alone would.
  QObject::connect(&tray_, &QSystemTrayIcon::activated, [this](auto reason) {
    if (reason == QSystemTrayIcon::Trigger && !qmenu_.isVisible()) qmenu_.popup(QCursor::pos());
  });
  // Shown once it has an icon (Qt refuses an empty one); Qt embeds it in a tray that
  // starts later.
}

void QtStatusItem::trayChanged() {
  const bool shown = QSystemTrayIcon::isSystemTrayAvailable();
  const bool appeared = shown && !trayAvailable_;
  trayAvailable_ = shown;
  if (appeared && trayAppeared_) trayAppeared_();
}

QtStatusItem::~QtStatusItem() {
  if (menu_) menu_->onChange = nullptr;
  tray_.hide();
}

void QtStatusItem::setMenu(std::shared_ptr<Menu> menu) {
  if (menu_) menu_->onChange = nullptr;
  menu_ = std::move(menu);
  if (menu_) menu_->onChange = [this] { rebuildMenu(); };
  rebuildMenu();
}

void QtStatusItem::rebuildMenu() {
  qmenu_.clear();
  if (!menu_) return;
  const QColor tint = QApplication::palette().color(QPalette::WindowText);
  for (const auto& item : menu_->items()) {
    if (item->isSeparator()) {
      qmenu_.addSeparator();
      continue;
    }
    QAction* action = qmenu_.addAction(iconFor(item->image(), tint), actionText(*item));
    action->setEnabled(item->isEnabled());
    std::weak_ptr<MenuItem> weak = item;
    QObject::connect(action, &QAction::triggered, [weak] {
      if (auto it = weak.lock()) it->perform();
    });
  }
}

void QtStatusItem::setImage(Image image) {
  image_ = std::move(image);
  refreshIcon();
}

void QtStatusItem::setTitle(std::string title) {
  title_ = std::move(title);
  refreshIcon();
}

void QtStatusItem::setToolTip(std::string toolTip) {
  toolTip_ = std::move(toolTip);
  tray_.setToolTip(QString::fromStdString(toolTip_));
}

void QtStatusItem::setFont(ButtonFont font) {
  font_ = font;
  refreshIcon();
}

void QtStatusItem::refreshIcon() {
  const QColor tint = QApplication::palette().color(QPalette::WindowText);
  if (title_.empty()) {
    QIcon icon = iconFor(image_, tint);
    if (icon.isNull()) {
      tray_.hide();
    } else {
      tray_.setIcon(icon);
      tray_.show();
    }
    return;
  }
  QImage drawn(44, 44, QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  QPainter p(&drawn);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  if (font_.monospacedDigits) font.setStyleHint(QFont::Monospace);
  font.setWeight(static_cast<QFont::Weight>(font_.weight));
  font.setPixelSize(title_.size() > 2 ? 20 : 30);
  p.setFont(font);
  p.setPen(tint);
  p.drawText(drawn.rect(), Qt::AlignCenter, QString::fromStdString(title_));
  p.end();
  tray_.setIcon(QIcon(QPixmap::fromImage(drawn)));
  tray_.show();
}

}  // namespace orlune::platform::qt
