#pragma once
// Whole-file reads and atomic whole-file writes for the program's stored data.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace orlune::platform {

struct WriteOutcome {
  // Empty on success; otherwise the step that failed: "create temporary", "write",
  // "sync", "close", "rename" or "sync folder". After a failed "sync folder" the new
  // contents are in place but might not survive a crash; after any other step the
  // destination is as it was and no temporary file is left behind.
  std::string failedStep;
  std::error_code error;

  bool ok() const { return failedStep.empty(); }
  std::string description() const;
};

// Writes a temporary file (mode 0600) beside the destination, syncs it, renames it over
// the destination and syncs the folder. The folder must exist. The temporary is named
// ".<name>.tmp-" followed by six letters or digits, and is locked (flock) while written.
WriteOutcome writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

// Removes the temporaries that writes of this file left behind when they were
// interrupted (a killed process): regular files in the file's own folder whose name
// follows the pattern above, symbolic links never followed nor removed, and none that a
// live write still holds locked. Best effort; gives how many were removed. Every store
// calls it for its file when it starts, before its first write.
std::size_t removeLeftoverTemporaries(const std::filesystem::path& path);
// Whether a name is that of such a temporary of a file with the given name.
bool isLeftoverTemporaryOf(std::string_view name, std::string_view fileName);

// Removes the regular files of the folder whose names are wanted: the folder is not
// followed through a link, nor is a link in it; folders and other kinds stay, and so does
// a file that a live write holds locked. Best effort; gives how many were removed.
std::size_t removeRegularFiles(const std::filesystem::path& folder,
                               const std::function<bool(std::string_view)>& wanted);

enum class ReadStatus { ok, absent, failed };
// Room a read leaves after the contents (unless the file grew while it was read), so
// that a fast reader that loads past the end (platform/json_reading.h) can read them in
// place.
inline constexpr std::size_t readPadding = 64;
struct ReadResult {
  ReadStatus status = ReadStatus::failed;
  std::string contents;
  std::error_code error;
};
// refuse: a path whose last part is a symbolic link fails to open (O_NOFOLLOW).
enum class Links { follow, refuse };
ReadResult readWholeFile(const std::filesystem::path& path, Links links = Links::follow);

// Moves a file that could not be read out of the way, to
// "<name>.unreadable-<YYYYMMDDTHHMMSSZ>" beside it, or with "-2", "-3"... added when that
// name is taken; never replaces an existing file. Gives the new path, or the error.
struct SetAsideResult {
  std::optional<std::filesystem::path> movedTo;
  std::error_code error;
};
SetAsideResult setAside(const std::filesystem::path& path);

}  // namespace orlune::platform
