#pragma once
// Small line drawings standing in for the system symbols the Settings window names.

#include <QColor>
#include <QPixmap>
#include <string_view>

namespace orlune::settings::ui {

// A side × side point pixmap (drawn at twice the pixels); blank for an unknown name.
QPixmap symbolPixmap(std::string_view symbol, int side, const QColor& colour);

}  // namespace orlune::settings::ui
