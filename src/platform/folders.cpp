#include "platform/folders.h"

#include "platform/paths.h"
#include "platform/services.h"

namespace orlune::platform {

std::filesystem::path dataFolder() {
  if (const auto* folders = services().folders) return folders->dataFolder();
  return paths::dataFolder();
}

}  // namespace orlune::platform
