/*
 * Builds one Qt style sheet for scroll bars from the header's size constants and appends it to a
 * window's sheet.
 */
#include "platform/ui/thin_scroll_bars.h"

#include <QWidget>

namespace orlune::platform::qt {

QString thinScrollBarStyleSheet() {
  // With thickness 10 and inset 2 the thumb is 6 thick, and its radius is 3, half of that, so its
  // ends are fully round.
  const int radius = (scrollBarThickness - 2 * scrollThumbInset) / 2;
  return QStringLiteral(
             "QScrollBar { background: transparent; border: none; margin: 0; }"
             "QScrollBar:vertical { width: %1px; }"
             "QScrollBar:horizontal { height: %1px; }"
             "QScrollBar::handle { background: rgba(128, 128, 128, 110); border-radius: %2px;"
             " margin: %3px; }"
             "QScrollBar::handle:hover, QScrollBar::handle:pressed {"
             " background: rgba(128, 128, 128, 170); }"
             "QScrollBar::handle:vertical { min-height: %4px; }"
             "QScrollBar::handle:horizontal { min-width: %4px; }"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none;"
             " background: none; }"
             "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
      .arg(scrollBarThickness)
      .arg(radius)
      .arg(scrollThumbInset)
      .arg(scrollThumbMinimumLength);
}

void useThinScrollBars(QWidget& window) {
  // Appending keeps the window's earlier rules; each call adds the scroll bar rules once more.
  window.setStyleSheet(window.styleSheet() + thinScrollBarStyleSheet());
}

}  // namespace orlune::platform::qt
