/*
 * Turns the engine's entries and selection into an animated scene for the painter. Every change to
 * either goes through engineChanged. It compares the new list with placed_ to start glides and
 * fade-outs, marks unseen ids as appearing, sends the highlight spring to its new target and
 * schedules the reveal of the name. Each animation only stores a progress value and asks for a
 * repaint, and scene() combines those values with the base scene at paint time. Clicks, presses
 * and tooltips hit-test settledScene(), so they go by where cells will rest, not where they are
 * drawn mid-glide.
 */
#include "switcher/ui/switcher_view.h"

#include <QEasingCurve>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/services.h"

namespace orlune::switcher::ui {
namespace {

// Length of each spring-eased animation; the spring's own time runs over this span.
constexpr int springMilliseconds = 320;

// A damped spring of 0.12 s response and 0.84 damping, over progress 0..1 of the
// animation's duration.
qreal spring(qreal progress) {
  const double response = layout::selectionAnimationDuration;
  const double damping = 0.84;
  const double omega = 2 * M_PI / response;
  // Progress 0..1 becomes 0..0.32 s of spring time.
  const double t = progress * springMilliseconds / 1000.0;
  const double decay = std::exp(-damping * omega * t);
  const double omegaD = omega * std::sqrt(1 - damping * damping);
  // With damping below 1 the spring is underdamped, so the value can pass 1 slightly before it
  // settles.
  const double value =
      1 - decay * (std::cos(omegaD * t) + damping * omega / omegaD * std::sin(omegaD * t));
  // The spring only approaches 1, so the end is pinned to exactly 1 and the animation finishes on
  // its end value.
  return progress >= 1 ? 1 : value;
}

QEasingCurve springCurve() {
  // setCustomType takes a plain function pointer, which is why spring reads constants rather than
  // captured state.
  QEasingCurve curve;
  curve.setCustomType(spring);
  return curve;
}

}  // namespace

SwitcherView::SwitcherView(SwitcherEngine& engine, double maxPanelWidth, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      maxPanelWidth_(std::max(maxPanelWidth, layout::minimumPanelWidth)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setMouseTracking(false);

  highlightAnimation_.setDuration(springMilliseconds);
  highlightAnimation_.setEasingCurve(springCurve());
  connect(&highlightAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    highlight_ = v.toPointF();
    update();
  });
  labelAnimation_.setDuration(static_cast<int>(layout::selectionAnimationDuration * 1000));
  labelAnimation_.setEasingCurve(QEasingCurve::OutCubic);
  labelAnimation_.setStartValue(0.0);
  labelAnimation_.setEndValue(1.0);
  connect(&labelAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    labelOpacity_ = v.toDouble();
    update();
  });
  appearAnimation_.setDuration(springMilliseconds);
  appearAnimation_.setEasingCurve(springCurve());
  appearAnimation_.setStartValue(0.0);
  appearAnimation_.setEndValue(1.0);
  connect(&appearAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // Every cell in appearing_ shares one value, so restarting this animation also sends cells
    // that are still growing back to 0.
    for (auto& [id, appearance] : appearing_) appearance = v.toDouble();
    update();
  });
  // Once cleared, appearanceOf reports 1 for every cell.
  connect(&appearAnimation_, &QVariantAnimation::finished, this, [this] { appearing_.clear(); });
  for (QVariantAnimation* a : {&moveAnimation_, &departAnimation_}) {
    a->setDuration(springMilliseconds);
    a->setEasingCurve(springCurve());
    a->setStartValue(0.0);
    a->setEndValue(1.0);
  }
  connect(&moveAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    moveProgress_ = v.toDouble();
    update();
  });
  connect(&moveAnimation_, &QVariantAnimation::finished, this, [this] {
    // With moveFrom_ empty, shiftOf returns a zero shift for every cell.
    moveFrom_.clear();
    update();
  });
  connect(&departAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    departProgress_ = v.toDouble();
    update();
  });
  connect(&departAnimation_, &QVariantAnimation::finished, this, [this] {
    departing_.clear();
    update();
  });

  // Appearing: the selection's name shows at once, without animation.
  lastSelectedID_ = selectedID();
  visibleLabelID_ = lastSelectedID_;
  highlight_ = targetHighlight();
  // Seeding the known ids keeps the cells present at creation from growing in.
  for (const auto& e : engine_.entries.get()) knownIDs_.insert(e.id);
  // placed_ is the baseline the first change of the list is compared against.
  placed_ = baseScene();

  entriesSubscription_ = engine_.entries.subscribe([this](const auto&) { engineChanged(); });
  selectionSubscription_ = engine_.selection.subscribe([this](const auto&) { engineChanged(); });
  platform::Size size = fittingSize();
  resize(static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)));
}

