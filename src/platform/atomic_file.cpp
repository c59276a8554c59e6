#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

namespace orlune::platform {
namespace {

std::error_code lastError() {
  return {errno, std::generic_category()};
}

// Closes on every road out of a function unless released.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string utcStamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// rename() would replace an existing file; this never does.
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // File systems without the flag: a hard link fails on an existing name as well.
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  return ::unlink(from.c_str());
}

}  // namespace

std::string WriteOutcome::description() const {
  if (ok()) return {};
  return "could not " + failedStep + ": " + error.message();
}

WriteOutcome writeFileAtomically(const std::filesystem::path& path, std::string_view contents) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));  // mode 0600
  if (fd.get() < 0) return {"create temporary", lastError()};
  const std::filesystem::path temporary = pattern;

  auto fail = [&](const char* step) {
    WriteOutcome out{step, lastError()};
    if (fd.get() >= 0) ::close(fd.release());
    ::unlink(temporary.c_str());
    return out;
  };
  if (!writeAll(fd.get(), contents)) return fail("write");
  if (::fsync(fd.get()) != 0) return fail("sync");
  if (::close(fd.release()) != 0) return fail("close");
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail("rename");

  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0 || ::fsync(dir.get()) != 0) return {"sync folder", lastError()};
  return {};
}

ReadResult readWholeFile(const std::filesystem::path& path) {
  ReadResult result;
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    result.status = errno == ENOENT ? ReadStatus::absent : ReadStatus::failed;
    result.error = lastError();
    return result;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = lastError();
      result.contents.clear();
      return result;
    }
    result.contents.append(buf, static_cast<std::size_t>(n));
  }
  result.status = ReadStatus::ok;
  return result;
}

SetAsideResult setAside(const std::filesystem::path& path) {
  const std::string base = path.string() + ".unreadable-" + utcStamp();
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path target = n == 1 ? base : base + "-" + std::to_string(n);
    if (renameNoReplace(path, target) == 0) return {target, {}};
    if (errno != EEXIST) return {std::nullopt, lastError()};
  }
  return {std::nullopt, std::make_error_code(std::errc::file_exists)};
}

}  // namespace orlune::platform
