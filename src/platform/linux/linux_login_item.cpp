#include "platform/linux/linux_login_item.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QUrl>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orlune::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

std::string ownExecutable() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string defaultConfigHome() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && home[0])
    return std::string(home) + "/.config";
  return {};
}

std::string errnoText(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Makes every missing folder of the path, private to the user.
bool makeFolders(const fs::path& dir) {
  if (dir.empty() || fs::is_directory(dir)) return true;
  if (!makeFolders(dir.parent_path())) return false;
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// Writes the whole file beside its final place, then renames it over: readers see the
// old entry or the new one, never a part.
std::optional<std::string> writeAtomically(const fs::path& path, const std::string& text) {
  if (!makeFolders(path.parent_path())) return errnoText("Cannot create the autostart folder");
  std::string temp = path.string() + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return errnoText("Cannot create the autostart entry");
  bool ok = ::fchmod(fd, 0600) == 0;
  const char* data = text.data();
  std::size_t left = text.size();
  while (ok && left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) {
      data += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  ok = ok && ::fsync(fd) == 0;
  std::optional<std::string> error;
  if (!ok) error = errnoText("Cannot write the autostart entry");
  ::close(fd);
  if (!error && ::rename(temp.c_str(), path.c_str()) != 0)
    error = errnoText("Cannot save the autostart entry");
  if (error) ::unlink(temp.c_str());
  return error;
}

// Quoting of the Exec key: inside double quotes, backslash-escape ", `, $ and \, and
// double % (field codes); the file format then escapes each backslash once more.
std::string quotedExec(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

LinuxLoginItem::LinuxLoginItem(std::string executable, std::string configHome)
    : executable_(executable.empty() ? ownExecutable() : std::move(executable)),
      configHome_(configHome.empty() ? defaultConfigHome() : std::move(configHome)) {}

std::string LinuxLoginItem::entryPath() const {
  if (configHome_.empty()) return {};
  return configHome_ + "/autostart/orlune.desktop";
}

std::string LinuxLoginItem::desktopEntry(const std::string& executable) {
  std::ostringstream out;
  out << "[Desktop Entry]\n"
      << "Type=Application\n"
      << "Name=orlune\n"
      << "Exec=" << quotedExec(executable) << "\n"
      << "X-GNOME-Autostart-enabled=true\n";
  return out.str();
}

bool LinuxLoginItem::usable() const {
  return !executable_.empty() && !configHome_.empty() &&
         executable_.find('\n') == std::string::npos;
}

LoginItemStatus LinuxLoginItem::status() const {
  if (!usable()) return LoginItemStatus::notFound;
  std::ifstream in(entryPath());
  if (!in) return LoginItemStatus::notRegistered;
  std::stringstream text;
  text << in.rdbuf();
  // An entry that starts something else (another copy of the program) is reported as
  // not found, so that enabling rewrites it and disabling removes it.
  return text.str() == desktopEntry(executable_) ? LoginItemStatus::enabled
                                                 : LoginItemStatus::notFound;
}

std::optional<std::string> LinuxLoginItem::registerItem() {
  if (!usable()) return "The program's executable was not found";
  return writeAtomically(entryPath(), desktopEntry(executable_));
}

std::optional<std::string> LinuxLoginItem::unregisterItem() {
  std::string path = entryPath();
  if (path.empty()) return "No configuration folder";
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return errnoText("Cannot remove the autostart entry");
  return std::nullopt;
}

void LinuxLoginItem::openSystemSettingsLoginItems() {
  if (configHome_.empty()) return;
  QDesktopServices::openUrl(
      QUrl::fromLocalFile(QString::fromStdString(configHome_ + "/autostart")));
}

}  // namespace orlune::platform::linux_desktop
