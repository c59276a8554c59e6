#include "x11_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>

namespace orlune::x11test {

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
  return QTest::qWaitFor(condition, milliseconds);
}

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

void TestWindow::kill() {
  if (!isRunning()) return;
  process_.kill();
  process_.waitForFinished(waitMilliseconds);
}

QStringList TestWindow::lines() {
  buffered_ += QString::fromUtf8(process_.readAllStandardOutput());
  return buffered_.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void X11Test::SetUp() {
  previous_ = platform::services();
  desktop = platform::x11::X11Desktop::open(own, qtScreens, dispatch, layout);
  ASSERT_TRUE(desktop) << "the tests need an X11 session";
  ASSERT_TRUE(desktop->connection().hasWindowManager()) << "the tests need a window manager";
  platform::Services s = previous_;
  s.dispatch = &dispatch;
  desktop->fill(s);
  platform::install(s);
  other = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
}

void X11Test::TearDown() {
  windows.clear();
  if (other) xcb_disconnect(other);
  desktop.reset();
  platform::install(previous_);
}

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
  x.flush();
  return waitFor([&] { return activeWindow() == window; });
}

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
  strut.top = static_cast<std::uint32_t>(height);
  strut.top_start_x = static_cast<std::uint32_t>(x);
  strut.top_end_x = static_cast<std::uint32_t>(x + width - 1);
  xcb_ewmh_set_wm_strut_partial(&ewmh, window_, strut);
  xcb_map_window(c, window_);
  xcb_flush(c);
}

Panel::~Panel() {
  xcb_destroy_window(c_, window_);
  xcb_flush(c_);
}

}  // namespace orlune::x11test
