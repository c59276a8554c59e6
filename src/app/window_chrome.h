#pragma once
// A centred, semibold title in a window's title bar.

#include <string>

namespace orlune::platform {
class Window;
}

namespace orlune::app::WindowChrome {

inline constexpr const char* centeredTitleIdentifier = "orlune.centeredWindowTitle";

void setCenteredTitle(const std::string& title, platform::Window& window);
void clearCenteredTitle(platform::Window& window);

}  // namespace orlune::app::WindowChrome
