#pragma once
// What images a drag or a paste carries: image files (text/uri-list) and image data of
// any image type, read into snippet image payloads.

#include <QStringList>
#include <QUrl>
#include <optional>
#include <vector>

#include "snippets/snippet.h"

class QMimeData;

namespace orlune::snippets {

// The types the snippet editor takes images from: files, PNG and TIFF data, and any
// other image data (Qt's own image type included).
const QStringList& supportedDraggingTypes();

// The drag carries an image file or image data the editor accepts.
bool hasSupportedImage(const QMimeData& mime);
// Image files first (in order); only when none gives an image, the best image data.
std::vector<SnippetImagePayload> imagePayloads(const QMimeData& mime);
// A local file whose extension names an image type and whose bytes decode.
std::optional<SnippetImagePayload> imagePayload(const QUrl& url);
// The best image flavour whose data decodes, typed by its bytes.
std::optional<SnippetImagePayload> imagePayloadFromData(const QMimeData& mime);

// The image types among the given MIME types, best first (stable for equal ranks).
QStringList preferredImageTypes(const QStringList& types);
// GIF 0, PNG 1, JPEG 2, HEIC 3, anything else 4.
int imageTypeRank(const QString& mimeType);
// The uniform type identifier of an image MIME type; the MIME type itself when none
// of ours has it.
std::string typeIdentifierForMimeType(const QString& mimeType);

}  // namespace orlune::snippets
