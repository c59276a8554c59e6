#include "platform/x11/x11_connection.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/feedback.h"
#include "platform/services.h"

namespace orlune::platform::x11 {
namespace {

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

bool equals(const char* name, std::string_view expected) {
  const char* value = std::getenv(name);
  return value && expected == value;
}

// How many unchecked requests are remembered; older ones are long answered.
constexpr std::size_t unwaitedLimit = 1024;

}  // namespace

SessionType sessionType() {
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith(QLatin1String("wayland"))) return SessionType::wayland;
  if (platform == QLatin1String("xcb")) {
    // An X server inside a Wayland session shows only the windows drawn through it.
    if (equals("XDG_SESSION_TYPE", "wayland") || isSet("WAYLAND_DISPLAY"))
      return SessionType::wayland;
    return SessionType::x11;
  }
  if (equals("XDG_SESSION_TYPE", "wayland")) return SessionType::wayland;
  return SessionType::other;
}

xcb_client_message_event_t clientMessage(xcb_window_t window, xcb_atom_t type,
                                         std::initializer_list<std::uint32_t> data) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = type;
  std::size_t i = 0;
  for (std::uint32_t value : data)
    if (i < 5) message.data.data32[i++] = value;
  return message;
}

std::string_view sessionName(SessionType type) {
  switch (type) {
    case SessionType::x11:
      return "X11 session";
    case SessionType::wayland:
      return "Wayland session";
    case SessionType::other:
      break;
  }
  return "desktop session";
}

std::unique_ptr<X11Connection> X11Connection::open() {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!app || !app->connection()) return nullptr;
  auto connection = std::make_unique<X11Connection>(app->connection(), -1);
  if (connection->root() == XCB_NONE) return nullptr;
  QCoreApplication::instance()->installNativeEventFilter(connection.get());
  connection->installed_ = true;
  return connection;
}

X11Connection::X11Connection(xcb_connection_t* connection, int screenNumber)
    : connection_(connection), screenNumber_(screenNumber) {
  if (!connection_ || xcb_connection_has_error(connection_)) return;
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  // Qt's connection does not say its screen: the default one of the display name.
  if (screenNumber_ < 0) {
    int number = 0;
    const char* display = std::getenv("DISPLAY");
    char* host = nullptr;
    int displayNumber = 0;
    if (display && xcb_parse_display(display, &host, &displayNumber, &number)) std::free(host);
    screenNumber_ = number;
  }
  for (int i = 0; i < screenNumber_ && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return;
  root_ = it.data->root;

  xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection_, &ewmh_);
  ewmhReady_ = xcb_ewmh_init_atoms_replies(&ewmh_, cookies, nullptr) != 0;
  if (!ewmhReady_) {
    root_ = XCB_NONE;
    return;
  }
  keySymbols_ = xcb_key_symbols_alloc(connection_);
  watchKeyboard();

  // Root property changes tell of windows coming, going and taking the focus. The mask
  // is added to whatever Qt asked for on the root window.
  xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
      connection_, xcb_get_window_attributes(connection_, root_), nullptr);
  std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  if (attributes) {
    mask |= attributes->your_event_mask;
    std::free(attributes);
  }
  check(xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask));
}

X11Connection::~X11Connection() {
  *alive_ = false;
  if (installed_ && QCoreApplication::instance())
    QCoreApplication::instance()->removeNativeEventFilter(this);
  if (keySymbols_) xcb_key_symbols_free(keySymbols_);
  if (ewmhReady_) xcb_ewmh_connection_wipe(&ewmh_);
}

double X11Connection::scale() const {
  const QScreen* primary = QGuiApplication::primaryScreen();
  double ratio = primary ? primary->devicePixelRatio() : 1.0;
  return ratio > 0 ? ratio : 1.0;
}

bool X11Connection::hasWindowManager() {
  // A window manager that ended leaves the root's property behind, naming a window that
  // is gone or, once its id is used again, another client's: it runs while that window
  // names itself the same way.
  auto checkWindow = [this](xcb_window_t window) {
    xcb_window_t named = XCB_NONE;
    xcb_generic_error_t* error = nullptr;
    const bool read = xcb_ewmh_get_supporting_wm_check_reply(
        &ewmh_, xcb_ewmh_get_supporting_wm_check(&ewmh_, window), &named, &error);
    std::free(error);
    return read ? named : XCB_NONE;
  };
  const xcb_window_t child = checkWindow(root_);
  return child != XCB_NONE && checkWindow(child) == child;
}

