#pragma once
// Simulated power assertions, answered on the next turn of the main queue; the system
// can be told to refuse them.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/dispatch.h"
#include "platform/power.h"

namespace orlune::platform::sim {

class SimPower final : public PowerManagement {
 public:
  struct Assertion {
    std::string type;
    int level;
    std::string name;
  };

  explicit SimPower(Dispatch& dispatch) : dispatch_(dispatch) {}

  void createAssertion(const std::string& type, int level, const std::string& name,
                       Answer answer) override {
    ++requests;
    dispatch_.async([this, type, level, name, answer = std::move(answer)] {
      if (refuse) {
        effect("power assertion refused: " + name);
        answer(std::nullopt);
        return;
      }
      held[++nextID_] = Assertion{type, level, name};
      effect("power assertion held: " + type + " \"" + name + "\"");
      answer(nextID_);
    });
  }
  bool isAvailable() const override { return available; }
  void releaseAssertion(std::uint32_t id) override {
    held.erase(id);
    ++releases;
    effect("power assertion released");
  }

  bool refuse = false;
  bool available = true;  // false: the system is known to have no power service
  std::map<std::uint32_t, Assertion> held;
  int requests = 0;
  int releases = 0;
  std::function<void(const std::string&)> onEffect;

 private:
  void effect(const std::string& line) {
    if (onEffect) onEffect(line);
  }
  Dispatch& dispatch_;
  std::uint32_t nextID_ = 0;
};

}  // namespace orlune::platform::sim
