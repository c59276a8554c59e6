#pragma once
// Whether a query looks like a file name or a path (file search first) rather than a
// web address (web search first).

#include <string_view>

namespace orlune::launcher::file_intent {

// Some token is a path or a file name, and none is a web address.
bool prefersFileSearchFallback(std::string_view query);

// Each takes one lower-cased token.
bool isWebAddressToken(std::string_view token);
bool isPathLikeToken(std::string_view token);
bool isFileNameToken(std::string_view token);

}  // namespace orlune::launcher::file_intent
