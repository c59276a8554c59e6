// A plain application window for the tests of the X11 services: a titled top-level
// window with a line edit that has the keyboard focus. It prints "ready WINDOW-ID" once
// shown and "text: TEXT" each time the text changes, and quits when its window closes.
// Usage: orlune-test-window NAME (the application's name, its window class and title)

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("window");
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
  QObject::connect(edit, &QLineEdit::textChanged, [](const QString& text) {
    std::printf("text: %s\n", text.toUtf8().constData());
    std::fflush(stdout);
  });
  window.show();
  edit->setFocus();
  // Said after the window is mapped, on the next turn of the event loop.
  QTimer::singleShot(0, &window, [&window] {
    std::printf("ready %llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
  });
  return QApplication::exec();
}
