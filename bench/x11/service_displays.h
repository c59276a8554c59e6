#pragma once
// The screens the window commands of the benchmarks move windows on: those the
// installed services report, as the program's own wiring passes them.

#include "platform/services.h"
#include "windows/window_manager.h"

namespace orlune::bench {

inline windows::Displays serviceDisplays() {
  return windows::Displays{[] {
                             windows::ScreenList list;
                             for (const auto& s : platform::services().screens->screens())
                               list.push_back({s.displayNumber, s.frame, s.visibleFrame});
                             return list;
                           },
                           {}};
}

}  // namespace orlune::bench
