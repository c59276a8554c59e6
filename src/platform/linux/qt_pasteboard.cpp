#include "platform/linux/qt_pasteboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

#include "platform/text.h"

namespace orlune::platform {

namespace {

// Password managers on this desktop offer this format, holding "secret", beside a
// password they copy.
constexpr const char* hintMime = "x-kde-passwordManagerHint";

struct MimeMapping {
  const char* type;
  const char* mime;
};

// Plain text and file URLs go through QMimeData's own text and URL forms. The
// program's rich text with pictures is HTML with the images embedded, the one rich
// form that applications on this desktop paste.
constexpr MimeMapping kMimeTypes[] = {
    {pasteboard_type::rtf, "text/rtf"},    {pasteboard_type::rtfd, "text/html"},
    {pasteboard_type::png, "image/png"},
    {pasteboard_type::tiff, "image/tiff"}, {pasteboard_type::gif, "image/gif"},
    {pasteboard_type::jpeg, "image/jpeg"},
    {pasteboard_type::concealed, hintMime},
};

bool marksASecret(const QByteArray& hint) {
  return hint.trimmed() == "secret";
}

QString mimeFor(std::string_view type) {
  for (const auto& m : kMimeTypes)
    if (type == m.type) return QString::fromLatin1(m.mime);
  return QString::fromLatin1(QtPasteboard::customMimePrefix) +
         QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
}

std::optional<std::string> typeFor(const QString& mime) {
  for (const auto& m : kMimeTypes)
    if (mime == QLatin1String(m.mime)) return std::string(m.type);
  const QString prefix = QString::fromLatin1(QtPasteboard::customMimePrefix);
  if (mime.startsWith(prefix)) return mime.mid(prefix.size()).toStdString();
  return std::nullopt;
}

Data toData(const QByteArray& bytes) {
  return Data(bytes.begin(), bytes.end());
}

QByteArray toBytes(const Data& data) {
  return QByteArray(reinterpret_cast<const char*>(data.data()),
                    static_cast<qsizetype>(data.size()));
}

// The types another application's contents offer, in the order items() reads them.
// secret: what its hint says, when already known; else the hint is read here.
std::vector<std::string> foreignTypes(const QMimeData& mime, std::optional<bool> secret) {
  std::vector<std::string> types;
  auto add = [&types](std::string type) {
    if (std::find(types.begin(), types.end(), type) == types.end())
      types.push_back(std::move(type));
  };
  if (mime.hasText()) add(pasteboard_type::string);
  for (const QString& format : mime.formats()) {
    auto type = typeFor(format);
    if (!type) continue;
    if (*type == pasteboard_type::concealed &&
        !(secret ? *secret : marksASecret(mime.data(format))))
      continue;
    add(*type);
  }
  if (mime.hasImage()) add(pasteboard_type::png);
  if (mime.hasUrls()) add(pasteboard_type::fileURL);
  return types;
}

std::optional<Data> readForeign(const QMimeData& mime, std::string_view type,
                                std::optional<bool> secret) {
  // A hint already known is not asked for again: its owner may never answer.
  if (type == pasteboard_type::concealed && secret) {
    if (!*secret) return std::nullopt;
    return toData(QByteArray("secret"));
  }
  if (type == pasteboard_type::string) {
    if (!mime.hasText()) return std::nullopt;
    auto text = mime.text().toUtf8();
    return toData(text);
  }
  if (type == pasteboard_type::fileURL) {
    if (!mime.hasUrls() || mime.urls().isEmpty()) return std::nullopt;
    return toData(mime.urls().front().toString().toUtf8());
  }
  const QString format = mimeFor(type);
  if (mime.hasFormat(format)) return toData(mime.data(format));
  // An image offered only in other formats is handed over as PNG.
  if (type == pasteboard_type::png && mime.hasImage()) {
    QByteArray png;
    QBuffer buffer(&png);
    if (qvariant_cast<QImage>(mime.imageData()).save(&buffer, "PNG")) return toData(png);
  }
  return std::nullopt;
}

// What this program publishes: notes when another program first asks for its data.
class PublishedMimeData final : public QMimeData {
 public:
  bool read = false;
  QPointer<QObject> owner;
  std::function<void()> whenRead;

 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    auto* self = const_cast<PublishedMimeData*>(this);
    if (!read && owner && whenRead)
      QMetaObject::invokeMethod(owner.data(), std::move(self->whenRead), Qt::QueuedConnection);
    self->read = true;
    return QMimeData::retrieveData(format, type);
  }
};

PasteboardItem readForeign(const QMimeData& mime, std::optional<bool> secret) {
  PasteboardItem item;
  for (const auto& type : foreignTypes(mime, secret))
    if (auto data = readForeign(mime, type, secret)) item.setData(std::move(*data), type);
  return item;
}

}  // namespace

