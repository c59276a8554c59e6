#pragma once
// The clipboard history: every new text or image that another application puts on the
// general pasteboard, newest first, at most 100, kept in a JSON file beside one PNG file
// per image. Main thread only; image work runs on a serial queue of its own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "clipboard/clipboard_entry.h"
#include "platform/dispatch.h"
#include "platform/image.h"
#include "platform/observable.h"
#include "platform/pasteboard.h"
#include "platform/value.h"

namespace orlune::platform {
class Pasteboard;
}

namespace orlune::clipboard {

class ClipboardHistoryStore {
 public:
  static constexpr std::size_t maxEntries = 100;
  static constexpr double pollInterval = 0.5;
  static constexpr int thumbnailMaxPixels = 96;
  // Texts from this length on are prepared for searching on the work queue.
  static constexpr std::size_t preparedAsideBytes = std::size_t{64} << 10;
  // Written with empty data beside everything the program puts on the pasteboard for
  // pasting; the poll does not record contents that carry it.
  static constexpr const char* internalMarker = platform::pasteboard_type::internalMarker;
  static constexpr const char* processingQueueLabel = "com.orlune.clipboard-images";
  static constexpr const char* historyFileName = "clipboard-history.json";
  static constexpr const char* imagesFolderName = "clipboard-images";

  // Loads the history kept in folder, records the pasteboard's current contents (even
  // when the program wrote them) and starts polling. An empty folder keeps the history
  // in memory only.
  explicit ClipboardHistoryStore(std::filesystem::path folder);
  // Over the program's data folder.
  ClipboardHistoryStore();
  ~ClipboardHistoryStore();
  ClipboardHistoryStore(const ClipboardHistoryStore&) = delete;
  ClipboardHistoryStore& operator=(const ClipboardHistoryStore&) = delete;

  // Newest first. Subscribers hear every new list, on the main thread.
  platform::Observable<std::vector<ClipboardEntry>> entries;

  // The entries whose one-line preview contains the query (trimmed of white space,
  // case ignored), in list order; all of them for an empty query.
  std::vector<ClipboardEntry> search(std::string_view query) const;

  // Puts the entry on the general pasteboard, marked as the program's own, and moves it
  // to the front. False, with nothing pasted, when its image file cannot be read (the
  // entry is then dropped) or the pasteboard refused the write (the entry stays).
  bool writeForPaste(const ClipboardEntry& entry);

  // The thumbnail of an image entry once made; never does any work. Null otherwise.
  platform::Image cachedThumbnail(const ClipboardEntry& entry) const;
  // Delivers the thumbnail (null when none can be made): at once when cached or for a
  // text, else on the main queue after the image queue has made it.
  void loadThumbnail(const ClipboardEntry& entry,
                     std::function<void(const platform::Image&)> completion);

  // One tick of the poll: records the pasteboard's contents when its change count moved.
  void pollPasteboard();

  std::int64_t lastChangeCount() const { return lastChangeCount_; }
  const std::filesystem::path& persistenceURL() const { return persistenceURL_; }
  const std::filesystem::path& imagesDirectoryURL() const { return imagesDirectoryURL_; }
  // Writing out an image kept inline in an older file failed: the file stays as it was
  // for the rest of the run so that the next start tries again.
  bool migrationNeedsRetry() const { return migrationNeedsRetry_; }

  // SHA-256 of the bytes, 64 lower-case hexadecimal digits.
  static std::string hash(std::span<const std::uint8_t> bytes);

 private:
  struct ImageWork;

  void resolveFolders(const std::filesystem::path& folder);
  enum class LoadOutcome { read, absent, unreadable };
  LoadOutcome load();
  void setAsideUnreadable();
  void sweepOrphanedImageFiles();
  void warmThumbnails(const std::vector<ClipboardEntry>& list);
  void capture(const platform::Pasteboard& pasteboard, bool recordEvenIfMarked);
  void startPolling();
  void addText(const std::string& text);
  void ingestImage(platform::Data data, bool needsPNGConversion, TimePoint capturedAt);
  void mergeImage(std::string fileName, std::string hash, platform::Image thumbnail,
                  const platform::Uuid& id, TimePoint capturedAt);
  void insertOrdered(std::vector<ClipboardEntry>& list, ClipboardEntry entry) const;
  void trimAndSave(std::vector<ClipboardEntry> list);
  void publish(std::vector<ClipboardEntry> list);
  void save();
  void moveToFront(const ClipboardEntry& entry);
  void deleteImageFile(const std::string& name);
  bool imageFileIsReadable(const ClipboardEntry& entry) const;
  std::optional<platform::Data> imagePNGData(const ClipboardEntry& entry) const;
  bool textsEqual(const ClipboardEntry& entry, const std::string& canonicalText) const;
  // The entry's preview as a search compares it, made once and kept while the entry is
  // listed: for a long text on the work queue as soon as it is listed, so that the first
  // key typed in the history does not wait for it; else on its first search.
  const std::string& searchText(const ClipboardEntry& entry) const;
  void prepareSearchTexts(const std::vector<ClipboardEntry>& list);
  bool writeToPasteboard(const ClipboardEntry& entry, const platform::Data* png);

  platform::Pasteboard* pasteboard_ = nullptr;
  std::int64_t lastChangeCount_ = 0;
  std::shared_ptr<platform::Timer> timer_;
  std::filesystem::path persistenceURL_;
  std::filesystem::path imagesDirectoryURL_;
  bool migrationNeedsRetry_ = false;
  // A history file that could not be read and could not be set aside either: it is
  // never written over.
  bool saveBlocked_ = false;
  // Why the history file, a symbolic link, was not read through; empty otherwise.
  std::string linkRefusal_;
  // The canonical (NFC) form of each text entry's content, absent when the content
  // already is canonical; made once per entry.
  std::unordered_map<platform::Uuid, std::optional<std::string>> canonicalTexts_;
  mutable std::unordered_map<platform::Uuid, std::string> searchTexts_;
  std::unordered_set<platform::Uuid> searchTextsUnderWay_;
  // Shared with the work queue, which may outlive the store.
  std::shared_ptr<ImageWork> work_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlune::clipboard