SwitcherView::~SwitcherView() {
  if (labelRevealWorkItem_) labelRevealWorkItem_->cancel();
}

layout::LayoutMetrics SwitcherView::layoutMetrics() const {
  return layout::layoutMetrics(static_cast<std::int64_t>(engine_.entries->size()), maxPanelWidth_);
}

platform::Size SwitcherView::fittingSize() const {
  return layout::panelSize(static_cast<std::int64_t>(engine_.entries->size()), layoutMetrics());
}

QSize SwitcherView::sizeHint() const {
  platform::Size size = fittingSize();
  return QSize(static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)));
}

std::optional<std::int32_t> SwitcherView::selectedID() const {
  const auto& selection = engine_.selection.get();
  const auto& entries = engine_.entries.get();
  // A selection that is missing, negative or past the end gives no id.
  if (!selection || *selection < 0 || *selection >= static_cast<std::int64_t>(entries.size()))
    return std::nullopt;
  return entries[static_cast<std::size_t>(*selection)].id;
}

std::optional<QPointF> SwitcherView::targetHighlight() const {
  auto offset = layout::selectedTileOffset(static_cast<std::int64_t>(engine_.entries->size()),
                                           engine_.selection.get(), layoutMetrics());
  if (!offset) return std::nullopt;
  return QPointF(offset->x, offset->y);
}

void SwitcherView::engineChanged() {
  // Runs first, while appearing_ still holds the partial appearance of cells that are now leaving.
  entriesRearranged();
  // Cells new to the list grow in.
  std::set<std::int32_t> ids;
  bool added = false;
  for (const auto& e : engine_.entries.get()) {
    ids.insert(e.id);
    if (!knownIDs_.contains(e.id)) {
      appearing_[e.id] = 0;
      added = true;
    }
  }
  knownIDs_ = std::move(ids);
  if (added) {
    appearAnimation_.stop();
    appearAnimation_.start();
  }

  auto target = targetHighlight();
  // When the highlight appears or vanishes there is nothing to glide from, so it jumps.
  if (!target || !highlight_) {
    highlightAnimation_.stop();
    highlight_ = target;
  } else if (*target != highlightAnimation_.endValue().toPointF() ||
             highlightAnimation_.state() != QAbstractAnimation::Running) {
    // If the selection moves from cell 0 to 1 while the spring is already heading to 1, nothing
    // restarts. If it moves on to 2 mid-glide, the spring restarts toward 2.
    if (*target != *highlight_) {
      highlightAnimation_.stop();
      // Starting from the drawn point lets a redirected glide continue from where the highlight is
      // seen.
      highlightAnimation_.setStartValue(*highlight_);
      highlightAnimation_.setEndValue(*target);
      highlightAnimation_.start();
    }
  }

  auto selected = selectedID();
  // The name is rescheduled only when the selected id changes; a reorder that keeps the same id
  // selected leaves it shown.
  if (selected != lastSelectedID_) {
    lastSelectedID_ = selected;
    scheduleLabelReveal(selected);
  }
  platform::Size size = fittingSize();
  resize(static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)));
  // updateGeometry makes layouts read the new sizeHint.
  updateGeometry();
  update();
}

