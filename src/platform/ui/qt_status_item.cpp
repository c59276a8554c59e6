#include "platform/ui/qt_status_item.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include "platform/image_assets.h"

namespace orlune::platform::qt {
namespace {

int qtKey(char16_t c) {
  if (c >= 0xF704 && c <= 0xF717) return Qt::Key_F1 + (c - 0xF704);
  switch (c) {
    case u' ':
      return Qt::Key_Space;
    case u'\r':
      return Qt::Key_Return;
    case u'\t':
      return Qt::Key_Tab;
    case 0x1B:
      return Qt::Key_Escape;
    case 0x08:
      return Qt::Key_Backspace;
    case 0xF728:
      return Qt::Key_Delete;
    case 0xF702:
      return Qt::Key_Left;
    case 0xF703:
      return Qt::Key_Right;
    case 0xF700:
      return Qt::Key_Up;
    case 0xF701:
      return Qt::Key_Down;
    case 0xF729:
      return Qt::Key_Home;
    case 0xF72B:
      return Qt::Key_End;
    case 0xF72C:
      return Qt::Key_PageUp;
    case 0xF72D:
      return Qt::Key_PageDown;
    default:
      return QChar(c).toUpper().unicode();
  }
}

}  // namespace

QKeySequence keySequence(const std::u16string& key, std::uint64_t mask) {
  if (key.size() != 1) return QKeySequence();
  int mods = 0;
  if (mask & 0x100000) mods |= Qt::CTRL;
  if (mask & 0x80000) mods |= Qt::ALT;
  if (mask & 0x40000) mods |= Qt::META;
  if (mask & 0x20000) mods |= Qt::SHIFT;
  return QKeySequence(mods | qtKey(key[0]));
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
      watcher_([this] { trayChanged(); }) {
  tray_.setContextMenu(&qmenu_);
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
    QAction* action =
        qmenu_.addAction(iconFor(item->image(), tint), QString::fromStdString(item->title()));
    action->setShortcut(keySequence(item->keyEquivalent(), item->keyEquivalentModifierMask()));
    action->setShortcutVisibleInContextMenu(true);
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
