#pragma once
// The platform services an X11 session adds to the desktop's own: running
// applications, other applications' windows, the on-screen window list, the work
// area, system hot keys and posted keys.

#include <memory>
#include <string_view>

#include "platform/services.h"
#include "platform/x11/x11_compositing.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_poster.h"
#include "platform/x11/x11_event_taps.h"
#include "platform/x11/x11_hotkeys.h"
#include "platform/x11/x11_selection_reader.h"
#include "platform/x11/x11_windows.h"
#include "platform/x11/x11_workspace.h"

namespace orlune::platform::x11 {

class X11Desktop {
 public:
  // Null unless the program runs in an X11 session. own is the desktop's workspace
  // of the program's own process; screens are Qt's.
  static std::unique_ptr<X11Desktop> open(Workspace& own, Screens& screens, Dispatch& dispatch,
                                          const KeyboardLayout& layout);
  X11Desktop(std::unique_ptr<X11Connection> connection, Workspace& own, Screens& screens,
             Dispatch& dispatch, const KeyboardLayout& layout);

  // Puts this session's services in place of the desktop's (the posted keys only
  // where the server has the test extension).
  void fill(Services& s);

  X11Connection& connection() { return *connection_; }
  X11Workspace& workspace() { return workspace_; }
  X11EventPoster* eventPoster() { return poster_.get(); }
  X11EventTaps* eventTaps() { return taps_.get(); }
  X11HotKeys& hotKeys() { return hotKeys_; }
  X11Compositing& compositing() { return compositing_; }
  // Null when the reader's own connection could not be made.
  X11SelectionReader* selectionReader() { return selectionReader_.get(); }

 private:
  std::unique_ptr<X11Connection> connection_;
  X11Workspace workspace_;
  X11Accessibility accessibility_;
  X11WindowList windowList_;
  X11Screens screens_;
  X11HotKeys hotKeys_;
  std::unique_ptr<X11SelectionReader> selectionReader_;
  std::unique_ptr<X11EventPoster> poster_;
  std::unique_ptr<X11EventTaps> taps_;
  MainThreadOnly threads_;
  X11Compositing compositing_;
};

}  // namespace orlune::platform::x11
