/*
 * Shared checks for the fuzz targets: require aborts on a broken property, sameValue and
 * sameValues compare settings values down through arrays and dictionaries, and
 * replaceStoredSettings swaps the whole stored layer of one simulated desktop kept for the
 * process.
 */
#include "support/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orlune::fuzz {

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

bool sameValue(const platform::Value& a, const platform::Value& b) {
  if (a.kind() != b.kind()) return false;
  if (const double* x = a.get<double>()) {
    const double* y = b.get<double>();
    // Compared by bytes, so a NaN equals a NaN with the same bits, while 0.0 and -0.0 differ; y is
    // non-null because the kinds matched.
    return std::memcmp(x, y, sizeof *x) == 0;
  }
  if (const auto* x = a.get<platform::Array>()) {
    const auto& y = *b.get<platform::Array>();
    if (x->size() != y.size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i)
      if (!sameValue((*x)[i], y[i])) return false;
    return true;
  }
  if (const auto* x = a.get<platform::Dictionary>())
    return sameValues(*x, *b.get<platform::Dictionary>());
  return a == b;
}

bool sameValues(const platform::Dictionary& a, const platform::Dictionary& b) {
  if (a.size() != b.size()) return false;
  // Equal sizes keep j within b; keys must match pairwise in iteration order.
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
    if (i->first != j->first || !sameValue(i->second, j->second)) return false;
  return true;
}

platform::sim::SimDesktop& desktop() {
  static platform::sim::SimDesktop* instance = [] {
    // Lives to the end of the process: libFuzzer exits without unwinding.
    auto* d = new platform::sim::SimDesktop();
    d->install();
    return d;
  }();
  return *instance;
}

void replaceStoredSettings(const platform::Dictionary& values) {
  auto& defaults = desktop().defaults;
  // Every stored key is removed first, so no key from an earlier input lingers.
  for (const auto& [key, value] : defaults.storedSnapshot()) defaults.remove(key);
  for (const auto& [key, value] : values) defaults.set(key, value);
}

}  // namespace orlune::fuzz
