/*
 * Wires the screenshot actions into the live desktop. Opening the screenshot application goes to
 * the first installed entry in screenshotApplicationEntries. On X11, when the helper sits beside
 * the executable, it stands in for the capture tool path.
 */
#include "app/live/screenshot_tools.h"

#include "platform/linux/stand_in_processes.h"
#include "platform/ui/live_desktop.h"
#include "screenshot/screenshot_performer.h"

namespace orlune::live {

ScreenCapture setUpScreenshotTools(platform::qt::LiveDesktop& desktop) {
  using screenshot::ScreenshotPerformer;
  desktop.workspace.standInFor(ScreenshotPerformer::screenshotApplicationURL, [&desktop] {
    for (const char* id : screenshotApplicationEntries) {
      std::string entry = desktop.applications.installedEntry(id);
      // The first installed entry in preference order wins, and its open result is returned
      // unchanged.
      if (!entry.empty()) return desktop.workspace.openApplication(entry, true);
    }
    return false;
  });
  // Reading the screen needs the X server; a Wayland compositor keeps it to itself.
  if (!desktop.x11) return ScreenCapture::notAllowed;
  std::string tool = platform::linux_desktop::besideOwnExecutable("orlune-screencapture");
  if (tool.empty()) return ScreenCapture::toolMissing;
  desktop.processes.standIn(ScreenshotPerformer::captureToolPath, tool);
  return ScreenCapture::available;
}

}  // namespace orlune::live
