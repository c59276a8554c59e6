#pragma once
// Draws the launcher's card and its rows. Coordinates are the card's own points,
// top-left origin, y down.

#include <QColor>
#include <QRectF>

#include "launcher/launcher_view_model.h"
#include "launcher/ui/launcher_result_list.h"

class QPainter;

namespace orlune::launcher::ui {

namespace colours {
QColor primary();
QColor secondary();
QColor placeholder();
QColor of(view::Colour colour);
}  // namespace colours

// The translucent card with its divider when rows follow the search bar.
void paintCard(QPainter& painter, const QRectF& card, bool withDivider);
// The card's soft shadow, outside its rectangle.
void paintCardShadow(QPainter& painter, const QRectF& card);

void paintRow(QPainter& painter, const LauncherResultList::Row& row, const QRectF& rect,
              bool selected);

// A named symbol centred in the box, at the given size in points.
void paintSymbol(QPainter& painter, std::string_view name, const QRectF& box, double size,
                 const QColor& colour);

}  // namespace orlune::launcher::ui
