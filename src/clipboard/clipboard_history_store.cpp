#include "clipboard/clipboard_history_store.h"

#include <algorithm>

#include "clipboard/clipboard_image_work.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/images.h"
#include "platform/pasteboard.h"
#include "platform/services.h"
#include "platform/text.h"

namespace orlune::clipboard {

namespace pt = platform::pasteboard_type;

ClipboardHistoryStore::ClipboardHistoryStore()
    : ClipboardHistoryStore(platform::folders().dataFolder()) {}

ClipboardHistoryStore::ClipboardHistoryStore(std::filesystem::path folder)
    : work_(std::make_shared<ImageWork>()) {
  work_->dispatch = &platform::dispatch();
  work_->queue = work_->dispatch->makeSerialQueue(processingQueueLabel);
  work_->images = &platform::images();
  pasteboard_ = platform::services().pasteboard;

  resolveFolders(folder);
  if (pasteboard_) lastChangeCount_ = pasteboard_->changeCount();
  LoadOutcome outcome = load();
  if (outcome == LoadOutcome::unreadable) setAsideUnreadable();
  // An unreadable file's images stay where they are until it is set aside.
  if (!migrationNeedsRetry_ && outcome != LoadOutcome::unreadable) sweepOrphanedImageFiles();
  warmThumbnails(entries.get());
  if (pasteboard_) capture(*pasteboard_, true);
  startPolling();
}

ClipboardHistoryStore::~ClipboardHistoryStore() {
  if (timer_) timer_->invalidate();
  alive_.reset();
}

void ClipboardHistoryStore::startPolling() {
  if (!pasteboard_) return;
  std::weak_ptr<bool> alive = alive_;
  timer_ = work_->dispatch->scheduleTimer(pollInterval, true, [this, alive] {
    if (!alive.expired()) pollPasteboard();
  });
}

void ClipboardHistoryStore::pollPasteboard() {
  // Only the count is read while nothing changed.
  std::int64_t count = pasteboard_->changeCount();
  if (count == lastChangeCount_) return;
  lastChangeCount_ = count;
  capture(*pasteboard_, false);
}

void ClipboardHistoryStore::capture(const platform::Pasteboard& pasteboard,
                                    bool recordEvenIfMarked) {
  const auto types = pasteboard.types();
  auto has = [&types](std::string_view type) {
    return std::find(types.begin(), types.end(), type) != types.end();
  };
  // A secret is never kept, not even by the capture at start-up.
  if (has(pt::concealed)) return;
  if (!recordEvenIfMarked && has(internalMarker)) return;
  // An image that also offers text is recorded as the image; PNG before TIFF. Empty
  // data is no image.
  if (auto png = pasteboard.data(pt::png); png && !png->empty()) {
    ingestImage(std::move(*png), false, currentTime());
  } else if (auto tiff = pasteboard.data(pt::tiff); tiff && !tiff->empty()) {
    ingestImage(std::move(*tiff), true, currentTime());
  } else if (auto text = pasteboard.string(pt::string)) {
    if (!platform::text::trimmed(*text).empty()) addText(*text);
  }
}

bool ClipboardHistoryStore::textsEqual(const ClipboardEntry& entry,
                                       const std::string& canonicalText) const {
  if (entry.isImage()) return false;
  auto it = canonicalTexts_.find(entry.id);
  if (it != canonicalTexts_.end() && it->second) return *it->second == canonicalText;
  return entry.content == canonicalText;
}

void ClipboardHistoryStore::addText(const std::string& text) {
  // Differently composed accents are the same text.
  const std::string canonical = platform::text::nfc(text);
  const auto& current = entries.get();
  if (!current.empty() && textsEqual(current.front(), canonical)) return;
  auto list = current;
  std::erase_if(list, [&](const ClipboardEntry& e) { return textsEqual(e, canonical); });
  ClipboardEntry entry{platform::Uuid::random(), text, std::nullopt, std::nullopt, currentTime()};
  canonicalTexts_[entry.id] =
      canonical == text ? std::nullopt : std::optional<std::string>(canonical);
  list.insert(list.begin(), std::move(entry));
  trimAndSave(std::move(list));
}

void ClipboardHistoryStore::insertOrdered(std::vector<ClipboardEntry>& list,
                                          ClipboardEntry entry) const {
  auto at = std::find_if(list.begin(), list.end(),
                         [&](const ClipboardEntry& e) { return e.createdAt <= entry.createdAt; });
  list.insert(at, std::move(entry));
}

void ClipboardHistoryStore::trimAndSave(std::vector<ClipboardEntry> list) {
  if (list.size() > maxEntries) {
    if (!migrationNeedsRetry_) {
      for (auto it = list.begin() + maxEntries; it != list.end(); ++it) {
        if (!it->imageFileName) continue;
        // A file that a kept entry still names stays.
        bool kept = std::any_of(
            list.begin(), list.begin() + maxEntries,
            [&](const ClipboardEntry& e) { return e.imageFileName == it->imageFileName; });
        if (!kept) deleteImageFile(*it->imageFileName);
      }
    }
    list.resize(maxEntries);
  }
  publish(std::move(list));
  save();
}

void ClipboardHistoryStore::publish(std::vector<ClipboardEntry> list) {
  std::unordered_map<platform::Uuid, std::optional<std::string>> canonical;
  for (const auto& e : list) {
    if (e.isImage()) continue;
    auto it = canonicalTexts_.find(e.id);
    if (it != canonicalTexts_.end()) {
      canonical.emplace(e.id, std::move(it->second));
      canonicalTexts_.erase(it);
    } else {
      auto nfc = platform::text::nfc(e.content);
      canonical.emplace(e.id, nfc == e.content ? std::nullopt : std::optional<std::string>(nfc));
    }
  }
  for (const auto& e : entries.get()) {
    bool stays = std::any_of(list.begin(), list.end(),
                             [&](const ClipboardEntry& n) { return n.id == e.id; });
    if (stays) continue;
    if (e.isImage()) work_->forget(e.id);
    searchTexts_.erase(e.id);
  }
  canonicalTexts_ = std::move(canonical);
  prepareSearchTexts(list);
  entries.set(std::move(list));
}

void ClipboardHistoryStore::prepareSearchTexts(const std::vector<ClipboardEntry>& list) {
  for (const auto& e : list) {
    if (e.isImage() || e.content.size() < preparedAsideBytes || searchTexts_.contains(e.id) ||
        !searchTextsUnderWay_.insert(e.id).second)
      continue;
    std::weak_ptr<bool> alive = alive_;
    work_->queue->async([this, alive, work = work_, entry = e] {
      if (alive.expired()) return;
      work->dispatch->async([this, alive, id = entry.id, prepared = entry.searchText()]() mutable {
        if (alive.expired()) return;
        searchTextsUnderWay_.erase(id);
        const auto& list = entries.get();
        // Kept only while the entry is listed; a search may have made it meanwhile.
        if (std::any_of(list.begin(), list.end(),
                        [&](const ClipboardEntry& e) { return e.id == id; }))
          searchTexts_.try_emplace(id, std::move(prepared));
      });
    });
  }
}

void ClipboardHistoryStore::moveToFront(const ClipboardEntry& entry) {
  auto list = entries.get();
  std::erase_if(list, [&](const ClipboardEntry& e) { return e.id == entry.id; });
  ClipboardEntry moved = entry;
  moved.createdAt = currentTime();
  insertOrdered(list, std::move(moved));
  trimAndSave(std::move(list));
}

void ClipboardHistoryStore::ingestImage(platform::Data data, bool needsPNGConversion,
                                        TimePoint capturedAt) {
  if (work_->folder.empty()) return;  // no folder to keep image files in
  std::weak_ptr<bool> alive = alive_;
  work_->queue->async([this, alive, work = work_, data = std::move(data), needsPNGConversion,
                       capturedAt]() mutable {
    if (alive.expired()) return;
    if (needsPNGConversion) {
      auto png = work->images->pngData(work->images->decode(data));
      if (!png) return;
      data = std::move(*png);
    }
    std::string digest = hash(data);
    auto id = platform::Uuid::random();
    std::string name = imageFileName(id);
    std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    if (!platform::writeFileAtomically(work->folder / name, bytes, platform::Links::refuse).ok())
      return;
    platform::Image thumbnail = work->makeThumbnail(name);
    work->dispatch->async([this, alive, name = std::move(name), digest = std::move(digest),
                           thumbnail = std::move(thumbnail), id, capturedAt]() mutable {
      if (!alive.expired())
        mergeImage(std::move(name), std::move(digest), std::move(thumbnail), id, capturedAt);
    });
  });
}

void ClipboardHistoryStore::mergeImage(std::string fileName, std::string digest,
                                       platform::Image thumbnail, const platform::Uuid& id,
                                       TimePoint capturedAt) {
  auto list = entries.get();
  auto same = std::find_if(list.begin(), list.end(),
                           [&](const ClipboardEntry& e) { return e.imageHash == digest; });
  if (same != list.end()) {
    // The picture is already kept: its entry moves to this capture's time, one file.
    ClipboardEntry entry = *same;
    list.erase(same);
    if (imageFileIsReadable(entry)) {
      deleteImageFile(fileName);
    } else {
      entry.imageFileName = std::move(fileName);
      entry.imageHash = std::move(digest);
    }
    entry.createdAt = capturedAt;
    if (thumbnail) work_->cache(entry.id, thumbnail);
    insertOrdered(list, std::move(entry));
    publish(std::move(list));
    save();
    return;
  }
  ClipboardEntry entry{id, std::string(ClipboardEntry::imageContent), std::move(fileName),
                       std::move(digest), capturedAt};
  if (thumbnail) work_->cache(entry.id, thumbnail);
  insertOrdered(list, std::move(entry));
  trimAndSave(std::move(list));
}

std::vector<ClipboardEntry> ClipboardHistoryStore::search(std::string_view query) const {
  namespace text = platform::text;
  std::string needle = text::nfc(text::lowercased(text::trimmedWhitespace(query)));
  if (needle.empty()) return entries.get();
  std::vector<ClipboardEntry> found;
  for (const auto& e : entries.get())
    if (searchText(e).find(needle) != std::string::npos) found.push_back(e);
  return found;
}

const std::string& ClipboardHistoryStore::searchText(const ClipboardEntry& entry) const {
  auto it = searchTexts_.find(entry.id);
  if (it == searchTexts_.end()) it = searchTexts_.emplace(entry.id, entry.searchText()).first;
  return it->second;
}

bool ClipboardHistoryStore::writeForPaste(const ClipboardEntry& entry) {
  if (!pasteboard_) return false;
  std::optional<platform::Data> png;
  if (entry.isImage()) {
    png = imagePNGData(entry);
    if (!png) {
      // The file stays on disk; a later start-up sweep removes it.
      auto list = entries.get();
      std::erase_if(list, [&](const ClipboardEntry& e) { return e.id == entry.id; });
      publish(std::move(list));
      save();
      return false;
    }
  }
  // A refused write leaves the entry and the change count as they were.
  if (!writeToPasteboard(entry, png ? &*png : nullptr)) return false;
  lastChangeCount_ = pasteboard_->changeCount();
  if (entry.isImage()) {
    moveToFront(entry);
  } else {
    addText(entry.content);
  }
  return true;
}

bool ClipboardHistoryStore::writeToPasteboard(const ClipboardEntry& entry,
                                              const platform::Data* png) {
  auto& pasteboard = *pasteboard_;
  // Others see the entry once, whole and marked, never a step of it.
  platform::PasteboardWrite write(pasteboard);
  pasteboard.clearContents();
  if (png) {
    pasteboard.declareTypes({pt::png, pt::tiff, internalMarker});
    if (!pasteboard.setData(*png, pt::png)) return false;
    auto tiff = work_->images->tiffData(work_->images->decode(*png));
    if (tiff && !pasteboard.setData(std::move(*tiff), pt::tiff)) return false;
  } else {
    pasteboard.declareTypes({pt::string, internalMarker});
    if (!pasteboard.setString(entry.content, pt::string)) return false;
  }
  return pasteboard.setData({}, internalMarker);
}

platform::Image ClipboardHistoryStore::cachedThumbnail(const ClipboardEntry& entry) const {
  if (!entry.isImage()) return {};
  return work_->cached(entry.id);
}

void ClipboardHistoryStore::loadThumbnail(const ClipboardEntry& entry,
                                          std::function<void(const platform::Image&)> completion) {
  if (!entry.isImage()) {
    completion({});
    return;
  }
  if (auto thumbnail = work_->cached(entry.id)) {
    completion(thumbnail);
    return;
  }
  work_->queue->async([work = work_, id = entry.id, name = *entry.imageFileName,
                       completion = std::move(completion)]() mutable {
    platform::Image thumbnail = work->cached(id);
    if (!thumbnail) {
      thumbnail = work->makeThumbnail(name);
      if (thumbnail) work->cache(id, thumbnail);
    }
    work->dispatch->async([thumbnail = std::move(thumbnail), completion = std::move(completion)] {
      completion(thumbnail);
    });
  });
}

void ClipboardHistoryStore::warmThumbnails(const std::vector<ClipboardEntry>& list) {
  std::vector<std::pair<platform::Uuid, std::string>> images;
  for (const auto& e : list)
    if (e.imageFileName) images.emplace_back(e.id, *e.imageFileName);
  if (images.empty() || work_->folder.empty()) return;
  work_->queue->async([work = work_, images = std::move(images)] {
    for (const auto& [id, name] : images) {
      if (work->cached(id)) continue;
      if (auto thumbnail = work->makeThumbnail(name)) work->cache(id, thumbnail);
    }
  });
}

}  // namespace orlune::clipboard
