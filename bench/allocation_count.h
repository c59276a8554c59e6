#pragma once
// Every benchmark of this program counts the heap allocations made by operator new.

#include <cstddef>

namespace orlune::bench {
std::size_t allocationCount();
}
