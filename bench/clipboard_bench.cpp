// The clipboard history's poll when nothing was copied, and the capture of a 4K picture,
// split into what runs on the main thread and what runs on the image queue.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <random>

#include "allocation_count.h"
#include "clipboard/clipboard_history_store.h"
#include "platform/sim/sim_desktop.h"
#include "support/temp_folder.h"

namespace {

using orlune::clipboard::ClipboardHistoryStore;
using orlune::platform::Data;
namespace sim = orlune::platform::sim;

// App traits with only the name set; all other traits keep their defaults.
sim::AppTraits quill() {
  sim::AppTraits traits;
  traits.name = "Quill";
  return traits;
}

void BM_ClipboardPollTickUnchanged(benchmark::State& state) {
  sim::SimDesktop desktop;
  desktop.install();
  orlune::testing::TempFolder folder;
  auto app = desktop.workspace.launch(quill());
  // The text is copied before the store exists. Draining the dispatch then finishes the store's
  // startup work, so every timed poll meets an unchanged pasteboard.
  desktop.pasteboard.copyText(*app, "already recorded");
  ClipboardHistoryStore store(folder.path());
  desktop.dispatch.runUntilIdle();
  // Allocations are counted from after setup, so the figure covers the polls alone.
  std::size_t before = orlune::bench::allocationCount();
  for (auto _ : state) store.pollPasteboard();
  state.counters["allocs/tick"] =
      benchmark::Counter(static_cast<double>(orlune::bench::allocationCount() - before),
                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ClipboardPollTickUnchanged);

// Forwards to the simulated dispatch and times the work given to serial queues, which
// there runs on the main loop too; the rest of a turn is the main thread's.
class TimingDispatch final : public orlune::platform::Dispatch {
 public:
  // Holds the simulated dispatch by reference, so that dispatch must outlive this one.
  explicit TimingDispatch(sim::SimDispatch& inner) : inner_(inner) {}
  double now() const override { return inner_.now(); }
  double wallClock() const override { return inner_.wallClock(); }
  bool isMainThread() const override { return inner_.isMainThread(); }
  void async(orlune::platform::Task task) override { inner_.async(std::move(task)); }
  void syncMain(const orlune::platform::Task& task) override { inner_.syncMain(task); }
  std::shared_ptr<orlune::platform::WorkItem> asyncAfter(double s,
                                                         orlune::platform::Task t) override {
    return inner_.asyncAfter(s, std::move(t));
  }
  std::shared_ptr<orlune::platform::Timer> scheduleTimer(double i, bool r,
                                                         orlune::platform::Task t) override {
    return inner_.scheduleTimer(i, r, std::move(t));
  }
  // Only serial queues are replaced. Everything else forwards unchanged, so its time counts as the
  // main thread's.
  std::shared_ptr<orlune::platform::SerialQueue> makeSerialQueue(std::string label) override {
    return std::make_shared<Queue>(*this, std::move(label));
  }
  void globalAsync(orlune::platform::Task task) override { inner_.globalAsync(std::move(task)); }

  // Accumulates across queue tasks until the caller resets it.
  double queueSeconds = 0;

 private:
  class Queue final : public orlune::platform::SerialQueue {
   public:
    Queue(TimingDispatch& d, std::string label) : dispatch_(d), label_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    void async(orlune::platform::Task task) override {
      // The wrapper captures this, so the queue must outlive the posted task. The time is taken
      // when the task runs, not when it is posted.
      dispatch_.inner_.async([this, task = std::move(task)] { timed(task); });
    }
    // A synchronous task runs inline and is timed the same way.
    void sync(const orlune::platform::Task& task) override { timed(task); }

   private:
    void timed(const orlune::platform::Task& task) {
      auto start = std::chrono::steady_clock::now();
      task();
      dispatch_.queueSeconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    TimingDispatch& dispatch_;
    std::string label_;
  };
  sim::SimDispatch& inner_;
};

// A 3840 x 2160 picture that compresses like a screenshot: flat panels, gradients and
// a band of fine detail.
QImage screenshotLike() {
  QImage image(3840, 2160, QImage::Format_ARGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 3840, 2160);
  gradient.setColorAt(0, QColor(30, 60, 120));
  gradient.setColorAt(1, QColor(200, 140, 90));
  painter.fillRect(image.rect(), gradient);
  // Twelve panels spanning x = 200 to 3640, with hues from 0 to 330 degrees in steps of 30.
  for (int i = 0; i < 12; ++i)
    painter.fillRect(200 + i * 290, 300, 250, 1400, QColor::fromHsv(i * 30, 60, 240));
  painter.end();
  std::mt19937 random(7);
  // Rows 1800 to 1999 get random opaque colours from seed 7. This noise band resists compression.
  for (int y = 1800; y < 2000; ++y) {
    // The cast is valid because ARGB32 stores each pixel as one 32-bit word.
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < 3840; ++x) line[x] = 0xFF000000u | (random() & 0xFFFFFFu);
  }
  return image;
}

Data encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  // Copies the encoded bytes out of the QByteArray into the platform's Data type.
  return Data(bytes.begin(), bytes.end());
}

// Argument 0: a PNG on the pasteboard; 1: a TIFF, converted to PNG on the queue.
void BM_ClipboardCapture4KImage(benchmark::State& state) {
  const bool tiff = state.range(0) == 1;
  sim::SimDesktop desktop;
  // The timing wrapper is put in place of the dispatch in a copy of the desktop's services. The
  // store is made after that, so its serial queue comes from the wrapper.
  TimingDispatch timing(desktop.dispatch);
  desktop.install();
  auto services = desktop.services();
  services.dispatch = &timing;
  orlune::platform::install(services);
  orlune::testing::TempFolder folder;
  auto app = desktop.workspace.launch(quill());
  ClipboardHistoryStore store(folder.path());
  desktop.dispatch.runUntilIdle();

  QImage picture = screenshotLike();
  double mainSeconds = 0, queueSeconds = 0;
  int n = 0;
  for (auto _ : state) {
    // Editing the pixel, encoding the picture and copying it to the pasteboard are all excluded
    // from the timing.
    state.PauseTiming();
    // A pixel differs each time, so every capture is a new picture.
    picture.setPixel(n % 3840, 0, 0xFF000000u | std::uint32_t(n));
    Data bytes = encoded(picture, tiff ? "tiff" : "png");
    desktop.pasteboard.copyImage(*app, std::move(bytes),
                                 tiff ? orlune::platform::pasteboard_type::tiff
                                      : orlune::platform::pasteboard_type::png);
    // Reset here so queueSeconds holds only this capture's queue work.
    timing.queueSeconds = 0;
    state.ResumeTiming();

    auto start = std::chrono::steady_clock::now();
    store.pollPasteboard();
    desktop.dispatch.runUntilIdle();  // the queue's work and the merge after it
    double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Queue tasks run inside runUntilIdle on the same thread. Subtracting their time from the
    // total leaves the main thread's share.
    mainSeconds += total - timing.queueSeconds;
    queueSeconds += timing.queueSeconds;
    ++n;
  }
  // Expects one entry per capture, capped by the store's maximum.
  if (store.entries->size() != std::min<std::size_t>(n, ClipboardHistoryStore::maxEntries))
    state.SkipWithError("a capture was not recorded");
  // Per-capture averages in milliseconds over the n captures.
  state.counters["main_ms"] = mainSeconds * 1000 / n;
  state.counters["queue_ms"] = queueSeconds * 1000 / n;
}
BENCHMARK(BM_ClipboardCapture4KImage)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
