/*
 * Keeps observers in a list guarded by a mutex. On each post it copies the matching entries out
 * before calling any handler, so handlers may add or cancel observers without taking the held lock
 * again.
 */
#include "platform/notifications.h"

#include "platform/dispatch.h"

namespace orlune::platform {

Subscription NotificationCenter::addObserver(std::string name, const void* object,
                                             Delivery delivery, Handler handler) {
  std::lock_guard lock(mutex_);
  auto id = ++nextId_;
  auto alive = std::make_shared<std::atomic<bool>>(true);
  entries_.push_back(Entry{id, std::move(name), object, delivery,
                           std::make_shared<Handler>(std::move(handler)), alive});
  // Cancelling clears the alive flag first, so a delivery already copied out or queued skips the
  // handler even if it runs after the entry is erased.
  return Subscription([this, id, alive] {
    alive->store(false);
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  });
}

void NotificationCenter::post(const Notification& n) {
  std::vector<Entry> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_)
      if (e.name == n.name && (e.object == nullptr || e.object == n.object)) matching.push_back(e);
  }
  const bool onMain = dispatch_.isMainThread();
  for (const auto& e : matching) {
    // Main-queue observers run inline when the post comes from the main thread; otherwise the
    // entry and the notification are copied into the queued task.
    if (e.delivery == Delivery::postingThread || onMain) {
      if (e.alive->load()) (*e.handler)(n);
    } else {
      dispatch_.async([e, n] {
        if (e.alive->load()) (*e.handler)(n);
      });
    }
  }
}

}  // namespace orlune::platform
