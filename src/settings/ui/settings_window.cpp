/*
 * Owns the Settings window: the platform window and its SettingsView are made on the first open
 * and reused, the window is centred on the main screen each time it opens from hidden, and it is
 * brought to the front. The title is pinned on every open and every tab change by steps queued on
 * the dispatcher; a shared alive flag lets steps that run after the object is gone return early.
 * writePicture renders the view at twice its size into a PNG file.
 */
#include "settings/ui/settings_window.h"

#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QSaveFile>

#include "app/window_chrome.h"
#include "platform/dispatch.h"
#include "platform/screens.h"
#include "platform/services.h"
#include "platform/windows.h"
#include "settings/ui/settings_view.h"

namespace orlune::settings::ui {

SettingsWindow::SettingsWindow() = default;

SettingsWindow::~SettingsWindow() {
  *alive_ = false;
  // Detaches the view before view_ destroys it, so the window never holds a deleted content view.
  if (window_) window_->setContentView(nullptr);
}

void SettingsWindow::open() {
  auto* server = platform::services().windows;
  // Without a window server, open does nothing and no view is made.
  if (!server) return;
  if (!window_) {
    platform::WindowStyle style;
    style.titled = style.closable = style.miniaturizable = true;
    window_ = server->makeWindow("settings", style);
    view_ = std::make_unique<SettingsView>();
    // Each tab change pins the title again.
    view_->onTabChanged = [this] { pinTitle(); };
    window_->setFrame(platform::Rect{0, 0, settingsWindowWidth, settingsWindowHeight}, false);
    window_->setContentView(view_.get());
  }
  // Centred only when hidden, so a window already on screen keeps the place the user moved it to.
  // Example: a visible frame with midX 720 gives x = 720 - 270 = 450.
  if (!window_->isVisible()) {
    if (auto* screens = platform::services().screens) {
      if (auto main = screens->mainScreen()) {
        const auto visible = main->visibleFrame;
        window_->setFrame(platform::Rect{visible.midX() - settingsWindowWidth / 2,
                                         visible.midY() - settingsWindowHeight / 2,
                                         settingsWindowWidth, settingsWindowHeight},
                          false);
      }
    }
  }
  window_->makeKeyAndOrderFront();
  window_->orderFrontRegardless();
  pinTitle();
}

bool SettingsWindow::isVisible() const { return window_ && window_->isVisible(); }

void SettingsWindow::pinTitle() {
  if (!window_) return;
  // Once now and once after the window settled: whatever names the window on a tab
  // change gives way to the one title.
  auto step = [alive = std::weak_ptr<bool>(alive_), this] {
    auto still = alive.lock();
    if (!still || !*still || !window_) return;
    app::WindowChrome::clearCenteredTitle(*window_);
    window_->setTitle(settingsWindowTitle);
  };
  auto& dispatch = platform::dispatch();
  dispatch.async(step);
  // The same step runs twice: on the next turn of the queue and again after titlePinDelay.
  dispatch.asyncAfter(titlePinDelay, step);
}

bool SettingsWindow::writePicture(const std::string& path) const {
  if (!view_ || !isVisible()) return false;
  // Twice the view's size with a device pixel ratio of 2, so rendering at logical size fills every
  // pixel; the fill gives the window background colour under the widgets.
  QImage image(view_->size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(view_->palette().color(QPalette::Window));
  view_->render(&image);
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!image.save(&file, "PNG")) {
    // Cancelling leaves any existing file at the path untouched; only commit replaces it.
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace orlune::settings::ui
