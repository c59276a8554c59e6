#pragma once
// What a desktop session lacks, said once to the person who started the program.

#include <string>

namespace orlune::platform {
struct Services;
}

namespace orlune::live {

// One line per missing thing, in words a user understands, naming the parts of the
// program that stay off; empty when nothing is missing.
std::string absentServicesNotice(const platform::Services& services, bool hasStatusArea);

}  // namespace orlune::live
