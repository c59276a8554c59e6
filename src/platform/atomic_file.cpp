#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/memory.h"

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

std::filesystem::path folderOf(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? "." : folder;
}

// What mkostemp's six random characters follow in a temporary of this file.
std::string temporaryPrefix(const std::filesystem::path& path) {
  return "." + path.filename().string() + ".tmp-";
}

bool isTemporaryName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  for (char c : name.substr(prefix.size())) {
    bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alphanumeric) return false;
  }
  return true;
}

bool othersMayWrite(const struct stat& st) {
  return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// A path as the user would know it: its folder without links or "..", its own name as is
// (a link shown is the link, not where it leads).
std::string shown(const std::filesystem::path& path) {
  std::error_code ec;
  auto folder = std::filesystem::weakly_canonical(folderOf(path), ec);
  return ec ? path.string() : (folder / path.filename()).string();
}

// Why the entries of a folder could be changed by someone other than the user or the
// system (renamed, replaced, added); empty when they cannot.
std::string unsafeFolder(const std::filesystem::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    return errno == ENOENT
               ? "whose folder does not exist"
               : std::string("whose folder cannot be looked at (") + std::strerror(errno) + ")";
  }
  if (!S_ISDIR(st.st_mode)) return "whose folder is not a folder";
  if (st.st_uid != ::getuid() && st.st_uid != 0) return "which is in a folder that is not yours";
  if (othersMayWrite(st)) return "which is in a folder that others may write";
  return {};
}

}  // namespace

LinkTarget followOwnLink(const std::filesystem::path& path, FileKind kind) {
  // As many as the kernel follows in one path.
  constexpr int maxLinks = 40;
  std::filesystem::path current = path;
  for (int hop = 0;; ++hop) {
    struct stat st {};
    const bool exists = ::lstat(current.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
      return {current, "to " + shown(current) + ", which cannot be looked at (" +
                           std::strerror(errno) + ")"};
    }
    if (hop == 0 && !(exists && S_ISLNK(st.st_mode))) return {current, {}};
    // The first link lies where the program keeps its files; whatever it leads to must
    // lie where nobody but the user can swap it.
    if (hop > 0) {
      if (auto why = unsafeFolder(folderOf(current)); !why.empty())
        return {current, "to " + shown(current) + ", " + why};
    }
    if (!exists) return {current, {}};
    if (S_ISLNK(st.st_mode)) {
      if (hop == maxLinks) return {current, "that leads through too many links"};
      std::error_code ec;
      std::filesystem::path next = std::filesystem::read_symlink(current, ec);
      if (ec) return {current, "that cannot be read (" + ec.message() + ")"};
      // Relative to the link's own folder; joined, not simplified, since ".." after a
      // link means the parent of where the link leads.
      current = next.is_absolute() ? next : folderOf(current) / next;
      continue;
    }
    const std::string to = "to " + shown(current) + ", ";
    if (st.st_uid != ::getuid()) return {current, to + "which is not yours"};
    if (othersMayWrite(st)) return {current, to + "which others may write"};
    if (kind == FileKind::folder && !S_ISDIR(st.st_mode))
      return {current, to + "which is not a folder"};
    if (kind == FileKind::regularFile && !S_ISREG(st.st_mode))
      return {current, to + "which is not a regular file"};
    return {current, {}};
  }
}

std::string WriteOutcome::description() const {
  if (ok()) return {};
  if (!detail.empty()) return "could not " + failedStep + " " + detail;
  return "could not " + failedStep + ": " + error.message();
}

