/*
 * Simulates a preferences store as a map from (domain, key) to value, and records each synchronize
 * and fn-usage update so tests can read them back in order.
 */
#pragma once
// A simulated preferences domain store and fn-key usage.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/system_preferences.h"

namespace orlune::platform::sim {

class SimSystemPreferences final : public SystemPreferences {
 public:
  std::optional<Value> copyAppValue(const std::string& key, const std::string& domain) override {
    // The map is keyed domain first, though the calls take the key first.
    auto it = values.find({domain, key});
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  void setAppValue(const std::string& key, std::optional<Value> value,
                   const std::string& domain) override {
    // An empty value removes the entry, so a later copy answers nothing.
    if (value)
      values[{domain, key}] = std::move(*value);
    else
      values.erase({domain, key});
  }
  // Always succeeds; only the domain is recorded.
  bool appSynchronize(const std::string& domain) override {
    synchronized.push_back(domain);
    return true;
  }
  void updateFnUsageType(std::int32_t usage) override { appliedFnUsage.push_back(usage); }

  std::map<std::pair<std::string, std::string>, Value> values;  // (domain, key)
  std::vector<std::string> synchronized;
  std::vector<std::int32_t> appliedFnUsage;
};

}  // namespace orlune::platform::sim
