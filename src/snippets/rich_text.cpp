#include "snippets/rich_text.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <QVariant>
#include <atomic>

#include "platform/images.h"
#include "platform/services.h"
#include "snippets/image_types.h"

namespace orlune::snippets {
namespace {

// The image file behind an image character, kept as a document resource beside the
// picture under the same name.
struct AttachmentFile {
  std::optional<QByteArray> contents;
  std::optional<QString> filename;
  std::optional<SnippetImagePayload> undecodable;
};

constexpr int fileResource = QTextDocument::UserResource;
constexpr auto imageScheme = "orlune-snippet-image";
// Resources are keyed by name alone, so the file goes under a name of its own.
constexpr auto fileScheme = "orlune-snippet-file";
// The line break a block was made from, when it was not a line feed: carriage returns
// and the other separators that the document turns into block breaks come back as typed.
constexpr int breakProperty = QTextFormat::UserProperty + 1;

QByteArray toBytes(const platform::Data& data) {
  return QByteArray(reinterpret_cast<const char*>(data.data()),
                    static_cast<qsizetype>(data.size()));
}

platform::Data toData(const QByteArray& bytes) {
  return platform::Data(bytes.begin(), bytes.end());
}

// Names are unique in the process, so content inserted from one document into another
// never takes the name of an image already there.
QUrl freshImageName() {
  static std::atomic<std::uint64_t> next{0};
  return QUrl(QString("%1:%2").arg(imageScheme).arg(++next));
}

QString generatedFilename(const SnippetImagePayload& payload) {
  auto* type = uniformType(payload.typeIdentifier);
  std::string_view ext = type && !type->preferredExtension().empty() ? type->preferredExtension()
                                                                     : std::string_view("tiff");
  return "snippet-image." + QString::fromUtf8(ext.data(), static_cast<qsizetype>(ext.size()));
}

// The picture shown for an image whose bytes do not decode: a quiet tile with its name.
QImage placeholderPicture(const SnippetImagePayload& payload) {
  const QSizeF size(220, 36);
  const qreal scale = 2;
  QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath frame;
  frame.addRoundedRect(QRectF(QPointF(0.5, 0.5), size - QSizeF(1, 1)), 6, 6);
  p.fillPath(frame, QColor(128, 128, 128, 30));
  p.setPen(QPen(QColor(128, 128, 128, 140), 1, Qt::DashLine));
  p.drawPath(frame);
  QFont font;
  font.setPointSizeF(11);
  p.setFont(font);
  p.setPen(QColor(110, 110, 110));
  QString text =
      QString::fromStdString(payload.displayName()) + QStringLiteral(" (can’t be shown)");
  QRectF textRect(10, 0, size.width() - 20, size.height());
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetricsF(font).elidedText(text, Qt::ElideMiddle, textRect.width()));
  return image;
}

QUrl fileName(QUrl imageName) {
  imageName.setScheme(fileScheme);
  return imageName;
}

std::optional<AttachmentFile> attachmentFile(const QTextDocument& document, const QUrl& name) {
  QVariant value = document.resource(fileResource, fileName(name));
  if (!value.canConvert<AttachmentFile>()) return std::nullopt;
  return value.value<AttachmentFile>();
}

bool isLineBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) ||
         c == QChar(0xFDD1);
}

// Inserts text, making each line break a block break that remembers what it was.
int insertText(QTextCursor& cursor, const QString& text, const QTextCharFormat& format) {
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!isLineBreak(text[i])) continue;
    cursor.insertText(text.mid(start, i - start), format);
    QString lineBreak(text[i]);
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') lineBreak = "\r\n", ++i;
    QTextBlockFormat blockFormat = cursor.blockFormat();
    if (lineBreak == "\n")
      blockFormat.clearProperty(breakProperty);
    else
      blockFormat.setProperty(breakProperty, lineBreak);
    cursor.insertBlock(blockFormat, format);
    start = i + 1;
  }
  cursor.insertText(text.mid(start), format);
  return static_cast<int>(text.size());
}

void appendText(QString run, SnippetContent& blocks) {
  run.remove(QChar::ObjectReplacementCharacter);
  if (run.isEmpty()) return;
  blocks.push_back(SnippetContentBlock::text(run.toStdString()));
}

}  // namespace

}  // namespace orlune::snippets

