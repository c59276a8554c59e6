/*
 * Answers the modal windows a scenario would otherwise wait on forever. The Filter is installed on
 * the application object for the watch's lifetime and sees every Show event. For a top-level
 * message box or modal window, it fails the current line through the runner and queues the
 * window's closing.
 */
#include "app/program/scenario_modal_watch.h"

// Before Qt, which defines emit as a word of its own.
#include "app/program/scenario_runner.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>

namespace orlune::program {

class ModalWatch::Filter : public QObject {
 public:
  explicit Filter(ScenarioRunner& runner) : runner_(runner) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    auto* box = qobject_cast<QMessageBox*>(widget);
    // Non-window widgets, and windows that are neither modal nor message boxes, pass through
    // untouched.
    if (!widget->isWindow() || !(box || widget->isModal())) return false;
    std::string what = box ? "a message box" : "a dialog";
    // A message box is named by its text, and other dialogs by their window title.
    QString text = box && !box->text().isEmpty() ? box->text() : widget->windowTitle();
    if (!text.isEmpty()) what += " (" + quoted(text.toStdString()) + ")";
    runner_.failLine(what + " waited for an answer, and nobody answers one in a scenario");
    // Its own event loop starts once it is shown; the close waits for that loop.
    QMetaObject::invokeMethod(
        widget,
        [widget] {
          // Rejecting a QDialog ends its exec with a rejected result; other widgets are simply
          // closed.
          if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->reject();
          else
            widget->close();
        },
        Qt::QueuedConnection);
    // Returning false lets the Show go ahead, so the window's loop starts and the queued close can
    // end it.
    return false;
  }

 private:
  ScenarioRunner& runner_;
};

ModalWatch::ModalWatch(ScenarioRunner& runner) : filter_(std::make_unique<Filter>(runner)) {
  // Without an application object no filter is installed, and the destructor then removes nothing.
  if (auto* application = QCoreApplication::instance()) application->installEventFilter(filter_.get());
}

ModalWatch::~ModalWatch() {
  if (auto* application = QCoreApplication::instance()) application->removeEventFilter(filter_.get());
}

}  // namespace orlune::program
