/*
 * Provides the filesystem helpers for one test. TempFolder makes a unique folder with mkdtemp and
 * removes it with everything inside when destroyed. ReadingAsAUser clears the two
 * permission-override capabilities from the calling thread's effective set and puts the saved
 * value back afterwards. ScopedEnv sets or unsets one environment variable and restores what was
 * there before. fileMode and namesIn read a path's permission bits and a folder's sorted contents.
 */
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace orlune::testing {
namespace {

// The order is $TMPDIR when set and not empty, then the folder of the running executable read
// through /proc/self/exe, then the current directory.
std::filesystem::path baseFolder() {
  if (const char* t = std::getenv("TMPDIR"); t && *t) return t;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return exe.parent_path();
  return std::filesystem::current_path();
}

// Whether a user other than the owner may pass through the folder and every one above it.
bool othersMayPass(const std::filesystem::path& folder) {
  // Walks down from the root: for /a/b it checks "/", "/a" and "/a/b". Each must exist, be a
  // folder and have the execute bit for others.
  std::filesystem::path built;
  for (const auto& part : std::filesystem::absolute(folder)) {
    built /= part;
    struct stat st {};
    if (::stat(built.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_IXOTH))
      return false;
  }
  return true;
}

std::filesystem::path reachableBaseFolder() {
  // /tmp is taken without being checked.
  if (const char* t = std::getenv("TMPDIR"); t && *t && othersMayPass(t)) return t;
  return "/tmp";
}

}  // namespace

TempFolder::TempFolder(Reach reach) {
  const auto base = reach == Reach::everyone ? reachableBaseFolder() : baseFolder();
  std::string pattern = (base / "orlune-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), pattern);
  path_ = pattern;
  // mkdtemp always creates mode 0700, so a folder meant for everyone is opened up afterwards.
  if (reach == Reach::everyone && ::chmod(path_.c_str(), 0755) != 0)
    throw std::system_error(errno, std::generic_category(), pattern);
}

TempFolder::~TempFolder() {
  // Every error goes into ec, so the destructor never throws and a folder that cannot be removed
  // is simply left behind.
  std::error_code ec;
  // Tests may leave read-only folders behind; make everything removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows symlinks, so symlinks are excluded to avoid changing the permissions of
    // a target outside the folder.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  std::filesystem::remove_all(path_, ec);
}

namespace {

// Capabilities are the calling thread's own.
bool capabilities(__user_cap_data_struct (&data)[2], bool set) {
  // A pid of 0 in the header means the calling thread. Version 3 reads and writes two data words,
  // and data[0] covers capabilities 0 to 31.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

// Both capabilities are below 32, so the bits lie in data[0].
constexpr unsigned fileOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

}  // namespace

ReadingAsAUser::ReadingAsAUser() {
  __user_cap_data_struct data[2]{};
  if (!capabilities(data, false)) {
    ADD_FAILURE() << "capget: " << std::strerror(errno);
    return;
  }
  // Only the first word of the effective set is saved and changed; the permitted and inheritable
  // sets stay as they were.
  effective_ = data[0].effective;
  data[0].effective &= ~fileOverrides;
  if (!capabilities(data, true)) ADD_FAILURE() << "capset: " << std::strerror(errno);
}

ReadingAsAUser::~ReadingAsAUser() {
  __user_cap_data_struct data[2]{};
  if (!capabilities(data, false)) return;
  // Only the first word is put back. The rest is written back as capget just read it.
  data[0].effective = effective_;
  (void)capabilities(data, true);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // previous_ stays empty when the variable was absent, so the destructor unsets it rather than
  // setting it to an empty string.
  if (const char* v = std::getenv(name_.c_str())) previous_ = v;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (previous_) {
    ::setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

unsigned fileMode(const std::filesystem::path& path) {
  struct stat st {};
  // When stat fails, st stays zeroed and the result is 0.
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // The mask keeps the setuid, setgid and sticky bits plus the rwx bits and drops the type; for
  // example, a folder with st_mode 040700 gives 0700.
  return st.st_mode & 07777;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // The directory_iterator order is unspecified, so the names are sorted to make comparisons
  // repeatable.
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace orlune::testing