QtPasteboard::QtPasteboard(QClipboard* clipboard)
    : clipboard_(clipboard ? clipboard : QGuiApplication::clipboard()) {
  QObject::connect(clipboard_, &QClipboard::changed, &context_, [this](QClipboard::Mode mode) {
    // Pending contents of ours are newer and replace these at once.
    if (mode != QClipboard::Clipboard || ownsContents()) return;
    // Another application's contents: ours are gone.
    items_.clear();
    published_ = nullptr;
    if (!askHint()) ++changeCount_;
  });
}

void QtPasteboard::setHintReader(FormatReader reader) {
  hintReader_ = std::move(reader);
  // Contents already there are asked about too; they count as changed once known.
  if (hintReader_ && !ownsContents()) askHint();
}

bool QtPasteboard::askHint() {
  const std::uint64_t copy = ++foreignCopies_;
  hint_ = hintReader_ ? Hint::none : Hint::unread;
  if (!hintReader_) return false;
  const QMimeData* mime = clipboard_->mimeData(QClipboard::Clipboard);
  if (!mime || !mime->hasFormat(QLatin1String(hintMime))) return false;
  hint_ = Hint::asked;
  hintReader_(hintMime, [this, copy, alive = std::weak_ptr(alive_)](std::optional<std::string> hint) {
    if (alive.expired() || copy != foreignCopies_) return;
    // A hint that cannot be read may hide a secret.
    hint_ = !hint || marksASecret(QByteArray::fromStdString(*hint)) ? Hint::secret : Hint::none;
    ++changeCount_;
  });
  return true;
}

std::optional<bool> QtPasteboard::hintIsSecret() const {
  if (hint_ == Hint::unread) return std::nullopt;
  return hint_ != Hint::none;
}

bool QtPasteboard::ownsContents() const {
  return pending_ ||
         (published_ && clipboard_->mimeData(QClipboard::Clipboard) == published_.data());
}

void QtPasteboard::beginWrite() {
  ++openWrites_;
}

void QtPasteboard::endWrite() {
  if (openWrites_ > 0 && --openWrites_ == 0 && pending_) publish();
}

void QtPasteboard::changed() {
  pending_ = true;
  ++changeCount_;
  if (openWrites_ > 0 || publishQueued_) return;
  // A writer that does not say where its write ends: the end of this turn.
  publishQueued_ = true;
  QMetaObject::invokeMethod(
      &context_,
      [this] {
        publishQueued_ = false;
        if (pending_ && openWrites_ == 0) publish();
      },
      Qt::QueuedConnection);
}

void QtPasteboard::publish() {
  pending_ = false;
  auto* mime = new PublishedMimeData;
  mime->owner = &context_;
  mime->whenRead = [this, mime = QPointer<QMimeData>(mime)] {
    // Only a read of what is still the newest counts.
    if (mime && mime == published_ && onContentsRead) onContentsRead();
  };
  QList<QUrl> urls;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    for (const auto& r : items_[i].representations()) {
      if (!r.data) continue;
      if (r.type == pasteboard_type::fileURL) {
        urls.append(QUrl(QString::fromUtf8(toBytes(*r.data))));
      } else if (i > 0) {
        continue;  // one set of formats: the first item's
      } else if (r.type == pasteboard_type::string) {
        mime->setText(QString::fromUtf8(toBytes(*r.data)));
      } else {
        mime->setData(mimeFor(r.type), toBytes(*r.data));
      }
    }
  }
  if (!urls.isEmpty()) mime->setUrls(urls);
  published_ = mime;
  clipboard_->setMimeData(mime, QClipboard::Clipboard);  // takes ownership
}

bool QtPasteboard::contentsReadByOthers() const {
  if (pending_) return false;  // not even offered yet
  if (!ownsContents()) return true;
  return static_cast<const PublishedMimeData*>(published_.data())->read;
}

std::int64_t QtPasteboard::clearContents() {
  items_.clear();
  changed();
  return changeCount_;
}

std::int64_t QtPasteboard::declareTypes(const std::vector<std::string>& types) {
  items_.assign(1, PasteboardItem(types));
  changed();
  return changeCount_;
}

bool QtPasteboard::writeItems(std::vector<PasteboardItem> items) {
  if (!ownsContents()) items_.clear();
  for (auto& item : items) items_.push_back(std::move(item));
  changed();
  return true;
}

