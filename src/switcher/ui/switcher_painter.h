#pragma once
// Draws the switcher panel: chrome, highlight tile, icons and the visible name.
// Coordinates here are the panel's own, top-left origin, y down, in points.

#include <QImage>
#include <QPointF>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/image.h"
#include "switcher/switcher_layout.h"

class QPainter;

namespace orlune::switcher::ui {

struct SwitcherTile {
  std::int32_t id = 0;
  std::string name;
  platform::Image icon;
  double appearance = 1;  // 0 just inserted .. 1 settled
  QPointF shift;          // drawn this far from its place while it moves there
};

// A cell that has left the list, fading out where it was last drawn.
struct DepartingTile {
  SwitcherTile tile;
  QPointF origin;  // grid coordinates
  layout::LayoutMetrics metrics;
};

struct SwitcherScene {
  std::vector<SwitcherTile> tiles;
  layout::LayoutMetrics metrics;
  std::optional<QPointF> highlight;  // from the grid's top-left corner
  std::optional<std::int32_t> labelID;
  double labelOpacity = 1;
  std::vector<DepartingTile> departing;
};

platform::Size sceneSize(const SwitcherScene& scene);
// The tile (grid coordinates) of each tile index; the grid centres a shorter row.
QPointF tileOrigin(const SwitcherScene& scene, std::size_t index);
// The index of the cell under a point in panel coordinates.
std::optional<std::size_t> cellAt(const SwitcherScene& scene, QPointF point);

// The panel's chrome and its highlight at rest as drawn before, for paints of the same
// sizes and places: their shadows' many soft shapes cost more than the rest together.
struct ChromeCache {
  struct Entry {
    std::vector<double> key;  // what was drawn, where, at which scale
    QImage image;
  };
  std::vector<Entry> entries;  // most recent first, a few dozen at most
};

// Paints the panel with its top-left corner at the painter's origin. The outer shadow
// falls outside the panel's rectangle and shows only where the device has room. With a
// cache, the painter's device must start clear where the panel goes (a window of its
// own): what is copied from the cache then looks as drawn anew (a few edge pixels may
// round one step otherwise).
void paintSwitcher(QPainter& painter, const SwitcherScene& scene, ChromeCache* cache = nullptr);

// The panel on a plain desktop backdrop with room for its shadow, at the given scale.
QImage switcherPicture(const SwitcherScene& scene, double scale = 2);

}  // namespace orlune::switcher::ui
