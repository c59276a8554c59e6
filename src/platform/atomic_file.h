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
  // Why, when the error alone does not say it (a link that may not be followed).
  std::string detail = {};

  bool ok() const { return failedStep.empty(); }
  std::string description() const;
};

// How a symbolic link in a file's or folder's place is taken.
//   follow:    whatever it names (a file the user chose to read).
//   followOwn: only when followOwnLink allows it; a read of any other link fails, saying
//              why, and a write through it fails ("follow link").
//   refuse:    never: a read fails (O_NOFOLLOW), a write replaces the link itself.
enum class Links { follow, followOwn, refuse };

enum class FileKind { folder, regularFile };
struct LinkTarget {
  // What the path finally names: the path itself when it is not a link, else the end of
  // its chain of links (which need not exist).
  std::filesystem::path path;
  // Empty when the path may be used; else why the link may not be followed, worded to
  // follow "is a symbolic link", as in "to /x, which is not yours".
  std::string refusal;
  bool followable() const { return refusal.empty(); }
};
// A link that the user made to a place of their own (as dotfile managers do) is
// followed: at its end is a file or folder of the expected kind that the user owns and
// that neither the group nor others may write, in a folder of the user's (or the
// system's) that neither the group nor others may write, so that nobody else can change
// what is read or put something else in its place; the same holds for the folder of
// every further link of a chain. A link to nothing is followed when the folder at its end
// is such a folder: what is saved is made there.
LinkTarget followOwnLink(const std::filesystem::path& path, FileKind kind);

// Writes a temporary file (mode 0600) beside the destination, syncs it, renames it over
// the destination and syncs the folder. The folder must exist. The temporary is named
// ".<name>.tmp-" followed by six letters or digits, and is locked (flock) while written.
// A destination that is a link the user may keep (followOwn, see Links) is written at
// the link's end, the temporary beside it, so the link stays a link; Links::follow is
// taken as followOwn.
WriteOutcome writeFileAtomically(const std::filesystem::path& path, std::string_view contents,
                                 Links links = Links::followOwn);

// Removes the temporaries that writes of this file left behind when they were
// interrupted (a killed process): regular files in the file's own folder (at the end of
// the user's own link, where the writes go) whose name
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
  // Why a link in the file's place was not followed (followOwn), when that failed the read.
  std::string linkRefusal;
};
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
