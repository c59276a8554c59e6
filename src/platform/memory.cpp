#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace orlune::platform {

void adviseHugePages(void* data, std::size_t size) {
  constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
  if (!data || size < 2 * hugePage) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(hugePage - 1);
  if (last <= first) return;
  // Refused where the kernel has no huge pages: the buffer works the same.
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace orlune::platform
