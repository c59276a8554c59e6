#pragma once
// The library as an immutable list whose copies share everything: snippets are held
// by shared pointers in short runs, so changing, inserting or removing one snippet
// makes a new list that copies one run and the list of runs, however large the library.
// A copy can be handed to another thread: nothing in it ever changes.

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/uuid.h"
#include "snippets/snippet.h"

namespace orlune::snippets {

class SnippetList {
  struct Run {
    std::vector<platform::Uuid> ids;  // beside the snippets, so a search by id stays in cache
    std::vector<std::shared_ptr<const TextSnippet>> items;
  };
  struct Rep {
    std::vector<std::shared_ptr<const Run>> runs;
    std::vector<std::size_t> ends;  // index just past each run's last snippet
  };

 public:
  using value_type = TextSnippet;
  using size_type = std::size_t;
  using reference = const TextSnippet&;
  using const_reference = const TextSnippet&;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TextSnippet;
    using difference_type = std::ptrdiff_t;
    using pointer = const TextSnippet*;
    using reference = const TextSnippet&;

    const_iterator() = default;
    reference operator*() const { return *rep_->runs[run_]->items[item_]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (++item_ == rep_->runs[run_]->items.size()) {
        ++run_;
        item_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      auto before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.run_ == b.run_ && a.item_ == b.item_;
    }

   private:
    friend class SnippetList;
    const_iterator(const Rep* rep, std::size_t run, std::size_t item)
        : rep_(rep), run_(run), item_(item) {}
    const Rep* rep_ = nullptr;
    std::size_t run_ = 0, item_ = 0;
  };
  using iterator = const_iterator;

  SnippetList();
  SnippetList(std::vector<TextSnippet> snippets);  // NOLINT(google-explicit-constructor)
  SnippetList(std::initializer_list<TextSnippet> snippets)
      : SnippetList(std::vector<TextSnippet>(snippets)) {}

  std::size_t size() const { return rep_->ends.empty() ? 0 : rep_->ends.back(); }
  bool empty() const { return size() == 0; }
  const TextSnippet& operator[](std::size_t i) const;
  // std::out_of_range past the end.
  const TextSnippet& at(std::size_t i) const;
  const TextSnippet& front() const { return (*this)[0]; }
  const TextSnippet& back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {rep_.get(), 0, 0}; }
  const_iterator end() const { return {rep_.get(), rep_->runs.size(), 0}; }

  // The snippet itself, shared: the same pointer as long as no change replaced it.
  const std::shared_ptr<const TextSnippet>& shared(std::size_t i) const;
  // Index of the first snippet with the id; -1 when none has it.
  std::ptrdiff_t indexOf(const platform::Uuid& id) const;
  std::vector<TextSnippet> toVector() const;
  // The very same list, not merely an equal one.
  bool isSameList(const SnippetList& other) const { return rep_ == other.rep_; }

  // New lists that share every snippet but the one changed.
  SnippetList replacing(std::size_t i, TextSnippet snippet) const;
  SnippetList inserting(std::size_t i, TextSnippet snippet) const;
  SnippetList erasing(std::size_t i) const;

  friend bool operator==(const SnippetList& a, const SnippetList& b);
  friend bool operator==(const SnippetList& a, const std::vector<TextSnippet>& b);

 private:
  explicit SnippetList(std::shared_ptr<const Rep> rep) : rep_(std::move(rep)) {}
  // The run holding index i and the index within it.
  std::pair<std::size_t, std::size_t> locate(std::size_t i) const;
  static void recount(Rep& rep);

  std::shared_ptr<const Rep> rep_;
};

}  // namespace orlune::snippets
