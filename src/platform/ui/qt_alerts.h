#pragma once
// Modal alerts as Qt dialogs: the message in bold, the informative text, the pop-up
// menu when there is one, and the buttons with the first as the default.

#include <QDialog>
#include <memory>

#include "platform/alerts.h"

class QComboBox;

namespace orlune::platform::qt {

// The dialog of an alert; it finishes with the response of the button pressed.
// Escape and closing the window press "Cancel" when there is one, else the last button.
class AlertDialog final : public QDialog {
 public:
  explicit AlertDialog(const Alert& alert, QWidget* parent = nullptr);
  // The pop-up, or null.
  QComboBox* popUp() const { return popUp_; }
  void reject() override;

 private:
  long cancelResponse_ = alertFirstButtonReturn;
  QComboBox* popUp_ = nullptr;
};

class QtAlerts final : public Alerts {
 public:
  long runModal(Alert& alert) override;
};

}  // namespace orlune::platform::qt
