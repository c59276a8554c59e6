// A plain application window for the tests of the X11 services: a titled top-level
// window with a line edit that has the keyboard focus. It prints "ready WINDOW-ID" once
// shown and "text: TEXT" each time the text changes, and quits when its window closes.
// With --hold-keyboard it takes the keyboard once shown, as a screen locker would, and
// says "holding" once the server granted it. With --fill COLOUR its background is that
// colour (a name or #rrggbb). With --copy TEXT it owns the clipboard, holding TEXT, and
// says "asked: FORMAT" whenever another client reads a format of it; --secret marks that
// copy as a password manager does.
// Usage: orlune-test-window NAME [--hold-keyboard] [--fill COLOUR] [--copy TEXT [--secret]]
// [-name INSTANCE] (NAME is the application's name, its window class and title; Qt's
// -name sets the instance of the window class)

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QIcon>
#include <QPixmap>
#include <QLineEdit>
#include <QPalette>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {

// Clipboard contents that say which format another client reads.
class TellingMimeData final : public QMimeData {
 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    std::printf("asked: %s\n", format.toUtf8().constData());
    std::fflush(stdout);
    return QMimeData::retrieveData(format, type);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("window");
  const bool holdKeyboard = QApplication::arguments().contains(QStringLiteral("--hold-keyboard"));
  QApplication::setApplicationName(name);
  // A plain red icon, which the window manager's icon property carries.
  QPixmap icon(32, 32);
  icon.fill(Qt::red);
  QApplication::setWindowIcon(QIcon(icon));
  QWidget window;
  window.setWindowTitle(name);
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new QLineEdit(&window);
  layout->addWidget(edit);
  window.resize(400, 300);
  if (int at = QApplication::arguments().indexOf(QStringLiteral("--fill")); at > 0 &&
      at + 1 < QApplication::arguments().size()) {
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(QApplication::arguments().at(at + 1)));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
  }
  QObject::connect(edit, &QLineEdit::textChanged, [](const QString& text) {
    std::printf("text: %s\n", text.toUtf8().constData());
    std::fflush(stdout);
  });
  window.show();
  edit->setFocus();
  const QStringList arguments = QApplication::arguments();
  if (const auto copy = arguments.indexOf(QStringLiteral("--copy")); copy > 0 && copy + 1 < arguments.size()) {
    auto* mime = new TellingMimeData;
    mime->setText(arguments[copy + 1]);
    if (arguments.contains(QStringLiteral("--secret")))
      mime->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
    QApplication::clipboard()->setMimeData(mime);
  }
  // Said after the window is mapped, on the next turn of the event loop.
  QTimer::singleShot(0, &window, [&window] {
    std::printf("ready %llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
  });
  // The server grants the keyboard only to a window it shows, which may come a little
  // after the window is mapped; asked again until granted.
  QTimer retry;
  if (holdKeyboard) {
    QObject::connect(&retry, &QTimer::timeout, [&window, &retry] {
      if (!window.windowHandle()->setKeyboardGrabEnabled(true)) return;
      retry.stop();
      std::printf("holding\n");
      std::fflush(stdout);
    });
    retry.start(50);
  }
  return QApplication::exec();
}
