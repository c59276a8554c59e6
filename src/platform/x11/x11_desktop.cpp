#include "platform/x11/x11_desktop.h"

namespace orlune::platform::x11 {

std::unique_ptr<X11Desktop> X11Desktop::open(Workspace& own, Screens& screens, Dispatch& dispatch,
                                             const KeyboardLayout& layout) {
  if (sessionType() != SessionType::x11) return nullptr;
  auto connection = X11Connection::open();
  if (!connection) return nullptr;
  return std::make_unique<X11Desktop>(std::move(connection), own, screens, dispatch, layout);
}

X11Desktop::X11Desktop(std::unique_ptr<X11Connection> connection, Workspace& own, Screens& screens,
                       Dispatch& dispatch, const KeyboardLayout& layout)
    : connection_(std::move(connection)),
      workspace_(*connection_, own, dispatch),
      accessibility_(workspace_, dispatch),
      windowList_(workspace_),
      screens_(*connection_, screens),
      hotKeys_(*connection_, dispatch),
      selectionReader_(X11SelectionReader::open(connection_->xcb(), dispatch)),
      threads_(dispatch),
      compositing_(*connection_) {
  if (X11EventPoster::isAvailable(*connection_))
    poster_ = std::make_unique<X11EventPoster>(*connection_, layout, dispatch);
  if (X11EventTaps::isAvailable(*connection_))
    taps_ = std::make_unique<X11EventTaps>(*connection_, dispatch, poster_.get());
}

void X11Desktop::fill(Services& s) {
  s.workspace = &workspace_;
  s.accessibility = &accessibility_;
  s.windowList = &windowList_;
  s.screens = &screens_;
  s.hotKeys = &hotKeys_;
  s.eventPoster = poster_.get();
  if (taps_) {
    s.eventTaps = taps_.get();
    s.threads = &threads_;
  }
}

}  // namespace orlune::platform::x11
