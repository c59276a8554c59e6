/*
 * Registers the verbs that install simulated applications, add files to the simulated file index,
 * drive the launcher's engine, and check its rows, selection, query and panel frame. Each launcher
 * action reaches the engine through the delegate callback and applies one change. It then settles
 * the runner and prints the resulting rows, so the scenario's output records each state the engine
 * reaches. Row kinds use the words in kindWords both when printed and when expected, and rows
 * compare as their printed text.
 */
#include "app/program/scenario_launcher_verbs.h"

#include <array>
#include <cmath>
#include <utility>

#include "app/program/scenario_runner.h"
#include "app/ui/app_delegate.h"
#include "launcher/launcher_engine.h"
#include "launcher/ui/launcher_controller.h"
#include "platform/sim/sim_desktop.h"

namespace orlune::program {
namespace {

using launcher::LauncherItem;
using Kind = LauncherItem::Kind;

// Gives the scenario word for each row kind; Kind::command is written "window". Expectations
// accept only these words.
constexpr std::array<std::pair<Kind, const char*>, 10> kindWords{{
    {Kind::app, "app"},
    {Kind::command, "window"},
    {Kind::action, "action"},
    {Kind::clipboardEntry, "clip"},
    {Kind::file, "file"},
    {Kind::fileSearch, "file-search"},
    {Kind::fileSearchStatus, "status"},
    {Kind::snippet, "snippet"},
    {Kind::screenshot, "screenshot"},
    {Kind::webSearch, "web"},
}};

// A kind missing from the table prints as "?".
std::string kindWord(Kind kind) {
  for (const auto& [k, word] : kindWords)
    if (k == kind) return word;
  return "?";
}

// Produces e.g. file "report.txt", the form used both for printing and for comparing rows.
std::string describe(const LauncherItem& row) { return kindWord(row.kind()) + " " + quoted(row.name()); }

// The delegate has no engine before the program has started, so verbs that use it reject the line
// until then.
launcher::LauncherEngine& engineOf(app::AppDelegate& delegate) {
  auto* engine = delegate.launcherEngine();
  if (!engine) badLine("the launcher exists once the program has started");
  return *engine;
}

void printRows(ScenarioRunner& r, launcher::LauncherEngine& engine) {
  const auto& rows = engine.results.get();
  std::string line = "launcher rows:";
  if (rows.empty()) line += " none";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    line += i == 0 ? " " : " | ";
    // The selected row carries "> ", so a list reads: launcher rows: > app "Notes" | file "a.txt".
    if (static_cast<int>(i) == engine.selection.get()) line += "> ";
    line += describe(rows[i]);
  }
  r.emit(line);
}

}  // namespace

