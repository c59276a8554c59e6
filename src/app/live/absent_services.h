#pragma once
// What a desktop session lacks, said once to the person who started the program.

#include <string>
#include <string_view>

namespace orlune::platform {
struct Services;
}

namespace orlune::live {

// One line per missing thing, in words a user understands, naming the parts of the
// program that stay off; empty when nothing is missing. The session is named as the
// person would ("X11 session", "Wayland session").
std::string absentServicesNotice(const platform::Services& services, bool hasStatusArea,
                                 std::string_view session = "desktop session");

}  // namespace orlune::live
