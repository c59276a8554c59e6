/*
 * Keeps snippets in an immutable list cut into runs of at most 64, where each edit returns a new
 * list. The edit copies the Rep, whose runs vector holds only pointers, and copies just the one
 * run it changes. All other runs, and their snippets, stay shared with the list the edit was made
 * from. Each run keeps its snippets' ids alongside them, so indexOf scans ids alone. After any
 * change to the runs, recount rebuilds Rep's ends, the running total after each run, which locate
 * searches.
 */
#include "snippets/snippet_list.h"

#include <algorithm>
#include <stdexcept>

namespace orlune::snippets {
namespace {

// Runs this long keep a change near a microsecond for libraries of thousands.
constexpr std::size_t runLength = 32;

}  // namespace

// The empty list has a Rep with no runs rather than no Rep.
SnippetList::SnippetList() : rep_(std::make_shared<const Rep>()) {}

SnippetList::SnippetList(std::vector<TextSnippet> snippets) {
  auto rep = std::make_shared<Rep>();
  // For example, 70 snippets give runs of 32, 32 and 6, with ends 32, 64 and 70.
  for (std::size_t i = 0; i < snippets.size(); i += runLength) {
    auto run = std::make_shared<Run>();
    for (std::size_t j = i; j < std::min(snippets.size(), i + runLength); ++j) {
      run->ids.push_back(snippets[j].id());
      run->items.push_back(std::make_shared<const TextSnippet>(std::move(snippets[j])));
    }
    rep->runs.push_back(std::move(run));
  }
  recount(*rep);
  rep_ = std::move(rep);
}

void SnippetList::recount(Rep& rep) {
  rep.ends.clear();
  std::size_t end = 0;
  for (const auto& run : rep.runs) rep.ends.push_back(end += run->items.size());
}

// Takes the first run whose end exceeds i. With ends 32, 64 and 70, i = 40 gives run 1, item 8. i
// = 32 also lands in run 1, at item 0, because upper_bound passes over an equal end.
std::pair<std::size_t, std::size_t> SnippetList::locate(std::size_t i) const {
  auto it = std::upper_bound(rep_->ends.begin(), rep_->ends.end(), i);
  auto run = static_cast<std::size_t>(it - rep_->ends.begin());
  return {run, run == 0 ? i : i - rep_->ends[run - 1]};
}

const std::shared_ptr<const TextSnippet>& SnippetList::shared(std::size_t i) const {
  auto [run, item] = locate(i);
  return rep_->runs[run]->items[item];
}

const TextSnippet& SnippetList::operator[](std::size_t i) const {
  return *shared(i);
}

const TextSnippet& SnippetList::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("SnippetList::at");
  return (*this)[i];
}

std::ptrdiff_t SnippetList::indexOf(const platform::Uuid& id) const {
  std::size_t start = 0;
  for (const auto& run : rep_->runs) {
    auto it = std::find(run->ids.begin(), run->ids.end(), id);
    if (it != run->ids.end()) return static_cast<std::ptrdiff_t>(start) + (it - run->ids.begin());
    start += run->ids.size();
  }
  return -1;
}

std::vector<TextSnippet> SnippetList::toVector() const {
  return std::vector<TextSnippet>(begin(), end());
}

// Sizes do not change, so ends stay valid without a recount.
SnippetList SnippetList::replacing(std::size_t i, TextSnippet snippet) const {
  auto [r, item] = locate(i);
  auto run = std::make_shared<Run>(*rep_->runs[r]);
  run->ids[item] = snippet.id();
  run->items[item] = std::make_shared<const TextSnippet>(std::move(snippet));
  auto rep = std::make_shared<Rep>(*rep_);
  rep->runs[r] = std::move(run);
  return SnippetList(std::move(rep));
}

SnippetList SnippetList::inserting(std::size_t i, TextSnippet snippet) const {
  auto rep = std::make_shared<Rep>(*rep_);
  // An empty list first gets one empty run to insert into.
  if (rep->runs.empty()) rep->runs.push_back(std::make_shared<const Run>());
  // Past the end goes at the end of the last run.
  auto [r, item] = i >= size() ? std::pair(rep->runs.size() - 1, rep->runs.back()->items.size())
                               : locate(i);
  auto run = std::make_shared<Run>(*rep->runs[r]);
  auto at = static_cast<std::ptrdiff_t>(item);
  run->ids.insert(run->ids.begin() + at, snippet.id());
  run->items.insert(run->items.begin() + at,
                    std::make_shared<const TextSnippet>(std::move(snippet)));
  // A run that grows past 64 keeps its first 32 items and moves the rest to a new run right after
  // it. Inserting into a run of 64 leaves runs of 32 and 33.
  if (run->items.size() > 2 * runLength) {
    auto tail = std::make_shared<Run>();
    auto half = static_cast<std::ptrdiff_t>(runLength);
    tail->ids.assign(run->ids.begin() + half, run->ids.end());
    tail->items.assign(run->items.begin() + half, run->items.end());
    run->ids.resize(runLength);
    run->items.resize(runLength);
    rep->runs.insert(rep->runs.begin() + static_cast<std::ptrdiff_t>(r) + 1, std::move(tail));
  }
  rep->runs[r] = std::move(run);
  recount(*rep);
  return SnippetList(std::move(rep));
}

SnippetList SnippetList::erasing(std::size_t i) const {
  auto [r, item] = locate(i);
  auto rep = std::make_shared<Rep>(*rep_);
  auto at = static_cast<std::ptrdiff_t>(item);
  // Its only item leaves with the run itself, so no empty run remains.
  if (rep->runs[r]->items.size() == 1) {
    rep->runs.erase(rep->runs.begin() + static_cast<std::ptrdiff_t>(r));
  } else {
    auto run = std::make_shared<Run>(*rep->runs[r]);
    run->ids.erase(run->ids.begin() + at);
    run->items.erase(run->items.begin() + at);
    rep->runs[r] = std::move(run);
  }
  recount(*rep);
  return SnippetList(std::move(rep));
}

// Lists that share one Rep are equal without looking at their snippets. Otherwise the snippets are
// compared in order.
bool operator==(const SnippetList& a, const SnippetList& b) {
  return a.rep_ == b.rep_ || (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin()));
}

bool operator==(const SnippetList& a, const std::vector<TextSnippet>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace orlune::snippets
