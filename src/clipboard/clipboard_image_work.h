#pragma once
// What the clipboard history's image queue works with: the images folder, the image
// service and the thumbnail cache. Shared between the store and the queue, which may
// still run after the store has gone.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "clipboard/clipboard_history_store.h"
#include "platform/dispatch.h"
#include "platform/image.h"
#include "platform/uuid.h"

namespace orlune::platform {
class ImageService;
}

namespace orlune::clipboard {

struct ClipboardHistoryStore::ImageWork {
  std::filesystem::path folder;
  std::shared_ptr<platform::SerialQueue> queue;
  platform::Dispatch* dispatch = nullptr;
  const platform::ImageService* images = nullptr;

  // Safe from any thread.
  platform::Image cached(const platform::Uuid& id) const;
  void cache(const platform::Uuid& id, const platform::Image& thumbnail);
  void forget(const platform::Uuid& id);
  platform::Image makeThumbnail(const std::string& fileName) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<platform::Uuid, platform::Image> thumbnails_;
};

}  // namespace orlune::clipboard
