#pragma once
// What a desktop session lacks, said once to the person who started the program.

#include <string>
#include <string_view>

#include "platform/linux/indexed_file_search.h"

namespace orlune::platform {
struct Services;
}

namespace orlune::live {

// Whether screenshots can be taken: the session lets programs read the screen and the
// capture tool is installed beside the program.
enum class ScreenCapture { available, notAllowed, toolMissing };

// One line per missing thing, in words a user understands, naming the parts of the
// program that stay off; empty when nothing is missing. The session is named as the
// person would ("X11 session", "Wayland session").
std::string absentServicesNotice(const platform::Services& services, bool hasStatusArea,
                                 std::string_view session = "desktop session",
                                 ScreenCapture capture = ScreenCapture::available);

// What file search needs when the file-name index is missing; empty when it is there.
std::string fileSearchNotice(platform::linux_desktop::FileIndexTools::NameIndex state);

}  // namespace orlune::live
