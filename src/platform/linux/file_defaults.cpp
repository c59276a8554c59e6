#include "platform/linux/file_defaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/base64.h"
#include "platform/feedback.h"
#include "platform/json_reading.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/value_json.h"

namespace orlune::platform::linux_platform {
namespace {

constexpr std::string_view formatName = "orlune-defaults";
constexpr std::int64_t formatVersion = 1;

using namespace json;

// A nesting limit keeps a crafted file from exhausting the stack; a file deeper than
// anything the store writes is unreadable. JSON nesting, in parts of the file that are
// not read, is held to a little more than any file the store writes (two levels per
// nested value).
constexpr int maxJsonDepth = 2 * UserDefaults::maxNesting + 8;

static_assert(readPadding >= json::padding, "a file read is parsed where it lies");

Value decode(value v, int depth);

// `depth` counts the tagged values around the dictionary.
Dictionary decodeObject(value v, int depth) {
  Dictionary out;
  for (auto member : got<object>(v.get_object())) {
    auto field = got<simdjson::ondemand::field>(std::move(member));
    std::string key(got<std::string_view>(field.unescaped_key()));
    Value decoded = decode(field.value(), depth);
    out.emplace(std::move(key), std::move(decoded));  // the first of a repeated key counts
  }
  return out;
}

// The files member: exactly the library's key, naming the library's file.
void readFiles(value v) {
  if (typeOf(v) != json_type::object) throw Malformed{};
  bool library = false;
  for (auto member : got<object>(v.get_object())) {
    auto field = got<simdjson::ondemand::field>(std::move(member));
    if (got<std::string_view>(field.unescaped_key()) != libraryKey || std::exchange(library, true))
      throw Malformed{};
    value& name = field.value();
    if (typeOf(name) != json_type::string || stringOf(name) != libraryFileName) throw Malformed{};
  }
  if (!library) throw Malformed{};
}

// A tagged value: an object of exactly one member. Large strings and Base64 are read
// from the text where they lie, so a library of many megabytes is copied only once, into
// its value.
Value decode(value v, int depth) {
  if (depth > UserDefaults::maxNesting || typeOf(v) != json_type::object) throw Malformed{};
  object tagged = got<object>(v.get_object());
  auto members = tagged.begin();
  if (members == tagged.end()) throw Malformed{};
  auto field = got<simdjson::ondemand::field>(*members);
  const std::string_view tag = got<std::string_view>(field.unescaped_key());
  value& content = field.value();
  const json_type type = typeOf(content);
  Value result;
  if (tag == "bool" && type == json_type::boolean) {
    result = got<bool>(content.get_bool());
  } else if (tag == "int" && type == json_type::number) {
    auto number = got<simdjson::ondemand::number>(content.get_number());
    if (!number.is_int64()) throw Malformed{};
    result = number.get_int64();
  } else if (tag == "real" && type == json_type::number) {
    result = numberOf(content);
  } else if (tag == "real" && type == json_type::string) {
    const std::string_view s = stringOf(content);
    if (s == "nan")
      result = std::numeric_limits<double>::quiet_NaN();
    else if (s == "inf")
      result = std::numeric_limits<double>::infinity();
    else if (s == "-inf")
      result = -std::numeric_limits<double>::infinity();
    else
      throw Malformed{};
  } else if (tag == "string" && type == json_type::string) {
    result = std::string(stringOf(content));
  } else if ((tag == "stringBytes" || tag == "data") && type == json_type::string) {
    // Room for the padding of a reader of the bytes (the snippet library is JSON).
    auto bytes = base64Decode(stringOf(content), tag == "data" ? json::padding : 0);
    if (!bytes) throw Malformed{};
    if (tag == "data")
      result = std::move(*bytes);
    else
      result = std::string(bytes->begin(), bytes->end());
  } else if (tag == "array" && type == json_type::array) {
    Array out;
    for (auto element : got<array>(content.get_array()))
      out.push_back(decode(got<value>(element), depth + 1));
    result = std::move(out);
  } else if (tag == "dictionary" && type == json_type::object) {
    result = decodeObject(content, depth + 1);
  } else {
    throw Malformed{};
  }
  if (++members != tagged.end()) throw Malformed{};
  return result;
}

// What kept a stored file from being read, to follow its path: the system's reason where
// it gave one (a file nobody may read), else that its contents could not be read.
std::string couldNotBeRead(const ReadResult& read) {
  if (!read.linkRefusal.empty()) return " is a symbolic link " + read.linkRefusal;
  if (read.status == ReadStatus::failed && read.error)
    return " could not be read (" + read.error.message() + ")";
  return " could not be read";
}

// What is said of a file set aside while the program runs: nothing it holds is lost.
std::string keptInItsPlace(const std::string& what) {
  return "; the " + what + " the program holds are kept and written in its place";
}

// What is said of an unreadable settings file that could not be moved aside either.
std::string leftInPlace(const std::filesystem::path& file, const ReadResult& read,
                        const std::error_code& error) {
  return "settings file " + file.string() + couldNotBeRead(read) +
         ", and could not be moved aside (" + error.message() +
         "); it is left as it is, and settings and snippets are not saved";
}

}  // namespace

// Compact, one stored key per line: the size follows the content however deep a value
// is nested.
std::string encodeDefaults(const Dictionary& values, bool libraryApart) {
  const auto library = values.find(libraryKey);
  libraryApart =
      libraryApart && library != values.end() && library->second.kind() == Value::Kind::data;
  std::string out = "{\"format\":\"orlune-defaults\",\"version\":1,";
  if (libraryApart) {
    out += "\"files\":{";
    appendJsonKey(out, libraryKey);
    appendJsonString(out, libraryFileName);
    out += "},";
  }
  out += "\"values\":{";
  bool first = true;
  for (const auto& [k, v] : values) {
    if (libraryApart && k == libraryKey) continue;
    out += std::exchange(first, false) ? "\n" : ",\n";
    appendJsonKey(out, k);
    appendTaggedJson(out, v);
  }
  out += "\n}}\n";
  return out;
}

std::optional<Dictionary> decodeDefaults(std::string_view text, std::size_t capacity,
                                         bool* libraryApart) {
  if (libraryApart) *libraryApart = false;
  return parse<Dictionary>(
      text, std::max(capacity, text.size()), maxJsonDepth, [&](document& root) {
        bool format = false, version = false, apart = false;
        std::optional<Dictionary> values;
        // Other members are only checked; of a repeated one, the first counts.
        for (auto member : got<object>(root.get_object())) {
          auto field = got<simdjson::ondemand::field>(std::move(member));
          const std::string_view key = got<std::string_view>(field.unescaped_key());
          value& v = field.value();
          if (key == "format" && !std::exchange(format, true)) {
            if (typeOf(v) != json_type::string || stringOf(v) != formatName) throw Malformed{};
          } else if (key == "version" && !std::exchange(version, true)) {
            if (typeOf(v) != json_type::number) throw Malformed{};
            auto number = got<simdjson::ondemand::number>(v.get_number());
            if (!number.is_int64() || number.get_int64() != formatVersion) throw Malformed{};
          } else if (key == "values" && !values) {
            if (typeOf(v) != json_type::object) throw Malformed{};
            values = decodeObject(v, 0);
          } else if (key == "files" && !apart) {
            // A reader that does not look for the library's file must not miss it.
            if (!libraryApart) throw Malformed{};
            readFiles(v);
            apart = true;
          } else {
            check(v, 1, maxJsonDepth);
          }
        }
        if (!format || !version || !values) throw Malformed{};
        // The library in two places: which one holds it is not known.
        if (apart && values->contains(libraryKey)) throw Malformed{};
        if (libraryApart) *libraryApart = apart;
        return std::move(*values);
      });
}

std::filesystem::path FileDefaultsPersistence::defaultFile() {
  auto folder = paths::configFolder();
  return folder.empty() ? folder : folder / "defaults.json";
}

FileDefaultsPersistence::FileDefaultsPersistence(std::filesystem::path file, Logger* logger,
                                                 FailureNotices* notices)
    : file_(std::move(file)), logger_(logger), notices_(notices) {}

FileDefaultsPersistence::~FileDefaultsPersistence() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

DefaultsPersistence::Lock FileDefaultsPersistence::lockFiles(LockFor purpose, std::string& why) {
  std::lock_guard lock(mutex_);
  if (file_.empty()) {
    why = "no home folder";
    return Lock::failed;
  }
  const auto folder = file_.parent_path();
  if (purpose == LockFor::saving) {
    if (auto ec = paths::ensurePrivateFolder(folder)) {
      why = "could not create " + folder.string() + ": " + ec.message();
      return Lock::failed;
    }
  } else if (std::error_code ec; !std::filesystem::is_directory(folder, ec) ||
                                  !followOwnLink(folder, FileKind::folder).followable()) {
    // Nothing of ours to read (a link the load sets aside leads elsewhere): no lock made.
    return Lock::taken;
  }
  const auto path = lockFile();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = "could not open the lock file " + path.string() + ": " + std::strerror(errno);
    return Lock::failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      why = "another process holds the lock file " + path.string();
      return Lock::busy;
    }
    why = "could not lock " + path.string() + ": " + std::strerror(error);
    return Lock::failed;
  }
  // One made wider by hand is narrowed as the program's other files are.
  if (struct stat st{}; ::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) (void)::fchmod(fd, 0600);
  lockFd_ = fd;
  return Lock::taken;
}

