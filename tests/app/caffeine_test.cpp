/*
 * Tests the keep-awake controller and its cup icon against the simulated desktop. A switch-on asks
 * for a power assertion, and it only takes effect once the queued answer is dispatched. Switching
 * off releases the assertion at once. A change notice is posted only when the on/off state really
 * changes. The fixture subscribes to that notice, checks that each one names its controller, and
 * counts them. The last two tests check that cup images are cached per side and drawn as a
 * template with a transparent hole.
 */
#include <QImage>
#include <memory>

#include "app/caffeine_controller.h"
#include "app/caffeine_cup_icon.h"
#include "platform/image_assets.h"
#include "platform/notifications.h"
#include "support/sim_fixture.h"

namespace orlune::app {
namespace {

class CaffeineTest : public testing::SimDesktopTest {
 protected:
  CaffeineTest() {
    observer =
        desktop.notifications.addObserver(CaffeineController::didChangeNotification(), nullptr,
                                          platform::NotificationCenter::Delivery::postingThread,
                                          [this](const platform::Notification& n) {
                                            EXPECT_EQ(n.object, &controller);
                                            ++notices;
                                          });
  }
  CaffeineController controller;
  int notices = 0;
  platform::Subscription observer;
};

TEST_F(CaffeineTest, NotificationNameFollowsTheBundle) {
  EXPECT_EQ(CaffeineController::didChangeNotification(), "com.orlune.orlune.caffeineDidChange");
}

TEST_F(CaffeineTest, ToggleTwiceHoldsThenReleasesTheAssertion) {
  controller.toggle();
  // Nothing changes until the system answers.
  EXPECT_FALSE(controller.isCaffeinated());
  EXPECT_EQ(notices, 0);
  // Dispatching delivers the system's answer, which turns the controller on and posts the first
  // notice.
  desktop.dispatch.runUntilIdle();
  EXPECT_TRUE(controller.isCaffeinated());
  ASSERT_EQ(desktop.power.held.size(), 1u);
  // Exactly one assertion is held, and its key in the map is the ID the controller reports.
  const auto& [id, assertion] = *desktop.power.held.begin();
  EXPECT_EQ(controller.assertionID(), id);
  EXPECT_EQ(assertion.type, "PreventUserIdleDisplaySleep");
  EXPECT_EQ(assertion.level, 255);
  EXPECT_EQ(assertion.name, "orlune keeping your Mac awake");

  // Switching off needs no dispatch: the assertion is gone, the ID is back to 0 and the second
  // notice has already arrived.
  controller.toggle();
  EXPECT_FALSE(controller.isCaffeinated());
  EXPECT_EQ(controller.assertionID(), 0u);
  EXPECT_TRUE(desktop.power.held.empty());
  EXPECT_EQ(notices, 2);
}

TEST_F(CaffeineTest, RepeatedSwitchesPostNothing) {
  // Switching off while already off posts nothing and releases nothing.
  controller.decaffeinate();
  EXPECT_EQ(notices, 0);
  EXPECT_EQ(desktop.power.releases, 0);
  controller.caffeinate();
  // The toggle while the request is pending also asks for nothing more. After the answer the
  // controller is on, so the later caffeinate is a no-op: one request, one notice.
  controller.caffeinate();  // still waiting for the answer: asks nothing more
  controller.toggle();
  desktop.dispatch.runUntilIdle();
  controller.caffeinate();
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(desktop.power.requests, 1);
  EXPECT_EQ(desktop.power.held.size(), 1u);
}

TEST_F(CaffeineTest, SwitchingOffBeforeTheAnswerReleasesWhatComes) {
  controller.caffeinate();
  EXPECT_TRUE(controller.isRequestPending());
  // When the late answer arrives it is released straight away. The state never turned on, so no
  // notice is posted.
  controller.decaffeinate();
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(controller.isCaffeinated());
  EXPECT_TRUE(desktop.power.held.empty());
  EXPECT_EQ(desktop.power.releases, 1);
  EXPECT_EQ(notices, 0);

  // A controller that goes before the answer releases it as well.
  auto gone = std::make_unique<CaffeineController>();
  gone->caffeinate();
  // The controller is destroyed with its request pending, yet the answer is still released,
  // bringing the release count to 2.
  gone.reset();
  desktop.dispatch.runUntilIdle();
  EXPECT_TRUE(desktop.power.held.empty());
  EXPECT_EQ(desktop.power.releases, 2);
}

TEST_F(CaffeineTest, RefusedAssertionBeepsAndStaysOff) {
  desktop.power.refuse = true;
  controller.toggle();
  // The beep waits for the refusal, not the toggle. Afterwards nothing is pending and no notice is
  // posted, because the state never changed.
  EXPECT_EQ(desktop.beeper.count, 0);
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(controller.isCaffeinated());
  EXPECT_FALSE(controller.isRequestPending());
  EXPECT_EQ(controller.assertionID(), 0u);
  EXPECT_EQ(desktop.beeper.count, 1);
  EXPECT_EQ(notices, 0);
}

TEST_F(CaffeineTest, CupImagesAreCachedPerSide) {
  auto a = CaffeineCupIcon::image(16);
  auto b = CaffeineCupIcon::image(16);
  // A second request for the same side yields an equal image, and a new side yields a different
  // one.
  EXPECT_EQ(a, b);
  auto large = CaffeineCupIcon::image(22);
  EXPECT_FALSE(large == a);
  EXPECT_EQ(a.qimage()->deviceIndependentSize(), QSizeF(16, 16));
  EXPECT_EQ(large.qimage()->deviceIndependentSize(), QSizeF(22, 22));
  EXPECT_TRUE(platform::isTemplateImage(a));
}

TEST_F(CaffeineTest, CupHasABodyWithACommandHole) {
  QImage cup = *CaffeineCupIcon::image(18).qimage();
  const double px = cup.devicePixelRatio();
  // Grid units, y up, to pixels.
  auto alphaAt = [&](double gx, double gy) {
    // Grid y counts up from the bottom and image rows count down from the top, hence 18 - gy. For
    // example, gy 14.5 at ratio 2 reads row 7.
    return qAlpha(cup.pixel(static_cast<int>(gx * px), static_cast<int>((18 - gy) * px)));
  };
  EXPECT_EQ(alphaAt(9, 11.5), 255);  // body under the rim
  EXPECT_EQ(alphaAt(9, 14.5), 255);  // lid
  EXPECT_EQ(alphaAt(2, 8), 0);       // beside the cup
  EXPECT_EQ(alphaAt(9, 1.5), 0);     // below the base
  // The glyph hole is a cut-out, so the centre of the cup is fully transparent.
  EXPECT_EQ(alphaAt(9, 8.3), 0);     // the glyph's hole at its centre
}

}  // namespace
}  // namespace orlune::app
