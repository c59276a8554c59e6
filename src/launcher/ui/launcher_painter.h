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

// Lines of the rows' symbols (a regular weight at 20 points), the search bar's glass and
// the back arrow (heavier).
inline constexpr double symbolLineWidth = 1.5;
inline constexpr double barSymbolLineWidth = 1.9;
inline constexpr double keepAwakeCupSize = 22;

// A named symbol centred in the box, size points square.
void paintSymbol(QPainter& painter, std::string_view name, const QRectF& box, double size,
                 const QColor& colour, double lineWidth);
// The keep-awake cup centred in the box, in the colour.
void paintKeepAwakeCup(QPainter& painter, const QRectF& box, const QColor& colour);

}  // namespace orlune::launcher::ui
