#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace orlune::platform::paths {
namespace {

constexpr const char* programFolder = "orlune";

std::filesystem::path home() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return {};
}

std::filesystem::path xdgFolder(const char* variable, const char* fallbackUnderHome) {
  if (const char* v = std::getenv(variable); v && *v) {
    std::filesystem::path p(v);
    if (p.is_absolute()) return p / programFolder;
  }
  auto h = home();
  if (h.empty()) return {};
  return h / fallbackUnderHome / programFolder;
}

std::error_code lastError() {
  return {errno, std::generic_category()};
}

}  // namespace

std::filesystem::path configFolder() {
  return xdgFolder("XDG_CONFIG_HOME", ".config");
}
std::filesystem::path dataFolder() {
  return xdgFolder("XDG_DATA_HOME", ".local/share");
}
std::filesystem::path cacheFolder() {
  return xdgFolder("XDG_CACHE_HOME", ".cache");
}

std::filesystem::path temporaryFolder() {
  if (const char* v = std::getenv("XDG_RUNTIME_DIR"); v && *v) {
    std::filesystem::path p(v);
    if (p.is_absolute()) return p / programFolder;
  }
  auto cache = cacheFolder();
  return cache.empty() ? cache : cache / "tmp";
}

std::error_code ensurePrivateFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return std::make_error_code(std::errc::invalid_argument);
  std::filesystem::path built;
  for (const auto& part : folder) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return lastError();
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return lastError();
  if (!S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  if (st.st_uid == getuid() && (st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return lastError();
  }
  return {};
}

}  // namespace orlune::platform::paths
