#include "platform/sim/sim_workspace.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "platform/sim/sim_dispatch.h"

namespace orlune::platform::sim {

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

std::optional<std::string> SimApplication::localizedName() const {
  if (traits_.name.empty()) return std::nullopt;
  return traits_.name;
}

Image SimApplication::icon() const {
  if (!icon_)
    icon_ =
        generatedIcon(traits_.name.empty() ? traits_.bundleIdentifier.value_or("?") : traits_.name);
  return icon_;
}

bool SimApplication::isActive() const {
  return !terminated_ && ws_->frontPid_ == pid_;
}

bool SimApplication::activate(unsigned options) {
  (void)options;
  return ws_->activate(pid_);
}

bool SimApplication::hide() {
  return ws_->hide(pid_);
}

bool SimApplication::terminate() {
  if (terminated_) return false;
  ws_->effect("terminate requested: " + traits_.name);
  if (traits_.refusesToQuit) return false;
  return ws_->quit(pid_);
}

SimWorkspace::SimWorkspace(SimDispatch& dispatch) : dispatch_(dispatch), center_(dispatch) {
  AppTraits own;
  own.name = "orlune";
  own.bundleIdentifier = ownBundleIdentifier;
  own.bundlePath = "/Applications/orlune.app";
  own_ = std::make_shared<SimApplication>(*this, ownPid, own);
  apps_.push_back(own_);
}

void SimWorkspace::setOwnActivationPolicy(ActivationPolicy policy) {
  own_->traits_.policy = policy;
}

std::vector<RunningApplicationPtr> SimWorkspace::runningApplications() const {
  std::vector<RunningApplicationPtr> out;
  for (const auto& a : apps_)
    if (!a->terminated_) out.push_back(a);
  return out;
}

RunningApplicationPtr SimWorkspace::frontmostApplication() const {
  return runningApplication(frontPid_);
}

RunningApplicationPtr SimWorkspace::runningApplication(ProcessID pid) const {
  for (const auto& a : apps_)
    if (a->pid_ == pid && !a->terminated_) return a;
  return nullptr;
}

std::shared_ptr<SimApplication> SimWorkspace::find(const std::string& key) const {
  for (const auto& a : apps_) {
    if (a->terminated_) continue;
    if (a->traits_.name == key || a->traits_.bundleIdentifier == key) return a;
  }
  return nullptr;
}

Image SimWorkspace::genericApplicationIcon() const {
  if (!genericIcon_) genericIcon_ = generatedIcon("Application");
  return genericIcon_;
}

Image SimWorkspace::ownApplicationIcon() const {
  return own_->icon();
}

void SimWorkspace::activateOwnApplication() {
  setFront(ownPid);
}

bool SimWorkspace::openURL(const std::string& url) {
  openedURLs_.push_back(url);
  effect("open url: " + url);
  return true;
}

bool SimWorkspace::openFile(const std::string& path) {
  openedFiles_.push_back(path);
  effect("open file: " + path);
  return true;
}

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
  recency_.push_back(app->pid_);
  effect("launched " + app->traits_.name + " (pid " + std::to_string(app->pid_) + ")");
  postLater(Workspace::didLaunchApplication, app);
  if (activateIt) activate(app->pid_);
  return app;
}

bool SimWorkspace::activate(ProcessID pid) {
  auto app = std::static_pointer_cast<SimApplication>(runningApplication(pid));
  if (!app) return false;
  app->hidden_ = false;
  setFront(pid);
  return true;
}

void SimWorkspace::setFront(ProcessID pid) {
  if (frontPid_ == pid) return;
  auto previous = runningApplication(frontPid_);
  frontPid_ = pid;
  std::erase(recency_, pid);
  recency_.insert(recency_.begin(), pid);
  if (auto app = appWithPid(pid)) {
    effect("activated " + app->traits_.name);
    postLater(Workspace::didActivateApplication, app);
  }
  if (previous) postLater(Workspace::didDeactivateApplication, previous);
}

std::shared_ptr<SimApplication> SimWorkspace::appWithPid(ProcessID pid) const {
  return std::static_pointer_cast<SimApplication>(runningApplication(pid));
}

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
  if (frontPid_ == pid) {
    frontPid_ = 0;
    activateNextAfter(pid);
  }
  return true;
}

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

void SimWorkspace::postLater(std::string_view name, RunningApplicationPtr app) {
  // The platform delivers workspace notifications on a later turn of the main queue.
  dispatch_.async([this, n = std::string(name), app] { center_.post(n, this, app); });
}

void SimWorkspace::effect(const std::string& line) {
  if (onEffect) onEffect(line);
}

}  // namespace orlune::platform::sim
