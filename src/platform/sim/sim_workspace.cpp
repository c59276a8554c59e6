/*
 * Simulates the desktop's running applications for the sim platform. SimWorkspace keeps every
 * application ever launched in launch order, plus a most-recently-active-first list of pids and
 * the frontmost pid. Each launch, activation, hide and quit reports a line through onEffect. Each
 * also queues a workspace notification on the dispatch, to be posted on a later turn.
 * SimApplication forwards activate, hide and terminate to its workspace, which reads and writes
 * the application's private flags directly. Terminated applications stay in the list, but every
 * lookup skips them. Icons are drawn with Qt when asked for and then cached.
 */
#include "platform/sim/sim_workspace.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <filesystem>

#include "platform/sim/sim_dispatch.h"

namespace orlune::platform::sim {

// Draws a rounded tile whose hue is the name's hash modulo 360, so one name keeps its colour
// within a run. The tile carries up to two initials: the upper-cased first letters of the first
// two space-separated words. For example, "Text Edit" gives "TE", "calendar" gives "C", and an
// empty or all-space name gives "?". The font is two fifths of the size, so 128 gives 51 pixels
// after integer division.
Image generatedIcon(const std::string& name, int size) {
  auto image = std::make_shared<QImage>(size, size, QImage::Format_ARGB32_Premultiplied);
  image->fill(Qt::transparent);
  std::size_t hash = std::hash<std::string>{}(name);
  QColor colour = QColor::fromHsv(static_cast<int>(hash % 360), 150, 210);
  QString initials;
  for (const QString& word : QString::fromStdString(name).split(' ', Qt::SkipEmptyParts)) {
    if (initials.size() < 2) initials += word.front().toUpper();
  }
  if (initials.isEmpty()) initials = "?";
  QPainter p(image.get());
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath tile;
  tile.addRoundedRect(QRectF(size * 0.06, size * 0.06, size * 0.88, size * 0.88), size * 0.2,
                      size * 0.2);
  p.fillPath(tile, colour);
  p.setPen(Qt::white);
  QFont font;
  font.setPixelSize(size * 2 / 5);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, initials);
  p.end();
  return Image(std::move(image));
}

SimApplication::SimApplication(SimWorkspace& ws, ProcessID pid, AppTraits traits)
    : ws_(&ws), pid_(pid), traits_(std::move(traits)) {}

// An empty name stands for no localized name.
std::optional<std::string> SimApplication::localizedName() const {
  if (traits_.name.empty()) return std::nullopt;
  return traits_.name;
}

// Drawn on the first call and kept in the mutable icon_. It uses the name, or the bundle
// identifier when the name is empty, or "?" when both are missing.
Image SimApplication::icon() const {
  if (!icon_)
    icon_ =
        generatedIcon(traits_.name.empty() ? traits_.bundleIdentifier.value_or("?") : traits_.name);
  return icon_;
}

// Active only while this pid is the workspace's frontmost one and the application has not quit.
bool SimApplication::isActive() const {
  return !terminated_ && ws_->frontPid_ == pid_;
}

// The options are ignored; the workspace unhides the application and brings it to the front.
bool SimApplication::activate(unsigned options) {
  (void)options;
  return ws_->activate(pid_);
}

bool SimApplication::hide() {
  return ws_->hide(pid_);
}

// The request is reported as an effect even when it is then refused. refusesToQuit returns false
// and leaves the application running. A call after termination returns false with no effect.
bool SimApplication::terminate() {
  if (terminated_) return false;
  ws_->effect("terminate requested: " + traits_.name);
  if (traits_.refusesToQuit) return false;
  return ws_->quit(pid_);
}

// The program itself is registered first, under ownPid, so it is in the running list from the
// start. It is not put into recency_, and frontPid_ starts at 0, so nothing is frontmost until
// something is activated.
SimWorkspace::SimWorkspace(SimDispatch& dispatch) : dispatch_(dispatch), center_(dispatch) {
  AppTraits own;
  own.name = "orlune";
  own.bundleIdentifier = ownBundleIdentifier;
  own.bundlePath = "/Applications/orlune.app";
  own_ = std::make_shared<SimApplication>(*this, ownPid, own);
  apps_.push_back(own_);
}

// Changes the trait in place, with no effect line and no notification.
void SimWorkspace::setOwnActivationPolicy(ActivationPolicy policy) {
  own_->traits_.policy = policy;
}

// Launch order, without terminated applications.
std::vector<RunningApplicationPtr> SimWorkspace::runningApplications() const {
  std::vector<RunningApplicationPtr> out;
  for (const auto& a : apps_)
    if (!a->terminated_) out.push_back(a);
  return out;
}

