#include "launcher/ui/launcher_search_field.h"

#include <QKeyEvent>

#include "launcher/launcher_view_model.h"

namespace orlune::launcher::ui {

LauncherSearchField::LauncherSearchField(std::function<void()> onSubmit,
                                         std::function<bool()> onBackNavigation, QWidget* parent)
    : QLineEdit(parent),
      onSubmit_(std::move(onSubmit)),
      onBackNavigation_(std::move(onBackNavigation)) {
  setFrame(false);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setContextMenuPolicy(Qt::NoContextMenu);
  QFont f = font();
  // Points here are the view's own units, so sizes go by pixels, not by the screen's dpi.
  f.setPixelSize(static_cast<int>(view::searchFontSize));
  f.setWeight(QFont::Normal);
  setFont(f);
  setTextMargins(0, 0, 0, 0);
  QPalette p = palette();
  p.setColor(QPalette::Base, Qt::transparent);
  setPalette(p);
  setAutoFillBackground(false);
}

void LauncherSearchField::setPlaceholderColour(const QColor& colour) {
  QPalette p = palette();
  p.setColor(QPalette::PlaceholderText, colour);
  setPalette(p);
}

void LauncherSearchField::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (onSubmit_) onSubmit_();
      event->accept();
      return;
    case Qt::Key_Backspace:
      if (text().isEmpty() && onBackNavigation_ && onBackNavigation_()) {
        event->accept();
        return;
      }
      break;
    case Qt::Key_Escape:
      if (onBackNavigation_ && onBackNavigation_()) {
        event->accept();
        return;
      }
      // Not taken: the panel decides what Escape does.
      event->ignore();
      return;
    default:
      break;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace orlune::launcher::ui
