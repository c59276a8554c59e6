#include "platform/linux/linux_workspace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/linux/qt_dispatch.h"

namespace orlune::platform::linux_desktop {
namespace {

TEST(LinuxWorkspace, KnowsOnlyItsOwnProcess) {
  linux_platform::QtDispatch dispatch;
  LinuxWorkspace workspace(dispatch);
  workspace.setOwnActivationPolicy(ActivationPolicy::accessory);

  auto apps = workspace.runningApplications();
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0]->processIdentifier(), ::getpid());
  EXPECT_EQ(workspace.ownProcessIdentifier(), ::getpid());
  EXPECT_EQ(apps[0]->activationPolicy(), ActivationPolicy::accessory);
  EXPECT_EQ(workspace.runningApplication(::getpid()), apps[0]);
  EXPECT_EQ(workspace.runningApplication(::getppid()), nullptr);
  EXPECT_FALSE(apps[0]->hide()) << "nothing on these desktops hides a whole application";
}

TEST(LinuxWorkspace, OpensOnlyWhatIsAddressed) {
  linux_platform::QtDispatch dispatch;
  LinuxWorkspace workspace(dispatch);
  for (const char* url : {"", "no scheme here", "relative/path"})
    EXPECT_FALSE(workspace.openURL(url)) << url;
  EXPECT_FALSE(workspace.openFile(""));
}

}  // namespace
}  // namespace orlune::platform::linux_desktop
