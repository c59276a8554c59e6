#include "platform/ui/qt_windows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>
#include <QVBoxLayout>

#include "platform/ui/qt_geometry.h"

namespace orlune::platform::qt {
namespace {

constexpr int screenSaverLevel = 1000;

Qt::WindowFlags flagsFor(const WindowStyle& s) {
  Qt::WindowFlags flags = s.panel ? Qt::Tool : Qt::Window;
  if (!s.titled) flags |= Qt::FramelessWindowHint;
  if (s.floating || s.level > 0) flags |= Qt::WindowStaysOnTopHint;
  // A non-activating panel that takes the keyboard still needs the focus on these desktops.
  if (s.nonActivating && !s.canBecomeKey) flags |= Qt::WindowDoesNotAcceptFocus;
  // A panel over everything that never takes the keyboard is the window manager's
  // business in nothing: it is mapped as it is (no frame to build, no focus to give),
  // and keeps above the other windows as long as it is shown.
  if (s.panel && s.nonActivating && !s.canBecomeKey && s.level >= screenSaverLevel)
    flags |= Qt::X11BypassWindowManagerHint;
  if (!s.hasShadow) flags |= Qt::NoDropShadowWindowHint;
  if (s.titled && !s.miniaturizable) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (s.titled && s.closable) flags |= Qt::WindowCloseButtonHint;
  if (s.titled && s.miniaturizable) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

}  // namespace

// The close button (and performClose) send a close event; the owner's query may keep
// the window open. Moves and the loss of activation go to the window's delegate.
class QtWindow::CloseFilter final : public QObject {
 public:
  explicit CloseFilter(QtWindow& window) : window_(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Close:
        if (window_.shouldClose_ && !window_.shouldClose_()) {
          event->ignore();
          return true;
        }
        break;
      case QEvent::Move:
        if (watched == window_.host_.get()) window_.notifyDidMove();
        break;
      case QEvent::Resize:
        if (watched == window_.host_.get()) window_.cutToOutline();
        break;
      case QEvent::KeyPress:
        // A window with a close button closes with Ctrl+W, as windows on these desktops
        // do: whatever key its content leaves comes here, also before the window knows
        // itself active.
        if (watched == window_.host_.get() && window_.closesWithKey(*static_cast<QKeyEvent*>(event))) {
          window_.performClose();
          return true;
        }
        break;
      case QEvent::WindowDeactivate:
        if (watched == window_.host_.get()) window_.notifyDidResignKey();
        break;
      case QEvent::MouseButtonPress:
        // A press that no control of the content took drags the whole window.
        if (watched == window_.content_ && window_.style_.movableByWindowBackground &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
          if (auto* handle = window_.host_->windowHandle()) handle->startSystemMove();
          return true;
        }
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QtWindow& window_;
};

QtWindow::QtWindow(std::string name, const WindowStyle& style)
    : style_(style),
      host_(std::make_unique<QWidget>(nullptr, flagsFor(style))),
      closeFilter_(std::make_unique<CloseFilter>(*this)) {
  host_->installEventFilter(closeFilter_.get());
  host_->setObjectName(QString::fromStdString(name));
  host_->setAttribute(Qt::WA_ShowWithoutActivating, style.nonActivating);
  host_->setAttribute(Qt::WA_TranslucentBackground, !style.opaque);
  host_->setAttribute(Qt::WA_TransparentForMouseEvents, style.ignoresMouseEvents);
  auto* layout = new QVBoxLayout(host_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

QtWindow::~QtWindow() {
  // The content belongs to whoever made it.
  if (content_) {
    content_->removeEventFilter(closeFilter_.get());
    content_->setParent(nullptr);
  }
}

bool QtWindow::closesWithKey(const QKeyEvent& event) const {
  if (!style_.titled || !style_.closable || style_.panel || event.key() != Qt::Key_W) return false;
  return (event.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

Rect QtWindow::frame() const {
  return fromQt(QRectF(host_->geometry()));
}

void QtWindow::setFrame(const Rect& frame, bool display) {
  host_->setGeometry(toQt(frame).toAlignedRect());
  // A hidden window hears of its new size only once shown: cut it now.
  cutToOutline();
  if (display) host_->update();
}

void QtWindow::setCompositing(bool compositing) {
  if (compositing_ == compositing) return;
  compositing_ = compositing;
  cutToOutline();
}

void QtWindow::cutToOutline() {
  if (style_.opaque || style_.cornerRadius <= 0) return;
  if (compositing_) {
    host_->clearMask();
    return;
  }
  QPainterPath outline;
  outline.addRoundedRect(QRectF(host_->rect()), style_.cornerRadius, style_.cornerRadius);
  host_->setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void QtWindow::orderFrontRegardless() {
  if (isMiniaturized()) deminiaturize();
  host_->show();
  host_->raise();
}

void QtWindow::makeKeyAndOrderFront() {
  orderFrontRegardless();
  host_->activateWindow();
}

void QtWindow::orderOut() {
  host_->hide();
  // Shown again later, it comes back as a normal window.
  host_->setWindowState(host_->windowState() & ~Qt::WindowMinimized);
}

void QtWindow::miniaturize() {
  if (host_->isVisible()) host_->showMinimized();
}

void QtWindow::deminiaturize() {
  if (!isMiniaturized()) return;
  host_->setWindowState(host_->windowState() & ~Qt::WindowMinimized);
  host_->show();
}

void QtWindow::performClose() {
  if (!style_.closable || !host_->isVisible()) return;
  host_->close();
}

void QtWindow::setContentView(QWidget* view) {
  if (content_ == view) return;
  if (content_) {
    host_->layout()->removeWidget(content_);
    content_->removeEventFilter(closeFilter_.get());
    content_->setParent(nullptr);
  }
  content_ = view;
  if (view) {
    host_->layout()->addWidget(view);
    if (style_.movableByWindowBackground) view->installEventFilter(closeFilter_.get());
  }
}

void QtWindow::setTitle(std::string title) {
  title_ = std::move(title);
  showTitle();
}

void QtWindow::setTitleVisible(bool visible) {
  titleVisible_ = visible;
  showTitle();
}

void QtWindow::setTitleBarSubviewText(std::size_t index, std::string text) {
  if (index < titleBar_.size()) titleBar_[index].text = std::move(text);
  showTitle();
}

void QtWindow::addCenteredTitleLabel(std::string identifier, std::string text) {
  titleBar_.push_back(TitleBarView{std::move(identifier), true, std::move(text)});
  showTitle();
}

void QtWindow::removeTitleBarSubview(std::size_t index) {
  if (index < titleBar_.size()) titleBar_.erase(titleBar_.begin() + static_cast<long>(index));
  showTitle();
}

// The window manager draws the title bar: it shows the centred label's text when the
// own title is hidden (desktops centre titles themselves).
void QtWindow::showTitle() {
  std::string shown = titleVisible_ ? title_ : std::string();
  if (!titleVisible_)
    for (const auto& v : titleBar_)
      if (v.isTextField) shown = v.text;
  host_->setWindowTitle(QString::fromStdString(shown));
}

std::shared_ptr<Window> QtWindowServer::makeWindow(std::string name, const WindowStyle& style) {
  auto window = std::make_shared<QtWindow>(std::move(name), style);
  window->setCompositing(compositing_);
  std::erase_if(made_, [](const auto& w) { return w.expired(); });
  made_.push_back(window);
  return window;
}

std::vector<Window*> QtWindowServer::appWindows() const {
  std::vector<Window*> out;
  for (const auto& weak : made_)
    if (auto window = weak.lock()) out.push_back(window.get());
  return out;
}

void QtWindowServer::setCompositing(bool compositing) {
  compositing_ = compositing;
  for (const auto& weak : made_)
    if (auto window = weak.lock()) window->setCompositing(compositing);
}

bool QtAppShell::sendAction(std::string_view action) {
  auto it = handlers_.find(action);
  if (it == handlers_.end() || !it->second) return false;
  it->second();
  return true;
}

void QtAppShell::terminate() {
  QCoreApplication::quit();
}

}  // namespace orlune::platform::qt