RunningApplicationPtr SimWorkspace::frontmostApplication() const {
  return runningApplication(frontPid_);
}

// Terminated applications are not returned, so an old pid reads as gone.
RunningApplicationPtr SimWorkspace::runningApplication(ProcessID pid) const {
  for (const auto& a : apps_)
    if (a->pid_ == pid && !a->terminated_) return a;
  return nullptr;
}

// The first live application, in launch order, whose localized name or present bundle identifier
// equals the key.
std::shared_ptr<SimApplication> SimWorkspace::find(const std::string& key) const {
  for (const auto& a : apps_) {
    if (a->terminated_) continue;
    if (a->traits_.name == key || a->traits_.bundleIdentifier == key) return a;
  }
  return nullptr;
}

Image SimWorkspace::genericApplicationIcon() const {
  // Drawn once from the name "Application" and cached.
  if (!genericIcon_) genericIcon_ = generatedIcon("Application");
  return genericIcon_;
}

// A path ending in ".app" draws like an application named by its stem, so "/x/Mail.app" gives the
// "Mail" tile. Any other path gets a 64-pixel page with a cut top-right corner. Its band shows up
// to four upper-cased letters of the extension: "notes.markdown" is labelled "MARK", and a path
// without an extension gets a plain page.
Image SimWorkspace::iconForFile(const std::string& path) const {
  const std::filesystem::path file(path);
  if (file.extension() == ".app") return generatedIcon(file.stem().string());
  const int size = 64;
  auto image = std::make_shared<QImage>(size, size, QImage::Format_ARGB32_Premultiplied);
  image->fill(Qt::transparent);
  QPainter p(image.get());
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF sheet(size * 0.18, size * 0.06, size * 0.64, size * 0.88);
  // The corner cut is 0.18 of the size, 11.52 pixels at 64.
  const double fold = size * 0.18;
  QPainterPath outline;
  outline.moveTo(sheet.topLeft());
  outline.lineTo(sheet.right() - fold, sheet.top());
  outline.lineTo(sheet.right(), sheet.top() + fold);
  outline.lineTo(sheet.bottomRight());
  outline.lineTo(sheet.bottomLeft());
  outline.closeSubpath();
  p.fillPath(outline, QColor(250, 250, 252));
  p.setPen(QPen(QColor(170, 170, 180), 1.5));
  p.drawPath(outline);
  std::string extension = file.extension().string();
  // Drops the extension's leading dot.
  if (!extension.empty()) extension.erase(0, 1);
  const QString label = QString::fromStdString(extension).toUpper().left(4);
  if (!label.isEmpty()) {
    // The hue hashes the extension as written, so "a.TXT" and "a.txt" show the same label but may
    // differ in colour.
    const std::size_t hash = std::hash<std::string>{}(extension);
    const QRectF band(size * 0.1, size * 0.56, size * 0.8, size * 0.24);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv(static_cast<int>(hash % 360), 170, 200));
    p.drawRoundedRect(band, size * 0.04, size * 0.04);
    QFont font;
    font.setPixelSize(size / 6);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, label);
  }
  p.end();
  return Image(std::move(image));
}

Image SimWorkspace::ownApplicationIcon() const {
  return own_->icon();
}

void SimWorkspace::activateOwnApplication() {
  setFront(ownPid);
}

// The URL is recorded and reported even when refused; the result only reflects refusesURLs.
bool SimWorkspace::openURL(const std::string& url) {
  openedURLs_.push_back(url);
  effect("open url: " + url);
  return !refusesURLs;
}

bool SimWorkspace::openFile(const std::string& path) {
  openedFiles_.push_back(path);
  effect("open file: " + path);
  return true;
}

// A live application already at this bundle path is reused and activated when asked. Otherwise the
// installedApplication hook decides, and false comes back without a hook or when it returns
// nothing. The requested path overwrites the returned one, so a second open finds the launched
// application instead of launching another.
bool SimWorkspace::openApplication(const std::string& bundlePath, bool activates) {
  effect("open application: " + bundlePath);
  for (const auto& a : apps_) {
    if (a->terminated_ || a->traits_.bundlePath != bundlePath) continue;
    if (activates) activate(a->pid_);
    return true;
  }
  auto traits = installedApplication ? installedApplication(bundlePath) : std::nullopt;
  if (!traits) return false;
  traits->bundlePath = bundlePath;
  launch(*traits, activates);
  return true;
}

