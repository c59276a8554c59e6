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
#include <future>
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

xcb_window_t rootOf(xcb_connection_t* connection, int screenNumber) {
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber && roots.rem > 1; ++i) xcb_screen_next(&roots);
  return roots.data->root;
}

// The screen as it was when the action started, with the windows on it for the overlay.
struct Frozen {
  QImage picture;
  std::vector<ShownWindow> windows;
};

// Read on a connection of its own while Qt starts, which takes longer.
Frozen freeze(CaptureMode mode) {
  Frozen frozen;
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  if (!xcb_connection_has_error(connection)) {
    XScreen screen(connection, rootOf(connection, screenNumber));
    frozen.picture = screen.grab(screen.bounds());
    if (mode == CaptureMode::window) frozen.windows = screen.shownWindows();
  }
  // The picture keeps its own memory.
  xcb_disconnect(connection);
  return frozen;
}

// What the person chose on the overlay, in the frozen picture's pixels.
std::optional<QRect> choose(Frozen frozen, CaptureMode mode) {
  OverlayView view(std::move(frozen.picture), mode, std::move(frozen.windows));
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
  std::future<Frozen> early;
  if (request.mode != CaptureMode::windowById)
    early = std::async(std::launch::async, freeze, request.mode);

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
  XScreen screen(connection, rootOf(connection, screenNumber));

  QImage picture;
  switch (request.mode) {
    case CaptureMode::fullScreen:
      picture = early.get().picture;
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
      Frozen frozen = early.get();
      if (frozen.picture.isNull()) return fail("the screen cannot be read");
      const QImage whole = frozen.picture;
      auto chosen = choose(std::move(frozen), request.mode);
      if (!chosen || chosen->isEmpty()) return cancelled;
      picture = whole.copy(*chosen);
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
