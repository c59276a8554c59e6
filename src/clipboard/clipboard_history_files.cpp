// The history file and the images folder: reading at start-up, writing after every
// change, the image files and their thumbnails.

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "clipboard/clipboard_history_file.h"
#include "clipboard/clipboard_history_store.h"
#include "clipboard/clipboard_image_work.h"
#include "platform/atomic_file.h"
#include "platform/feedback.h"
#include "platform/images.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace orlune::clipboard {

namespace {

std::string_view asText(const platform::Data& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

void report(const std::string& message) {
  if (auto* logger = platform::services().logger) {
    logger->log(platform::LogLevel::error, "orlune", "clipboard", message);
  } else {
    std::fprintf(stderr, "orlune: %s\n", message.c_str());
  }
}

}  // namespace

void ClipboardHistoryStore::resolveFolders(const std::filesystem::path& folder) {
  if (folder.empty()) return;  // memory only
  persistenceURL_ = folder / historyFileName;
  imagesDirectoryURL_ = folder / imagesFolderName;
  work_->folder = imagesDirectoryURL_;
  // Failures show later as failed reads and writes, which the store ignores. Each of our
  // folders is checked on its own: ours may be the user's own folder kept elsewhere, the
  // images folder, which start-up empties, is never followed through a link.
  (void)platform::paths::ensurePrivateFolder(folder);
  (void)platform::paths::ensurePrivateFolder(imagesDirectoryURL_, platform::Links::refuse);
  // Writes of the history cut short by a killed process; those of image files go with
  // the start-up sweep.
  platform::removeLeftoverTemporaries(persistenceURL_);
}

ClipboardHistoryStore::LoadOutcome ClipboardHistoryStore::load() {
  if (persistenceURL_.empty()) return LoadOutcome::absent;
  auto read = platform::readWholeFile(persistenceURL_, platform::Links::followOwn);
  if (read.status == platform::ReadStatus::absent) return LoadOutcome::absent;
  if (read.status != platform::ReadStatus::ok) {
    linkRefusal_ = std::move(read.linkRefusal);
    return LoadOutcome::unreadable;
  }
  auto records = decodeHistory(read.contents);
  if (!records) return LoadOutcome::unreadable;
  if (records->size() > maxEntries) records->resize(maxEntries);

  std::vector<ClipboardEntry> list;
  bool migrated = false;
  bool failed = false;
  for (auto& record : *records) {
    if (record.imagePNGData) {
      // Older files kept the image inline: it becomes a file named by the entry.
      std::string name = imageFileName(record.entry.id);
      if (!platform::writeFileAtomically(imagesDirectoryURL_ / name, asText(*record.imagePNGData),
                                         platform::Links::refuse)
               .ok()) {
        failed = true;
        continue;
      }
      record.entry.imageFileName = name;
      record.entry.imageHash = hash(*record.imagePNGData);
      migrated = true;
    }
    list.push_back(std::move(record.entry));
  }
  publish(std::move(list));
  migrationNeedsRetry_ = failed;
  if (migrated && !failed) save();
  return LoadOutcome::read;
}

// The unreadable file and the images it may name go aside together before anything
// could be written over them, and a new, empty images folder takes their place. When
// that cannot be done the file is left alone and never written over in this run.
void ClipboardHistoryStore::setAsideUnreadable() {
  const std::string file = persistenceURL_.string();
  const std::string unread =
      linkRefusal_.empty() ? " could not be read" : " is a symbolic link " + linkRefusal_;
  auto refused = [&](const std::filesystem::path& what, const std::error_code& error) {
    saveBlocked_ = true;
    report("clipboard history file " + file + unread + ", and " + what.string() +
           " could not be moved aside (" + error.message() +
           "); the file is left as it is and the history is not saved in this run");
  };
  std::optional<std::filesystem::path> imagesMovedTo;
  std::error_code ec;
  if (std::filesystem::exists(imagesDirectoryURL_, ec)) {
    auto moved = platform::setAside(imagesDirectoryURL_);
    if (!moved.movedTo) return refused(imagesDirectoryURL_, moved.error);
    imagesMovedTo = moved.movedTo;
  }
  (void)platform::paths::ensurePrivateFolder(imagesDirectoryURL_, platform::Links::refuse);
  auto moved = platform::setAside(persistenceURL_);
  if (!moved.movedTo) return refused(persistenceURL_, moved.error);
  report("clipboard history file " + file + unread + "; moved to " + moved.movedTo->string() +
         (imagesMovedTo ? ", its images to " + imagesMovedTo->string() : std::string()) +
         ", starting with an empty history");
}

void ClipboardHistoryStore::sweepOrphanedImageFiles() {
  if (work_->folder.empty()) return;
  std::set<std::string, std::less<>> named;
  for (const auto& e : entries.get())
    if (e.imageFileName) named.insert(*e.imageFileName);
  // Only files of our own making go: image files that no entry names, and the
  // temporaries of image writes cut short. Anything else that lies there is left alone.
  work_->queue->async([work = work_, named = std::move(named)] {
    platform::removeRegularFiles(work->folder, [&](std::string_view name) {
      if (isImageFileName(name)) return !named.contains(name);
      // ".<image file name>.tmp-XXXXXX"
      constexpr std::size_t imageNameSize = 36 + 4;
      if (!name.starts_with('.') || name.size() <= imageNameSize + 1) return false;
      auto imageName = name.substr(1, imageNameSize);
      return isImageFileName(imageName) && platform::isLeftoverTemporaryOf(name, imageName);
    });
  });
}

void ClipboardHistoryStore::save() {
  if (migrationNeedsRetry_ || saveBlocked_ || persistenceURL_.empty()) return;
  (void)platform::writeFileAtomically(persistenceURL_, encodeHistory(entries.get()));
}

void ClipboardHistoryStore::deleteImageFile(const std::string& name) {
  if (work_->folder.empty()) return;
  work_->queue->async([path = work_->folder / name] {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  });
}

bool ClipboardHistoryStore::imageFileIsReadable(const ClipboardEntry& entry) const {
  if (!entry.imageFileName || work_->folder.empty()) return false;
  auto path = work_->folder / *entry.imageFileName;
  // lstat: a link is not an image file of ours (pasting would refuse to read it).
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), R_OK) == 0;
}

