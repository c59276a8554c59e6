/*
 * Sets up the program's X11 desktop services for a test and restores the services that were
 * installed before it. Each test window runs as a child process that reports its window id on
 * standard output. A second raw xcb connection plays another client: it releases held keys through
 * XTEST, looks up key codes and runs the geometry and panel helpers. Every wait spins the Qt event
 * loop through waitFor, so queued work and native event filters run while a condition is polled.
 */
#include "x11_fixture.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>

namespace orlune::x11test {

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
  return QTest::qWaitFor(condition, milliseconds);
}

// The child prints "ready " and then its window id. For "ready 41943042", mid(6) leaves
// "41943042". If the process dies first, the wait stops on !isRunning() and window_ stays
// XCB_NONE. Text that does not parse also yields 0, which is XCB_NONE.
TestWindow::TestWindow(const QString& name, const QStringList& qtOptions) {
  process_.setProgram(QStringLiteral(ORLUNE_TEST_WINDOW));
  process_.setArguments(QStringList{name} + qtOptions);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start();
  process_.waitForStarted(waitMilliseconds);
  pid_ = static_cast<platform::ProcessID>(process_.processId());
  waitFor([this] {
    for (const QString& line : lines())
      if (line.startsWith(QLatin1String("ready "))) window_ = line.mid(6).toUInt();
    return window_ != XCB_NONE || !isRunning();
  });
}

TestWindow::~TestWindow() {
  kill();
}

// Does nothing once the process has ended, so the destructor can call it after an explicit kill.
void TestWindow::kill() {
  if (!isRunning()) return;
  process_.kill();
  process_.waitForFinished(waitMilliseconds);
}

