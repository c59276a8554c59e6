/*
 * Finds installed applications by walking the XDG applications folders for .desktop entries,
 * reading each one through GIO, and matches running windows to them. Walk carries the state of one
 * scan across all roots: the ids already taken, so that an entry shadows every later one with its
 * id, and the folders already visited. scan builds entries along with their menu visibility. The
 * scan of the default roots is kept in lastDefaultScan_, filled by defaultScan on first use and
 * replaced whenever applications scans those roots again. Window lookups search that cached scan,
 * while icons and launches go through GIO and Qt for a single entry file.
 */
#include "platform/linux/desktop_entries.h"

// GIO before Qt: its headers name struct members after Qt's keyword macros.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>

#include "platform/feedback.h"
#include "platform/services.h"

namespace orlune::platform::linux_desktop {
namespace fs = std::filesystem;

namespace {

// Used both to recognise entry files and to cut ids down to their bare names.
constexpr std::string_view entrySuffix = ".desktop";
// Menus nest a few levels at most; a deeper tree is a loop the inode check missed.
constexpr int maxFolderDepth = 16;

// Lets unique_ptr release GIO objects with g_object_unref.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfoPtr = std::unique_ptr<GDesktopAppInfo, GObjectUnref>;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Empty parts are dropped, so "a::b:" gives {"a", "b"}.
std::vector<std::string> splitColons(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(':', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// ASCII case folding only; bytes of other characters compare as they are.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return g_ascii_tolower(x) == g_ascii_tolower(y);
         });
}

std::vector<std::string> stringList(GDesktopAppInfo* info, const char* key) {
  std::vector<std::string> list;
  // An absent key gives no values and so an empty list.
  gchar** values = g_desktop_app_info_get_string_list(info, key, nullptr);
  for (gchar** v = values; v && *v; ++v) list.emplace_back(*v);
  g_strfreev(values);
  return list;
}

// As the desktop's own menus decide: the first current desktop named in either list
// decides; with none named, OnlyShowIn hides and NotShowIn does not.
bool shownOn(GDesktopAppInfo* info, const std::vector<std::string>& desktops) {
  const auto only = stringList(info, "OnlyShowIn");
  const auto never = stringList(info, "NotShowIn");
  // With desktops {KDE} and OnlyShowIn=GNOME nothing matches, and the non-empty list hides the
  // entry.
  for (const auto& desktop : desktops) {
    if (std::find(only.begin(), only.end(), desktop) != only.end()) return true;
    if (std::find(never.begin(), never.end(), desktop) != never.end()) return false;
  }
  return only.empty();
}

// The icon's string form; iconImage reads it as a file when it starts with '/', and otherwise as a
// theme icon name.
std::string iconName(GDesktopAppInfo* info) {
  GIcon* icon = g_app_info_get_icon(G_APP_INFO(info));
  if (!icon) return {};
  gchar* text = g_icon_to_string(icon);
  std::string name = text ? text : "";
  g_free(text);
  return name;
}

// State for one scan over every root: seen holds the ids in the order found, and folders holds the
// device and inode of each folder entered.
struct Walk {
  std::vector<std::string> desktops;
  std::unordered_set<std::string> seen;
  std::set<std::pair<dev_t, ino_t>> folders;

  template <typename Add>
  void folder(const fs::path& path, const std::string& prefix, int depth, Add& add) {
    struct stat st {};
    // stat follows links, so a linked folder is identified by its target.
    if (depth > maxFolderDepth || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    // A folder already entered, whether through another path or a link loop, is skipped.
    if (!folders.emplace(st.st_dev, st.st_ino).second) return;
    std::error_code ec;
    std::vector<std::pair<std::string, bool>> children;
    // A listing error ends the loop and keeps the children read before it.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code statusError;
      const bool isFolder = it->is_directory(statusError);  // links followed
      // A child whose status cannot be read counts as a file.
      children.emplace_back(it->path().filename().string(), isFolder && !statusError);
    }
    // The listing's order is the file system's; ties between ids must not depend on it.
    std::sort(children.begin(), children.end());
    for (const auto& [name, isFolder] : children) {
      if (isFolder) {
        // Subfolder names become id prefixes: kde/foo.desktop under a root has the id
        // kde-foo.desktop.
        folder(path / name, prefix + name + "-", depth + 1, add);
      } else if (endsWith(name, entrySuffix)) {
        // An id found once shadows every later entry with it, whatever that one holds.
        std::string id = prefix + name;
        // The id is taken before add reads the file, so an entry that add drops still shadows
        // later ones.
        if (seen.insert(id).second) add(std::move(id), path / name);
      }
    }
  }
};

// The file a command runs, found on $PATH when it names no folder, with links
// resolved; empty when there is none.
std::string resolvedProgram(const std::string& command) {
  if (command.empty()) return {};
  gchar* found = g_find_program_in_path(command.c_str());
  if (!found) return {};
  std::error_code error;
  // Canonical paths let this compare equal to the canonical executable in applicationForWindow.
  std::string file = fs::canonical(found, error).string();
  g_free(found);
  return error ? std::string() : file;
}

}  // namespace

