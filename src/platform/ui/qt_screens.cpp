/*
 * Reports Qt's displays and cursor in the program's bottom-left, y-up coordinates, numbering each
 * display by a hash of its name and serial. Without a primary display mainScreen is empty.
 */
#include "platform/ui/qt_screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/qt_geometry.h"

namespace orlune::platform::qt {
namespace {

// A display's number stays the same across runs: derived from its name and serial.
std::uint32_t displayNumber(const QScreen* screen) {
  std::uint32_t hash = 2166136261u;
  for (char c : (screen->name() + "/" + screen->serialNumber()).toUtf8()) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  // Each UTF-8 byte is xored in, then the hash is multiplied; a hash of 0 becomes 1, so a number
  // is never 0.
  return hash == 0 ? 1 : hash;
}

Screen convert(const QScreen* s) {
  return Screen{fromQt(QRectF(s->geometry())), fromQt(QRectF(s->availableGeometry())),
                displayNumber(s)};
}

}  // namespace

std::vector<Screen> QtScreens::screens() const {
  std::vector<Screen> result;
  for (const QScreen* s : QGuiApplication::screens()) result.push_back(convert(s));
  return result;
}

std::optional<Screen> QtScreens::mainScreen() const {
  if (const QScreen* primary = QGuiApplication::primaryScreen()) return convert(primary);
  return std::nullopt;
}

Point QtScreens::mouseLocation() const {
  return fromQt(QPointF(QCursor::pos()));
}

}  // namespace orlune::platform::qt
