#include "platform/linux/linux_login_item.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/text.h"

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

std::optional<std::string> writeAtomically(const fs::path& path, const std::string& text) {
  if (!makeFolders(path.parent_path())) return errnoText("Cannot create the autostart folder");
  auto outcome = writeFileAtomically(path, text);
  if (!outcome.ok()) return "Cannot save the autostart entry: " + outcome.description();
  return std::nullopt;
}

// A desktop entry's strings are UTF-8 without control characters; the entry escapes tab
// and carriage return, and a path with any other cannot be written.
bool writableInEntry(const std::string& path) {
  if (!text::isValidUtf8(path)) return false;
  return std::none_of(path.begin(), path.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t' && c != '\r') || u == 0x7F;
  });
}

// Quoting of the Exec key: inside double quotes, backslash-escape ", `, $ and \, and
// double % (field codes); the file format then escapes each backslash once more, and
// writes tab and carriage return as \t and \r.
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
    if (c == '\t') {
      escaped += "\\t";
    } else if (c == '\r') {
      escaped += "\\r";
    } else {
      if (c == '\\') escaped += '\\';
      escaped += c;
    }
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
  return !executable_.empty() && !configHome_.empty() && writableInEntry(executable_);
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
  if (executable_.empty() || configHome_.empty()) return "The program's executable was not found";
  // An entry the desktop cannot read would start nothing while reading as enabled.
  if (!writableInEntry(executable_))
    return "The program's path cannot be written in an autostart entry (it is not UTF-8 "
           "text or holds a control character)";
  removeLeftoverTemporaries(entryPath());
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
