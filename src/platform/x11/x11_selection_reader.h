#pragma once
// Reads one format of the clipboard from its owner without waiting on the main thread:
// the request goes out, and the answer comes with the owner's reply on a later turn of
// the event loop, or as nothing once the time allowed is over. Each read asks through a
// window of its own, so a late reply to an earlier read is never taken for a later one.

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dispatch.h"
#include "platform/x11/x11_connection.h"

namespace orlune::platform::x11 {

class X11SelectionReader final : public QAbstractNativeEventFilter {
 public:
  // Owners answer at once; one that has not answered by then never will.
  static constexpr double timeout = 1.0;

  X11SelectionReader(X11Connection& connection, Dispatch& dispatch);
  ~X11SelectionReader() override;
  X11SelectionReader(const X11SelectionReader&) = delete;
  X11SelectionReader& operator=(const X11SelectionReader&) = delete;

  // The clipboard's bytes in the format (a MIME type or target name); nothing when the
  // owner refuses them, sends them in pieces or does not answer in time.
  using Answer = std::function<void(std::optional<std::string> bytes)>;
  void readClipboard(std::string_view format, Answer answer);

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  struct Pending {
    Answer answer;
    std::shared_ptr<WorkItem> deadline;
  };
  void finish(xcb_window_t window, std::optional<std::string> bytes);

  X11Connection& connection_;
  Dispatch& dispatch_;
  std::map<xcb_window_t, Pending> pending_;
  bool installed_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlune::platform::x11
