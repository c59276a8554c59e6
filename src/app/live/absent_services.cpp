/*
 * Builds the start-up text that tells the user what this session withholds and which features stay
 * off because of it, plus a separate notice about the file-name index. absentServicesNotice fills
 * two lists from the Services flags and the capture state, and spoken() joins each list into one
 * sentence. A missing capture tool and a missing tray each get a line of their own.
 */
#include "app/live/absent_services.h"

#include <vector>

#include "platform/services.h"

namespace orlune::live {
namespace {

// "a", "a and b", "a, b and c" (or "or").
std::string spoken(const std::vector<std::string>& parts, const char* conjunction) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // For three parts, i=1 adds ", " and i=2 adds " or " because i+1 equals the size, which gives
    // "a, b or c". A single part gets no separator, and an empty list gives an empty string.
    if (i > 0) out += i + 1 == parts.size() ? std::string(" ") + conjunction + " " : ", ";
    out += parts[i];
  }
  return out;
}

}  // namespace

std::string absentServicesNotice(const platform::Services& s, bool hasStatusArea,
                                 std::string_view session, ScreenCapture capture) {
  std::vector<std::string> cannot, off;
  if (!s.eventTaps) cannot.push_back("watch the keyboard in every application");
  if (!s.hotKeys) cannot.push_back("register system-wide shortcuts");
  if (!s.accessibility) cannot.push_back("move other applications' windows");
  if (!s.eventTaps) off.push_back("Command-Tab switching");
  // Either one brings the launcher and window-command shortcuts.
  if (!s.eventTaps && !s.hotKeys) off.push_back("the launcher and window-command shortcuts");
  if (!s.eventTaps) off.push_back("snippet expansion while typing");
  if (!s.accessibility) off.push_back("window layout commands");
  if (capture == ScreenCapture::notAllowed) {
    cannot.push_back("capture the screen");
    off.push_back("screenshots");
  }

  std::string notice;
  // The "stay off" clause lives only inside this sentence. That is enough because every push to
  // off shares its condition with a push to cannot.
  if (!cannot.empty()) {
    notice += "orlune: this " + std::string(session) + " does not let programs " +
              spoken(cannot, "or");
    if (!off.empty()) notice += ", so these stay off: " + spoken(off, "and");
    notice += ".\n";
  }
  // A missing tool is not something the session forbids, so it gets its own line instead of
  // joining the cannot list.
  if (capture == ScreenCapture::toolMissing)
    notice += "orlune: its capture tool, orlune-screencapture, is not installed beside it, so "
              "screenshots stay off.\n";
  if (!hasStatusArea)
    notice +=
        "orlune: no system tray runs yet; the status menu shows as soon as one starts, "
        "until then stop orlune with Ctrl-C or the kill command.\n";
  return notice;
}

std::string fileSearchNotice(platform::linux_desktop::FileIndexTools::NameIndex state) {
  using NameIndex = platform::linux_desktop::FileIndexTools::NameIndex;
  switch (state) {
    case NameIndex::ready:
      return {};
    case NameIndex::notInstalled:
      return "orlune: file search needs a file-name index: install plocate, whose index the "
             "system updates each day; until then file search finds nothing.\n";
    case NameIndex::notBuilt:
      return "orlune: file search finds nothing until the file-name index is built: the "
             "system builds it each day (updatedb builds it now).\n";
  }
  // Reached only for a value that no case names, and it answers as ready does.
  return {};
}

}  // namespace orlune::live