QPointF SwitcherView::shiftOf(std::int32_t id) const {
  auto it = moveFrom_.find(id);
  // The offset shrinks with progress: a delta of (80, 0) at progress 0.25 draws the cell at (60,
  // 0) from its place.
  return it == moveFrom_.end() ? QPointF() : it->second * (1 - moveProgress_);
}

double SwitcherView::appearanceOf(std::int32_t id) const {
  auto it = appearing_.find(id);
  return it == appearing_.end() ? 1 : it->second;
}

double SwitcherView::departureAppearance(double from) const {
  return from * (1 - departProgress_);
}

void SwitcherView::entriesRearranged() {
  SwitcherScene next = baseScene();
  auto sameIDs = [](const SwitcherTile& a, const SwitcherTile& b) { return a.id == b.id; };
  // Only ids and their order are compared, so a change of names or icons alone starts no glide and
  // leaves placed_ as it was.
  if (std::equal(next.tiles.begin(), next.tiles.end(), placed_.tiles.begin(), placed_.tiles.end(),
                 sameIDs))
    return;

  // Where each cell is drawn now; with a repeated id the first one counts.
  std::map<std::int32_t, std::pair<QPointF, std::size_t>> drawn;
  for (std::size_t i = 0; i < placed_.tiles.size(); ++i) {
    const std::int32_t id = placed_.tiles[i].id;
    // The current shift is included, so a cell caught mid-glide starts its next glide from where
    // it is seen.
    drawn.try_emplace(id, tileOrigin(placed_, i) + shiftOf(id), i);
  }
  std::set<std::int32_t> staying;
  for (const auto& tile : next.tiles) staying.insert(tile.id);

  // Cells already going carry on from how faded they are; one that came back is
  // no longer going.
  for (auto& d : departing_) d.from = departureAppearance(d.from);
  std::erase_if(departing_, [&](const Departure& d) { return staying.contains(d.drawn.tile.id); });
  bool departed = false;
  for (const auto& [id, where] : drawn) {
    if (staying.contains(id)) continue;
    // Each leaving cell keeps its old tile, drawn point and old metrics, and fades from whatever
    // appearance it had reached.
    departing_.push_back(
        {{placed_.tiles[where.second], where.first, placed_.metrics}, appearanceOf(id)});
    departed = true;
  }
  // The departures' from values were just rebased to their current fade, so progress must restart
  // at 0 even when nothing new left, or those cells would jump.
  if (departed || departAnimation_.state() == QAbstractAnimation::Running) {
    departAnimation_.stop();
    departProgress_ = 0;
    departAnimation_.start();
  }

  std::map<std::int32_t, QPointF> from;
  for (std::size_t i = 0; i < next.tiles.size(); ++i) {
    auto it = drawn.find(next.tiles[i].id);
    // Cells not drawn before grow in instead of gliding, and a repeated id glides only once.
    if (it == drawn.end() || from.contains(it->first)) continue;
    // A cell drawn at (0, 0) whose new place is (80, 0) gets a delta of (-80, 0): it starts where
    // it was and slides to its place.
    QPointF delta = it->second.first - tileOrigin(next, i);
    if (!delta.isNull()) from[it->first] = delta;
  }
  // Every glide restarts together from progress 0 with the new deltas.
  moveAnimation_.stop();
  moveFrom_ = std::move(from);
  moveProgress_ = 0;
  if (!moveFrom_.empty()) moveAnimation_.start();
  placed_ = std::move(next);
}

