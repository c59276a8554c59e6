#pragma once
// Other programs' selections read on an X connection of the program's own, never on
// Qt's and never by waiting: requests go out, and answers are taken as the server hands
// them over on later turns of the event loop. The server tells of every new owner
// (XFixes), so nothing polls. Each read asks through a window of its own and each of its
// requests through a property of its own, and an answer counts only when its window,
// selection, target, property and time are those of the request under way: a late
// answer to an earlier request is dropped.

#include <xcb/xcb.h>

#include <QSocketNotifier>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/dispatch.h"
#include "platform/linux/selection_reader.h"

namespace orlune::platform::x11 {

class X11SelectionReader final : public SelectionReader {
 public:
  // Owners answer at once; one that has not answered by then has frozen or is too slow
  // to wait for. A transfer in steps (INCR) has this long for each step.
  static constexpr double bound = 1.0;
  // A format larger than this is not read.
  static constexpr std::size_t maxBytes = std::size_t{64} << 20;

  // A connection of its own to the X server of $DISPLAY (null when it cannot be made).
  // program: the program's own connection, whose windows' selections are not others'.
  static std::unique_ptr<X11SelectionReader> open(xcb_connection_t* program, Dispatch& dispatch);
  X11SelectionReader(xcb_connection_t* own, int screenNumber, xcb_connection_t* program,
                     Dispatch& dispatch);
  ~X11SelectionReader() override;
  X11SelectionReader(const X11SelectionReader&) = delete;
  X11SelectionReader& operator=(const X11SelectionReader&) = delete;

  void read(Selection selection, bool images, Answer answer) override;

  // Takes what the server has sent. The event loop calls it whenever the connection has
  // something to read; tests call it themselves.
  void processEvents();
  int fileDescriptor() const;

 private:
  struct Transfer;
  void handle(const xcb_generic_event_t& event);
  Transfer* transferOf(xcb_window_t window);
  // Ends the selection's read under way, if any, without an answer.
  void drop(Selection selection);
  void ownerChanged(xcb_atom_t selection, xcb_window_t owner, xcb_timestamp_t time);
  void selectionNotify(const xcb_selection_notify_event_t& notify);
  void propertyNotify(const xcb_property_notify_event_t& notify);
  void ask(Transfer& t, const std::string& format);
  void received(Transfer& t, std::string bytes, std::uint8_t format);
  void readPiece(Transfer& t);
  // The request under way was refused, or not answered in time.
  void failed(Transfer& t, bool inTime);
  // Asks for the formats to read, once the list and the hint are known.
  void readData(Transfer& t);
  void next(Transfer& t);
  void finish(Selection selection, std::optional<Formats> formats);
  void armDeadline(Transfer& t);
  std::vector<std::string> atomNames(const xcb_atom_t* atoms, std::size_t count);
  xcb_atom_t atom(const std::string& name);
  xcb_atom_t selectionAtom(Selection selection) const;
  bool isProgramsOwn(xcb_window_t window) const;

  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_NONE;
  std::uint32_t programIdBase_ = 0, programIdMask_ = 0;
  Dispatch& dispatch_;
  std::uint8_t fixesEvent_ = 0;  // 0 without the XFixes extension
  xcb_atom_t clipboard_ = XCB_NONE, primary_ = XCB_ATOM_PRIMARY, targets_ = XCB_NONE,
             incr_ = XCB_NONE;
  std::map<Selection, std::unique_ptr<Transfer>> transfers_;
  // The server time of each selection's last change of owner, to ask with.
  std::map<Selection, xcb_timestamp_t> ownerTimes_;
  std::unordered_map<std::string, xcb_atom_t> atoms_;
  std::unordered_map<xcb_atom_t, std::string> names_;
  std::uint64_t transfersMade_ = 0;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlune::platform::x11
