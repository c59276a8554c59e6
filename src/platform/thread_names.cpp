#include <pthread.h>

#include "platform/run_loop.h"

namespace orlune::platform {
namespace {
thread_local std::string fullName;
// Linux keeps 16 bytes for a thread's name, the terminating zero included.
constexpr std::size_t kernelNameLimit = 15;
}  // namespace

std::string currentThreadName() {
  return fullName;
}

std::string kernelThreadName(const std::string& name) {
  if (name.size() <= kernelNameLimit) return name;
  std::size_t cut = kernelNameLimit;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

void setCurrentThreadName(const std::string& name) {
  fullName = name;
  pthread_setname_np(pthread_self(), kernelThreadName(name).c_str());
}

}  // namespace orlune::platform
