#pragma once
// The screenshot actions on a Linux desktop: the capture tool of our own in place of the
// system's, on X11 only, and the desktop's own screenshot application for "Open
// Screenshot Tool".

#include <array>

#include "app/live/absent_services.h"

namespace orlune::platform::qt {
class LiveDesktop;
}

namespace orlune::live {

// The desktop screenshot applications, by desktop-file id, in the order they are
// preferred.
inline constexpr std::array<const char*, 9> screenshotApplicationEntries = {
    "org.gnome.Screenshot.desktop",   "gnome-screenshot.desktop",
    "org.kde.spectacle.desktop",      "org.flameshot.Flameshot.desktop",
    "flameshot.desktop",              "xfce4-screenshooter.desktop",
    "org.xfce.screenshooter.desktop", "org.ksnip.ksnip.desktop",
    "ksnip.desktop"};

// Sets the desktop up for the screenshot actions and says whether captures can run.
ScreenCapture setUpScreenshotTools(platform::qt::LiveDesktop& desktop);

}  // namespace orlune::live
