#pragma once
// A value whose subscribers hear of every assignment, also when the value is unchanged.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/subscription.h"

namespace orlune::platform {

template <class T>
class Observable {
 public:
  using Handler = std::function<void(const T&)>;

  Observable() : state_(std::make_shared<State>()) {}
  explicit Observable(T initial) : state_(std::make_shared<State>()) {
    state_->value = std::move(initial);
  }
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  const T& get() const { return state_->value; }
  const T& operator*() const { return state_->value; }
  const T* operator->() const { return &state_->value; }

  void set(T value) {
    state_->value = std::move(value);
    // Handlers may subscribe or cancel while being called: iterate a snapshot.
    auto snapshot = state_->handlers;
    for (const auto& [id, handler] : snapshot) {
      if (isSubscribed(id)) (*handler)(state_->value);
    }
  }
  Observable& operator=(T value) {
    set(std::move(value));
    return *this;
  }

  // Subscribers receive each later assignment synchronously, not the current value.
  [[nodiscard]] Subscription subscribe(Handler handler) {
    auto id = ++state_->nextId;
    state_->handlers.emplace_back(id, std::make_shared<Handler>(std::move(handler)));
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, id] {
      if (auto s = weak.lock()) {
        std::erase_if(s->handlers, [id](const auto& h) { return h.first == id; });
      }
    });
  }

 private:
  struct State {
    T value{};
    std::uint64_t nextId = 0;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Handler>>> handlers;
  };
  bool isSubscribed(std::uint64_t id) const {
    for (const auto& h : state_->handlers)
      if (h.first == id) return true;
    return false;
  }
  std::shared_ptr<State> state_;
};

}  // namespace orlune::platform
