#pragma once
// Simulated image assets and system symbols: plain drawn stand-ins, named so that
// records can tell them apart. Tests can take either kind away.

#include <set>
#include <string>

#include "platform/image_assets.h"

namespace orlune::platform::sim {

class SimImageAssets final : public ImageAssets {
 public:
  SimImageAssets();
  Image assetNamed(std::string_view name) override;
  Image systemSymbol(std::string_view name, std::string_view accessibilityDescription) override;

  std::set<std::string, std::less<>> assets;   // names that exist
  std::set<std::string, std::less<>> symbols;  // names that exist
};

}  // namespace orlune::platform::sim