void addLauncherVerbs(ScenarioRunner& r, std::function<app::AppDelegate&()> delegate) {
  // install NAME [id BUNDLE | no-id] [in FOLDER]
  r.addAction("install", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 5);
    std::string name = l.args[0];
    // The default identifier is the name lower-cased with spaces turned to dashes, so "My Tool"
    // gives "my-tool" after the prefix.
    std::optional<std::string> identifier = "com.example." + name;
    for (auto& c : *identifier) c = static_cast<char>(c == ' ' ? '-' : std::tolower(static_cast<unsigned char>(c)));
    std::string folder = "/Applications";
    for (std::size_t i = 1; i < l.args.size(); ++i) {
      if (l.args[i] == "no-id") {
        identifier.reset();
      } else if (l.args[i] == "id" && i + 1 < l.args.size()) {
        identifier = l.args[++i];
      } else if (l.args[i] == "in" && i + 1 < l.args.size()) {
        folder = l.args[++i];
        // Only folders that start with ~/ are expanded; other paths pass through unchanged.
        if (folder.rfind("~/", 0) == 0) folder = r.desktop().files.expandingTilde(folder);
      } else {
        badLine("write: install NAME [id BUNDLE | no-id] [in FOLDER]");
      }
    }
    auto path = r.desktop().files.installApplication(name, identifier, folder);
    r.emit("installed " + path);
  });

  // index-file PATH ["CONTENTS"]
  r.addAction("index-file", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 2);
    std::string path = r.desktop().files.expandingTilde(l.args[0]);
    // Checked after tilde expansion, so a relative path is refused.
    if (path.empty() || path.front() != '/') badLine("a file index path starts with / or ~/");
    r.desktop().fileIndex.add(path, l.args.size() == 2 ? l.args[1] : std::string());
  });

  // launcher show | query "TEXT" | down [N] | up [N] | clipboard | files "TEXT" | back
  r.addAction("launcher", [&r, delegate](const ScenarioLine& l) {
    expectArgCount(l, 1, 2);
    auto& engine = engineOf(delegate());
    const std::string& what = l.args[0];
    if (what == "show") {
      expectArgCount(l, 1, 1);
      engine.prepareForShow();
    } else if (what == "query") {
      expectArgCount(l, 2, 2);
      engine.query = l.args[1];
    } else if (what == "down" || what == "up") {
      // The step count defaults to 1; up moves by its negative.
      int steps = l.args.size() == 2 ? static_cast<int>(numberArg(l, 1)) : 1;
      engine.moveSelection(what == "down" ? steps : -steps);
    } else if (what == "clipboard") {
      expectArgCount(l, 1, 1);
      engine.enterClipboardHistory();
    } else if (what == "files") {
      expectArgCount(l, 2, 2);
      engine.enterFileSearch(l.args[1]);
    } else if (what == "back") {
      expectArgCount(l, 1, 1);
      engine.exitSubmode();
    } else {
      badLine("write: launcher show | query \"TEXT\" | down [N] | up [N] | clipboard | "
              "files \"TEXT\" | back");
    }
    // Settling before printing lets the results catch up with the change, so the printed rows
    // reflect it.
    r.settle();
    printRows(r, engine);
  });

  // expect launcher rows KIND "TITLE" ... | expect launcher selection KIND "TITLE" |
  // expect launcher query "TEXT" | expect launcher frame X Y W H
  r.addExpectation("launcher", [delegate](const ScenarioLine& l) {
    if (!l.args.empty() && l.args[0] == "query") {
      expectArgCount(l, 2, 2);
      const auto& query = engineOf(delegate()).query.get();
      if (query != l.args[1]) expectationFailed("the launcher's query is " + quoted(query));
      return;
    }
    if (!l.args.empty() && l.args[0] == "frame") {
      expectArgCount(l, 5, 5);
      auto* controller = delegate().launcherController();
      auto* panel = controller ? controller->panel() : nullptr;
      if (!panel) expectationFailed("the launcher panel has not been made");
      platform::Rect want{numberArg(l, 1), numberArg(l, 2), numberArg(l, 3), numberArg(l, 4)};
      platform::Rect got = panel->frame();
      // Each of origin x, origin y, width and height must lie within 0.01 of the expected value.
      auto close = [](double a, double b) { return std::abs(a - b) < 0.01; };
      if (!close(got.minX(), want.minX()) || !close(got.minY(), want.minY()) ||
          !close(got.width(), want.width()) || !close(got.height(), want.height()))
        expectationFailed("the launcher panel's frame is " + platform::describe(got));
      return;
    }
    // rows and selection take the keyword plus KIND "TITLE" pairs, so the word count must be odd:
    // rows app "A" file "b" has five.
    if (l.args.empty() || (l.args[0] != "rows" && l.args[0] != "selection") ||
        l.args.size() % 2 != 1)
      badLine("write: expect launcher rows KIND \"TITLE\" ..., expect launcher selection "
              "KIND \"TITLE\", expect launcher query \"TEXT\", or expect launcher frame X Y W H");
    // Kinds are checked before the engine is reached, so a misspelt kind reports the list of valid
    // words.
    for (std::size_t i = 1; i < l.args.size(); i += 2) {
      bool known = false;
      for (const auto& [kind, word] : kindWords) known = known || l.args[i] == word;
      if (!known) badLine("row kinds: app window action clip file file-search status snippet screenshot web");
    }
    auto& engine = engineOf(delegate());
    std::vector<std::string> wanted;
    for (std::size_t i = 1; i < l.args.size(); i += 2) wanted.push_back(l.args[i] + " " + quoted(l.args[i + 1]));
    std::vector<std::string> shown;
    if (l.args[0] == "rows") {
      for (const auto& row : engine.results.get()) shown.push_back(describe(row));
    } else {
      // A selection expectation names exactly one row.
      expectArgCount(l, 3, 3);
      // With nothing selected, shown stays empty and cannot match the one wanted row.
      if (auto item = engine.selectedItem()) shown.push_back(describe(*item));
    }
    if (shown == wanted) return;
    std::string message = l.args[0] == "rows" ? "the launcher shows" : "the launcher selects";
    if (shown.empty()) message += " nothing";
    for (std::size_t i = 0; i < shown.size(); ++i) message += (i ? ", " : " ") + shown[i];
    expectationFailed(message);
  });
}

}  // namespace orlune::program
