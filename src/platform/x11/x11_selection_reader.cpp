#include "platform/x11/x11_selection_reader.h"

#include <xcb/xfixes.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace orlune::platform::x11 {
namespace {

// No copy needs more requests than this (its list, its hint and what is read of it).
constexpr int kMostRequests = 16;
// Formats past these in a list are not looked at.
constexpr std::size_t kMostOfferedFormats = 256;

std::string requestProperty(int request) {
  return "ORLUNE_SELECTION_" + std::to_string(request);
}

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// Takes a property off the window: read and deleted, which also asks an owner that
// answers in steps for its next piece.
Owned<xcb_get_property_reply_t> takeProperty(xcb_connection_t* c, xcb_window_t window,
                                             xcb_atom_t property, std::size_t maxBytes) {
  return Owned<xcb_get_property_reply_t>(
      xcb_get_property_reply(c,
                             xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                              static_cast<std::uint32_t>(maxBytes / 4)),
                             nullptr),
      &std::free);
}

std::string_view valueOf(const xcb_get_property_reply_t& reply) {
  return {static_cast<const char*>(xcb_get_property_value(&reply)),
          static_cast<std::size_t>(xcb_get_property_value_length(&reply))};
}

}  // namespace

struct X11SelectionReader::Transfer {
  enum class Step { targets, hint, data };
  std::uint64_t serial = 0;
  Selection selection = Selection::clipboard;
  xcb_window_t window = XCB_NONE;
  xcb_timestamp_t time = XCB_CURRENT_TIME;
  bool images = false;
  Answer answer;
  Step step = Step::targets;
  std::vector<std::string> offered;
  std::vector<std::string> plan;
  std::size_t planned = 0;
  // The request under way: its number (which names its property), format and atoms.
  int requests = 0;
  std::string format;
  xcb_atom_t target = XCB_NONE, property = XCB_NONE;
  // An answer in steps: the pieces so far.
  bool inPieces = false;
  std::string pieces;
  std::uint8_t piecesFormat = 8;
  Formats got;
  std::shared_ptr<WorkItem> deadline;
};

std::unique_ptr<X11SelectionReader> X11SelectionReader::open(xcb_connection_t* program,
                                                             Dispatch& dispatch) {
  int screenNumber = 0;
  xcb_connection_t* own = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(own)) {
    xcb_disconnect(own);
    return nullptr;
  }
  return std::make_unique<X11SelectionReader>(own, screenNumber, program, dispatch);
}

X11SelectionReader::X11SelectionReader(xcb_connection_t* own, int screenNumber,
                                       xcb_connection_t* program, Dispatch& dispatch)
    : c_(own), dispatch_(dispatch) {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  root_ = screens.data->root;
  if (program) {
    programIdBase_ = xcb_get_setup(program)->resource_id_base;
    programIdMask_ = xcb_get_setup(program)->resource_id_mask;
  }
  // Every atom a read needs is known before the first one, in one trip.
  std::vector<std::string> names{"CLIPBOARD", "TARGETS", "INCR", clipboard_formats::hint};
  for (int i = 0; i < kMostRequests; ++i) names.push_back(requestProperty(i));
  std::vector<xcb_intern_atom_cookie_t> cookies;
  for (const auto& name : names)
    cookies.push_back(xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.data()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c_, cookies[i], nullptr),
                                         &std::free);
    if (!reply) continue;
    atoms_[names[i]] = reply->atom;
    names_[reply->atom] = names[i];
  }
  clipboard_ = atom("CLIPBOARD");
  targets_ = atom("TARGETS");
  incr_ = atom("INCR");

  // The extension's version is asked before anything else of it, as it requires.
  const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c_, &xcb_xfixes_id);
  if (fixes && fixes->present) {
    Owned<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(
            c_, xcb_xfixes_query_version(c_, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr),
        &std::free);
    if (version) {
      fixesEvent_ = fixes->first_event;
      // Waited for, so that every owner from now on is told.
      for (xcb_atom_t selection : {clipboard_, primary_})
        std::free(
            xcb_request_check(c_, xcb_xfixes_select_selection_input_checked(
                                      c_, root_, selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE)));
    }
  }
  xcb_flush(c_);
  if (QCoreApplication::instance()) {
    notifier_ =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { processEvents(); });
  }
}

X11SelectionReader::~X11SelectionReader() {
  notifier_.reset();
  for (auto& [selection, t] : transfers_) t->deadline->cancel();
  alive_.reset();
  xcb_disconnect(c_);
}

int X11SelectionReader::fileDescriptor() const {
  return xcb_get_file_descriptor(c_);
}

xcb_atom_t X11SelectionReader::atom(const std::string& name) {
  if (auto it = atoms_.find(name); it != atoms_.end()) return it->second;
  Owned<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(
          c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
          nullptr),
      &std::free);
  const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
  if (a != XCB_NONE) {
    atoms_[name] = a;
    names_[a] = name;
  }
  return a;
}

