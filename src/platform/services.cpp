/*
 * Holds one process-wide Services set, which install overwrites by copy and the shorthands
 * dereference. Each shorthand asserts its pointer is set, so it may be called only after an
 * install that filled that member.
 */
#include "platform/services.h"

#include <cassert>

namespace orlune::platform {
namespace {
Services installed;
}

const Services& services() { return installed; }
void install(const Services& s) { installed = s; }

UserDefaults& defaults() {
  assert(installed.defaults);
  return *installed.defaults;
}
NotificationCenter& notifications() {
  assert(installed.notifications);
  return *installed.notifications;
}
Dispatch& dispatch() {
  assert(installed.dispatch);
  return *installed.dispatch;
}
Workspace& workspace() {
  assert(installed.workspace);
  return *installed.workspace;
}

ImageService& images() {
  assert(installed.images);
  return *installed.images;
}

}  // namespace orlune::platform
