#pragma once
// A finished capture as the desktop presents one: the PNG at the asked path, then saved
// in the Screenshots folder, put on the clipboard and told by a notification.

#include <QByteArray>
#include <QImage>
#include <filesystem>
#include <string>

namespace orlune::screencapture {

// The picture as an RGB PNG (no alpha), quickly: screenshots are mostly flat areas, which
// compress well at zlib's fast levels. Empty when it cannot be encoded.
QByteArray encodePng(const QImage& picture);

// The notification's texts for a saved file.
struct NotificationText {
  std::string summary;
  std::string body;  // markup escaped
};
NotificationText savedNotification(const std::filesystem::path& saved);

// Asks the session's notification service to show the texts with the picture; nothing
// when the session has no bus (none is started for it). Sent without waiting; the
// message goes out before flushNotifications() returns.
void notify(const NotificationText& text, const std::filesystem::path& picture);
void flushNotifications();

}  // namespace orlune::screencapture
