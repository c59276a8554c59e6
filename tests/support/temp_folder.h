#pragma once
// A private folder (0700, made by mkdtemp) for one test, removed with everything in it
// when the test ends. It lies under $TMPDIR when set, else beside the test program in
// the build tree. A folder that another user must reach lies where every user may pass
// (see Reach::everyone).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orlune::testing {

// The permission bits of a file or folder (0 when it cannot be read, with a failure).
unsigned fileMode(const std::filesystem::path& path);
// The names of what a folder holds, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

class TempFolder {
 public:
  // everyone: the folder is 0755 and every folder above it lets others pass, for a test
  // that runs something as another user. The checkout and $TMPDIR may be private (CI
  // clones into a 0700 folder), so it goes to the first of $TMPDIR and /tmp that others
  // can reach.
  enum class Reach { owner, everyone };

  explicit TempFolder(Reach reach = Reach::owner);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// For the life of the object the calling thread reads and writes files as a user does,
// even as root: without the capabilities that override file permissions (root may read a
// file of mode 000). Nothing changes for a user who has none of them.
class ReadingAsAUser {
 public:
  ReadingAsAUser();
  ~ReadingAsAUser();
  ReadingAsAUser(const ReadingAsAUser&) = delete;
  ReadingAsAUser& operator=(const ReadingAsAUser&) = delete;

 private:
  unsigned effective_ = 0;  // the first word of the effective set, as it was
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace orlune::testing
