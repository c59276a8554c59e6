// The capture tool on a real X server with a window manager: what each of its captures
// holds, the overlay driven by real pointer and key events (xdotool), and a presented
// capture saved and served on the clipboard.

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

#include "support/temp_folder.h"
#include "x11_fixture.h"

namespace orlune::x11test {
namespace {
namespace fs = std::filesystem;

const QColor fill(0x2e, 0x8b, 0x57);

class X11ScreenCaptureTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    fs::create_directories(folder / "home");
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override {
    for (auto& p : tools) {
      p->kill();
      p->waitForFinished(waitMilliseconds);
    }
    X11Test::TearDown();
  }

  // The tool started with the arguments, in a private session without a bus.
  QProcess& start(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString((folder / "home").string()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((folder / "config").string()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.string()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("XDG_PICTURES_DIR"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QStringLiteral(ORLUNE_SCREENCAPTURE), arguments);
    EXPECT_TRUE(process->waitForStarted(waitMilliseconds));
    tools.push_back(std::move(process));
    return *tools.back();
  }
  // Its exit status once it ended; -1 when it did not within the wait.
  static int exitOf(QProcess& p) {
    if (!waitFor([&] { return p.state() == QProcess::NotRunning; })) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  int capture(const QStringList& arguments) { return exitOf(start(arguments)); }
  // The overlay is up once the tool's full-screen window is mapped.
  bool overlayShown() {
    return !run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                 QStringLiteral("^orlune screenshot$")})
                .trimmed()
                .isEmpty();
  }
  static void xdotool(const QStringList& arguments) { run(QStringLiteral("xdotool"), arguments); }
  QString png(const char* name) const { return QString::fromStdString((runtime / name).string()); }
  // The client area, frame and colour of a test window filled with `fill`.
  std::unique_ptr<TestWindow> filledWindow() {
    auto w = startWindow(QStringLiteral("Painted"), {QStringLiteral("--fill"), fill.name()});
    return w;
  }
  QRect frameOf(xcb_window_t window) {
    auto client = clientGeometry(window);
    auto& x = desktop->connection();
    auto extents = x.cardinals(window, x.ewmh()._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL);
    if (!extents || extents->size() != 4) return {};
    const auto& e = *extents;  // left, right, top, bottom
    return QRect(client[0] - int(e[0]), client[1] - int(e[2]), client[2] + int(e[0] + e[1]),
                 client[3] + int(e[2] + e[3]));
  }
  // A capture of the window's frame: its size, the client's colour inside, undimmed.
  static void expectFrame(const QImage& captured, const QRect& frame, const std::vector<int>& client) {
    EXPECT_EQ(captured.size(), frame.size());
    const QPoint origin(client[0] - frame.x(), client[1] - frame.y());
    EXPECT_EQ(captured.pixelColor(origin + QPoint(10, 10)), fill);
    EXPECT_EQ(captured.pixelColor(origin + QPoint(client[2] - 10, client[3] - 10)), fill);
  }
  // The captures saved in the pictures folder (not the temporaries of a write).
  std::vector<fs::path> saved() const {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(folder / "home" / "Pictures" / "Screenshots", ec))
      if (f.path().filename().string().rfind("Screenshot from ", 0) == 0) files.push_back(f.path());
    return files;
  }

  orlune::testing::TempFolder folder;
  fs::path runtime = folder / "runtime";
  std::vector<std::unique_ptr<QProcess>> tools;
};

TEST_F(X11ScreenCaptureTest, TheFullScreenShowsTheWindowWhereItLies) {
  auto window = filledWindow();
  // The frame is drawn once the window manager has framed the window.
  QRect frame;
  ASSERT_TRUE(waitFor([&] { return !(frame = frameOf(window->window())).isEmpty(); }));
  auto client = clientGeometry(window->window());
  ASSERT_EQ(capture({png("full.png")}), 0);
  QImage full(png("full.png"));
  ASSERT_FALSE(full.isNull());
  auto root = desktop->connection().root();
  auto geometry = clientGeometry(root);
  EXPECT_EQ(full.size(), QSize(geometry[2], geometry[3]));
  EXPECT_EQ(full.pixelColor(client[0] + 10, client[1] + 10), fill);
  EXPECT_EQ(full.pixelColor(client[0] + client[2] - 10, client[1] + client[3] - 10), fill);
  EXPECT_NE(full.pixelColor(frame.x() - 5, frame.y() - 5), fill) << "outside the window";

  // By its id: its frame, as shown.
  ASSERT_EQ(capture({QStringLiteral("-l"), QString::number(window->window()), png("window.png")}), 0);
  expectFrame(QImage(png("window.png")), frame, client);
  // One that is not on screen gives nothing.
  EXPECT_EQ(capture({QStringLiteral("-l"), QStringLiteral("12345"), png("none.png")}), 3);
  EXPECT_FALSE(fs::exists(runtime / "none.png"));
}

TEST_F(X11ScreenCaptureTest, ADraggedAreaIsCapturedFromTheFrozenScreen) {
  // The window's plain top part under the area: what the overlay dims must not show.
  auto window = filledWindow();
  const QString id = QString::number(window->window());
  xdotool({QStringLiteral("windowsize"), id, QStringLiteral("600"), QStringLiteral("600")});
  xdotool({QStringLiteral("windowmove"), id, QStringLiteral("50"), QStringLiteral("50")});
  // Its line edit, in the middle, well under the area.
  ASSERT_TRUE(waitFor([&] {
    auto client = clientGeometry(window->window());
    return client[0] <= 90 && client[1] <= 90 && client[2] == 600 && client[3] == 600;
  }));
  QProcess& tool = start({QStringLiteral("-i"), png("area.png")});
  ASSERT_TRUE(waitFor([&] { return overlayShown(); }));
  xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100"),
           QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
           QStringLiteral("200"), QStringLiteral("150"), QStringLiteral("mousemove"),
           QStringLiteral("300"), QStringLiteral("200"), QStringLiteral("mouseup"),
           QStringLiteral("1")});
  ASSERT_EQ(exitOf(tool), 0);
  QImage area(png("area.png"));
  EXPECT_EQ(area.size(), QSize(200, 100));
  QImage plain(area.size(), area.format());
  plain.fill(fill);
  EXPECT_EQ(area, plain) << "no trace of the overlay";
}

