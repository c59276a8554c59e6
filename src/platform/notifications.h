#pragma once
// A notification centre: observers by name and object, delivered on the posting
// thread or on the main queue.

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/subscription.h"

namespace orlune::platform {

class Dispatch;

struct Notification {
  std::string name;
  const void* object = nullptr;
  std::any payload;  // what the poster attaches (for example a running application)
};

class NotificationCenter {
 public:
  enum class Delivery { postingThread, mainQueue };
  using Handler = std::function<void(const Notification&)>;

  explicit NotificationCenter(Dispatch& dispatch) : dispatch_(dispatch) {}

  // The dispatch whose main queue delivers mainQueue observers.
  Dispatch& dispatch() const { return dispatch_; }

  // object null observes every poster. Main-queue observers run at once when the
  // post happens on the main thread, else on the next turn of the main queue.
  [[nodiscard]] Subscription addObserver(std::string name, const void* object, Delivery delivery,
                                         Handler handler);
  void post(const Notification& notification);
  void post(std::string name, const void* object = nullptr, std::any payload = {}) {
    post(Notification{std::move(name), object, std::move(payload)});
  }

 private:
  struct Entry {
    std::uint64_t id;
    std::string name;
    const void* object;
    Delivery delivery;
    std::shared_ptr<Handler> handler;
    std::shared_ptr<std::atomic<bool>> alive;
  };
  Dispatch& dispatch_;
  std::mutex mutex_;
  std::uint64_t nextId_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace orlune::platform
