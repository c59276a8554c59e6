#pragma once
// What the fuzz targets share: a check that stops the run with a message (libFuzzer
// saves the input that broke it), value comparison that counts NaN equal to itself,
// and the simulated desktop for readers that go through the platform's settings.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/sim/sim_desktop.h"
#include "platform/value.h"

namespace orlune::fuzz {

// Aborts with `what` when the condition does not hold.
void require(bool condition, const char* what);

// The input as text.
inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Equal as stored values: doubles by bit pattern, so a NaN matches the same NaN.
bool sameValue(const platform::Value& a, const platform::Value& b);
bool sameValues(const platform::Dictionary& a, const platform::Dictionary& b);

// The simulated desktop, installed once for the process; its settings in memory.
platform::sim::SimDesktop& desktop();
// Makes `values` the whole stored layer of the desktop's settings.
void replaceStoredSettings(const platform::Dictionary& values);

}  // namespace orlune::fuzz
