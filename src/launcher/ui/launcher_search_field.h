#pragma once
// The launcher's one-line search field: no border and no background of its own, large
// type. Return submits; Escape, and Backspace while the field is empty, ask for the
// way back and go on as usual when that is not taken.

#include <QLineEdit>
#include <functional>
#include <memory>

#include "platform/dispatch.h"

namespace orlune::launcher::ui {

class LauncherSearchField final : public QLineEdit {
 public:
  LauncherSearchField(std::function<void()> onSubmit, std::function<bool()> onBackNavigation,
                      QWidget* parent = nullptr);
  ~LauncherSearchField() override;

  void setPlaceholderColour(const QColor& colour);

  // The caret's rectangle in the field, drawn now or between two blinks; empty
  // without the focus.
  QRect caretRect() const;
  bool caretShown() const { return caretOn_ && hasFocus(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void restartBlinking();

  std::function<void()> onSubmit_;
  std::function<bool()> onBackNavigation_;
  // The field's own caret: the toolkit's inverts what lies under it, grey on the card.
  std::shared_ptr<platform::Timer> blink_;
  bool caretOn_ = false;
  int caretWidth_ = 1;
};

}  // namespace orlune::launcher::ui