Q_DECLARE_METATYPE(orlune::snippets::AttachmentFile)

namespace orlune::snippets {

QRectF scaledBounds(QSizeF size) {
  if (size.width() > maxImageDisplayWidth) {
    double scale = maxImageDisplayWidth / size.width();
    return QRectF(0, 0, size.width() * scale, size.height() * scale);
  }
  return QRectF(QPointF(0, 0), size);
}

void insertAttachment(QTextCursor& cursor, const TextAttachment& attachment) {
  QTextDocument* document = cursor.document();
  QUrl name = freshImageName();
  document->addResource(QTextDocument::ImageResource, name, attachment.image);
  document->addResource(fileResource, fileName(name),
                        QVariant::fromValue(AttachmentFile{
                            attachment.fileContents, attachment.filename, attachment.undecodable}));
  QTextImageFormat format;
  format.setName(name.toString());
  format.setWidth(attachment.bounds.width());
  format.setHeight(attachment.bounds.height());
  cursor.insertImage(format);
}

std::optional<TextAttachment> attachment(const QTextDocument& document,
                                         const QTextImageFormat& format) {
  QUrl name(format.name());
  // Only our own names: an outside picture's name could point anywhere.
  if (name.scheme() != imageScheme) return std::nullopt;
  auto file = attachmentFile(document, name);
  QVariant picture = document.resource(QTextDocument::ImageResource, name);
  if (!file && !picture.canConvert<QImage>()) return std::nullopt;
  TextAttachment result;
  if (file) {
    result.fileContents = file->contents;
    result.filename = file->filename;
    result.undecodable = file->undecodable;
  }
  result.image = picture.value<QImage>();
  result.bounds = QRectF(0, 0, format.width(), format.height());
  return result;
}

std::optional<SnippetImagePayload> imagePayload(const TextAttachment& attachment) {
  if (attachment.undecodable) return attachment.undecodable;
  if (attachment.fileContents) {
    platform::Data data = toData(*attachment.fileContents);
    std::optional<std::string> filename;
    if (attachment.filename) filename = attachment.filename->toStdString();
    std::string type = SnippetImagePayload::typeIdentifierFor(data, filename, types::tiff);
    return SnippetImagePayload{std::move(data), std::move(type), std::move(filename)};
  }
  if (!attachment.image.isNull()) {
    auto image = platform::Image(std::make_shared<const QImage>(attachment.image));
    if (auto tiff = platform::images().tiffData(image))
      return SnippetImagePayload{std::move(*tiff), std::string(types::tiff), std::nullopt};
  }
  return std::nullopt;
}

int insertContent(QTextCursor& cursor, const SnippetContent& content, UndecodableImages undecodable,
                  const QTextCharFormat& textFormat) {
  int inserted = 0;
  for (const auto& block : content) {
    if (auto text = block.textValue()) {
      inserted += insertText(cursor, QString::fromStdString(*text), textFormat);
      continue;
    }
    const SnippetImagePayload& payload = *block.imageValue();
    platform::Image decoded = payload.previewImage();
    TextAttachment a;
    if (decoded) {
      a.fileContents = toBytes(payload.data);
      a.filename =
          payload.filename ? QString::fromStdString(*payload.filename) : generatedFilename(payload);
      a.image = *decoded.qimage();
      auto size = platform::images().size(decoded);
      a.bounds = scaledBounds(QSizeF(size.width, size.height));
    } else if (undecodable == UndecodableImages::keepAsPlaceholders) {
      a.undecodable = payload;
      a.image = placeholderPicture(payload);
      a.bounds = QRectF(QPointF(0, 0), a.image.deviceIndependentSize());
    } else {
      continue;
    }
    insertAttachment(cursor, a);
    ++inserted;
  }
  return inserted;
}

std::unique_ptr<QTextDocument> attributedString(const SnippetContent& content,
                                                UndecodableImages undecodable) {
  auto document = std::make_unique<QTextDocument>();
  QTextCursor cursor(document.get());
  insertContent(cursor, content, undecodable, QTextCharFormat());
  return document;
}

SnippetContent contentFrom(const QTextDocument& document) {
  SnippetContent blocks;
  QString run;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (block != document.begin()) {
      QVariant lineBreak = block.blockFormat().property(breakProperty);
      run += lineBreak.isValid() ? lineBreak.toString() : QStringLiteral("\n");
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextFragment fragment = it.fragment();
      QTextCharFormat format = fragment.charFormat();
      if (!format.isImageFormat()) {
        run += fragment.text();
        continue;
      }
      // One image per character: the same image copied twice in a row is one fragment.
      auto a = attachment(document, format.toImageFormat());
      auto payload = a ? imagePayload(*a) : std::nullopt;
      for (qsizetype i = 0; i < fragment.length(); ++i) {
        if (!payload) continue;  // dropped together with its character
        appendText(std::exchange(run, QString()), blocks);
        blocks.push_back(SnippetContentBlock::image(*payload));
      }
    }
  }
  appendText(run, blocks);
  return TextSnippet::normalizedContent(std::move(blocks));
}

