/*
 * Runs QtAlerts::runModal on real Qt dialogs and plays the person through a zero-delay timer that
 * acts on the active modal AlertDialog. The tests check which response constant each button gives
 * and that the first button is the default. They also check that the pop-up accessory starts at
 * its selected index and writes the chosen index back into the alert, and what rejecting the
 * dialog answers.
 */
#include "platform/ui/qt_alerts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace orlune::platform::qt {
namespace {

// Two buttons and a three-entry pop-up with the first entry selected.
Alert windowAlert() {
  Alert a;
  a.messageText = "Timed Capture Window";
  a.informativeText = "Choose a window.";
  a.buttons = {"Start Timer", "Cancel"};
  a.accessory = PopUpButton{Rect(0, 0, 360, 26), {"1. Atlas", "2. Quill", "3. Ledger"}, 0};
  return a;
}

// Returns the first push button whose text matches exactly, or nullptr if none does.
QPushButton* buttonTitled(QWidget* dialog, const QString& title) {
  for (auto* b : dialog->findChildren<QPushButton*>())
    if (b->text() == title) return b;
  return nullptr;
}

// Runs the alert modally while `act` plays the person on the open dialog.
long runWith(Alert& alert, std::function<void(AlertDialog&)> act) {
  // The zero-delay timer fires inside runModal's event loop, once the dialog is the active modal
  // widget. A failed ASSERT here only returns from the lambda.
  QTimer::singleShot(0, [act] {
    auto* dialog = dynamic_cast<AlertDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
  });
  return QtAlerts().runModal(alert);
}

TEST(QtAlerts, AButtonAnswersItsResponseAndThePopUpItsSelection) {
  Alert alert = windowAlert();
  long response = runWith(alert, [](AlertDialog& d) {
    ASSERT_TRUE(d.popUp());
    EXPECT_EQ(d.popUp()->count(), 3);
    EXPECT_EQ(d.popUp()->currentIndex(), 0);
    EXPECT_TRUE(buttonTitled(&d, "Start Timer")->isDefault());
    d.popUp()->setCurrentIndex(2);
    buttonTitled(&d, "Start Timer")->click();
  });
  EXPECT_EQ(response, alertFirstButtonReturn);
  // runModal takes the alert by reference and records the pop-up choice in its accessory.
  EXPECT_EQ(alert.accessory->selectedIndex, 2);

  Alert second = windowAlert();
  EXPECT_EQ(runWith(second, [](AlertDialog& d) { buttonTitled(&d, "Cancel")->click(); }),
            alertSecondButtonReturn);
}

TEST(QtAlerts, EscapePressesCancelElseTheLastButton) {
  Alert alert = windowAlert();
  alert.buttons = {"Cancel", "Start Timer"};
  // With Cancel as the first button, rejecting answers the first-button response. With a lone OK,
  // rejecting answers it as the last button.
  EXPECT_EQ(runWith(alert, [](AlertDialog& d) { d.reject(); }), alertFirstButtonReturn);

  Alert ok;
  ok.messageText = "Timed Capture Window";
  ok.informativeText = "No windows are available to capture.";
  ok.buttons = {"OK"};
  EXPECT_EQ(runWith(ok, [](AlertDialog& d) {
              EXPECT_EQ(d.popUp(), nullptr);
              d.reject();
            }),
            alertFirstButtonReturn);
}

}  // namespace
}  // namespace orlune::platform::qt
