#pragma once
// The program's link to the X server: Qt's own connection, the window manager's atoms,
// the keyboard's key symbols, and the events and errors that concern the X11 services,
// taken from Qt's event stream by a native event filter (nothing polls).

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include "platform/x11/x11_xkb.h"

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/subscription.h"
#include "platform/x11/x11_client_list.h"

typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace orlune::platform::x11 {

// The kind of desktop session, as the person would name it.
enum class SessionType { x11, wayland, other };
// From the Qt platform the program runs on and the session's own variables: X11 only
// when Qt talks to an X server that is the session's display (an X server that merely
// serves a Wayland session sees none of the native windows).
SessionType sessionType();
// "X11 session", "Wayland session", "desktop session".
std::string_view sessionName(SessionType type);

// A client message of 32-bit data, as xcb_send_event sends it.
xcb_client_message_event_t clientMessage(xcb_window_t window, xcb_atom_t type,
                                         std::initializer_list<std::uint32_t> data);

class X11Connection final : public QAbstractNativeEventFilter {
 public:
  // Qt's connection, with the filter installed on the application; null unless the Qt
  // application runs on an X server. Made on the main thread after the Qt application.
  static std::unique_ptr<X11Connection> open();
  X11Connection(xcb_connection_t* connection, int screenNumber);
  ~X11Connection() override;
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  xcb_connection_t* xcb() const { return connection_; }
  xcb_window_t root() const { return root_; }
  int screenNumber() const { return screenNumber_; }
  xcb_ewmh_connection_t& ewmh() { return ewmh_; }
  xcb_key_symbols_t* keySymbols() const { return keySymbols_; }
  // Device pixels per point of Qt's coordinates (1 without scaling).
  double scale() const;
  // Whether a window manager that speaks the EWMH protocol runs now (asked of the server).
  bool hasWindowManager();

  // Waits for the request's outcome: false when the server answered with an error.
  bool check(xcb_void_cookie_t cookie);
  // A request whose outcome nobody waits for (sent unchecked): an error it causes is
  // taken out of the event stream by the filter and counted, never shown to Qt.
  void sendWithoutWaiting(xcb_void_cookie_t cookie);
  // Errors of such requests seen so far.
  std::uint64_t failedRequests() const { return failedRequests_; }
  void flush();

  // Property reads; absent when the window is gone or the property missing.
  std::optional<std::vector<std::uint32_t>> cardinals(xcb_window_t window, xcb_atom_t property,
                                                      xcb_atom_t type);
  // A window manager's list of its windows on the root (_NET_CLIENT_LIST or
  // _NET_CLIENT_LIST_STACKING), at most maxClients long; a longer one is said once.
  std::vector<xcb_window_t> clientList(xcb_atom_t property);
  // Raw bytes of an 8-bit property of any type.
  std::optional<std::string> bytes(xcb_window_t window, xcb_atom_t property);
  xcb_atom_t atom(std::string_view name);
  // The server time of the last key or button event this client received (the person's
  // latest press or click that reached the program); XCB_CURRENT_TIME before any.
  xcb_timestamp_t lastUserEventTime() const { return lastUserEventTime_; }

  // Property changes on the root window; called on the main thread.
  using PropertyListener = std::function<void(xcb_atom_t property)>;
  [[nodiscard]] Subscription onRootPropertyChange(PropertyListener listener);
  // Property changes on other windows whose property changes this client selected.
  using WindowPropertyListener = std::function<void(xcb_window_t window, xcb_atom_t property)>;
  [[nodiscard]] Subscription onWindowPropertyChange(WindowPropertyListener listener);
  // Key presses and releases delivered to this client through its grabs; a listener
  // answers true when it took the event (Qt then never sees it).
  using KeyListener = std::function<bool(const xcb_key_press_event_t& event, bool press)>;
  [[nodiscard]] Subscription onKey(KeyListener listener);
  // The keyboard mapping changed (key symbols are already reloaded): a new keymap or
  // layout, or keys remapped.
  [[nodiscard]] Subscription onKeyboardMapping(std::function<void()> listener);
  // The core keyboard's modifiers or layout group changed, as the server has them now.
  // Told whatever grab is active, so that no change goes unseen.
  using KeyboardStateListener = std::function<void(const xcb_xkb_state_notify_event_t& state)>;
  [[nodiscard]] Subscription onKeyboardState(KeyboardStateListener listener);
  // The core keyboard's device in the keyboard extension (-1 without the extension).
  std::int32_t keyboardDevice() const { return keyboardDevice_; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  template <class F>
  struct Listeners {
    std::uint64_t next = 1;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<F>>> list;
  };
  template <class F>
  Subscription add(Listeners<F>& listeners, F f);
  bool takeOwnError(const xcb_generic_error_t& error);
  void noteUserEventTime(const xcb_generic_event_t& event);
  void watchKeyboard();
  void keyboardEvent(const xcb_generic_event_t& event);
  void keyboardMappingChanged();

  xcb_connection_t* connection_;
  int screenNumber_;
  xcb_window_t root_ = XCB_NONE;
  xcb_ewmh_connection_t ewmh_{};
  bool ewmhReady_ = false;
  xcb_key_symbols_t* keySymbols_ = nullptr;
  std::int32_t keyboardDevice_ = -1;
  std::uint8_t keyboardEventBase_ = 0;  // 0 without the keyboard extension
  bool installed_ = false;
  std::unordered_map<std::string, xcb_atom_t> atoms_;
  std::deque<std::uint32_t> unwaited_;  // sequence numbers of unchecked requests
  std::uint64_t failedRequests_ = 0;
  bool saidListCut_ = false;
  xcb_timestamp_t lastUserEventTime_ = XCB_CURRENT_TIME;
  int inputOpcode_ = -1;  // the XInput extension's, once asked; 0 without it
  Listeners<PropertyListener> propertyListeners_;
  Listeners<WindowPropertyListener> windowPropertyListeners_;
  Listeners<KeyListener> keyListeners_;
  Listeners<std::function<void()>> mappingListeners_;
  Listeners<KeyboardStateListener> keyboardStateListeners_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlune::platform::x11