std::optional<platform::Data> ClipboardHistoryStore::imagePNGData(
    const ClipboardEntry& entry) const {
  if (!entry.imageFileName || work_->folder.empty()) return std::nullopt;
  // A link in the images folder is not ours: it is never read through.
  auto read = platform::readWholeFile(work_->folder / *entry.imageFileName,
                                      platform::Links::refuse);
  if (read.status != platform::ReadStatus::ok) return std::nullopt;
  return platform::Data(read.contents.begin(), read.contents.end());
}

std::string ClipboardHistoryStore::hash(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    return {};
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 0xF];
  }
  return out;
}

platform::Image ClipboardHistoryStore::ImageWork::cached(const platform::Uuid& id) const {
  std::lock_guard lock(mutex_);
  auto it = thumbnails_.find(id);
  return it == thumbnails_.end() ? platform::Image() : it->second;
}

void ClipboardHistoryStore::ImageWork::cache(const platform::Uuid& id,
                                             const platform::Image& thumbnail) {
  std::lock_guard lock(mutex_);
  thumbnails_[id] = thumbnail;
}

void ClipboardHistoryStore::ImageWork::forget(const platform::Uuid& id) {
  std::lock_guard lock(mutex_);
  thumbnails_.erase(id);
}

platform::Image ClipboardHistoryStore::ImageWork::makeThumbnail(const std::string& fileName) const {
  if (folder.empty()) return {};
  // As for pasting: a link in the images folder is never read through.
  auto read = platform::readWholeFile(folder / fileName, platform::Links::refuse);
  if (read.status != platform::ReadStatus::ok) return {};
  return images->thumbnail(
      {reinterpret_cast<const std::uint8_t*>(read.contents.data()), read.contents.size()},
      thumbnailMaxPixels);
}

}  // namespace orlune::clipboard