std::vector<std::string> X11SelectionReader::atomNames(const xcb_atom_t* atoms, std::size_t count) {
  std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> asked;
  for (std::size_t i = 0; i < count; ++i)
    if (atoms[i] != XCB_NONE && !names_.count(atoms[i]))
      asked.emplace_back(atoms[i], xcb_get_atom_name(c_, atoms[i]));
  for (const auto& [a, cookie] : asked) {
    Owned<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c_, cookie, nullptr),
                                           &std::free);
    if (!reply) continue;
    std::string name(xcb_get_atom_name_name(reply.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
    atoms_.emplace(name, a);
    names_[a] = std::move(name);
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i)
    if (auto it = names_.find(atoms[i]); it != names_.end()) out.push_back(it->second);
  return out;
}

xcb_atom_t X11SelectionReader::selectionAtom(Selection selection) const {
  return selection == Selection::clipboard ? clipboard_ : primary_;
}

bool X11SelectionReader::isProgramsOwn(xcb_window_t window) const {
  return programIdBase_ != 0 && (window & ~programIdMask_) == programIdBase_;
}

void X11SelectionReader::drop(Selection selection) {
  auto it = transfers_.find(selection);
  if (it == transfers_.end()) return;
  it->second->deadline->cancel();
  xcb_destroy_window(c_, it->second->window);
  xcb_flush(c_);
  transfers_.erase(it);
}

void X11SelectionReader::read(Selection selection, bool images, Answer answer) {
  // A newer read of the same selection replaces one under way.
  drop(selection);
  if (xcb_connection_has_error(c_)) {
    dispatch_.async([answer = std::move(answer)] { answer(std::nullopt); });
    return;
  }
  auto t = std::make_unique<Transfer>();
  t->serial = ++transfersMade_;
  t->selection = selection;
  t->images = images;
  t->answer = std::move(answer);
  auto owner = ownerTimes_.find(selection);
  t->time = owner != ownerTimes_.end() ? owner->second : XCB_CURRENT_TIME;
  t->window = xcb_generate_id(c_);
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c_, 0, t->window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  Transfer& started = *t;
  transfers_[selection] = std::move(t);
  ask(started, "TARGETS");
  processEvents();
}

void X11SelectionReader::ask(Transfer& t, const std::string& format) {
  if (t.requests >= kMostRequests) {
    finish(t.selection, std::move(t.got));
    return;
  }
  t.format = format;
  t.target = atom(format);
  t.property = atom(requestProperty(t.requests++));
  t.inPieces = false;
  t.pieces.clear();
  t.piecesFormat = 8;
  xcb_convert_selection(c_, t.window, selectionAtom(t.selection), t.target, t.property, t.time);
  xcb_flush(c_);
  armDeadline(t);
}

void X11SelectionReader::armDeadline(Transfer& t) {
  if (t.deadline) t.deadline->cancel();
  t.deadline = dispatch_.asyncAfter(bound, [this, alive = std::weak_ptr(alive_),
                                            selection = t.selection, serial = t.serial,
                                            request = t.requests] {
    if (alive.expired()) return;
    auto it = transfers_.find(selection);
    if (it == transfers_.end() || it->second->serial != serial || it->second->requests != request)
      return;
    failed(*it->second, false);
    processEvents();
  });
}

void X11SelectionReader::processEvents() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
    handle(*event);
    std::free(event);
  }
  if (xcb_connection_has_error(c_) && notifier_) notifier_->setEnabled(false);
}

void X11SelectionReader::handle(const xcb_generic_event_t& event) {
  const std::uint8_t type = event.response_type & 0x7f;
  if (type == XCB_SELECTION_NOTIFY) {
    selectionNotify(reinterpret_cast<const xcb_selection_notify_event_t&>(event));
  } else if (type == XCB_PROPERTY_NOTIFY) {
    propertyNotify(reinterpret_cast<const xcb_property_notify_event_t&>(event));
  } else if (fixesEvent_ && type == fixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
    const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    ownerChanged(notify.selection, notify.owner, notify.timestamp);
  }
}

void X11SelectionReader::ownerChanged(xcb_atom_t selectionAtom, xcb_window_t owner,
                                      xcb_timestamp_t time) {
  if (selectionAtom != clipboard_ && selectionAtom != primary_) return;
  const Selection selection =
      selectionAtom == clipboard_ ? Selection::clipboard : Selection::primary;
  ownerTimes_[selection] = time;
  // What a read under way was reading is gone.
  drop(selection);
  if (isProgramsOwn(owner)) return;
  dispatch_.async([this, alive = std::weak_ptr(alive_), selection] {
    if (!alive.expired() && onNewOwner) onNewOwner(selection);
  });
}

