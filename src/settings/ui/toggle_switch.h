#pragma once
// An on/off switch: a rounded track with a sliding knob, toggled by a click.

#include <QAbstractButton>

namespace orlune::settings::ui {

class ToggleSwitch : public QAbstractButton {
 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace orlune::settings::ui