void FileDefaultsPersistence::unlockFiles() {
  std::lock_guard lock(mutex_);
  if (lockFd_ >= 0) ::close(lockFd_);  // closing lets go of the lock
  lockFd_ = -1;
}

void FileDefaultsPersistence::report(const std::string& message, std::optional<FailureKind> told) {
  lastError_ = message;
  if (logger_) logger_->log(LogLevel::error, "orlune", "defaults", message);
  if (told && notices_) notices_->tell(*told, message);
}

Dictionary FileDefaultsPersistence::load() {
  std::lock_guard lock(mutex_);
  if (file_.empty()) {
    report("no home folder: settings are kept in memory only");
    writesRefused_ = true;
    return {};
  }
  // A link in place of our folder is set aside before anything is read through it,
  // unless it leads to a folder of the user's own.
  if (struct stat st{}; ::lstat(file_.parent_path().c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    (void)paths::ensurePrivateFolder(file_.parent_path());
  removeLeftoverTemporaries(file_);
  removeLeftoverTemporaries(libraryFile());
  // Taken before the read: a change in between is read again at the next check.
  settingsIdentity_ = identityOf(file_);
  libraryIdentity_ = identityOf(libraryFile());
  auto read = readWholeFile(file_, Links::followOwn);
  std::optional<Dictionary> values;
  bool apart = false;
  if (read.status == ReadStatus::absent)
    values.emplace();
  else if (read.status == ReadStatus::ok)
    values = decodeDefaults(read.contents, read.contents.capacity(), &apart);

  if (values) {
    if (apart || !values->contains(libraryKey)) {
      // Settings without the library beside its file: a save cut short after the library,
      // or an older version of the program (which skips the reference) rewrote them. The
      // file is the library.
      if (auto library = loadLibrary(apart))
        values->insert_or_assign(std::string(libraryKey), *library);
    } else if (auto stray = setAsideStrayLibrary()) {
      report("snippet library file " + libraryFile().string() +
                 " is not the one the settings hold; moved to " + stray->string(),
             FailureKind::snippetsSetAside);
    }
    // Kept to be compared with, unless it holds the library (a file of the earlier form,
    // which the next save rewrites in any case).
    const auto library = values->find(libraryKey);
    if (read.status == ReadStatus::ok &&
        (apart || library == values->end() || library->second.kind() != Value::Kind::data))
      savedText_ = std::move(read.contents);
    return std::move(*values);
  }

  // The library's file is read whatever became of the settings: a typo in them must not
  // take the snippets along. Only what cannot be read goes aside.
  Dictionary kept;
  if (auto library = loadLibrary(false)) kept.emplace(std::string(libraryKey), std::move(*library));
  const std::string snippets =
      kept.empty() ? std::string(
                         " with the snippets it holds, starting with no stored settings "
                         "and no snippets")
                   : ", starting with no stored settings; the snippet library in " +
                         libraryFile().string() + " is kept";
  auto moved = setAside(file_);
  if (!moved.movedTo) {
    writesRefused_ = true;
    report(leftInPlace(file_, read, moved.error), FailureKind::settingsNotSaved);
    return kept;
  }
  setAside_ = moved.movedTo;
  settingsIdentity_ = identityOf(file_);
  if (!writesRefused_)
    report("settings file " + file_.string() + couldNotBeRead(read) + "; moved to " +
               moved.movedTo->string() + snippets,
           FailureKind::settingsSetAside);
  return kept;
}

std::optional<Value> FileDefaultsPersistence::loadLibrary(bool referred) {
  const auto library = libraryFile();
  auto read = readWholeFile(library, Links::followOwn);
  if (read.status == ReadStatus::ok) {
    // Room for the padding of a reader of the bytes (the library is JSON).
    Data bytes;
    bytes.reserve(read.contents.size() + json::padding);
    bytes.assign(read.contents.begin(), read.contents.end());
    savedLibrary_ = Value(std::move(bytes));
    libraryFileOurs_ = true;
    return savedLibrary_;
  }
  if (read.status == ReadStatus::absent) {
    if (!referred) return std::nullopt;
    report("snippet library file " + library.string() +
           ", which the settings refer to, is missing; starting with no snippets");
    return std::nullopt;
  }
  auto moved = setAside(library);
  libraryIdentity_ = identityOf(library);
  if (moved.movedTo) {
    report("snippet library file " + library.string() + couldNotBeRead(read) + "; moved to " +
               moved.movedTo->string() + ", starting with no snippets",
           FailureKind::snippetsSetAside);
  } else {
    writesRefused_ = true;
    report("snippet library file " + library.string() + " could not be read (" +
               read.error.message() + ") nor moved aside (" + moved.error.message() +
               "); it is left as it is, and settings and snippets are not saved",
           FailureKind::settingsNotSaved);
  }
  return std::nullopt;
}

bool FileDefaultsPersistence::keepsApart(std::string_view key, const Value& value) const {
  std::lock_guard lock(mutex_);
  const Data* bytes = value.get<Data>();
  return key == libraryKey && bytes && libraryFileOurs_ && savedLibrary_ &&
         savedLibrary_->get<Data>() == bytes;
}

bool FileDefaultsPersistence::setAsideUnreadable(std::string_view key, const Value& value,
                                                 bool atStart) {
  if (!keepsApart(key, value)) return false;
  std::lock_guard lock(mutex_);
  const auto library = libraryFile();
  savedLibrary_.reset();
  libraryFileOurs_ = false;
  auto moved = setAside(library);
  libraryIdentity_ = identityOf(library);
  if (moved.movedTo) {
    report("snippet library file " + library.string() + " could not be read; moved to " +
               moved.movedTo->string() +
               (atStart ? ", starting with no snippets" : keptInItsPlace("snippets")),
           FailureKind::snippetsSetAside);
  } else {
    writesRefused_ = true;
    report("snippet library file " + library.string() + " could not be read nor moved aside (" +
               moved.error.message() +
               "); it is left as it is, and settings and snippets are not saved",
           FailureKind::snippetsNotSaved);
  }
  return true;
}

std::optional<std::filesystem::path> FileDefaultsPersistence::setAsideStrayLibrary() {
  const auto library = libraryFile();
  if (struct stat st{}; ::lstat(library.c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
  auto moved = setAside(library);
  libraryIdentity_ = identityOf(library);
  if (!moved.movedTo) {
    writesRefused_ = true;
    report("snippet library file " + library.string() +
               " is not the one the settings refer to, and could not be moved aside (" +
               moved.error.message() +
               "); it is left as it is, and settings and snippets are not saved",
           FailureKind::settingsNotSaved);
  }
  return moved.movedTo;
}

bool FileDefaultsPersistence::saveLibrary(const Value& library) {
  const Data& bytes = *library.get<Data>();
  // The store shares a value it keeps, so an unchanged library is the same object.
  if (savedLibrary_ && savedLibrary_->get<Data>() == &bytes) return true;
  const auto file = libraryFile();
  auto outcome = writeFileAtomically(
      file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!outcome.ok()) {
    report("could not save " + file.string() + ": " + outcome.description(),
           FailureKind::snippetsNotSaved);
    return false;
  }
  libraryIdentity_ = identityOf(file);
  savedLibrary_ = library;
  libraryFileOurs_ = true;
  return true;
}

bool FileDefaultsPersistence::save(const Dictionary& stored) {
  std::lock_guard lock(mutex_);
  if (writesRefused_) return false;
  if (auto ec = paths::ensurePrivateFolder(file_.parent_path())) {
    report("could not create " + file_.parent_path().string() + ": " + ec.message(),
           FailureKind::settingsNotSaved);
    return false;
  }
  const auto found = stored.find(libraryKey);
  const Value* library =
      found != stored.end() && found->second.kind() == Value::Kind::data ? &found->second : nullptr;
  std::string contents;
  try {
    // First the library: settings that refer to it are written only once it is there.
    if (library && !saveLibrary(*library)) return false;
    contents = encodeDefaults(stored, library != nullptr);
  } catch (const std::exception& e) {
    report(std::string("settings could not be encoded: ") + e.what(),
           FailureKind::settingsNotSaved);
    return false;
  }
  if (contents != savedText_) {
    auto outcome = writeFileAtomically(file_, contents);
    if (!outcome.ok()) {
      report("could not save " + file_.string() + ": " + outcome.description(),
             FailureKind::settingsNotSaved);
      return false;
    }
    settingsIdentity_ = identityOf(file_);
    savedText_ = std::move(contents);
  }
  // A library no longer kept: its file goes once the settings no longer refer to it.
  if (!library && libraryFileOurs_) {
    std::error_code ec;
    std::filesystem::remove(libraryFile(), ec);
    libraryIdentity_ = identityOf(libraryFile());
    libraryFileOurs_ = false;
    savedLibrary_.reset();
  }
  lastError_.clear();
  return true;
}

FileDefaultsPersistence::Identity FileDefaultsPersistence::identityOf(
    const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  constexpr std::int64_t billion = 1'000'000'000;
  return {true,
          st.st_dev,
          st.st_ino,
          st.st_size,
          st.st_mtim.tv_sec * billion + st.st_mtim.tv_nsec,
          st.st_ctim.tv_sec * billion + st.st_ctim.tv_nsec};
}

std::optional<Dictionary> FileDefaultsPersistence::loadIfChanged(bool& mustSave) {
  std::lock_guard lock(mutex_);
  if (writesRefused_ || file_.empty()) return std::nullopt;
  const Identity settingsNow = identityOf(file_);
  const Identity libraryNow = identityOf(libraryFile());
  if (settingsNow == settingsIdentity_ && libraryNow == libraryIdentity_) return std::nullopt;

  settingsIdentity_ = settingsNow;
  auto read = readWholeFile(file_, Links::followOwn);
  bool apart = false;
  std::optional<Dictionary> values;
  // No settings file, as at start: no stored settings, the library's file is the library.
  if (read.status == ReadStatus::absent)
    values.emplace();
  else if (read.status == ReadStatus::ok)
    values = decodeDefaults(read.contents, read.contents.capacity(), &apart);
  if (!values) {
    // Set aside as at start, never written over; this process's settings are written
    // in its place.
    auto moved = setAside(file_);
    settingsIdentity_ = identityOf(file_);
    savedText_.clear();
    if (!moved.movedTo) {
      writesRefused_ = true;
      report(leftInPlace(file_, read, moved.error), FailureKind::settingsNotSaved);
      return std::nullopt;
    }
    setAside_ = moved.movedTo;
    report("settings file " + file_.string() + couldNotBeRead(read) + "; moved to " +
               moved.movedTo->string() + keptInItsPlace("settings"),
           FailureKind::settingsSetAside);
    mustSave = true;
    return std::nullopt;
  }

  bool libraryChanged = false;
  if (apart || !values->contains(libraryKey)) {
    libraryIdentity_ = identityOf(libraryFile());
    auto library = readWholeFile(libraryFile(), Links::followOwn);
    if (library.status == ReadStatus::ok) {
      const Data* saved = savedLibrary_ ? savedLibrary_->get<Data>() : nullptr;
      if (!saved || saved->size() != library.contents.size() ||
          !std::equal(saved->begin(), saved->end(), library.contents.begin(),
                      [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); })) {
        Data bytes;
        bytes.reserve(library.contents.size() + json::padding);
        bytes.assign(library.contents.begin(), library.contents.end());
        savedLibrary_ = Value(std::move(bytes));
        libraryChanged = true;
      }
      libraryFileOurs_ = true;
      values->insert_or_assign(std::string(libraryKey), *savedLibrary_);
    } else if (library.status == ReadStatus::absent) {
      libraryChanged = savedLibrary_.has_value();
      savedLibrary_.reset();
      libraryFileOurs_ = false;
    } else {
      auto moved = setAside(libraryFile());
      libraryIdentity_ = identityOf(libraryFile());
      savedLibrary_.reset();
      libraryFileOurs_ = false;
      if (!moved.movedTo) {
        writesRefused_ = true;
        report("snippet library file " + libraryFile().string() + " could not be read (" +
                   library.error.message() + ") nor moved aside (" + moved.error.message() +
                   "); it is left as it is, and settings and snippets are not saved",
               FailureKind::snippetsNotSaved);
        return std::nullopt;
      }
      report("snippet library file " + libraryFile().string() + couldNotBeRead(library) +
                 "; moved to " + moved.movedTo->string() + keptInItsPlace("snippets"),
             FailureKind::snippetsSetAside);
      mustSave = true;
      return std::nullopt;
    }
  }
  const bool settingsChanged = read.contents != savedText_;
  const auto inlineLibrary = values->find(libraryKey);
  if (apart || inlineLibrary == values->end() || inlineLibrary->second.kind() != Value::Kind::data)
    savedText_ = std::move(read.contents);
  if (!settingsChanged && !libraryChanged) return std::nullopt;
  return values;
}

std::optional<std::filesystem::path> FileDefaultsPersistence::setAsidePath() const {
  std::lock_guard lock(mutex_);
  return setAside_;
}

std::string FileDefaultsPersistence::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

bool FileDefaultsPersistence::canSave() const {
  std::lock_guard lock(mutex_);
  if (writesRefused_ || file_.empty()) return false;
  // The file is written beside itself and renamed, and missing folders are made.
  for (auto folder = file_.parent_path();; folder = folder.parent_path()) {
    std::error_code ec;
    const auto status = std::filesystem::status(folder, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
      if (folder == folder.parent_path()) return false;
      continue;
    }
    return std::filesystem::is_directory(status) && ::access(folder.c_str(), W_OK | X_OK) == 0;
  }
}

}  // namespace orlune::platform::linux_platform
