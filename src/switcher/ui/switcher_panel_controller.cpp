/*
 * Keeps one floating panel in step with the engine's selection. Each assignment of the selection
 * is relayed to the next turn of the main queue: a present selection shows or updates the panel,
 * and an absent one hides it. The panel is made on first show with a view inside it, and the view
 * is rebuilt when the screen under the mouse allows a different maximum width. Frames are compared
 * with the last one set so an unchanged frame is not set again, and hiding forgets that frame.
 */
#include "switcher/ui/switcher_panel_controller.h"

#include <QSaveFile>

#include "platform/dispatch.h"
#include "platform/services.h"
#include "switcher/switcher_layout.h"
#include "switcher/ui/switcher_view.h"

namespace orlune::switcher::ui {

SwitcherPanelController::SwitcherPanelController(SwitcherEngine& engine) : engine_(engine) {
  // The queued block checks this weak copy, so a controller destroyed before the queue runs is
  // never touched.
  std::weak_ptr<bool> alive = alive_;
  cancellable_ = engine_.selection.subscribe([this, alive](const std::optional<std::int64_t>& v) {
    // Delivered on the next turn of the main queue, never inside the assignment.
    platform::dispatch().async([this, alive, present = v.has_value()] {
      if (alive.expired()) return;
      if (present)
        showOrUpdate();
      else
        hide();
    });
  });
}

SwitcherPanelController::~SwitcherPanelController() = default;

void SwitcherPanelController::hide() {
  if (panel_) panel_->orderOut();
  // Forgetting the frame makes the next show set it again even if its size is unchanged.
  lastFrame_.reset();
}

std::optional<platform::Screen> SwitcherPanelController::screenWithMouse() const {
  auto* screens = platform::services().screens;
  if (!screens) return std::nullopt;
  const platform::Point mouse = screens->mouseLocation();
  const auto all = screens->screens();
  for (const auto& s : all)
    if (s.frame.containsPoint(mouse)) return s;
  // With no screen under the mouse, the main screen is used, then the first listed.
  if (auto main = screens->mainScreen()) return main;
  if (!all.empty()) return all.front();
  return std::nullopt;
}

void SwitcherPanelController::hostView(double maxPanelWidth) {
  auto view = std::make_unique<SwitcherView>(engine_, maxPanelWidth);
  // The new view is set as content before the old one is released by the move below, so the panel
  // never holds a destroyed view.
  panel_->setContentView(view.get());
  view_ = std::move(view);
  hostedMaxPanelWidth_ = maxPanelWidth;
}

void SwitcherPanelController::makePanel(double maxPanelWidth) {
  platform::WindowStyle style;
  style.panel = true;
  style.nonActivating = true;
  style.fullSizeContent = true;
  style.floating = true;
  style.level = 1000;
  style.opaque = false;
  style.hasShadow = false;  // the view draws its own
  style.hidesOnDeactivate = false;
  style.ignoresMouseEvents = false;
  style.becomesKeyOnlyIfNeeded = true;
  style.collectionBehavior = 0x151;
  style.cornerRadius = layout::panelCorner;
  panel_ = platform::services().windows->makeWindow(panelName, style);
  hostView(maxPanelWidth);
}

void SwitcherPanelController::showOrUpdate() {
  // Without any screen there is nowhere to put the panel.
  auto screen = screenWithMouse();
  if (!screen || !platform::services().windows) {
    hide();
    return;
  }
  const double width = layout::maxPanelWidth(screen->visibleFrame.width());
  if (!panel_) makePanel(width);
  // The view is rebuilt only while the panel still hosts the view this controller made.
  if (hostedMaxPanelWidth_ != width && panel_->contentView() == view_.get()) hostView(width);
  if (!panel_->contentView()) return;

  const platform::Size size = view_->fittingSize();
  const platform::Rect frame = layout::centredFrame(size, screen->visibleFrame);
  if (lastFrame_ != frame) {
    panel_->setFrame(frame, true);
    lastFrame_ = frame;
  }
  if (!panel_->isVisible()) panel_->orderFrontRegardless();
}

bool SwitcherPanelController::writePicture(const std::string& path, double scale) const {
  if (!panel_ || !panel_->isVisible() || !view_) return false;
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  // QSaveFile writes to a temporary file; cancelling keeps a failed encode from replacing the
  // target, and commit moves the finished file into place.
  if (!view_->picture(scale).save(&file, "PNG")) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace orlune::switcher::ui
