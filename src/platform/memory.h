#pragma once
// Large buffers filled at once (a settings file of many megabytes, the bytes decoded
// from it) fault in far fewer pages when the kernel may back them with huge pages.

#include <cstddef>

namespace orlune::platform {

// Asks for huge pages over the part of [data, data + size) that spans whole ones; a
// hint only, best called before the memory is first touched. Small buffers are left be.
void adviseHugePages(void* data, std::size_t size);

}  // namespace orlune::platform
