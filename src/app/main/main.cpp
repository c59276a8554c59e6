#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::puts("orlune: the program is being assembled; nothing to play yet.");
  return 0;
}
