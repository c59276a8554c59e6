#pragma once
// Reading an XML property list (an application bundle's Info.plist). Binary property
// lists are not read.

#include <optional>
#include <string_view>

#include "platform/value.h"

namespace orlune::platform {

// The top-level dictionary; absent when the text is not an XML property list whose
// root is a dictionary. Dates are kept as their text.
std::optional<Dictionary> readXmlPropertyList(std::string_view bytes);

}  // namespace orlune::platform
