#pragma once
// The one scroll bar of the program's windows: thin, without arrows or groove, a
// rounded translucent thumb lying over the window's own background.

#include <QString>

class QWidget;

namespace orlune::platform::qt {

inline constexpr int scrollBarThickness = 10;
inline constexpr int scrollThumbInset = 2;  // on each side: a thumb 6 points thick
inline constexpr int scrollThumbMinimumLength = 28;

QString thinScrollBarStyleSheet();
// Every scroll bar inside the window, now or made later, takes the thin style.
void useThinScrollBars(QWidget& window);

}  // namespace orlune::platform::qt
