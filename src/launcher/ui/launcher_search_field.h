#pragma once
// The launcher's one-line search field: no border and no background of its own, large
// type. Return submits; Escape, and Backspace while the field is empty, ask for the
// way back and go on as usual when that is not taken.

#include <QLineEdit>
#include <functional>

namespace orlune::launcher::ui {

class LauncherSearchField final : public QLineEdit {
 public:
  LauncherSearchField(std::function<void()> onSubmit, std::function<bool()> onBackNavigation,
                      QWidget* parent = nullptr);

  void setPlaceholderColour(const QColor& colour);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> onSubmit_;
  std::function<bool()> onBackNavigation_;
};

}  // namespace orlune::launcher::ui