X11SelectionReader::Transfer* X11SelectionReader::transferOf(xcb_window_t window) {
  for (auto& [selection, t] : transfers_)
    if (t->window == window) return t.get();
  return nullptr;
}

void X11SelectionReader::selectionNotify(const xcb_selection_notify_event_t& notify) {
  Transfer* transfer = transferOf(notify.requestor);
  if (!transfer) return;
  Transfer& t = *transfer;
  // Only the answer to the request under way counts.
  if (t.inPieces || notify.selection != selectionAtom(t.selection) || notify.target != t.target ||
      notify.time != t.time || (notify.property != XCB_NONE && notify.property != t.property))
    return;
  if (notify.property == XCB_NONE) {
    failed(t, true);
    return;
  }
  auto reply = takeProperty(c_, t.window, t.property, maxBytes);
  if (!reply || reply->type == XCB_NONE || reply->bytes_after > 0) {
    failed(t, true);
    return;
  }
  if (reply->type == incr_) {
    // Deleting the property (above) asks the owner for the first piece.
    t.inPieces = true;
    xcb_flush(c_);
    armDeadline(t);
    return;
  }
  received(t, std::string(valueOf(*reply)), reply->format);
}

void X11SelectionReader::propertyNotify(const xcb_property_notify_event_t& notify) {
  Transfer* t = transferOf(notify.window);
  if (t && t->inPieces && notify.atom == t->property && notify.state == XCB_PROPERTY_NEW_VALUE)
    readPiece(*t);
}

void X11SelectionReader::readPiece(Transfer& t) {
  auto reply = takeProperty(c_, t.window, t.property, maxBytes);
  if (!reply || reply->bytes_after > 0) {
    failed(t, true);
    return;
  }
  const std::string_view piece = valueOf(*reply);
  if (piece.empty()) {
    // An empty piece ends the answer.
    t.inPieces = false;
    received(t, std::move(t.pieces), t.piecesFormat);
    return;
  }
  if (t.pieces.size() + piece.size() > maxBytes) {
    failed(t, true);
    return;
  }
  t.pieces.append(piece);
  t.piecesFormat = reply->format;
  xcb_flush(c_);
  armDeadline(t);
}

void X11SelectionReader::received(Transfer& t, std::string bytes, std::uint8_t format) {
  switch (t.step) {
    case Transfer::Step::targets: {
      if (format != 32) {
        failed(t, true);
        return;
      }
      const std::size_t count = std::min(bytes.size() / 4, kMostOfferedFormats);
      std::vector<xcb_atom_t> offered(count);
      std::copy_n(bytes.data(), count * 4, reinterpret_cast<char*>(offered.data()));
      t.offered = atomNames(offered.data(), offered.size());
      if (std::find(t.offered.begin(), t.offered.end(), clipboard_formats::hint) !=
          t.offered.end()) {
        t.step = Transfer::Step::hint;
        ask(t, clipboard_formats::hint);
        return;
      }
      break;
    }
    case Transfer::Step::hint:
      // Read all the same, for an expansion to give it back, and marked, so that the
      // history never keeps it.
      if (clipboard_formats::marksASecret(bytes)) t.got.emplace_back(clipboard_formats::hint, "secret");
      break;
    case Transfer::Step::data:
      t.got.emplace_back(t.format, std::move(bytes));
      next(t);
      return;
  }
  readData(t);
}

void X11SelectionReader::readData(Transfer& t) {
  t.step = Transfer::Step::data;
  t.plan = clipboard_formats::formatsToRead(t.offered, t.images);
  next(t);
}

void X11SelectionReader::failed(Transfer& t, bool inTime) {
  switch (t.step) {
    case Transfer::Step::targets:  // nothing known of the copy
      finish(t.selection, std::nullopt);
      return;
    case Transfer::Step::hint:
      if (!inTime) {
        finish(t.selection, std::nullopt);
        return;
      }
      // Refused: it may hide a secret, and is taken for one.
      t.got.emplace_back(clipboard_formats::hint, "secret");
      readData(t);
      return;
    case Transfer::Step::data:
      // A format refused leaves the others; an owner that stopped answering is asked
      // nothing more.
      if (inTime)
        next(t);
      else
        finish(t.selection, std::move(t.got));
      return;
  }
}

void X11SelectionReader::next(Transfer& t) {
  if (t.planned < t.plan.size()) {
    const std::string format = t.plan[t.planned++];
    ask(t, format);
    return;
  }
  finish(t.selection, std::move(t.got));
}

void X11SelectionReader::finish(Selection selection, std::optional<Formats> formats) {
  auto it = transfers_.find(selection);
  if (it == transfers_.end()) return;
  Answer answer = std::move(it->second->answer);
  drop(selection);
  dispatch_.async([alive = std::weak_ptr(alive_), answer = std::move(answer),
                   formats = std::move(formats)]() mutable {
    if (!alive.expired()) answer(std::move(formats));
  });
}

}  // namespace orlune::platform::x11
