/*
 * Shows an Alert as a modal Qt dialog: a bold plain-text message, optional wrapped informative
 * text, an optional combo box sized to the accessory frame, then a right-aligned row of buttons.
 * Each button ends the dialog with alertFirstButtonReturn plus its index, and reject maps Escape
 * or closing to the cancel response. runModal writes the combo box's final index back into the
 * alert's accessory.
 */
#include "platform/ui/qt_alerts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orlune::platform::qt {

AlertDialog::AlertDialog(const Alert& alert, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromStdString(alert.messageText));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 16);
  layout->setSpacing(10);

  auto* message = new QLabel(QString::fromStdString(alert.messageText), this);
  QFont bold = message->font();
  bold.setBold(true);
  message->setFont(bold);
  // Plain text keeps markup-like message text from being rendered as rich text.
  message->setTextFormat(Qt::PlainText);
  layout->addWidget(message);

  if (!alert.informativeText.empty()) {
    auto* info = new QLabel(QString::fromStdString(alert.informativeText), this);
    info->setTextFormat(Qt::PlainText);
    info->setWordWrap(true);
    layout->addWidget(info);
  }

  if (alert.accessory) {
    popUp_ = new QComboBox(this);
    for (const auto& title : alert.accessory->itemTitles) popUp_->addItem(QString::fromStdString(title));
    popUp_->setCurrentIndex(static_cast<int>(alert.accessory->selectedIndex));
    popUp_->setFixedSize(static_cast<int>(alert.accessory->frame.size.width),
                         static_cast<int>(alert.accessory->frame.size.height));
    layout->addWidget(popUp_);
  }

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  layout->addSpacing(6);
  layout->addLayout(buttons);
  // Laid out right to left, the first button rightmost, as alerts place them.
  for (std::size_t i = alert.buttons.size(); i-- > 0;) {
    auto* button = new QPushButton(QString::fromStdString(alert.buttons[i]), this);
    long response = alertFirstButtonReturn + static_cast<long>(i);
    if (i == 0) button->setDefault(true);
    connect(button, &QPushButton::clicked, this, [this, response] { done(static_cast<int>(response)); });
    buttons->addWidget(button);
  }
  // Starts at the last button; the scan then picks the last one titled exactly "Cancel". With
  // {"Save", "Don't Save"}, Escape returns alertFirstButtonReturn + 1.
  cancelResponse_ = alertFirstButtonReturn + static_cast<long>(alert.buttons.size()) - 1;
  for (std::size_t i = 0; i < alert.buttons.size(); ++i)
    if (alert.buttons[i] == "Cancel") cancelResponse_ = alertFirstButtonReturn + static_cast<long>(i);
  setMinimumWidth(420);
}

void AlertDialog::reject() { done(static_cast<int>(cancelResponse_)); }

long QtAlerts::runModal(Alert& alert) {
  AlertDialog dialog(alert);
  long response = dialog.exec();
  if (alert.accessory && dialog.popUp()) alert.accessory->selectedIndex = dialog.popUp()->currentIndex();
  return response;
}

}  // namespace orlune::platform::qt
