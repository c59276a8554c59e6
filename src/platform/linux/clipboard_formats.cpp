/*
 * Maps pasteboard types to and from MIME types through a fixed table, and carries any other type
 * under a custom prefix. Reading another program's copy takes two steps. formatsToRead chooses
 * which of the offered formats to fetch and in what order, and itemFrom turns the fetched bytes
 * into one pasteboard item. Text is sanitized to UTF-8, Latin-1 text and UTF-16 HTML are
 * converted, and the password managers' hint becomes the concealed type.
 */
#include "platform/linux/clipboard_formats.h"

#include <algorithm>

#include "platform/text.h"

namespace orlune::platform::clipboard_formats {
namespace {

// One row of the table, which mimeFor and typeFor both search in order.
struct MimeMapping {
  const char* type;
  const char* mime;
};

// Plain text and file URLs have forms of their own (below). The program's rich text
// with pictures is HTML with the images embedded, the one rich form that applications
// on this desktop paste.
constexpr MimeMapping kMimeTypes[] = {
    {pasteboard_type::rtf, "text/rtf"},  {pasteboard_type::rtfd, "text/html"},
    {pasteboard_type::png, "image/png"}, {pasteboard_type::tiff, "image/tiff"},
    {pasteboard_type::gif, "image/gif"}, {pasteboard_type::jpeg, "image/jpeg"},
    {pasteboard_type::concealed, hint},
};

// The forms of plain text, best first; the last is Latin-1.
constexpr const char* kTextForms[] = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain",
                                      "STRING"};
constexpr const char* kImageForms[] = {"image/png", "image/tiff", "image/gif", "image/jpeg"};
constexpr const char* kUriList = "text/uri-list";
// A hostile list of formats costs no more than this many requests.
constexpr std::size_t kMostFormats = 12;

// Exact string comparison; used both on the offered list and on the plan being built.
bool offers(const std::vector<std::string>& offered, std::string_view format) {
  return std::find(offered.begin(), offered.end(), format) != offered.end();
}

std::string fromLatin1(std::string_view bytes) {
  std::u32string scalars(bytes.begin(), bytes.end());
  // Masks away the sign extension of a signed char, so each byte becomes the code point of the
  // same value.
  for (auto& c : scalars) c &= 0xFF;
  return text::toUtf8(scalars);
}

// HTML that starts with a byte-order mark is UTF-16, as some browsers send it.
std::string htmlText(std::string_view bytes) {
  const bool little = bytes.starts_with("\xFF\xFE"), big = bytes.starts_with("\xFE\xFF");
  if (!little && !big) return text::sanitizedUtf8(bytes);
  std::u16string units;
  // Starts after the two-byte mark; an odd last byte is dropped.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]),
               b = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(little ? a | b << 8 : a << 8 | b));
  }
  return text::toUtf8(units);
}

std::optional<std::string> firstUri(std::string_view list) {
  while (!list.empty()) {
    const auto end = list.find('\n');
    std::string_view line = list.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Blank lines and comment lines starting with '#' are skipped; only the first remaining line
    // is kept.
    if (!line.empty() && !line.starts_with('#')) return text::sanitizedUtf8(line);
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return std::nullopt;
}

}  // namespace

std::string mimeFor(std::string_view type) {
  for (const auto& m : kMimeTypes)
    if (type == m.type) return m.mime;
  // A type not in the table travels under the prefix, so "x" becomes the prefix followed by "x".
  return std::string(customMimePrefix) + std::string(type);
}

std::optional<std::string> typeFor(std::string_view mime) {
  for (const auto& m : kMimeTypes)
    if (mime == m.mime) return std::string(m.type);
  // The bare prefix with nothing after it names no type.
  if (mime.starts_with(customMimePrefix) && mime.size() > std::string_view(customMimePrefix).size())
    return std::string(mime.substr(std::string_view(customMimePrefix).size()));
  return std::nullopt;
}

bool marksASecret(std::string_view hintValue) {
  return text::lowercased(text::trimmed(hintValue)) == "secret";
}

// For offered {text/plain, UTF8_STRING, image/png, image/jpeg, text/uri-list} with images wanted,
// the plan is image/png, UTF8_STRING, text/uri-list; the other text form and the second image are
// skipped.
std::vector<std::string> formatsToRead(const std::vector<std::string>& offered, bool images) {
  std::vector<std::string> plan;
  auto firstOffered = [&](const auto& forms) {
    for (const char* form : forms)
      if (offers(offered, form)) {
        plan.emplace_back(form);
        return;
      }
  };
  if (images) firstOffered(kImageForms);
  firstOffered(kTextForms);
  for (const auto& format : offered) {
    // The cap also counts the image and the text chosen before the loop.
    if (plan.size() >= kMostFormats) break;
    if (offers(plan, format)) continue;
    const auto type = typeFor(format);
    const bool image = type && pasteboard_type::isImage(*type);
    // The hint was read first; one image is enough.
    if (format == kUriList || (type && !image && *type != pasteboard_type::concealed))
      plan.push_back(format);
  }
  return plan;
}

PasteboardItem itemFrom(const Formats& formats) {
  PasteboardItem item;
  for (const auto& [format, bytes] : formats) {
    if (std::find(std::begin(kTextForms), std::end(kTextForms), format) != std::end(kTextForms)) {
      // The first text form in the fetched order wins.
      if (!item.hasType(pasteboard_type::string))
        item.setString(format == "STRING" ? fromLatin1(bytes) : text::sanitizedUtf8(bytes),
                       pasteboard_type::string);
    } else if (format == hint) {
      if (marksASecret(bytes)) item.setString("secret", pasteboard_type::concealed);
    } else if (format == kUriList) {
      if (auto uri = firstUri(bytes)) item.setString(*uri, pasteboard_type::fileURL);
    } else if (auto type = typeFor(format); type && *type != pasteboard_type::concealed) {
      if (*type == pasteboard_type::rtfd)
        item.setString(htmlText(bytes), *type);
      else
        item.setData(Data(bytes.begin(), bytes.end()), *type);
    }
  }
  return item;
}

}  // namespace orlune::platform::clipboard_formats