// readAllStandardOutput drains the pipe, so buffered_ keeps everything read so far. Each call
// returns every line since the start, not only new ones. A half-written last line shows up as its
// own entry until the rest arrives.
QStringList TestWindow::lines() {
  buffered_ += QString::fromUtf8(process_.readAllStandardOutput());
  return buffered_.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void X11Test::SetUp() {
  previous_ = platform::services();
  desktop = platform::x11::X11Desktop::open(own, qtScreens, dispatch, layout);
  ASSERT_TRUE(desktop) << "the tests need an X11 session";
  ASSERT_TRUE(desktop->connection().hasWindowManager()) << "the tests need a window manager";
  // Copies the previous services so that entries the desktop does not fill keep their old values.
  // Dispatch is pointed at this test's queue.
  platform::Services s = previous_;
  s.dispatch = &dispatch;
  desktop->fill(s);
  platform::install(s);
  // A null display name makes xcb use the DISPLAY environment variable, the same server the
  // program talks to.
  other = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
}

void X11Test::TearDown() {
  // Windows go first, and their destructors kill the child processes. Then the other client
  // disconnects and the desktop is destroyed. The previous services are installed only after that.
  windows.clear();
  if (other) xcb_disconnect(other);
  desktop.reset();
  platform::install(previous_);
}

namespace {

// A message this client sends itself: the server puts it after every event it sent
// before, so once the event loop has it, they have all passed the filters.
class EventFence final : public QAbstractNativeEventFilter {
 public:
  explicit EventFence(platform::x11::X11Connection& x) : x_(x) {
    QCoreApplication::instance()->installNativeEventFilter(this);
    window_ = xcb_generate_id(x.xcb());
    xcb_create_window(x.xcb(), XCB_COPY_FROM_PARENT, window_, x.root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const auto message = platform::x11::clientMessage(window_, x.atom("_ORLUNE_TEST_FENCE"), {});
    // With an empty event mask, the server delivers a sent event to the client that created the
    // destination window, which is this connection.
    xcb_send_event(x.xcb(), 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    x.flush();
  }
  ~EventFence() override {
    QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_destroy_window(x_.xcb(), window_);
    x_.flush();
  }
  bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // Masking with 0x7f clears the bit that marks events generated by SendEvent, so the fence
    // message matches XCB_CLIENT_MESSAGE.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    if (reinterpret_cast<xcb_client_message_event_t*>(event)->window != window_) return false;
    came = true;
    return true;
  }
  bool came = false;

 private:
  platform::x11::X11Connection& x_;
  xcb_window_t window_;
};

}  // namespace

// The keymap reply is a 256-bit set with one bit per keycode. Key codes start at 8. For example,
// keycode 38 is byte 4, bit 6. Each key found down gets a fake release from the other connection.
bool X11Test::settleKeyboard() {
  xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(other, xcb_query_keymap(other), nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  for (int k = 8; keymap && k < 256; ++k)
    if (keymap->keys[k / 8] & (1 << (k % 8)))
      xcb_test_fake_input(other, XCB_KEY_RELEASE, static_cast<std::uint8_t>(k), XCB_CURRENT_TIME, root, 0, 0, 0);
  std::free(keymap);
  // The server has handled the other client's keys before the fence is asked for.
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  EventFence fence(desktop->connection());
  // The fence must stay alive until the wait ends, because its filter sets came. The result is
  // false if it did not arrive in time.
  return waitFor([&] { return fence.came; });
}

// Allocates a fresh symbol table on every call, so a keyboard remapped during a test is read anew.
// Only the first matching key code is used.
xcb_keycode_t X11Test::keyCodeOf(xcb_keysym_t symbol) {
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, symbol);
  xcb_keycode_t code = codes ? codes[0] : 0;
  std::free(codes);
  xcb_key_symbols_free(symbols);
  return code;
}

// Uses EXPECT rather than ASSERT, so the window is returned even when a step timed out.
std::unique_ptr<TestWindow> X11Test::startWindow(const QString& name,
                                                 const QStringList& qtOptions) {
  auto window = std::make_unique<TestWindow>(name, qtOptions);
  EXPECT_NE(window->window(), XCB_NONE) << "the test window did not start";
  EXPECT_TRUE(waitFor([&] { return listed(window->window()); })) << "the window was not managed";
  // The workspace takes in the list when the window manager's change of it arrives.
  EXPECT_TRUE(waitFor([&] {
    return desktop->workspace().managedWindow(window->window()).has_value();
  })) << "the workspace did not take in the window";
  // The window manager gives a new window the focus; a test goes on once it has.
  EXPECT_TRUE(waitFor([&] { return activeWindow() == window->window(); }))
      << "the new window did not get the focus";
  return window;
}

bool X11Test::listed(xcb_window_t window) {
  auto& x = desktop->connection();
  auto list = x.cardinals(x.root(), x.ewmh()._NET_CLIENT_LIST, XCB_ATOM_WINDOW);
  // Answers false when _NET_CLIENT_LIST cannot be read.
  return list && std::find(list->begin(), list->end(), window) != list->end();
}

xcb_window_t X11Test::activeWindow() {
  return desktop->workspace().activeWindow();
}

bool X11Test::activate(xcb_window_t window) {
  auto& x = desktop->connection();
  xcb_ewmh_request_change_active_window(&x.ewmh(), x.screenNumber(), window,
                                        XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME,
                                        XCB_NONE);
  // The request stays in xcb's buffer until it is flushed.
  x.flush();
  return waitFor([&] { return activeWindow() == window; });
}

// Only standard output is read. If the program runs past the wait, the answer is whatever it
// printed by then.
QString X11Test::run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(waitMilliseconds);
  return QString::fromUtf8(process.readAllStandardOutput());
}

std::vector<int> X11Test::clientGeometry(xcb_window_t window) {
  QString text = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
  auto number = [&](const char* label) {
    QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
    auto match = re.match(text);
    // A label missing from xwininfo's output, for example when the window id is unknown, gives -1.
    // "Width: 640" gives 640.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
  };
  return {number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
          number("Height")};
}

Panel::Panel(xcb_connection_t* c, xcb_ewmh_connection_t& ewmh, xcb_window_t root, int x, int width,
             int height)
    : c_(c) {
  window_ = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, root, static_cast<std::int16_t>(x), 0,
                    static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_atom_t dock = ewmh._NET_WM_WINDOW_TYPE_DOCK;
  xcb_ewmh_set_wm_window_type(&ewmh, window_, 1, &dock);
  xcb_ewmh_wm_strut_partial_t strut{};
  // Reserves height pixels at the top over x through x+width-1 inclusive. With x=100 and
  // width=200, that is 100 to 299.
  strut.top = static_cast<std::uint32_t>(height);
  strut.top_start_x = static_cast<std::uint32_t>(x);
  strut.top_end_x = static_cast<std::uint32_t>(x + width - 1);
  xcb_ewmh_set_wm_strut_partial(&ewmh, window_, strut);
  // The type and strut are set before mapping, so they are present when the window is mapped.
  xcb_map_window(c, window_);
  xcb_flush(c);
}

Panel::~Panel() {
  xcb_destroy_window(c_, window_);
  xcb_flush(c_);
}

}  // namespace orlune::x11test