// A bundled application with a name and no path gets "/Applications/<name>.app". A reused pid is
// consumed by this launch whether or not it could be used. For example, after 501 and 502 launch,
// 501 quits and reuseProcessIdentifier(501) is called, the next launch gets 501 and nextPid_ stays
// at 503.
std::shared_ptr<SimApplication> SimWorkspace::launch(AppTraits traits, bool activateIt) {
  if (traits.hasBundle && !traits.bundlePath && !traits.name.empty())
    traits.bundlePath = "/Applications/" + traits.name + ".app";
  ProcessID pid = nextPid_;
  if (reusedPid_ && !runningApplication(*reusedPid_))
    pid = *reusedPid_;
  else
    ++nextPid_;
  reusedPid_.reset();
  auto app = std::make_shared<SimApplication>(*this, pid, std::move(traits));
  apps_.push_back(app);
  // A new pid goes to the back of recency_ until it is activated, so activateNextAfter prefers
  // applications that were in front before.
  recency_.push_back(app->pid_);
  effect("launched " + app->traits_.name + " (pid " + std::to_string(app->pid_) + ")");
  // Queued before any activation notification, so listeners hear of the launch first.
  postLater(Workspace::didLaunchApplication, app);
  if (activateIt) activate(app->pid_);
  return app;
}

// Unhides even when the application is already in front, where setFront then does nothing.
bool SimWorkspace::activate(ProcessID pid) {
  auto app = std::static_pointer_cast<SimApplication>(runningApplication(pid));
  if (!app) return false;
  app->hidden_ = false;
  setFront(pid);
  return true;
}

// Returns early for the current front, so repeated activations post nothing. The new pid moves to
// the head of recency_. The activation is queued before the previous application's deactivation,
// while onFrontChanged is called at once. When frontPid_ was zeroed by a quit, previous is null
// and no deactivation is posted.
void SimWorkspace::setFront(ProcessID pid) {
  if (frontPid_ == pid) return;
  auto previous = runningApplication(frontPid_);
  const ProcessID previousPid = frontPid_;
  frontPid_ = pid;
  std::erase(recency_, pid);
  recency_.insert(recency_.begin(), pid);
  if (auto app = appWithPid(pid)) {
    effect("activated " + app->traits_.name);
    postLater(Workspace::didActivateApplication, app);
  }
  if (previous) postLater(Workspace::didDeactivateApplication, previous);
  if (onFrontChanged) onFrontChanged(previousPid, pid);
}

std::shared_ptr<SimApplication> SimWorkspace::appWithPid(ProcessID pid) const {
  return std::static_pointer_cast<SimApplication>(runningApplication(pid));
}

// Hiding a hidden application returns false. Hiding the front one passes the front on, but if no
// application qualifies, the hidden one stays frontmost.
bool SimWorkspace::hide(ProcessID pid) {
  auto app = appWithPid(pid);
  if (!app || app->hidden_) return false;
  app->hidden_ = true;
  effect("hid " + app->traits_.name);
  if (frontPid_ == pid) activateNextAfter(pid);
  return true;
}

bool SimWorkspace::quit(ProcessID pid) {
  auto app = appWithPid(pid);
  if (!app) return false;
  app->terminated_ = true;
  std::erase(recency_, pid);
  effect("quit " + app->traits_.name);
  postLater(Workspace::didTerminateApplication, app);
  // frontPid_ is cleared first so that setFront reports 0 as the previous pid. If no successor
  // qualifies, no application is frontmost afterwards.
  if (frontPid_ == pid) {
    frontPid_ = 0;
    activateNextAfter(pid);
  }
  return true;
}

// Walks recency_ from the most recent, skipping the given pid and the program itself. It also
// skips terminated, hidden and non-regular applications, and brings the first match to the front.
void SimWorkspace::activateNextAfter(ProcessID pid) {
  for (ProcessID candidate : recency_) {
    if (candidate == pid || candidate == ownPid) continue;
    auto app = appWithPid(candidate);
    if (app && !app->hidden_ && app->traits_.policy == ActivationPolicy::regular) {
      setFront(candidate);
      return;
    }
  }
}

// The queued work holds this workspace and a shared pointer to the application, so the workspace
// must outlive the queue.
void SimWorkspace::postLater(std::string_view name, RunningApplicationPtr app) {
  // The platform delivers workspace notifications on a later turn of the main queue.
  dispatch_.async([this, n = std::string(name), app] { center_.post(n, this, app); });
}

void SimWorkspace::effect(const std::string& line) {
  if (onEffect) onEffect(line);
}

}  // namespace orlune::platform::sim
