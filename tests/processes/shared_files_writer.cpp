// One of several processes of one user saving the same settings folder at once, through
// the program's own store and settings on a real clock, for the tests that start many.
// Each round waits for a byte on standard input (the test releases every process at
// once), makes one change, waits until its save has landed and writes "saved" on
// standard output. At end of input it reads the files once more and writes what it holds:
// "snippets N" or "settings N" (its own keys and the others').
// Usage: orlune-test-shared-files-writer FOLDER NAME snippets|settings
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "platform/defaults.h"
#include "platform/linux/file_defaults.h"
#include "platform/linux/inotify_file_watch.h"
#include "platform/linux/qt_dispatch.h"
#include "platform/linux/stderr_feedback.h"
#include "platform/notifications.h"
#include "platform/services.h"
#include "snippets/snippet_store.h"

using namespace orlune;

namespace {

// Runs the event loop until `done` holds, looking every millisecond.
void runUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  look.start(1);
  if (!done()) loop.exec();
}

bool nextRound() {
  char go = 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &go, 1);
    if (n == 1) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FOLDER NAME snippets|settings\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::string name = argv[2];
  const bool snippets = std::string(argv[3]) == "snippets";
  QCoreApplication app(argc, argv);
  platform::linux_platform::QtDispatch dispatch;
  platform::linux_platform::StderrLogger logger;
  platform::NotificationCenter notifications{dispatch};
  platform::linux_platform::InotifyFileWatch watch;
  platform::UserDefaults defaults(
      notifications, std::make_unique<platform::linux_platform::FileDefaultsPersistence>(
                         folder / "defaults.json", &logger));
  platform::Services services;
  services.defaults = &defaults;
  services.notifications = &notifications;
  services.dispatch = &dispatch;
  services.logger = &logger;
  services.fileWatch = &watch;
  platform::install(services);
  defaults.watchStoredFiles(watch);
  auto store = snippets ? std::make_unique<snippets::SnippetStore>(defaults) : nullptr;

  auto saved = [&] { return defaults.savedGeneration() == defaults.generation(); };
  for (int round = 0; nextRound(); ++round) {
    const std::string id = name + "-" + std::to_string(round);
    if (store)
      store->add(id, id, {snippets::SnippetContentBlock::text("from " + id)});
    else
      defaults.set(name, std::int64_t{round});
    runUntil(saved);
    std::printf("saved\n");
    std::fflush(stdout);
  }
  // What the others saved last, as this process follows the files.
  runUntil([&] { return defaults.reloadIfChanged() && saved(); });
  if (store)
    std::printf("snippets %zu\n", store->snippets->size());
  else
    std::printf("settings %zu\n", defaults.storedSnapshot().size());
  return 0;
}
