/*
 * Works out the program's XDG folders from environment variables, with fallbacks under the home
 * folder, and creates private folders with mode 0700. ensurePrivateFolder makes each parent in
 * turn and deals with a symbolic link in the final place, either following an allowed one or
 * setting it aside. It then opens the folder without following links and narrows its mode through
 * that descriptor. Link problems go to the services logger when one is set, otherwise to standard
 * error.
 */
#include "platform/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/atomic_file.h"
#include "platform/feedback.h"
#include "platform/services.h"

namespace orlune::platform::paths {
namespace {

constexpr const char* programFolder = "orlune";

std::filesystem::path home() {
  // HOME wins when set and non-empty; the password database is the fallback for a process started
  // without HOME.
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return {};
}

std::filesystem::path xdgFolder(const char* variable, const char* fallbackUnderHome) {
  if (const char* v = std::getenv(variable); v && *v) {
    std::filesystem::path p(v);
    // A relative value is skipped, falling through to the folder under home.
    if (p.is_absolute()) return p / programFolder;
  }
  auto h = home();
  if (h.empty()) return {};
  return h / fallbackUnderHome / programFolder;
}

std::error_code lastError() {
  return {errno, std::generic_category()};
}

void report(const std::string& message) {
  if (auto* logger = services().logger) {
    logger->log(LogLevel::error, "orlune", "files", message);
  } else {
    std::fprintf(stderr, "orlune: %s\n", message.c_str());
  }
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
  // An empty cache folder stays empty rather than becoming the relative path "tmp".
  return cache.empty() ? cache : cache / "tmp";
}

std::error_code ensurePrivateFolder(const std::filesystem::path& path, Links links) {
  if (path.empty()) return std::make_error_code(std::errc::invalid_argument);
  // The folders above ours are the user's, links included.
  std::filesystem::path built;
  // Walks the parent's components: for /home/u/.config/orlune it makes /, /home, /home/u and
  // /home/u/.config in turn. EEXIST is accepted, so existing parents, links among them, are left
  // as they are.
  for (const auto& part : path.parent_path()) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return lastError();
  }
  std::filesystem::path folder = path;
  struct stat st {};
  // lstat rather than stat, so the link itself is seen instead of its target.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    auto target = links == Links::refuse ? LinkTarget{path, "(links are not followed here)"}
                                         : followOwnLink(path, FileKind::folder);
    if (target.followable()) {
      // The user's own folder elsewhere: it is used as ours.
      folder = std::move(target.path);
    } else {
      // Whatever the link points at is not ours to narrow, fill or empty.
      auto moved = setAside(path);
      if (!moved.movedTo) {
        report("folder " + path.string() + " is a symbolic link " + target.refusal +
               " and could not be moved aside (" + moved.error.message() + "); it is not used");
        // The link stays in place and the error is returned, so the caller does not use the
        // folder.
        return moved.error;
      }
      report("folder " + path.string() + " is a symbolic link " + target.refusal + "; moved to " +
             moved.movedTo->string() + " and a new folder is made in its place");
    }
  }
  // For a followed link, this makes the target folder when it is missing.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return lastError();
  // Opened without following a link, so that the folder checked is the folder narrowed.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // O_NOFOLLOW gives ELOOP when the final component is a link, for example one put there after
    // the check above; both this and ENOTDIR count as not a folder.
    return errno == ENOTDIR || errno == ELOOP ? std::make_error_code(std::errc::not_a_directory)
                                              : lastError();
  }
  std::error_code result;
  if (::fstat(fd, &st) != 0) {
    result = lastError();
  } else if (st.st_uid == getuid() && (st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    result = lastError();
  }
  ::close(fd);
  return result;
}

}  // namespace orlune::platform::paths