void SwitcherView::scheduleLabelReveal(std::optional<std::int32_t> id) {
  // A reveal still queued for an earlier selection must not show its name.
  if (labelRevealWorkItem_) labelRevealWorkItem_->cancel();
  labelRevealWorkItem_.reset();
  // The old name goes at once.
  labelAnimation_.stop();
  visibleLabelID_.reset();
  update();
  if (!id) return;
  auto item = std::make_shared<platform::WorkItem>();
  labelRevealWorkItem_ = item;
  std::weak_ptr<bool> alive = alive_;
  // The reveal waits for the next turn of the main queue; the weak copy guards against the view
  // being gone by then.
  platform::dispatch().async([this, alive, item, id] {
    if (item->isCancelled() || alive.expired()) return;
    // Only a name still selected is revealed.
    if (selectedID() != id) return;
    visibleLabelID_ = id;
    // The revealed name fades in from transparent.
    labelOpacity_ = 0;
    labelAnimation_.start();
    update();
  });
}

void SwitcherView::commit(std::int32_t id) {
  const auto& entries = engine_.entries.get();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].id != id) continue;
    // The id is looked up again at commit time; an id no longer in the list commits nothing, and
    // with a repeated id the first entry is chosen.
    engine_.select(static_cast<std::int64_t>(i));
    engine_.commit();
    return;
  }
}

SwitcherScene SwitcherView::baseScene() const {
  SwitcherScene scene;
  scene.metrics = layoutMetrics();
  // Base tiles are settled: full appearance, no shift, no highlight and no departures.
  for (const auto& e : engine_.entries.get()) scene.tiles.push_back({e.id, e.name, e.icon, 1, {}});
  scene.labelID = visibleLabelID_;
  return scene;
}

SwitcherScene SwitcherView::scene() const {
  SwitcherScene scene = baseScene();
  for (auto& tile : scene.tiles) {
    tile.appearance = appearanceOf(tile.id);
    tile.shift = shiftOf(tile.id);
  }
  for (const auto& d : departing_) {
    scene.departing.push_back(d.drawn);
    scene.departing.back().tile.appearance = departureAppearance(d.from);
  }
  scene.highlight = highlight_;
  scene.labelOpacity = labelOpacity_;
  return scene;
}

SwitcherScene SwitcherView::settledScene() const {
  SwitcherScene scene = baseScene();
  // The settled scene has its highlight at the target and no departures or shifts, and its label
  // opacity stays at 1.
  scene.highlight = targetHighlight();
  return scene;
}

QImage SwitcherView::picture(double scale) const {
  return switcherPicture(settledScene(), scale);
}

void SwitcherView::clickAt(QPointF point) {
  SwitcherScene s = settledScene();
  if (auto index = cellAt(s, point)) commit(s.tiles[*index].id);
}

void SwitcherView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintSwitcher(painter, scene(), &chrome_);
}

void SwitcherView::mousePressEvent(QMouseEvent* event) {
  // Cleared on every press, so a press of another button or one off the tiles cancels a tap.
  pressedID_.reset();
  if (event->button() != Qt::LeftButton) return;
  SwitcherScene s = settledScene();
  if (auto index = cellAt(s, event->position())) pressedID_ = s.tiles[*index].id;
}

void SwitcherView::mouseReleaseEvent(QMouseEvent* event) {
  // A tap ends over the tile it started on.
  auto pressed = std::exchange(pressedID_, std::nullopt);
  if (event->button() != Qt::LeftButton || !pressed) return;
  SwitcherScene s = settledScene();
  auto index = cellAt(s, event->position());
  // Releasing over another tile, or outside every tile, commits nothing.
  if (index && s.tiles[*index].id == *pressed) commit(*pressed);
}

bool SwitcherView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    SwitcherScene s = settledScene();
    if (auto index = cellAt(s, help->pos()))
      QToolTip::showText(help->globalPos(), QString::fromStdString(s.tiles[*index].name), this);
    else
      QToolTip::hideText();
    // The tooltip event is consumed whether or not a name was shown.
    return true;
  }
  return QWidget::event(event);
}

}  // namespace orlune::switcher::ui
