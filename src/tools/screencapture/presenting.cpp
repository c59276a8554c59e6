#include "tools/screencapture/presenting.h"

// GIO names a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <png.h>

#include <csetjmp>

#include "platform/linux/desktop_notifications.h"

namespace orlune::screencapture {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data),
                                                         static_cast<qsizetype>(length));
}

// Only plain data lives in this frame: libpng leaves it by longjmp on an error.
bool writePng(const QImage& rgb32, QByteArray* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, appendBytes, nullptr);
  // Screens are flat areas, runs and repeated text: zlib's fastest level on unfiltered
  // rows finds those repeats itself. Measured on a desktop-like screen, this is smaller
  // than the filtered or run-length forms and several times faster than a filter search.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, static_cast<png_uint_32>(rgb32.width()),
               static_cast<png_uint_32>(rgb32.height()), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  // Rows straight from the picture: 0xffRRGGBB words, which are B, G, R, 0xff bytes on a
  // little-endian machine and 0xff, R, G, B on a big-endian one.
  if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  } else {
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
  }
  for (int y = 0; y < rgb32.height(); ++y)
    png_write_row(png, rgb32.constScanLine(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

QByteArray encodePng(const QImage& picture) {
  if (picture.isNull()) return {};
  // Screens are opaque: anything else is made plain RGB first (the capture never needs it).
  const QImage rgb32 = picture.format() == QImage::Format_RGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
  QByteArray bytes;
  bytes.reserve(qsizetype{rgb32.width()} * rgb32.height());
  if (!writePng(rgb32, &bytes)) return {};
  return bytes;
}

NotificationText savedNotification(const std::filesystem::path& saved) {
  gchar* name = g_markup_escape_text(saved.filename().c_str(), -1);
  gchar* folder = g_markup_escape_text(saved.parent_path().c_str(), -1);
  NotificationText text{"Screenshot saved",
                        std::string(name) + " in " + folder + ", and copied to the clipboard."};
  g_free(name);
  g_free(folder);
  return text;
}

namespace {

// Lives to the end of the process: flushNotifications() sends what it holds before then.
platform::linux_platform::SessionNotifier& notifier() {
  static auto* notifier = new platform::linux_platform::SessionNotifier;
  return *notifier;
}

}  // namespace

void notify(const NotificationText& text, const std::filesystem::path& picture) {
  notifier().send({text.summary, text.body, "image-x-generic", picture});
}

void flushNotifications() {
  notifier().flush();
}

}  // namespace orlune::screencapture