bool X11Connection::check(xcb_void_cookie_t cookie) {
  xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
  if (!error) return true;
  std::free(error);
  return false;
}

void X11Connection::sendWithoutWaiting(xcb_void_cookie_t cookie) {
  unwaited_.push_back(cookie.sequence);
  if (unwaited_.size() > unwaitedLimit) unwaited_.pop_front();
}

void X11Connection::flush() {
  xcb_flush(connection_);
}

std::optional<std::vector<std::uint32_t>> X11Connection::cardinals(xcb_window_t window,
                                                                   xcb_atom_t property,
                                                                   xcb_atom_t type) {
  // Large enough for an icon of 256 by 256 pixels and its smaller sizes.
  constexpr std::uint32_t maxWords = 1 << 18;
  xcb_generic_error_t* error = nullptr;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, type, 0, maxWords), &error);
  std::free(error);
  if (!reply) return std::nullopt;
  std::optional<std::vector<std::uint32_t>> values;
  if (reply->type == type && reply->format == 32) {
    auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    int count = xcb_get_property_value_length(reply) / 4;
    values.emplace(data, data + count);
  }
  std::free(reply);
  return values;
}

std::vector<xcb_window_t> X11Connection::clientList(xcb_atom_t property) {
  ClientList list = readClientList(connection_, root_, property);
  if (list.cut && !saidListCut_) {
    saidListCut_ = true;
    if (auto* logger = services().logger)
      logger->log(LogLevel::error, "orlune", "workspace",
                  "the window manager lists more than " + std::to_string(maxClients) +
                      " windows; only the first " + std::to_string(maxClients) +
                      " are looked at");
  }
  return std::move(list.windows);
}

std::optional<std::string> X11Connection::bytes(xcb_window_t window, xcb_atom_t property) {
  xcb_generic_error_t* error = nullptr;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection_,
      xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
      &error);
  std::free(error);
  if (!reply) return std::nullopt;
  std::optional<std::string> value;
  if (reply->format == 8 && reply->type != XCB_NONE) {
    value.emplace(static_cast<const char*>(xcb_get_property_value(reply)),
                  static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  }
  std::free(reply);
  return value;
}

xcb_atom_t X11Connection::atom(std::string_view name) {
  std::string key(name);
  if (auto it = atoms_.find(key); it != atoms_.end()) return it->second;
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection_,
      xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(key.size()), key.data()), nullptr);
  xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
  std::free(reply);
  if (atom != XCB_NONE) atoms_.emplace(std::move(key), atom);
  return atom;
}

template <class F>
Subscription X11Connection::add(Listeners<F>& listeners, F f) {
  std::uint64_t id = listeners.next++;
  listeners.list.emplace_back(id, std::make_shared<F>(std::move(f)));
  return Subscription([id, &listeners, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    std::erase_if(listeners.list, [id](const auto& entry) { return entry.first == id; });
  });
}

Subscription X11Connection::onRootPropertyChange(PropertyListener listener) {
  return add(propertyListeners_, std::move(listener));
}

Subscription X11Connection::onWindowPropertyChange(WindowPropertyListener listener) {
  return add(windowPropertyListeners_, std::move(listener));
}

Subscription X11Connection::onKey(KeyListener listener) {
  return add(keyListeners_, std::move(listener));
}

Subscription X11Connection::onKeyboardMapping(std::function<void()> listener) {
  return add(mappingListeners_, std::move(listener));
}

Subscription X11Connection::onKeyboardState(KeyboardStateListener listener) {
  return add(keyboardStateListeners_, std::move(listener));
}

void X11Connection::watchKeyboard() {
  // Qt uses the keyboard extension on this connection too; setting it up again is harmless.
  std::uint8_t base = 0;
  if (xkb_x11_setup_xkb_extension(connection_, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                  XKB_X11_MIN_MINOR_XKB_VERSION,
                                  XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &base,
                                  nullptr) != 1)
    return;
  keyboardDevice_ = xkb_x11_get_core_keyboard_device_id(connection_);
  if (keyboardDevice_ < 0) return;
  // The selection adds to Qt's own on the same connection: the events it asks for, with
  // the details named here, and nothing taken away.
  constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                   XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                   XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
  constexpr std::uint16_t mapParts =
      XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
      XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
      XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
  constexpr std::uint16_t stateParts =
      XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
      XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
      XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
  xcb_xkb_select_events_details_t details{};
  details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
  details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
  details.affectState = stateParts;
  details.stateDetails = stateParts;
  if (!check(xcb_xkb_select_events_aux_checked(connection_,
                                               static_cast<xcb_xkb_device_spec_t>(keyboardDevice_),
                                               events, 0, 0, mapParts, mapParts, &details)))
    return;
  keyboardEventBase_ = base;
}

