// orlune-screencapture: the capture tool the program starts for its screenshot actions
// on an X11 session. See capture_request.h for its arguments. Exits 0 once the capture is
// written (with -u it stays until another program takes the clipboard), 1 when the person
// cancelled, 2 on wrong arguments and 3 when nothing could be captured or written.

#include <xcb/xcb.h>

#include <QApplication>
#include <QClipboard>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "tools/screencapture/capture_files.h"
#include "tools/screencapture/capture_request.h"
#include "tools/screencapture/overlay_view.h"
#include "tools/screencapture/presenting.h"
#include "tools/screencapture/x_screen.h"

namespace {

using namespace orlune::screencapture;

constexpr int cancelled = 1, wrongArguments = 2, failed = 3;

int fail(const std::string& why) {
  std::cerr << "orlune-screencapture: " << why << "\n";
  return failed;
}

// What the person chose on the overlay, in the frozen picture's pixels.
std::optional<QRect> choose(const QImage& frozen, CaptureMode mode,
                            std::vector<ShownWindow> windows) {
  OverlayView view(frozen, mode, std::move(windows));
  std::optional<QRect> chosen;
  view.finished = [&chosen](std::optional<QRect> rect) {
    chosen = rect;
    QCoreApplication::exit(0);
  };
  view.show();
  QGuiApplication::exec();
  return chosen;
}

// Saved, on the clipboard and told; the placeholder goes. Runs until another program
// takes the clipboard, which this process serves till then.
int present(const CaptureRequest& request, const QImage& picture, const QByteArray& png) {
  auto saved = saveScreenshot(screenshotsFolder(), std::string_view(png.constData(), png.size()),
                              std::time(nullptr));
  if (!saved.path) std::cerr << "orlune-screencapture: not saved: " << saved.error << "\n";
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setImage(picture, QClipboard::Clipboard);
  if (saved.path) notify(savedNotification(*saved.path), *saved.path);
  std::error_code ec;
  std::filesystem::remove(request.path, ec);
  if (clipboard->ownsClipboard()) {
    QObject::connect(clipboard, &QClipboard::changed, [clipboard](QClipboard::Mode mode) {
      if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard()) QCoreApplication::exit(0);
    });
    QGuiApplication::exec();
  }
  flushNotifications();
  return saved.path ? 0 : failed;
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.request) {
    std::cerr << "orlune-screencapture: " << parsed.error << "\n" << usageText;
    return wrongArguments;
  }
  const CaptureRequest& request = *parsed.request;

  // Qt reads none of the tool's arguments. Widgets only for the overlay: the others
  // start sooner without them.
  int qtArgc = 1;
  const bool overlay = request.mode == CaptureMode::area || request.mode == CaptureMode::window;
  std::unique_ptr<QGuiApplication> app = overlay ? std::make_unique<QApplication>(qtArgc, argv)
                                                 : std::make_unique<QGuiApplication>(qtArgc, argv);
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return fail("needs an X11 session");
  xcb_connection_t* connection = x11->connection();
  char* host = nullptr;
  int display = 0, screenNumber = 0;
  if (xcb_parse_display(nullptr, &host, &display, &screenNumber)) std::free(host);
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber && roots.rem > 1; ++i) xcb_screen_next(&roots);
  XScreen screen(connection, roots.data->root);

  QImage picture;
  switch (request.mode) {
    case CaptureMode::fullScreen:
      picture = screen.grab(screen.bounds());
      break;
    case CaptureMode::windowById: {
      auto frame = screen.frameOf(request.windowId);
      if (!frame) return fail("window " + std::to_string(request.windowId) + " is not on screen");
      picture = screen.grab(frame->intersected(screen.bounds()));
      break;
    }
    case CaptureMode::area:
    case CaptureMode::window: {
      // Frozen before anything of ours shows.
      QImage frozen = screen.grab(screen.bounds());
      if (frozen.isNull()) return fail("the screen cannot be read");
      auto windows = request.mode == CaptureMode::window ? screen.shownWindows()
                                                         : std::vector<ShownWindow>{};
      auto chosen = choose(frozen, request.mode, std::move(windows));
      if (!chosen || chosen->isEmpty()) return cancelled;
      picture = frozen.copy(*chosen);
      break;
    }
  }
  if (picture.isNull()) return fail("the screen cannot be read");

  const QByteArray png = encodePng(picture);
  if (png.isEmpty()) return fail("the picture cannot be encoded");
  auto written = orlune::platform::writeFileAtomically(
      request.path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
  if (!written.ok()) return fail(request.path + ": " + written.description());
  return request.present ? present(request, picture, png) : 0;
}
