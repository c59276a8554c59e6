#pragma once
// Images shipped in the program's resources, and the desktop theme's icons standing in
// for the system symbols the menus name.

#include "platform/image_assets.h"

namespace orlune::platform::qt {

class QtImageAssets final : public ImageAssets {
 public:
  QtImageAssets();
  Image assetNamed(std::string_view name) override;
  Image systemSymbol(std::string_view name, std::string_view accessibilityDescription) override;
};

}  // namespace orlune::platform::qt