std::vector<std::string> DesktopEntryDirectory::defaultRoots() const {
  std::string dataHome = environment("XDG_DATA_HOME");
  // Relative paths are invalid there and are ignored.
  if (dataHome.empty() || dataHome.front() != '/') {
    // An unset HOME leaves no per-user root at all.
    std::string home = environment("HOME");
    dataHome = home.empty() ? std::string() : home + "/.local/share";
  }
  std::vector<std::string> dataDirs;
  for (auto& dir : splitColons(environment("XDG_DATA_DIRS")))
    if (dir.front() == '/') dataDirs.push_back(std::move(dir));
  if (dataDirs.empty()) dataDirs = {"/usr/local/share", "/usr/share"};

  std::vector<std::string> roots;
  // The per-user root comes first, so its entries shadow those of the system folders.
  if (!dataHome.empty()) roots.push_back(dataHome + "/applications");
  for (const auto& dir : dataDirs) roots.push_back(dir + "/applications");
  return roots;
}

std::vector<DesktopEntryDirectory::Entry> DesktopEntryDirectory::scan(
    const std::vector<std::string>& roots) const {
  Walk walk;
  // XDG_CURRENT_DESKTOP lists desktop names separated by colons, in the order shownOn checks them.
  walk.desktops = splitColons(environment("XDG_CURRENT_DESKTOP"));
  std::vector<Entry> entries;
  auto add = [&](std::string id, const fs::path& file) {
    AppInfoPtr info(g_desktop_app_info_new_from_filename(file.c_str()));
    // Hidden entries and files GIO cannot read add nothing, but their ids stay taken.
    if (!info || g_desktop_app_info_get_is_hidden(info.get())) return;
    Entry entry;
    const char* name = g_app_info_get_name(G_APP_INFO(info.get()));
    const char* windowClass = g_desktop_app_info_get_startup_wm_class(info.get());
    const char* command = g_app_info_get_executable(G_APP_INFO(info.get()));
    entry.app =
        InstalledApplication{std::move(id), name ? name : "", file.string(), iconName(info.get())};
    entry.windowClass = windowClass ? windowClass : "";
    entry.command = command ? command : "";
    // NoDisplay entries are kept and marked not shown, so window matching can still find them.
    entry.shown =
        !g_desktop_app_info_get_nodisplay(info.get()) && shownOn(info.get(), walk.desktops);
    entries.push_back(std::move(entry));
  };
  for (const auto& root : roots) walk.folder(root, "", 0, add);
  return entries;
}

std::vector<InstalledApplication> DesktopEntryDirectory::applications(
    const std::vector<std::string>& roots) const {
  std::vector<Entry> entries = scan(roots);
  std::vector<InstalledApplication> shown;
  for (const auto& entry : entries)
    if (entry.shown) shown.push_back(entry.app);
  // The roots are compared with defaultRoots read again from the environment; only a scan of
  // exactly those roots refreshes the cache.
  if (roots == defaultRoots()) {
    lastDefaultScan_ = std::move(entries);
    scannedDefaults_ = true;
  }
  return shown;
}

const std::vector<DesktopEntryDirectory::Entry>& DesktopEntryDirectory::defaultScan() const {
  // Scans once; after that, only applications called with the default roots replaces the result.
  if (!scannedDefaults_) {
    lastDefaultScan_ = scan(defaultRoots());
    scannedDefaults_ = true;
  }
  return lastDefaultScan_;
}

std::optional<InstalledApplication> DesktopEntryDirectory::applicationForWindowClass(
    std::string_view windowClass) const {
  if (windowClass.empty()) return std::nullopt;
  const auto& entries = defaultScan();
  auto find = [&](auto matches) -> const Entry* {
    for (const auto& entry : entries)
      if (matches(entry)) return &entry;
    return nullptr;
  };
  // Three passes of growing looseness: StartupWMClass exactly, then the id with or without
  // .desktop ignoring case, then StartupWMClass ignoring case. Within a pass, the first entry in
  // scan order wins.
  const Entry* found = find([&](const Entry& e) { return e.windowClass == windowClass; });
  if (!found)
    found = find([&](const Entry& e) {
      std::string_view id = e.app.id;
      // For the class "Firefox", the id "firefox.desktop" matches on its bare name.
      return equalIgnoringCase(id, windowClass) ||
             equalIgnoringCase(id.substr(0, id.size() - entrySuffix.size()), windowClass);
    });
  if (!found)
    found = find([&](const Entry& e) { return equalIgnoringCase(e.windowClass, windowClass); });
  if (!found) return std::nullopt;
  return found->app;
}

