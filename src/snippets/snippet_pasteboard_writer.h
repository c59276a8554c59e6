#pragma once
// Putting a snippet on the pasteboard, as the launcher and inline expansion both do
// before a paste: plain text; one item per image; or one mixed item with rich text,
// plain text, the first image and file references. Every image is also written to a
// private temporary file for receivers that only take files.

#include <filesystem>
#include <optional>
#include <vector>

#include "snippets/snippet.h"

namespace orlune::platform {
class Pasteboard;
}

namespace orlune::snippets {

// Clears the pasteboard and writes the snippet. False when the pasteboard refused the
// write, so that nothing is pasted over what the user typed.
bool writeToPasteboard(const TextSnippet& snippet, platform::Pasteboard& pasteboard,
                       bool includeInternalMarker);

// The images when the snippet is images and blank text only; else absent.
std::optional<std::vector<SnippetImagePayload>> imageOnlyContent(const TextSnippet& snippet);

// The private folder of temporary image files: the program's cache folder followed by
// "snippet-images". Created 0700 when missing; empty when it cannot be had.
std::filesystem::path temporaryImageFolder();
// Deletes the regular files of that one folder last modified more than a day before
// `now` (seconds since the Unix epoch); links and folders are left alone.
void cleanOldTemporaryImageFiles(const std::filesystem::path& folder, double now);

}  // namespace orlune::snippets
