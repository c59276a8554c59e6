#pragma once
// The switcher grid: the entries' icons in centred rows, a highlight that glides to the
// selection, the selected entry's name under its icon, and the panel's chrome. A click
// on a tile selects it and commits the switch.

#include <QVariantAnimation>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/dispatch.h"
#include "platform/subscription.h"
#include "switcher/switcher_engine.h"
#include "switcher/switcher_layout.h"
#include "switcher/ui/switcher_painter.h"

namespace orlune::switcher::ui {

class SwitcherView final : public QWidget {
 public:
  // maxPanelWidth below 160 counts as 160. The view appears with the engine's current
  // selection's name already shown.
  SwitcherView(SwitcherEngine& engine, double maxPanelWidth, QWidget* parent = nullptr);
  ~SwitcherView() override;

  double maxPanelWidth() const { return maxPanelWidth_; }
  layout::LayoutMetrics layoutMetrics() const;
  // The size the panel takes: the grid with its margins.
  platform::Size fittingSize() const;
  QSize sizeHint() const override;

  std::optional<std::int32_t> selectedID() const;
  std::optional<std::int32_t> visibleLabelID() const { return visibleLabelID_; }
  // What is drawn now (animations part-way), and what is drawn once they settle.
  SwitcherScene scene() const;
  SwitcherScene settledScene() const;
  // The settled panel on a desktop backdrop.
  QImage picture(double scale = 2) const;

  // A click at a point in the view's coordinates (points).
  void clickAt(QPointF point);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void engineChanged();
  void scheduleLabelReveal(std::optional<std::int32_t> id);
  void commit(std::int32_t id);
  std::optional<QPointF> targetHighlight() const;
  SwitcherScene baseScene() const;
  // Cells that stay glide from where they are drawn to their new places; cells that
  // left fade out where they were.
  void entriesRearranged();
  QPointF shiftOf(std::int32_t id) const;
  double appearanceOf(std::int32_t id) const;
  double departureAppearance(double from) const;

  struct Departure {
    DepartingTile drawn;
    double from = 1;  // its appearance when it started to go
  };

  SwitcherEngine& engine_;
  double maxPanelWidth_;
  std::optional<std::int32_t> visibleLabelID_;
  std::shared_ptr<platform::WorkItem> labelRevealWorkItem_;
  std::optional<std::int32_t> lastSelectedID_;
  std::optional<std::int32_t> pressedID_;  // the tile a tap started on
  std::set<std::int32_t> knownIDs_;
  std::map<std::int32_t, double> appearing_;
  SwitcherScene placed_;  // the settled cells as of the last change of the list
  std::map<std::int32_t, QPointF> moveFrom_;
  double moveProgress_ = 0;
  std::vector<Departure> departing_;
  double departProgress_ = 0;
  std::optional<QPointF> highlight_;
  double labelOpacity_ = 1;
  QVariantAnimation highlightAnimation_;
  QVariantAnimation labelAnimation_;
  QVariantAnimation appearAnimation_;
  QVariantAnimation moveAnimation_;
  QVariantAnimation departAnimation_;
  ChromeCache chrome_;
  platform::Subscription entriesSubscription_;
  platform::Subscription selectionSubscription_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlune::switcher::ui
