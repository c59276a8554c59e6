#pragma once
// The stored layer of the user-defaults store, kept in one JSON file in the program's
// config folder, rewritten whole and atomically when a save changes it. The snippet
// library, by far the largest value, lives in a file of its own beside it, written only
// when the library changes, so that a small setting never rewrites the library.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/defaults.h"
#include "platform/failure_notices.h"

namespace orlune::platform {

class Logger;

namespace linux_platform {

// File form (UTF-8 JSON):
//   {"format": "orlune-defaults", "version": 1, "values": {<key>: <tagged>, ...}}
// Every value is tagged by kind, as an object with exactly one member:
//   {"bool": true}            {"int": -42}            (a JSON integer within 64 bits)
//   {"real": 0.5}             {"real": "nan" | "inf" | "-inf"}
//   {"string": "text"}        {"stringBytes": "<Base64>"}  (a string that is not UTF-8)
//   {"data": "<Base64>"}      {"array": [<tagged>, ...]}
//   {"dictionary": {<key>: <tagged>, ...}}
// Base64 is standard with padding. A double is written with enough digits to read
// back the same value. The JSON is compact, one stored key per line. Anything else (an
// unknown tag, a second member, a wrong type, values nested deeper than
// UserDefaults::maxNesting) makes the whole file unreadable.
//
// The library, a data value under libraryKey, may be kept in a file of its own beside
// the settings file instead, its bytes as they are the whole file. The settings file then
// refers to it in a member beside "values", {"files": {"snippets": "snippets.json"}}, and
// "values" does not hold the key; any other content of "files", or the key in both
// places, makes the file unreadable. A reader of an older version skips the member, as it
// skips every member it does not know. A file of the earlier form, with the library among
// the values, reads as before.
inline constexpr std::string_view libraryKey = "snippets";
inline constexpr std::string_view libraryFileName = "snippets.json";

// libraryApart: a data value under libraryKey is left out of the values and referred to.
std::string encodeDefaults(const Dictionary& values, bool libraryApart = false);
// `capacity`: how many bytes from text.data() may be read, when more than its size; with
// enough to spare the text is read where it lies. *libraryApart tells, with values,
// whether the file refers to the library's file (a text that does is unreadable when
// libraryApart is null).
std::optional<Dictionary> decodeDefaults(std::string_view text, std::size_t capacity = 0,
                                         bool* libraryApart = nullptr);

class FileDefaultsPersistence final : public DefaultsPersistence {
 public:
  // $XDG_CONFIG_HOME/orlune/defaults.json, else ~/.config/orlune/defaults.json.
  static std::filesystem::path defaultFile();

  // logger and notices may be null. A failed save and a file set aside are also told to
  // the notices.
  explicit FileDefaultsPersistence(std::filesystem::path file = defaultFile(),
                                   Logger* logger = nullptr, FailureNotices* notices = nullptr);
  ~FileDefaultsPersistence() override;
  FileDefaultsPersistence(const FileDefaultsPersistence&) = delete;
  FileDefaultsPersistence& operator=(const FileDefaultsPersistence&) = delete;

  // A file that cannot be read or parsed is moved aside (see setAside) and the store
  // starts with no settings but the library's file, read as below whatever the settings
  // were. The library's file is read when the settings refer to it, or hold no
  // library at all (a save cut short between its two writes, or settings rewritten by an
  // older version of the program); when it cannot be read it is moved aside and the
  // settings load without the library. Beside settings that hold the library themselves
  // (a file of the earlier form), the file is moved aside, so that a later save never
  // writes over it. When a file cannot even be moved, saves are refused so that it is
  // never overwritten.
  Dictionary load() override;
  // Writes the library's file first, and only when the library is another value than
  // the one last written or read; then the settings file, only when its text changed.
  // A crash in between leaves the earlier settings, which still hold or refer to a
  // whole library.
  bool save(const Dictionary& stored) override;
  // The library's file, when it holds the value given, goes aside as an unreadable
  // settings file does.
  bool keepsApart(std::string_view key, const Value& value) const override;
  bool setAsideUnreadable(std::string_view key, const Value& value, bool atStart) override;
  // An exclusive flock on lockFile(), which every process of the user saving these
  // files takes (a lock on the file itself would be lost to the rename of a save).
  Lock lockFiles(LockFor purpose, std::string& why) override;
  void unlockFiles() override;
  void tellNotSaved(const std::string& message) override {
    std::lock_guard lock(mutex_);
    report(message, FailureKind::settingsNotSaved);
  }
  std::filesystem::path folder() const override { return file_.parent_path(); }
  bool isStoredFile(std::string_view name) const override {
    return name == file_.filename().string() || name == libraryFileName;
  }
  // A file is told changed by what stat says of it (another file renamed into place, or
  // one written); one whose bytes are those last read or written is no change. Settings
  // that cannot be read go aside as at start, a library file that cannot be read too.
  std::optional<Dictionary> loadIfChanged(bool& mustSave) override;

  const std::filesystem::path& file() const { return file_; }
  // The library's file, beside the settings file.
  std::filesystem::path libraryFile() const { return file_.parent_path() / libraryFileName; }
  // The file whose lock every save holds (mode 0600), beside them.
  std::filesystem::path lockFile() const { return file_.parent_path() / ".lock"; }
  // Where an unreadable settings file went, when one was set aside.
  std::optional<std::filesystem::path> setAsidePath() const;
  // What the last failed load or save said; empty when nothing failed.
  std::string lastError() const;
  // Whether a save can be expected to land: saves are not refused, and the nearest
  // folder on the way to the file that exists is a folder that takes new files.
  bool canSave() const;

 private:
  void report(const std::string& message, std::optional<FailureKind> told = std::nullopt);
  // referred: the settings refer to the file, so its absence is told.
  std::optional<Value> loadLibrary(bool referred);
  // Moves aside a library file that the settings do not refer to; where it went.
  std::optional<std::filesystem::path> setAsideStrayLibrary();
  bool saveLibrary(const Value& library);

  // What stat said of a file when it was last read or written.
  struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::int64_t changed = 0;
    bool operator==(const Identity&) const = default;
  };
  static Identity identityOf(const std::filesystem::path& path);
  // The library's file as read again, or the value it already holds.
  std::optional<Value> reloadLibrary(bool& mustSave);

  std::filesystem::path file_;
  Logger* logger_;
  FailureNotices* notices_;
  Identity settingsIdentity_;
  Identity libraryIdentity_;
  mutable std::mutex mutex_;
  bool writesRefused_ = false;
  std::optional<std::filesystem::path> setAside_;
  std::string lastError_;
  // The settings file's text as last written or read in the current form: a save that
  // would write it again writes nothing.
  std::string savedText_;
  // The library value whose bytes the library's file holds (kept, so that the same
  // value is told by its address); absent when the file is not known to hold one.
  std::optional<Value> savedLibrary_;
  // Whether the library's file is ours to replace or remove.
  bool libraryFileOurs_ = false;
  // The lock file while its lock is held.
  int lockFd_ = -1;
};

}  // namespace linux_platform
}  // namespace orlune::platform
