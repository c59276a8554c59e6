#pragma once
// Every benchmark of this program counts its allocations through one replaced global
// operator new.

#include <cstddef>

namespace orlune::bench {
// Allocations made by the whole process so far.
std::size_t allocationCount();
}  // namespace orlune::bench