std::optional<InstalledApplication> DesktopEntryDirectory::applicationForWindow(
    std::string_view windowClass, std::string_view instance, const std::string& executable) const {
  // The class goes through every pass before the instance is tried.
  if (auto found = applicationForWindowClass(windowClass)) return found;
  if (auto found = applicationForWindowClass(instance)) return found;
  const auto& entries = defaultScan();
  // Reverse-domain ids whose programs name their windows by the last part alone.
  for (std::string_view name : {windowClass, instance}) {
    if (name.empty()) continue;
    for (const auto& entry : entries) {
      std::string_view id = entry.app.id;
      id.remove_suffix(entrySuffix.size());
      // For the id org.gnome.Nautilus.desktop the last part is Nautilus; an id without a dot
      // compares whole, since rfind's npos plus one is zero.
      if (equalIgnoringCase(id.substr(id.rfind('.') + 1), name)) return entry.app;
    }
  }
  if (executable.empty()) return std::nullopt;
  std::error_code error;
  // A path that cannot be resolved matches nothing.
  const std::string file = fs::canonical(executable, error).string();
  if (error) return std::nullopt;
  // A program's helper entries (NoDisplay) run it too; the one in the menus names it.
  for (bool shown : {true, false}) {
    // defaultScan has already filled this cache; each entry's program is resolved once and kept in
    // it.
    for (auto& entry : lastDefaultScan_) {
      if (entry.shown != shown) continue;
      if (!entry.program) entry.program = resolvedProgram(entry.command);
      if (*entry.program == file) return entry.app;
    }
  }
  return std::nullopt;
}

Image DesktopEntryDirectory::icon(const InstalledApplication& app) const {
  return iconImage(app.icon);
}

// A leading '/' means an icon file; anything else is a name looked up in the current icon theme.
Image DesktopEntryDirectory::iconImage(const std::string& icon) {
  if (icon.empty()) return {};
  const QString name = QString::fromStdString(icon);
  QIcon picture = icon.front() == '/' ? QIcon(name) : QIcon::fromTheme(name);
  if (picture.isNull()) return {};
  // Drawn at twice the pixels of the largest size a view shows (32 points).
  QImage image = picture.pixmap(64, 64).toImage();
  if (image.isNull()) return {};
  // Two pixels per point makes the 64-pixel picture 32 points across.
  image.setDevicePixelRatio(2);
  return Image(std::make_shared<QImage>(std::move(image)));
}

std::string DesktopEntryDirectory::installedEntry(std::string_view id) const {
  // An id containing '/' is refused, so the path stays directly inside a root.
  if (id.empty() || id.find('/') != std::string_view::npos) return {};
  for (const auto& root : defaultRoots()) {
    const std::string path = root + "/" + std::string(id);
    if (::access(path.c_str(), F_OK) != 0) continue;
    // The first root with the id decides, as it shadows the others.
    AppInfoPtr info(g_desktop_app_info_new_from_filename(path.c_str()));
    // A hidden or unreadable entry in the first root gives an empty result rather than falling
    // through to later roots.
    return info && !g_desktop_app_info_get_is_hidden(info.get()) ? path : std::string();
  }
  return {};
}

std::string DesktopEntryDirectory::iconOfEntry(const std::string& path) {
  AppInfoPtr info(g_desktop_app_info_new_from_filename(path.c_str()));
  return info ? iconName(info.get()) : std::string();
}

bool DesktopEntryDirectory::launch(const std::string& path) {
  AppInfoPtr info(g_desktop_app_info_new_from_filename(path.c_str()));
  if (!info) return false;
  GAppLaunchContext* context = g_app_launch_context_new();
  GError* error = nullptr;
  // No files are passed; the result is GIO's, and a failure is also logged when a logger is set.
  const bool launched = g_app_info_launch(G_APP_INFO(info.get()), nullptr, context, &error);
  // The context is released whether or not the launch worked.
  g_object_unref(context);
  if (error) {
    if (auto* logger = services().logger)
      logger->log(LogLevel::error, "orlune", "workspace",
                  "cannot launch " + path + ": " + error->message);
    g_error_free(error);
  }
  return launched;
}

}  // namespace orlune::platform::linux_desktop