void X11Connection::keyboardMappingChanged() {
  for (const auto& entry : std::vector(mappingListeners_.list)) (*entry.second)();
}

void X11Connection::keyboardEvent(const xcb_generic_event_t& event) {
  // Every event of the extension starts as a state notification does.
  const auto& any = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
  if (any.deviceID != keyboardDevice_) return;
  switch (any.xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
      // The whole table is read again when next asked for.
      if (keySymbols_) xcb_key_symbols_free(keySymbols_);
      keySymbols_ = xcb_key_symbols_alloc(connection_);
      keyboardMappingChanged();
      break;
    case XCB_XKB_STATE_NOTIFY:
      for (const auto& entry : std::vector(keyboardStateListeners_.list)) (*entry.second)(any);
      break;
    default:
      break;
  }
}

bool X11Connection::takeOwnError(const xcb_generic_error_t& error) {
  auto it = std::find(unwaited_.begin(), unwaited_.end(), error.full_sequence);
  if (it == unwaited_.end()) return false;
  unwaited_.erase(it);
  ++failedRequests_;
  return true;
}

void X11Connection::noteUserEventTime(const xcb_generic_event_t& event) {
  const std::uint8_t type = event.response_type & 0x7f;
  if (type >= XCB_KEY_PRESS && type <= XCB_BUTTON_RELEASE) {  // one layout for all four
    lastUserEventTime_ = reinterpret_cast<const xcb_key_press_event_t&>(event).time;
    return;
  }
  // Qt takes clicks (and keys, where it asks for them) as XInput 2 device events.
  if (type != XCB_GE_GENERIC) return;
  if (inputOpcode_ < 0) {
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection_, &xcb_input_id);
    inputOpcode_ = input && input->present ? input->major_opcode : 0;
  }
  const auto& ge = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
  if (inputOpcode_ == 0 || ge.extension != inputOpcode_) return;
  if (ge.event_type >= XCB_INPUT_KEY_PRESS && ge.event_type <= XCB_INPUT_BUTTON_RELEASE)
    lastUserEventTime_ = reinterpret_cast<const xcb_input_button_press_event_t&>(event).time;
}

bool X11Connection::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !message) return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  const std::uint8_t type = event->response_type & 0x7f;
  // Listeners may add or remove listeners: each call works on a copy of the list.
  auto snapshot = [](const auto& listeners) {
    std::vector<std::shared_ptr<
        typename std::decay_t<decltype(listeners)>::value_type::second_type::element_type>>
        copy;
    for (const auto& entry : listeners) copy.push_back(entry.second);
    return copy;
  };
  noteUserEventTime(*event);
  // A keyboard grab moves no focus, yet the server tells the focused window that it lost
  // the focus when a grab starts (our own hot keys' included) and got it back when the
  // grab ends. Qt takes both as real: the focus coming back to a window of ours after a
  // hot key deactivated the panel that the hot key had just activated, which then
  // closed. Real changes during a grab come with their own mode and still pass.
  if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
    const auto mode = reinterpret_cast<const xcb_focus_in_event_t*>(event)->mode;
    if (mode == XCB_NOTIFY_MODE_GRAB || mode == XCB_NOTIFY_MODE_UNGRAB) return true;
  }
  if (keyboardEventBase_ && type == keyboardEventBase_) {
    keyboardEvent(*event);
    return false;
  }
  switch (type) {
    case 0:
      return takeOwnError(*reinterpret_cast<xcb_generic_error_t*>(event));
    case XCB_PROPERTY_NOTIFY: {
      auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
      if (e->window != root_) {
        for (const auto& listener : snapshot(windowPropertyListeners_.list))
          (*listener)(e->window, e->atom);
        return false;
      }
      for (const auto& listener : snapshot(propertyListeners_.list)) (*listener)(e->atom);
      return false;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
      auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
      if (e->event != root_) return false;
      bool taken = false;
      for (const auto& listener : snapshot(keyListeners_.list))
        taken = (*listener)(*e, type == XCB_KEY_PRESS) || taken;
      return taken;
    }
    case XCB_MAPPING_NOTIFY: {
      auto* e = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
      if (e->request == XCB_MAPPING_POINTER) return false;
      if (keySymbols_) xcb_refresh_keyboard_mapping(keySymbols_, e);
      keyboardMappingChanged();
      return false;
    }
    default:
      return false;
  }
}

}  // namespace orlune::platform::x11