bool QtPasteboard::setData(Data data, std::string_view type) {
  if (!ownsContents()) items_.clear();
  if (items_.empty()) items_.emplace_back();
  items_.front().setData(std::move(data), type);
  changed();
  return true;
}

std::vector<PasteboardItem> QtPasteboard::items() const {
  if (ownsContents()) return items_;
  const QMimeData* mime = clipboard_->mimeData(QClipboard::Clipboard);
  if (!mime) return {};
  auto item = readForeign(*mime, hintIsSecret());
  if (item.empty()) return {};
  return {std::move(item)};
}

}  // namespace orlune::platform

namespace orlune::platform {

std::vector<std::string> QtPasteboard::types() const {
  if (ownsContents()) return items_.empty() ? std::vector<std::string>{} : items_.front().types();
  const QMimeData* mime = clipboard_->mimeData(QClipboard::Clipboard);
  return mime ? foreignTypes(*mime, hintIsSecret()) : std::vector<std::string>{};
}

std::optional<Data> QtPasteboard::data(std::string_view type) const {
  if (ownsContents()) return Pasteboard::data(type);
  const QMimeData* mime = clipboard_->mimeData(QClipboard::Clipboard);
  return mime ? readForeign(*mime, type, hintIsSecret()) : std::nullopt;
}

std::optional<std::string> QtPasteboard::string(std::string_view type) const {
  if (ownsContents()) return Pasteboard::string(type);
  auto bytes = data(type);
  if (!bytes) return std::nullopt;
  return text::sanitizedUtf8(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace orlune::platform

namespace orlune::platform {

namespace {

// Contents that know whether another program has read them.
class LentMimeData final : public QMimeData {
 public:
  bool read = false;
  std::function<void()> whenRead;

 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    auto* self = const_cast<LentMimeData*>(this);
    if (!read && whenRead)
      QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(self->whenRead),
                                Qt::QueuedConnection);
    self->read = true;
    return QMimeData::retrieveData(format, type);
  }
};

// A copy of every format, so the contents outlive their owner's keeping them.
template <class Mime = QMimeData>
std::unique_ptr<Mime> copyOf(const QMimeData* mime) {
  auto copy = std::make_unique<Mime>();
  if (mime)
    for (const QString& format : mime->formats()) copy->setData(format, mime->data(format));
  return copy;
}

}  // namespace

std::uint64_t QtPasteboard::lendPrimarySelection(std::function<void()> whenRead) {
  if (!clipboard_->supportsSelection()) return ++lends_;
  if (pending_ && openWrites_ == 0) publish();
  const bool lentStill =
      lent_ && lentSelection_ && clipboard_->mimeData(QClipboard::Selection) == lentSelection_.data();
  if (!lentStill) {
    const QMimeData* persons = clipboard_->mimeData(QClipboard::Selection);
    personsSelection_ = persons && !persons->formats().isEmpty() ? copyOf(persons) : nullptr;
  }
  lent_ = true;
  // Copying what this program published is no read by another program.
  auto* ours = published_ && clipboard_->mimeData(QClipboard::Clipboard) == published_.data()
                   ? static_cast<PublishedMimeData*>(published_.data())
                   : nullptr;
  const bool wasRead = ours && ours->read;
  std::function<void()> whenOursRead = ours ? std::move(ours->whenRead) : nullptr;
  auto lent = copyOf<LentMimeData>(clipboard_->mimeData(QClipboard::Clipboard));
  if (ours) {
    ours->read = wasRead;
    ours->whenRead = std::move(whenOursRead);
  }
  lent->whenRead = std::move(whenRead);
  lentSelection_ = lent.get();
  clipboard_->setMimeData(lent.release(), QClipboard::Selection);  // takes ownership
  return ++lends_;
}

bool QtPasteboard::givePrimarySelectionBack(std::uint64_t lend, bool waitingIsOver) {
  if (lend != lends_ || !lent_) return true;
  // Another program's selection made since is the person's newer one.
  const bool ours =
      lentSelection_ && clipboard_->mimeData(QClipboard::Selection) == lentSelection_.data();
  if (ours && !waitingIsOver && !static_cast<LentMimeData*>(lentSelection_.data())->read)
    return false;
  lent_ = false;
  auto persons = std::move(personsSelection_);
  if (!ours) return true;
  lentSelection_ = nullptr;
  if (persons)
    clipboard_->setMimeData(persons.release(), QClipboard::Selection);
  else
    clipboard_->clear(QClipboard::Selection);
  return true;
}

}  // namespace orlune::platform
