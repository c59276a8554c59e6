#pragma once
// Nobody sits in front of a scenario: a dialog that waits for a person would hold the run
// for good. The watch closes each such dialog as it opens and fails the line that opened
// it, naming what it asked.

#include <memory>

namespace orlune::program {

class ScenarioRunner;

class ModalWatch {
 public:
  explicit ModalWatch(ScenarioRunner& runner);
  ~ModalWatch();
  ModalWatch(const ModalWatch&) = delete;
  ModalWatch& operator=(const ModalWatch&) = delete;

 private:
  class Filter;
  std::unique_ptr<Filter> filter_;
};

}  // namespace orlune::program
