#pragma once
// Snippet content as rich text: a QTextDocument in which every image is one object
// replacement character (U+FFFC) with an image format. The format names document
// resources that hold the picture shown and the image file itself (its bytes and name),
// so an image survives being copied within the document and comes back byte for byte.

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

#include "snippets/snippet.h"

class QTextCursor;
class QTextDocument;
class QTextCharFormat;
class QTextImageFormat;

namespace orlune::snippets {

// What an image character carries, as a text attachment does.
struct TextAttachment {
  // The image file: its bytes and name. Absent when only a picture is known.
  std::optional<QByteArray> fileContents;
  std::optional<QString> filename;
  QImage image;  // the picture shown; may be null
  QRectF bounds;
  // An image whose bytes do not decode, kept whole so that it is written back unchanged.
  std::optional<SnippetImagePayload> undecodable;
};

// Images whose bytes do not decode are left out of rich text that leaves the editor
// (pasteboard, drops); the editor keeps them as placeholders so saving loses nothing.
enum class UndecodableImages { leaveOut, keepAsPlaceholders };

// Widest an image is shown, in points; the stored bytes are never scaled.
inline constexpr double maxImageDisplayWidth = 360;

// Content to rich text. Text runs carry no formatting of their own; nothing is put
// between blocks.
std::unique_ptr<QTextDocument> attributedString(
    const SnippetContent& content, UndecodableImages undecodable = UndecodableImages::leaveOut);

// Inserts the content at the cursor, its text in textFormat, and registers its images
// with the cursor's document. Answers the number of characters inserted.
int insertContent(QTextCursor& cursor, const SnippetContent& content, UndecodableImages undecodable,
                  const QTextCharFormat& textFormat);

// Rich text back to normalised content: the characters of the text (without U+FFFC)
// and the images; all formatting is dropped, and so is an image character that carries
// no usable image.
SnippetContent contentFrom(const QTextDocument& document);

// Display bounds of an image of that size in points: at most 360 wide, in proportion.
QRectF scaledBounds(QSizeF imageSize);

// Inserts one image character carrying the attachment.
void insertAttachment(QTextCursor& cursor, const TextAttachment& attachment);
// The attachment an image format names in the document; absent for images of other
// origins (an outside page's picture, say).
std::optional<TextAttachment> attachment(const QTextDocument& document,
                                         const QTextImageFormat& format);
// The image file that an attachment holds: its bytes and name (typed by the name, else
// by the bytes), else the picture as TIFF.
std::optional<SnippetImagePayload> imagePayload(const TextAttachment& attachment);

// The rich text as HTML whose images are embedded as data URLs, for the clipboard.
// Placeholders of undecodable images are left out.
QString htmlWithEmbeddedImages(const QTextDocument& document);
// The same as UTF-8, as the pasteboard carries it, made without a copy per step.
QByteArray htmlWithEmbeddedImagesUtf8(const QTextDocument& document);

}  // namespace orlune::snippets
