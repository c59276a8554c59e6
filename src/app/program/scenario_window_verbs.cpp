/*
 * Registers the scenario verbs for the simulated desktop: screens, the mouse, other applications'
 * windows, the status menu, and the title-bar buttons of the program's own windows, with
 * expectations on window state and on frames. Setup hooks the desktop's record and effect
 * callbacks to the runner's emit, so each desktop effect appears in the scenario output. It also
 * routes simulated mouse and key input to the Qt content views. The lambdas capture the runner by
 * reference.
 */
#include "app/program/scenario_window_verbs.h"

#include <cmath>

#include "app/program/scenario_runner.h"
#include "platform/sim/sim_desktop.h"
#include "platform/ui/sim_keys.h"
#include "platform/ui/sim_mouse.h"

namespace orlune::program {
namespace {

platform::Rect rectArgs(const ScenarioLine& l, std::size_t first) {
  // Reads four numbers from `first` on, in the order X Y W H.
  return platform::Rect{numberArg(l, first), numberArg(l, first + 1), numberArg(l, first + 2),
                        numberArg(l, first + 3)};
}

bool nearlyEqual(const platform::Rect& a, const platform::Rect& b) {
  // Each of x, y, width and height may differ by less than 0.01, so 100.004 matches 100.
  auto close = [](double x, double y) { return std::abs(x - y) < 0.01; };
  return close(a.minX(), b.minX()) && close(a.minY(), b.minY()) && close(a.width(), b.width()) &&
         close(a.height(), b.height());
}

}  // namespace

void addWindowVerbs(ScenarioRunner& r) {
  auto& desktop = r.desktop();
  auto emit = [&r](const std::string& s) { r.emit(s); };
  // Each window record is emitted in its described form.
  desktop.windows.onRecord = [&r](const platform::sim::WindowRecord& rec) {
    r.emit(platform::sim::describe(rec));
  };
  platform::qt::deliverMouseToContentViews(desktop.windows);
  platform::qt::deliverKeysToContentViews(desktop.windows);
  desktop.statusBar.onRecord = [&r](const std::string& s) { r.emit("status item: " + s); };
  desktop.accessibility.onEffect = emit;
  desktop.hotKeys.onEffect = emit;
  desktop.power.onEffect = emit;
  desktop.loginItem.onEffect = emit;

  // screen add X Y W H [visible X Y W H] | screen clear
  r.addAction("screen", [&r](const ScenarioLine& l) {
    auto& screens = r.desktop().screens;
    if (wordArg(l, 0) == "clear") {
      expectArgCount(l, 1, 1);
      // Clearing empties the screen list, so the next screen added is numbered 1 again.
      screens.setScreens({});
      return;
    }
    if (l.args[0] != "add") badLine("write: screen add X Y W H [visible X Y W H], or screen clear");
    // Either five arguments (add X Y W H) or ten (with visible X Y W H).
    if (l.args.size() != 5 && l.args.size() != 10)
      badLine("write: screen add X Y W H [visible X Y W H]");
    auto frame = rectArgs(l, 1);
    if (frame.isEmpty()) badLine("a screen needs a width and a height");
    // Screens are numbered from 1, in the order they are added.
    auto number = static_cast<std::uint32_t>(screens.screens().size() + 1);
    auto screen = platform::sim::SimScreens::makeScreen(frame, number);
    if (l.args.size() == 10) {
      if (l.args[5] != "visible") badLine("write: screen add X Y W H visible X Y W H");
      // Without "visible", the screen keeps the visible frame that makeScreen gave it.
      screen.visibleFrame = rectArgs(l, 6);
    }
    screens.addScreen(screen);
  });
  r.addAction("mouse", [&r](const ScenarioLine& l) {
    expectArgCount(l, 2, 2);
    r.desktop().screens.moveMouse({numberArg(l, 0), numberArg(l, 1)});
  });
  // window APP "TITLE" X Y W H: the application opens a window, which takes the focus.
  r.addAction("window", [&r](const ScenarioLine& l) {
    expectArgCount(l, 6, 6);
    auto app = r.desktop().workspace.find(l.args[0]);
    if (!app) badLine("no running application called " + quoted(l.args[0]));
    // The window is added under the application's process identifier and is found again that way
    // by "expect frame".
    r.desktop().accessibility.addWindow(app->processIdentifier(), l.args[1], rectArgs(l, 2));
  });
  // menu "TITLE": the person opens the status menu and chooses a row.
  r.addAction("menu", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    auto* item = r.desktop().statusBar.item();
    if (!item) badLine("the program shows no status item");
    // The menu is opened before choosing, as a person must open it first.
    item->openMenu();
    if (!item->choose(l.args[0])) badLine("the status menu has no row " + quoted(l.args[0]));
  });

  // minimise WINDOW, close WINDOW: the buttons in the title bar of one of the program's
  // windows.
  auto ownWindow = [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    // Found among the program's own windows by name; an unknown name fails the line.
    auto* window = r.desktop().windows.find(l.args[0]);
    if (!window) badLine("the program has no window " + quoted(l.args[0]));
    return window;
  };
  r.addAction("minimise", [ownWindow](const ScenarioLine& l) { ownWindow(l)->miniaturize(); });
  r.addAction("close", [ownWindow](const ScenarioLine& l) { ownWindow(l)->performClose(); });
  // expect window WINDOW shown|minimised|hidden
  r.addExpectation("window", [&r](const ScenarioLine& l) {
    expectArgCount(l, 2, 2);
    const std::string& wanted = l.args[1];
    if (wanted != "shown" && wanted != "minimised" && wanted != "hidden")
      badLine("write: expect window NAME shown, minimised or hidden");
    auto* window = r.desktop().windows.find(l.args[0]);
    // A missing window counts as hidden. Visibility is tested before minimising, and a window that
    // is neither visible nor minimised is hidden.
    std::string state = !window                   ? "hidden"
                        : window->isVisible()     ? "shown"
                        : window->isMiniaturized() ? "minimised"
                                                   : "hidden";
    if (state != wanted) expectationFailed("the window " + l.args[0] + " is " + state);
  });

  // expect frame APP "TITLE" X Y W H
  r.addExpectation("frame", [&r](const ScenarioLine& l) {
    expectArgCount(l, 6, 6);
    auto app = r.desktop().workspace.find(l.args[0]);
    if (!app) badLine("no running application called " + quoted(l.args[0]));
    auto window = r.desktop().accessibility.window(app->processIdentifier(), l.args[1]);
    if (!window) badLine(l.args[0] + " has no window " + quoted(l.args[1]));
    // The comparison is made with nearlyEqual's 0.01 tolerance.
    if (!nearlyEqual(window->frame, rectArgs(l, 2)))
      expectationFailed("the window's frame is " + platform::describe(window->frame));
  });
}

}  // namespace orlune::program