QByteArray htmlWithEmbeddedImagesUtf8(const QTextDocument& document) {
  std::unique_ptr<QTextDocument> copy(document.clone());
  QTextCursor cursor(copy.get());
  std::vector<std::pair<QByteArray, QByteArray>> images;  // MIME type, base64
  // Walk backwards so that removing a placeholder leaves the positions ahead valid.
  for (int position = copy->characterCount() - 1; position >= 0; --position) {
    if (copy->characterAt(position) != QChar::ObjectReplacementCharacter) continue;
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    QTextCharFormat format = cursor.charFormat();
    if (!format.isImageFormat()) continue;
    auto a = attachment(document, format.toImageFormat());
    auto payload = a ? imagePayload(*a) : std::nullopt;
    if (!payload || a->undecodable) {
      cursor.removeSelectedText();
      continue;
    }
    // Pages show PNG, JPEG and GIF; anything else goes as PNG.
    QByteArray bytes = toBytes(payload->data);
    QByteArray mime;
    if (payload->typeIdentifier == types::png) mime = "image/png";
    if (payload->typeIdentifier == types::jpeg) mime = "image/jpeg";
    if (payload->typeIdentifier == types::gif) mime = "image/gif";
    if (mime.isEmpty()) {
      auto png = platform::images().pngData(payload->previewImage());
      if (!png) {
        cursor.removeSelectedText();
        continue;
      }
      bytes = toBytes(*png);
      mime = "image/png";
    }
    // A short stand-in while the document turns into HTML: that copies every image name
    // several times over, and a picture's data can run to megabytes.
    QTextImageFormat image = format.toImageFormat();
    image.setName(QStringLiteral("orlune-embedded-image:%1").arg(images.size()));
    images.emplace_back(mime, bytes.toBase64());
    cursor.setCharFormat(image);
  }
  QByteArray html = copy->toHtml().toUtf8();
  if (images.empty()) return html;
  // Text in the HTML has its quotes escaped, so only an image's source reads src="...".
  // The stand-ins come in reverse document order; the output is built once, in order.
  qsizetype size = html.size();
  for (const auto& [mime, base64] : images) size += mime.size() + base64.size() + 16;
  QByteArray out;
  out.reserve(size);
  qsizetype from = 0;
  for (;;) {
    qsizetype at = html.indexOf("src=\"orlune-embedded-image:", from);
    if (at < 0) break;
    qsizetype numberStart = at + qsizetype(sizeof("src=\"orlune-embedded-image:") - 1);
    qsizetype quote = html.indexOf('"', numberStart);
    if (quote < 0) break;
    bool ok = false;
    std::size_t index = html.mid(numberStart, quote - numberStart).toULongLong(&ok);
    if (!ok || index >= images.size()) break;
    out.append(html.constData() + from, at - from);
    out.append("src=\"data:").append(images[index].first).append(";base64,");
    out.append(images[index].second).append('"');
    from = quote + 1;
  }
  out.append(html.constData() + from, html.size() - from);
  return out;
}

QString htmlWithEmbeddedImages(const QTextDocument& document) {
  return QString::fromUtf8(htmlWithEmbeddedImagesUtf8(document));
}

}  // namespace orlune::snippets
