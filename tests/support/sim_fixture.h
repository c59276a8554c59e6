#pragma once
// A fresh simulated desktop, installed as the platform for one test.

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"

namespace orlune::testing {

class SimDesktopTest : public ::testing::Test {
 protected:
  SimDesktopTest() { desktop.install(); }

  platform::sim::SimDesktop desktop;
};

}  // namespace orlune::testing