WriteOutcome writeFileAtomically(const std::filesystem::path& destination,
                                 std::string_view contents, Links links) {
  std::filesystem::path path = destination;
  if (links != Links::refuse) {
    auto target = followOwnLink(destination, FileKind::regularFile);
    if (!target.followable()) {
      return {"follow the link", std::make_error_code(std::errc::operation_not_permitted),
              target.refusal};
    }
    path = target.path;
  }
  const std::filesystem::path folder = folderOf(path);
  std::string pattern = (folder / (temporaryPrefix(path) + "XXXXXX")).string();
  FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));  // mode 0600
  if (fd.get() < 0) return {"create temporary", lastError()};
  const std::filesystem::path temporary = pattern;
  // Another process's clean-up leaves a locked temporary alone. The lock lives on a
  // second descriptor so that it lasts past the checked close, up to the rename.
  FileDescriptor lock(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
  if (lock.get() >= 0) ::flock(lock.get(), LOCK_EX | LOCK_NB);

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

// Settings and history files run to tens of megabytes: they are read straight into a
// buffer of the file's size, asking for one byte more so that the end shows without
// growing it (it grows only for a file that grows while it is read).
ReadResult readWholeFile(const std::filesystem::path& path, Links links) {
  ReadResult result;
  std::filesystem::path file = path;
  int noFollow = links == Links::refuse ? O_NOFOLLOW : 0;
  if (links == Links::followOwn) {
    auto target = followOwnLink(path, FileKind::regularFile);
    if (!target.followable()) {
      result.error = std::make_error_code(std::errc::operation_not_permitted);
      result.linkRefusal = std::move(target.refusal);
      return result;
    }
    // Its end is no link; should one have been put there since, it is not read.
    file = std::move(target.path);
    noFollow = O_NOFOLLOW;
  }
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | noFollow));
  if (fd.get() < 0) {
    result.status = errno == ENOENT ? ReadStatus::absent : ReadStatus::failed;
    result.error = lastError();
    return result;
  }
  struct stat info {};
  const std::size_t expected =
      ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) ? std::size_t(info.st_size) : 0;
  std::string& contents = result.contents;
  contents.reserve(expected + readPadding);
  adviseHugePages(contents.data(), contents.capacity());
  contents.resize(expected + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == contents.size()) contents.resize(filled + std::max<std::size_t>(filled, 65536));
    ssize_t n = ::read(fd.get(), contents.data() + filled, contents.size() - filled);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = lastError();
      contents.clear();
      return result;
    }
    filled += static_cast<std::size_t>(n);
  }
  contents.resize(filled);
  result.status = ReadStatus::ok;
  return result;
}

std::size_t removeLeftoverTemporaries(const std::filesystem::path& path) {
  // Where the writes go: beside the end of the user's own link.
  auto file = followOwnLink(path, FileKind::regularFile);
  if (!file.followable()) file.path = path;
  auto folder = followOwnLink(folderOf(file.path), FileKind::folder);
  if (!folder.followable()) return 0;
  const std::string prefix = temporaryPrefix(file.path);
  return removeRegularFiles(folder.path,
                            [&](std::string_view name) { return isTemporaryName(name, prefix); });
}

bool isLeftoverTemporaryOf(std::string_view name, std::string_view fileName) {
  return isTemporaryName(name, "." + std::string(fileName) + ".tmp-");
}

std::size_t removeRegularFiles(const std::filesystem::path& folder,
                               const std::function<bool(std::string_view)>& wanted) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.get() < 0) return 0;
  DIR* listing = ::fdopendir(::fcntl(dir.get(), F_DUPFD_CLOEXEC, 0));
  if (!listing) return 0;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    if (wanted(entry->d_name)) names.emplace_back(entry->d_name);
  }
  ::closedir(listing);

  std::size_t removed = 0;
  for (const auto& name : names) {
    // O_NOFOLLOW: a link with the name is refused here and left where it is.
    FileDescriptor fd(
        ::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a write in progress
    // Only the file that was checked goes, should the name have changed hands since.
    struct stat named {};
    if (::fstatat(dir.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
      continue;
    }
    if (::unlinkat(dir.get(), name.c_str(), 0) == 0) ++removed;
  }
  return removed;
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
