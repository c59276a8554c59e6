/*
 * Installs a mouse handler on the simulated window server. A press is hit-tested against the
 * content view's children, and the window-local point is converted into the target widget's
 * coordinates before a Qt press or release is sent. A shared, self-clearing pointer remembers the
 * pressed widget between calls, so the release goes back to it.
 */
#include "platform/ui/sim_mouse.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include "platform/sim/sim_windows.h"

namespace orlune::platform::qt {
namespace {

// Right and other buttons map to Qt's right and middle buttons; every other event type counts as
// the left button.
Qt::MouseButton buttonOf(EventType type) {
  switch (type) {
    case EventType::rightMouseDown:
    case EventType::rightMouseUp:
      return Qt::RightButton;
    case EventType::otherMouseDown:
    case EventType::otherMouseUp:
      return Qt::MiddleButton;
    default:
      return Qt::LeftButton;
  }
}

}  // namespace

void deliverMouseToContentViews(sim::SimWindowServer& server) {
  // The widget a press landed on gets its release, wherever the release is.
  auto pressed = std::make_shared<QPointer<QWidget>>();
  server.deliverMouse = [pressed](sim::SimOwnWindow& window, const Event& event, Point local) {
    QWidget* view = window.contentView();
    if (!view) return;
    bool down = event.type == EventType::leftMouseDown || event.type == EventType::rightMouseDown ||
                event.type == EventType::otherMouseDown;
    QPointF at(local.x, local.y);
    QWidget* target = *pressed;
    // A press finds its target by hit-testing, and so does a release whose pressed widget is gone
    // or was never set; any event that is not a press is sent as a release.
    if (down || !target) {
      target = view->childAt(at.toPoint());
      if (!target) target = view;
    }
    *pressed = down ? target : nullptr;
    QPointF inTarget = target == view ? at : QPointF(target->mapFrom(view, at));
    Qt::MouseButton button = buttonOf(event.type);
    // The buttons held are the pressed button on a press and none on a release.
    QMouseEvent mouse(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, inTarget,
                      inTarget, button, down ? button : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &mouse);
  };
}

}  // namespace orlune::platform::qt
