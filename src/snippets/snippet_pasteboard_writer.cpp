/*
 * Writes one snippet to a pasteboard in one of three shapes, chosen by its content: plain text
 * when it has no image, one item per image when its text is blank, or else one mixed item carrying
 * HTML rich text, plain text, the first image and file references. Every image that goes on an
 * item as data is also saved under a random name in the private cache folder. Files there that are
 * more than a day old are removed each time a new image file is about to be written. A
 * PasteboardWrite scope spans each whole write.
 */
#include "snippets/snippet_pasteboard_writer.h"

#include <sys/stat.h>

#include <QTextDocument>

#include "platform/atomic_file.h"
#include "platform/dispatch.h"
#include "platform/folders.h"
#include "platform/images.h"
#include "platform/pasteboard.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "platform/text.h"
#include "platform/uuid.h"
#include "snippets/rich_text.h"

namespace orlune::snippets {

namespace {

namespace pt = platform::pasteboard_type;
// Seconds in one day. Files last modified before now minus this are removed by
// cleanOldTemporaryImageFiles.
constexpr double temporaryFileLifetime = 86400;
const char* const marker = pt::internalMarker;

std::string fileUrl(const std::filesystem::path& path) {
  // Percent-encoded as a file URL must be; letters, digits and "/-._~" stay.
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out = "file://";
  // Each byte of the native path string is escaped on its own, so a multibyte UTF-8 character
  // becomes several escapes. For example, a space (0x20) gives high nibble 2 and low nibble 0,
  // which is "%20".
  for (unsigned char c : path.string()) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Empty when the folder cannot be had or the write fails. The random UUID name keeps two images
// from sharing a file, and old files are pruned before every new one is written.
std::optional<std::filesystem::path> temporaryImageFile(const SnippetImagePayload& image) {
  auto folder = temporaryImageFolder();
  if (folder.empty()) return std::nullopt;
  cleanOldTemporaryImageFiles(folder, platform::dispatch().wallClock());
  auto path = folder / (platform::Uuid::random().uuidString() + "." + image.preferredFilenameExtension());
  std::string_view bytes(reinterpret_cast<const char*>(image.data.data()), image.data.size());
  if (!platform::writeFileAtomically(path, bytes, platform::Links::refuse).ok())
    return std::nullopt;
  return path;
}

// Images whose file could not be written are skipped, so the result may be shorter than the input;
// it keeps the images' order.
std::vector<std::filesystem::path> temporaryImageFiles(const std::vector<SnippetImagePayload>& images) {
  std::vector<std::filesystem::path> files;
  for (const auto& image : images)
    if (auto file = temporaryImageFile(image)) files.push_back(std::move(*file));
  return files;
}

// Empty when the image bytes do not decode, in which case the item simply carries no TIFF copy.
std::optional<platform::Data> tiffCopy(const SnippetImagePayload& image) {
  auto& images = platform::images();
  auto decoded = images.decode(image.data);
  if (decoded.isNull()) return std::nullopt;
  return images.tiffData(decoded);
}

// The file URL and the filenames list are set only when the temporary file was written. GIF bytes
// go under the gif type with no TIFF copy; any other image goes under its own type and gets a TIFF
// copy.
platform::PasteboardItem imagePasteboardItem(const SnippetImagePayload& image, bool includeMarker) {
  platform::PasteboardItem item;
  if (auto file = temporaryImageFile(image)) {
    item.setString(fileUrl(*file), pt::fileURL);
    item.setPropertyList({file->string()}, pt::filenames);
  }
  item.setData(image.data, image.isGIF() ? std::string_view(pt::gif) : image.pasteboardType());
  if (!image.isGIF())
    if (auto tiff = tiffCopy(image)) item.setData(std::move(*tiff), pt::tiff);
  // The marker carries no bytes; only the presence of its type matters.
  if (includeMarker) item.setData({}, marker);
  return item;
}

// The rich text carried on the pasteboard: HTML with the images embedded, which both
// the simulated pasteboard and the desktop clipboard can hold.
std::optional<platform::Data> richTextData(const TextSnippet& snippet) {
  auto document = attributedString(snippet.content, UndecodableImages::leaveOut);
  if (!document || document->characterCount() <= 1) return std::nullopt;  // only the end mark
  QByteArray html = htmlWithEmbeddedImagesUtf8(*document);
  return platform::Data(html.begin(), html.end());
}

}  // namespace

// Any text block that is not blank makes the result empty, while blank text blocks are skipped.
// Every block without a text value is taken to be an image and dereferenced as one.
std::optional<std::vector<SnippetImagePayload>> imageOnlyContent(const TextSnippet& snippet) {
  std::vector<SnippetImagePayload> images;
  for (const auto& block : snippet.content) {
    if (const auto* text = block.textValue()) {
      if (!platform::text::trimmed(*text).empty()) return std::nullopt;
    } else {
      images.push_back(*block.imageValue());
    }
  }
  if (images.empty()) return std::nullopt;
  return images;
}

bool writeToPasteboard(const TextSnippet& snippet, platform::Pasteboard& pasteboard,
                       bool includeInternalMarker) {
  // Others see the snippet once, whole and marked, never a step of it.
  platform::PasteboardWrite write(pasteboard);
  // Clearing comes before declaring types, so nothing of the previous contents stays beside the
  // snippet.
  pasteboard.clearContents();
  if (!snippet.firstImage()) {
    std::vector<std::string> types{pt::string};
    if (includeInternalMarker) types.emplace_back(marker);
    pasteboard.declareTypes(types);
    bool ok = pasteboard.setString(snippet.text(), pt::string);
    // The marker write runs even when the text write failed, because it is evaluated first; ok
    // ends true only if both writes succeeded.
    if (includeInternalMarker) ok = pasteboard.setData({}, marker) && ok;
    return ok;
  }
  if (auto images = imageOnlyContent(snippet)) {
    std::vector<platform::PasteboardItem> items;
    for (const auto& image : *images) items.push_back(imagePasteboardItem(image, includeInternalMarker));
    return pasteboard.writeItems(std::move(items));
  }
  platform::PasteboardItem item;
  // The HTML is stored under the rtfd type. It is left out when the content yields no characters.
  if (auto rich = richTextData(snippet)) item.setData(std::move(*rich), pt::rtfd);
  auto text = snippet.text();
  if (!text.empty()) item.setString(text, pt::string);
  // Cannot be null here, because a snippet without an image returned in the first branch.
  const SnippetImagePayload& first = *snippet.firstImage();
  item.setData(first.data, first.pasteboardType());
  if (!first.isGIF())
    if (auto tiff = tiffCopy(first)) item.setData(std::move(*tiff), pt::tiff);
  // Every image of the snippet gets a file, though only the first image is on the item as data.
  // The file URL names only the first file that was written.
  auto files = temporaryImageFiles(snippet.images());
  if (!files.empty()) {
    item.setString(fileUrl(files.front()), pt::fileURL);
    std::vector<std::string> paths;
    for (const auto& f : files) paths.push_back(f.string());
    item.setPropertyList(paths, pt::filenames);
  }
  if (includeInternalMarker) item.setData({}, marker);
  return pasteboard.writeItems({std::move(item)});
}

std::filesystem::path temporaryImageFolder() {
  std::filesystem::path cache = platform::folders().cacheFolder();
  if (cache.empty()) return {};
  auto folder = cache / "snippet-images";
  // Each of our folders on its own: the cache may be the user's own folder kept
  // elsewhere; the images folder, which is emptied of old files, is never a link.
  if (platform::paths::ensurePrivateFolder(cache) ||
      platform::paths::ensurePrivateFolder(folder, platform::Links::refuse))
    return {};
  return folder;
}

void cleanOldTemporaryImageFiles(const std::filesystem::path& folder, double now) {
  std::error_code ec;
  // Cleaning gives up quietly on an error, whether in opening the folder or in stepping through
  // it; files already removed stay removed.
  std::filesystem::directory_iterator it(folder, ec), end;
  if (ec) return;
  const double cutoff = now - temporaryFileLifetime;
  for (; it != end; it.increment(ec)) {
    if (ec) return;
    const auto& path = it->path();
    // Dot files are never removed.
    if (path.filename().string().starts_with(".")) continue;
    // lstat: a link is never followed, and only regular files are ever removed.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // The modification time as fractional seconds, the same unit as `now`, so the two compare
    // directly.
    double modified = static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9;
    if (modified < cutoff) std::filesystem::remove(path, ec);
  }
}

}  // namespace orlune::snippets
