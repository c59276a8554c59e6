#pragma once
// Line drawings standing in for the system symbols the views name: the window
// commands', the launcher's and the Settings window's. Linux has no such set.

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <string_view>

#include "windows/window_command.h"

class QPainter;

namespace orlune::platform::qt {

// Draws the symbol in the largest square centred in the box, with lines of the given
// width in points; nothing for an unknown name.
void paintSymbol(QPainter& painter, std::string_view symbol, const QRectF& box,
                 const QColor& colour, double lineWidth);
bool hasSymbol(std::string_view symbol);

// A side × side point pixmap (drawn at twice the pixels); blank for an unknown name.
QPixmap symbolPixmap(std::string_view symbol, int side, const QColor& colour);

// A window command's symbol: its symbol's picture showing the command's own target.
void paintCommandSymbol(QPainter& painter, windows::WindowCommand command, const QRectF& box,
                        const QColor& colour, double lineWidth);
QPixmap commandSymbolPixmap(windows::WindowCommand command, int side, const QColor& colour);

}  // namespace orlune::platform::qt
