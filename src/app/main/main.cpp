/*
 * Entry point: parses the arguments, then either runs live on the desktop session behind a
 * single-instance lock, or plays a scenario file on the simulated desktop with offscreen Qt. The
 * exit status is 0 for help or when another instance already runs, 2 for bad usage, and 1 when
 * there is no desktop session. Otherwise it is whatever the chosen run returns.
 */
#include <QApplication>
#include <cstring>
#include <iostream>

#include "app/live/live_run.h"
#include "app/program/program.h"
#include "platform/linux/broken_pipes.h"
#include "platform/linux/instance_lock.h"
#include "platform/ui/qt_startup.h"

namespace {

void usage(std::ostream& out) {
  out << "usage: orlune\n"
         "       orlune --scenario FILE [--pictures DIR]\n"
         "       orlune --help\n"
         "\n"
         "With no arguments, runs on this desktop session as at login; stop it with\n"
         "\"Quit orlune\" in its status menu, Ctrl-C or SIGTERM.\n"
         "--scenario FILE  plays FILE on the simulated desktop and prints what the\n"
         "                 program did; --pictures DIR is where its pictures go.\n";
}

}  // namespace

int main(int argc, char** argv) {
  // A child or peer that went away must fail a write, not end the program.
  orlune::platform::linux_desktop::ignoreBrokenPipes();
  orlune::program::ProgramOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      usage(std::cout);
      return 0;
    } else if (std::strcmp(argv[i], "--scenario") == 0 && i + 1 < argc) {
      options.scenarioPath = argv[++i];
    } else if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc) {
      options.picturesDir = argv[++i];
    } else {
      usage(std::cerr);
      return 2;
    }
  }

  // Only a bare invocation runs live. "--pictures DIR" on its own reaches the empty-scenario check
  // and fails with usage.
  if (argc == 1) {
    if (!orlune::live::hasDesktopSession()) {
      std::cerr << "orlune: no desktop session to run on (neither DISPLAY nor WAYLAND_DISPLAY "
                   "is set).\nTo watch it on the simulated desktop instead: orlune --scenario "
                   "examples/tour.scenario\n";
      return 1;
    }
    // Two running at once would each rewrite the settings from their own memory.
    orlune::platform::linux_platform::InstanceLock lock;
    using Outcome = orlune::platform::linux_platform::InstanceLock::Outcome;
    // The lock lives in this scope, so it is held for the whole of runLive.
    if (lock.outcome() == Outcome::heldElsewhere) {
      std::cerr << "orlune: already running in this session";
      if (lock.holder()) std::cerr << " (process " << *lock.holder() << ")";
      std::cerr << "; this one stops\n";
      return 0;
    }
    // A failed check is reported, but the run goes on anyway.
    if (lock.outcome() == Outcome::failed)
      std::cerr << "orlune: cannot tell whether another orlune runs (" << lock.error()
                << "); starting anyway\n";
    QApplication app(argc, argv);
    return orlune::live::runLive(std::cerr);
  }

  if (options.scenarioPath.empty()) {
    usage(std::cerr);
    return 2;
  }
  // The program's windows are drawn offscreen on the simulated desktop.
  orlune::platform::qt::prepareOffscreenApplication();
  QApplication app(argc, argv);
  return orlune::program::runScenario(options, std::cout, std::cerr);
}
