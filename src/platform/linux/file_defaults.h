#pragma once
// The stored layer of the user-defaults store, kept in one JSON file in the program's
// config folder and rewritten whole and atomically on every save.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/defaults.h"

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
std::string encodeDefaults(const Dictionary& values);
// `capacity`: how many bytes from text.data() may be read, when more than its size; with
// enough to spare the text is read where it lies.
std::optional<Dictionary> decodeDefaults(std::string_view text, std::size_t capacity = 0);

class FileDefaultsPersistence final : public DefaultsPersistence {
 public:
  // $XDG_CONFIG_HOME/orlune/defaults.json, else ~/.config/orlune/defaults.json.
  static std::filesystem::path defaultFile();

  // logger may be null.
  explicit FileDefaultsPersistence(std::filesystem::path file = defaultFile(),
                                   Logger* logger = nullptr);

  // A file that cannot be read or parsed is moved aside (see setAside) and the store
  // starts empty. When it cannot even be moved, saves are refused so that it is never
  // overwritten.
  Dictionary load() override;
  bool save(const Dictionary& stored) override;

  const std::filesystem::path& file() const { return file_; }
  // Where an unreadable file went, when one was set aside.
  std::optional<std::filesystem::path> setAsidePath() const;
  // What the last failed load or save said; empty when nothing failed.
  std::string lastError() const;
  // Whether a save can be expected to land: saves are not refused, and the nearest
  // folder on the way to the file that exists is a folder that takes new files.
  bool canSave() const;

 private:
  void report(const std::string& message);

  std::filesystem::path file_;
  Logger* logger_;
  mutable std::mutex mutex_;
  bool writesRefused_ = false;
  std::optional<std::filesystem::path> setAside_;
  std::string lastError_;
};

}  // namespace linux_platform
}  // namespace orlune::platform
