/*
 * Connects the clipboard history store to scenario output. A subscription prints the count and the
 * newest entry on each change. A "history" action lists every entry, and an "expect history"
 * expectation checks either the count or one entry's kind and preview.
 */
#include "app/program/scenario_clipboard_verbs.h"

#include <memory>

#include "app/program/scenario_runner.h"
#include "clipboard/clipboard_history_store.h"

namespace orlune::program {
namespace {

std::string describe(const clipboard::ClipboardEntry& entry) {
  return (entry.isImage() ? "image " : "text ") + quoted(entry.preview());
}

std::string countOf(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

}  // namespace

platform::Subscription watchClipboardHistory(ScenarioRunner& r,
                                             clipboard::ClipboardHistoryStore& history) {
  // The list is kept newest first, so front() is the newest entry. Printing continues only while
  // the returned Subscription is held.
  return history.entries.subscribe([&r](const std::vector<clipboard::ClipboardEntry>& list) {
    r.emit("clipboard history: " + countOf(list.size()) +
           (list.empty() ? "" : ", newest " + describe(list.front())));
  });
}

void addClipboardVerbs(ScenarioRunner& r,
                       std::function<clipboard::ClipboardHistoryStore&()> current) {
  // history: prints every entry, newest first.
  r.addAction("history", [&r, current](const ScenarioLine& l) {
    expectArgCount(l, 0, 0);
    const auto& list = current().entries.get();
    r.emit("clipboard history: " + countOf(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i)
      r.emit("  " + std::to_string(i + 1) + ". " + describe(list[i]));
  });

  // expect history count N | expect history N [text|image] ["PREVIEW"]
  r.addExpectation("history", [current](const ScenarioLine& l) {
    const auto& list = current().entries.get();
    // "count" must be unquoted to select the count form; a quoted "count" goes down the position
    // path instead.
    if (l.args.size() == 2 && !l.quotedArgs[0] && l.args[0] == "count") {
      double n = numberArg(l, 1);
      if (double(list.size()) != n) expectationFailed("the history holds " + countOf(list.size()));
      return;
    }
    expectArgCount(l, 2, 3);
    double position = numberArg(l, 0);
    // Positions must be whole numbers from 1. For 2.5, size_t(2.5) is 2, which differs from 2.5,
    // so it fails; 0 fails the lower bound.
    if (position < 1 || position != double(std::size_t(position)))
      badLine("positions count from 1");
    std::size_t index = std::size_t(position) - 1;
    std::string kind;
    std::size_t next = 1;
    if (!l.quotedArgs[1] && (l.args[1] == "text" || l.args[1] == "image")) kind = l.args[next++];
    // After an optional kind, only a quoted preview may follow, and at least one of the two must
    // be there. "expect history 1 \"hi\"" checks the preview only, and "expect history 1 image
    // \"x\"" checks both.
    if (next < l.args.size() && !l.quotedArgs[next])
      badLine("write: expect history N [text|image] [\"PREVIEW\"]");
    if (kind.empty() && next == l.args.size())
      badLine("write: expect history N [text|image] [\"PREVIEW\"]");
    // The line is well formed here, so a position past the end is a failed expectation rather than
    // a bad line.
    if (index >= list.size()) expectationFailed("the history holds " + countOf(list.size()));
    const auto& entry = list[index];
    if (!kind.empty() && (kind == "image") != entry.isImage())
      expectationFailed("entry " + l.args[0] + " is " + describe(entry));
    if (next < l.args.size() && entry.preview() != l.args[next])
      expectationFailed("entry " + l.args[0] + " is " + describe(entry));
  });
}

}  // namespace orlune::program
