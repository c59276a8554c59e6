#pragma once
// The desktop clipboard's formats: the MIME types under which the pasteboard's types
// travel, what of another program's copy is read and in what order, and the password
// managers' hint.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pasteboard.h"

namespace orlune::platform::clipboard_formats {

// Bytes of another program's copy by format name, in the order they were read.
using Formats = std::vector<std::pair<std::string, std::string>>;

// Password managers on this desktop offer this format, holding "secret", beside a
// password they copy.
inline constexpr const char* hint = "x-kde-passwordManagerHint";
// Any type without a MIME type of its own travels under its name after this.
inline constexpr const char* customMimePrefix = "application/x-orlune-pasteboard-type.";

std::string mimeFor(std::string_view type);
std::optional<std::string> typeFor(std::string_view mime);

// "secret" in any case, white space around it ignored.
bool marksASecret(std::string_view hintValue);

// What to read of a copy that offers these formats, once its hint (read first) is known,
// in order: an image when images are wanted (PNG, else TIFF, GIF or JPEG), the text in
// the best form offered, then the other formats the pasteboard knows. Bounded in count.
std::vector<std::string> formatsToRead(const std::vector<std::string>& offered, bool images);

// The copy as one pasteboard item: text as UTF-8, HTML from UTF-16 when so marked, the
// first URL of a list, images and the program's own types as they are.
PasteboardItem itemFrom(const Formats& formats);

}  // namespace orlune::platform::clipboard_formats