TEST_F(X11ScreenCaptureTest, AClickedWindowIsCapturedWithItsFrame) {
  auto behind = startWindow(QStringLiteral("Behind"));
  auto window = filledWindow();
  QRect frame;
  ASSERT_TRUE(waitFor([&] { return !(frame = frameOf(window->window())).isEmpty(); }));
  auto client = clientGeometry(window->window());
  QProcess& tool = start({QStringLiteral("-i"), QStringLiteral("-W"), png("window.png")});
  ASSERT_TRUE(waitFor([&] { return overlayShown(); }));
  const QPoint inside = frame.center();
  xdotool({QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y()),
           QStringLiteral("click"), QStringLiteral("1")});
  ASSERT_EQ(exitOf(tool), 0);
  expectFrame(QImage(png("window.png")), frame, client);
}

TEST_F(X11ScreenCaptureTest, EscapeOrARightClickWritesNothingAndLeavesTheClipboard) {
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  for (const QStringList& cancel :
       {QStringList{QStringLiteral("key"), QStringLiteral("Escape")},
        QStringList{QStringLiteral("mousemove"), QStringLiteral("50"), QStringLiteral("50"),
                    QStringLiteral("click"), QStringLiteral("3")}}) {
    for (const QStringList& mode : {QStringList{QStringLiteral("-i")},
                                    QStringList{QStringLiteral("-i"), QStringLiteral("-W")}}) {
      QProcess& tool = start(mode + QStringList{QStringLiteral("-u"), png("cancelled.png")});
      ASSERT_TRUE(waitFor([&] { return overlayShown(); }));
      // Keys reach the overlay once it holds the keyboard; sent until it ends.
      ASSERT_TRUE(waitFor([&] {
        xdotool(cancel);
        return tool.state() == QProcess::NotRunning;
      })) << cancel.join(' ').toStdString();
      EXPECT_EQ(exitOf(tool), 1);
      EXPECT_FALSE(fs::exists(runtime / "cancelled.png"));
      EXPECT_TRUE(saved().empty());
      EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    }
  }
}

TEST_F(X11ScreenCaptureTest, APresentedCaptureIsSavedAndServedOnTheClipboard) {
  auto window = filledWindow();
  QProcess& tool = start({QStringLiteral("-u"), png("placeholder.png")});
  ASSERT_TRUE(waitFor([&] { return !saved().empty(); }));
  auto files = saved();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().rfind("Screenshot from ", 0), 0u) << files[0];
  EXPECT_EQ(files[0].extension(), ".png");
  QImage kept(QString::fromStdString(files[0].string()));
  auto geometry = clientGeometry(desktop->connection().root());
  EXPECT_EQ(kept.size(), QSize(geometry[2], geometry[3]));
  EXPECT_EQ(orlune::testing::fileMode(files[0].parent_path()), 0700u);

  // The placeholder goes, and the picture is on the clipboard while the tool runs.
  EXPECT_TRUE(waitFor([&] { return !fs::exists(runtime / "placeholder.png"); }));
  QImage pasted;
  EXPECT_TRUE(waitFor([&] {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data && data->hasImage()) pasted = qvariant_cast<QImage>(data->imageData());
    return !pasted.isNull();
  }));
  EXPECT_EQ(pasted.convertToFormat(QImage::Format_RGB32), kept.convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(tool.state(), QProcess::Running);
  // Another program takes the clipboard: the tool has nothing left to serve.
  QProcess taker;
  taker.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                        QStringLiteral("clipboard")});
  ASSERT_TRUE(taker.waitForStarted(waitMilliseconds));
  taker.write("taken");
  taker.closeWriteChannel();
  EXPECT_EQ(exitOf(tool), 0);
  taker.kill();
  taker.waitForFinished(waitMilliseconds);
}

}  // namespace
}  // namespace orlune::x11test
