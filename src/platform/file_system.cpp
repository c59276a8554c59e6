/*
 * Bundle information lookups and tilde expansion for the launcher's file access.
 */
#include "platform/file_system.h"

namespace orlune::platform {

std::optional<std::string> Bundle::identifier() const {
  const Value* v = infoValue("CFBundleIdentifier");
  if (const auto* s = v ? v->get<std::string>() : nullptr) return *s;
  return std::nullopt;
}

const Value* Bundle::infoValue(std::string_view key) const {
  auto it = info.find(key);
  return it == info.end() ? nullptr : &it->second;
}

std::string FileSystem::expandingTilde(const std::string& path) const {
  if (path == "~") return homeDirectory();
  // An rfind at position 0 is a prefix test, and substr(1) keeps the slash, so "~/Apps" becomes
  // the home folder plus "/Apps". "~user" forms stay unchanged.
  if (path.rfind("~/", 0) == 0) return homeDirectory() + path.substr(1);
  return path;
}

}  // namespace orlune::platform
