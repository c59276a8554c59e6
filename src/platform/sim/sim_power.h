#pragma once
// Simulated power assertions; the system can be told to refuse them.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/power.h"

namespace orlune::platform::sim {

class SimPower final : public PowerManagement {
 public:
  struct Assertion {
    std::string type;
    int level;
    std::string name;
  };

  std::optional<std::uint32_t> createAssertion(const std::string& type, int level,
                                               const std::string& name) override {
    if (refuse) {
      effect("power assertion refused: " + name);
      return std::nullopt;
    }
    held[++nextID_] = Assertion{type, level, name};
    effect("power assertion held: " + type + " \"" + name + "\"");
    return nextID_;
  }
  void releaseAssertion(std::uint32_t id) override {
    held.erase(id);
    ++releases;
    effect("power assertion released");
  }

  bool refuse = false;
  std::map<std::uint32_t, Assertion> held;
  int releases = 0;
  std::function<void(const std::string&)> onEffect;

 private:
  void effect(const std::string& line) {
    if (onEffect) onEffect(line);
  }
  std::uint32_t nextID_ = 0;
};

}  // namespace orlune::platform::sim
