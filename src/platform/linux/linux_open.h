#pragma once
// Opening a URL or an application with what the desktop session prefers for it; a
// real workspace answers its openURL and openFile with these.

#include <string>

namespace orlune::platform::linux_desktop {

// False when the URL is not valid, names a local file that does not exist, or no
// handler took it.
bool openURL(const std::string& url);
bool openFile(const std::string& path);

}  // namespace orlune::platform::linux_desktop
