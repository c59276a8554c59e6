// The capture tool on a real X server (best on a 1920 × 1080 one, such as
// xvfb-run -s "-screen 0 1920x1080x24"): the whole screen captured to its PNG file, and
// the time from starting an area capture until its overlay shows.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/atomic_file.h"
#include "tools/screencapture/presenting.h"
#include "tools/screencapture/x_screen.h"

namespace {

using namespace orlune::screencapture;

// A desktop as a person has it: a gradient wallpaper, windows of text and a photograph
// of noise, so that the PNG has real work to do.
class Desktop final : public QWidget {
 public:
  Desktop()
      : QWidget(nullptr, Qt::FramelessWindowHint | Qt::BypassWindowManagerHint) {
    setGeometry(QGuiApplication::primaryScreen()->geometry());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient wallpaper(0, 0, width(), height());
    wallpaper.setColorAt(0, QColor(40, 60, 110));
    wallpaper.setColorAt(1, QColor(150, 80, 120));
    p.fillRect(rect(), wallpaper);
    for (int w = 0; w < 3; ++w) {
      QRect window(80 + w * 560, 80 + w * 60, 760, 820);
      p.fillRect(window, QColor(250, 250, 248));
      p.fillRect(window.x(), window.y(), window.width(), 32, QColor(225, 225, 230));
      p.setPen(QColor(30, 30, 30));
      for (int line = 0; line < 45; ++line)
        p.drawText(window.x() + 16, window.y() + 56 + line * 17,
                   QStringLiteral("%1  The quick brown fox jumps over the lazy dog, line %2 of the "
                                  "document in window %3.")
                       .arg(line * 7919 % 1000)
                       .arg(line)
                       .arg(w));
    }
    QImage photo(420, 300, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < photo.height(); ++y)
      for (int x = 0; x < photo.width(); ++x) {
        seed = seed * 1664525u + 1013904223u;
        photo.setPixel(x, y, qRgb((x + (seed >> 28)) & 255, (y + (seed >> 24 & 15)) & 255, 128));
      }
    p.drawImage(1300, 650, photo);
  }
};

bool spinUntil(const std::function<bool()>& condition, int milliseconds = 10000) {
  QDeadlineTimer deadline(milliseconds);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

struct Screen {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  XScreen screen{connection, root};
  Desktop desktop;
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("orlune-capture-bench-" + std::to_string(::getpid()));
  Screen() {
    desktop.show();
    // Shown once its wallpaper is on the screen.
    spinUntil([&] {
      QImage corner = screen.grab(QRect(0, 0, 1, 1));
      return !corner.isNull() && corner.pixelColor(0, 0) != QColor(Qt::black);
    });
  }
};

// Made once and never destroyed: its window must not outlive the Qt application.
Screen& shared() {
  static Screen* s = new Screen;
  return *s;
}

void FullScreenCaptureToItsFile(benchmark::State& state) {
  Screen& s = shared();
  const QRect bounds = s.screen.bounds();
  std::filesystem::create_directories(s.folder);
  std::size_t bytes = 0;
  for (auto _ : state) {
    QImage picture = s.screen.grab(bounds);
    QByteArray png = encodePng(picture);
    auto written = orlune::platform::writeFileAtomically(
        s.folder / "full.png", std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    if (picture.isNull() || !written.ok()) state.SkipWithError("the capture failed");
    bytes = static_cast<std::size_t>(png.size());
  }
  std::filesystem::remove_all(s.folder);
  state.counters["width"] = bounds.width();
  state.counters["height"] = bounds.height();
  state.counters["png_kB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(FullScreenCaptureToItsFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Its parts: reading the screen, and the PNG.
void FullScreenGrabOnly(benchmark::State& state) {
  Screen& s = shared();
  for (auto _ : state) benchmark::DoNotOptimize(s.screen.grab(s.screen.bounds()));
}
BENCHMARK(FullScreenGrabOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

double childrenCpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// From starting the tool for an area until its dimmed overlay is on the screen. The
// CPU column is this process's polling; tool_cpu_ms is the tool's own, from its start
// until it is stopped once the overlay shows.
void AreaOverlayShownAfterTheAction(benchmark::State& state) {
  Screen& s = shared();
  const QPoint probe(5, 5);
  const QColor before = s.screen.grab(QRect(probe, QSize(1, 1))).pixelColor(0, 0);
  std::filesystem::create_directories(s.folder);
  const double cpuBefore = childrenCpuMilliseconds();
  for (auto _ : state) {
    QProcess tool;
    tool.start(QStringLiteral(ORLUNE_SCREENCAPTURE),
               {QStringLiteral("-i"), QString::fromStdString((s.folder / "area.png").string())});
    bool shown = spinUntil([&] {
      QImage pixel = s.screen.grab(QRect(probe, QSize(1, 1)));
      return !pixel.isNull() && pixel.pixelColor(0, 0) != before;
    });
    state.PauseTiming();
    if (!shown) state.SkipWithError("the overlay did not show");
    tool.kill();
    tool.waitForFinished();
    std::filesystem::remove(s.folder / "area.png");
    spinUntil([&] { return s.screen.grab(QRect(probe, QSize(1, 1))).pixelColor(0, 0) == before; });
    state.ResumeTiming();
  }
  state.counters["tool_cpu_ms"] =
      (childrenCpuMilliseconds() - cpuBefore) / static_cast<double>(state.iterations());
  std::filesystem::remove_all(s.folder);
}
BENCHMARK(AreaOverlayShownAfterTheAction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

}  // namespace
