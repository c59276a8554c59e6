/*
 * Adapts the desktop clipboard to the pasteboard interface, keeping this program's own writes
 * whole in items_ and reading everyone else's through Qt or a SelectionReader. Each write step
 * goes through changed(), which marks the contents pending and publishes them once, at endWrite()
 * or at the end of the event loop's turn; publish() flattens items_ with fill() into a
 * PublishedMimeData that reports its first read by another program. While this program owns the
 * clipboard, reads answer from items_. Otherwise they answer from the reader's last snapshot, or
 * else from Qt's contents through foreignTypes() and readForeign(). Per-selection read numbers
 * discard answers that arrive after newer contents. Lending the primary selection swaps in a copy
 * of the clipboard and later restores the saved selection.
 */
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

QString mimeFor(std::string_view type) {
  return QString::fromStdString(clipboard_formats::mimeFor(type));
}

std::optional<std::string> typeFor(const QString& mime) {
  return clipboard_formats::typeFor(mime.toStdString());
}

Data toData(const QByteArray& bytes) {
  return Data(bytes.begin(), bytes.end());
}

QByteArray toBytes(const Data& data) {
  return QByteArray(reinterpret_cast<const char*>(data.data()),
                    static_cast<qsizetype>(data.size()));
}

// The types another application's contents offer, in the order items() reads them.
std::vector<std::string> foreignTypes(const QMimeData& mime) {
  std::vector<std::string> types;
  // Keeps the first place of each type, so text offered both by hasText() and by a format that
  // maps to string is listed once.
  auto add = [&types](std::string type) {
    if (std::find(types.begin(), types.end(), type) == types.end())
      types.push_back(std::move(type));
  };
  if (mime.hasText()) add(pasteboard_type::string);
  for (const QString& format : mime.formats()) {
    auto type = typeFor(format);
    if (!type) continue;
    // A format that maps to concealed is listed only when its bytes mark a secret; otherwise it is
    // skipped like an unknown format.
    if (*type == pasteboard_type::concealed &&
        !clipboard_formats::marksASecret(mime.data(format).toStdString()))
      continue;
    add(*type);
  }
  if (mime.hasImage()) add(pasteboard_type::png);
  if (mime.hasUrls()) add(pasteboard_type::fileURL);
  return types;
}

std::optional<Data> readForeign(const QMimeData& mime, std::string_view type) {
  if (type == pasteboard_type::string) {
    if (!mime.hasText()) return std::nullopt;
    auto text = mime.text().toUtf8();
    return toData(text);
  }
  if (type == pasteboard_type::fileURL) {
    if (!mime.hasUrls() || mime.urls().isEmpty()) return std::nullopt;
    // Of several URLs only the first is returned; items() therefore carries one file URL per
    // foreign item.
    return toData(mime.urls().front().toString().toUtf8());
  }
  const QString format = mimeFor(type);
  if (mime.hasFormat(format)) return toData(mime.data(format));
  // An image offered only in other formats is handed over as PNG.
  if (type == pasteboard_type::png && mime.hasImage()) {
    QByteArray png;
    QBuffer buffer(&png);
    // A failed PNG encoding falls through to nullopt, as if no image were offered.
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
    // retrieveData is const in QMimeData, hence the cast. Moving whenRead out means it is posted
    // at most once, and posting it queued runs it on a later turn rather than inside Qt's answer
    // to the requester. If owner is gone, nothing is posted, but read is still set.
    auto* self = const_cast<PublishedMimeData*>(this);
    if (!read && owner && whenRead)
      QMetaObject::invokeMethod(owner.data(), std::move(self->whenRead), Qt::QueuedConnection);
    self->read = true;
    return QMimeData::retrieveData(format, type);
  }
};

PasteboardItem readForeign(const QMimeData& mime) {
  // Types whose data cannot be read are left out, so the item may come back empty.
  PasteboardItem item;
  for (const auto& type : foreignTypes(mime))
    if (auto data = readForeign(mime, type)) item.setData(std::move(*data), type);
  return item;
}

// Sets the items on the contents as the clipboard carries them: the first item's
// formats, and the file URLs of every item.
void fill(QMimeData& mime, const std::vector<PasteboardItem>& items) {
  QList<QUrl> urls;
  // For example, items {string, png} and {fileURL, string} give the first item's text and PNG plus
  // one URL from the second item; the second item's string is dropped.
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (const auto& r : items[i].representations()) {
      if (!r.data) continue;
      if (r.type == pasteboard_type::fileURL) {
        urls.append(QUrl(QString::fromUtf8(toBytes(*r.data))));
      } else if (i > 0) {
        continue;  // one set of formats: the first item's
      } else if (r.type == pasteboard_type::string) {
        mime.setText(QString::fromUtf8(toBytes(*r.data)));
      } else {
        mime.setData(mimeFor(r.type), toBytes(*r.data));
      }
    }
  }
  if (!urls.isEmpty()) mime.setUrls(urls);
}

// Contents Qt reads from their owner on demand, waiting for it: another program's.
bool isOthers(const QMimeData* mime) {
  // Tested by class name, so a null pointer or contents set by this process count as not another
  // program's.
  return mime && mime->inherits("QInternalMimeData");
}

}  // namespace

QtPasteboard::QtPasteboard(QClipboard* clipboard)
    : clipboard_(clipboard ? clipboard : QGuiApplication::clipboard()) {
  // context_ is the receiver, so the connection ends when the pasteboard is destroyed.
  QObject::connect(clipboard_, &QClipboard::changed, &context_, [this](QClipboard::Mode mode) {
    // With a reader, the reader tells of other programs' copies.
    if (mode != QClipboard::Clipboard || reader_) return;
    foreignOwner(SelectionReader::Selection::clipboard);
  });
}

void QtPasteboard::setSelectionReader(SelectionReader* reader) {
  reader_ = reader;
  if (!reader_) return;
  // alive_ dies with the pasteboard; the weak copy stops a reader that outlives it from calling
  // into freed memory.
  reader_->onNewOwner = [this, alive = std::weak_ptr(alive_)](SelectionReader::Selection s) {
    if (!alive.expired()) foreignOwner(s);
  };
  // What is there already is read too; it counts as a change once read.
  if (!ownsContents()) startReading(SelectionReader::Selection::clipboard);
  startReading(SelectionReader::Selection::primary);
}

QtPasteboard::ForeignRead& QtPasteboard::foreign(SelectionReader::Selection selection) {
  return selection == SelectionReader::Selection::clipboard ? clipboardRead_ : primaryRead_;
}

void QtPasteboard::foreignOwner(SelectionReader::Selection selection) {
  // A new primary owner only refreshes the snapshot; it is not a change of the pasteboard, so
  // changeCount_ stays.
  if (selection == SelectionReader::Selection::primary) {
    startReading(selection);
    return;
  }
  // Pending contents of ours are newer and replace these at once.
  if (ownsContents()) return;
  // Another application's contents: ours are gone.
  items_.clear();
  published_ = nullptr;
  ++changeCount_;
  if (reader_) startReading(selection);
}

void QtPasteboard::startReading(SelectionReader::Selection selection) {
  ForeignRead& state = foreign(selection);
  // Each read gets a new number. For example, a read starts as 3, then changed() bumps the number
  // to 4, so the answer for 3 is ignored.
  const std::uint64_t read = ++state.read;
  state.item = {};
  const bool clipboard = selection == SelectionReader::Selection::clipboard;
  reader_->read(selection, clipboard,
                [this, selection, read,
                 alive = std::weak_ptr(alive_)](std::optional<SelectionReader::Formats> formats) {
                  if (alive.expired()) return;
                  ForeignRead& answered = foreign(selection);
                  if (answered.read != read) return;  // a newer copy, or ours, came since
                  if (formats) answered.item = clipboard_formats::itemFrom(*formats);
                  // The clipboard counts as changed a second time when its read is answered, even
                  // if nothing could be read and the item stays empty.
                  if (selection == SelectionReader::Selection::clipboard) ++changeCount_;
                });
}

bool QtPasteboard::ownsContents() const {
  // published_ is a QPointer, so it becomes null once the clipboard deletes our data; the
  // comparison then fails rather than matching a new object at the same address.
  return pending_ ||
         (published_ && clipboard_->mimeData(QClipboard::Clipboard) == published_.data());
}

void QtPasteboard::beginWrite() {
  ++openWrites_;
}

void QtPasteboard::endWrite() {
  // Only the outermost endWrite() publishes: begin, begin, end, end publishes once. An unmatched
  // endWrite() does nothing.
  if (openWrites_ > 0 && --openWrites_ == 0 && pending_) publish();
}

void QtPasteboard::changed() {
  pending_ = true;
  ++changeCount_;
  // A read of another program's copy under way is of contents no longer there.
  ++clipboardRead_.read;
  clipboardRead_.item = {};
  // publishQueued_ keeps it to one posted publish per turn: two setData() calls outside a write
  // post once and publish once.
  if (openWrites_ > 0 || publishQueued_) return;
  // A writer that does not say where its write ends: the end of this turn.
  publishQueued_ = true;
  QMetaObject::invokeMethod(
      &context_,
      [this] {
        publishQueued_ = false;
        // Checked again, since endWrite() may already have published, or a write may have opened
        // since the post.
        if (pending_ && openWrites_ == 0) publish();
      },
      Qt::QueuedConnection);
}

void QtPasteboard::publish() {
  pending_ = false;
  auto* mime = new PublishedMimeData;
  mime->owner = &context_;
  // Captured as a QPointer, so a callback of contents the clipboard has since deleted or replaced
  // does nothing.
  mime->whenRead = [this, mime = QPointer<QMimeData>(mime)] {
    // Only a read of what is still the newest counts.
    if (mime && mime == published_ && onContentsRead) onContentsRead();
  };
  fill(*mime, items_);
  published_ = mime;
  // From here the clipboard deletes mime when it is replaced; this object keeps only the QPointer.
  clipboard_->setMimeData(mime, QClipboard::Clipboard);  // takes ownership
}

bool QtPasteboard::contentsReadByOthers() const {
  if (pending_) return false;  // not even offered yet
  if (!ownsContents()) return true;
  // The cast holds because, with pending_ false, ownership means published_ is set, and publish()
  // only ever stores a PublishedMimeData there.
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
  // Items are appended to our own contents but replace another program's.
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
  if (reader_) {
    // With a reader, Qt's clipboard is never asked; the snapshot stays empty until the reader
    // answers.
    if (clipboardRead_.item.empty()) return {};
    return {clipboardRead_.item};
  }
  const QMimeData* mime = clipboard_->mimeData(QClipboard::Clipboard);
  if (!mime) return {};
  auto item = readForeign(*mime);
  if (item.empty()) return {};
  return {std::move(item)};
}

}  // namespace orlune::platform

namespace orlune::platform {

std::vector<std::string> QtPasteboard::types() const {
  if (ownsContents()) return items_.empty() ? std::vector<std::string>{} : items_.front().types();
  if (reader_) return clipboardRead_.item.types();
  const QMimeData* mime = clipboard_->mimeData(QClipboard::Clipboard);
  return mime ? foreignTypes(*mime) : std::vector<std::string>{};
}

std::optional<Data> QtPasteboard::data(std::string_view type) const {
  if (ownsContents()) return Pasteboard::data(type);
  if (reader_) return clipboardRead_.item.data(type);
  const QMimeData* mime = clipboard_->mimeData(QClipboard::Clipboard);
  return mime ? readForeign(*mime, type) : std::nullopt;
}

std::optional<std::string> QtPasteboard::string(std::string_view type) const {
  if (ownsContents()) return Pasteboard::string(type);
  auto bytes = data(type);
  if (!bytes) return std::nullopt;
  // Only foreign bytes are sanitized as UTF-8; our own strings go through the base class
  // unchanged.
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
    // Unlike PublishedMimeData, this has no owner pointer; the callback is posted to the
    // application object.
    if (!read && whenRead)
      QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(self->whenRead),
                                Qt::QueuedConnection);
    self->read = true;
    return QMimeData::retrieveData(format, type);
  }
};

// A copy of every format, so the contents outlive their owner's keeping them.
std::unique_ptr<QMimeData> copyOf(const QMimeData* mime) {
  auto copy = std::make_unique<QMimeData>();
  // data() on another program's contents asks that program for each format in turn, waiting for
  // each answer.
  if (mime)
    for (const QString& format : mime->formats()) copy->setData(format, mime->data(format));
  return copy;
}

}  // namespace

std::unique_ptr<QMimeData> QtPasteboard::copyWithoutWaiting(QClipboard::Mode mode) const {
  const QMimeData* mime = clipboard_->mimeData(mode);
  // Our own contents, or any contents when there is no reader, are copied directly.
  if (!reader_ || !isOthers(mime)) return copyOf(mime);
  // Another program's: as far as it has been read.
  const ForeignRead& read = mode == QClipboard::Selection ? primaryRead_ : clipboardRead_;
  auto copy = std::make_unique<QMimeData>();
  if (!read.item.empty()) fill(*copy, {read.item});
  return copy;
}

std::uint64_t QtPasteboard::lendPrimarySelection(std::function<void()> whenRead) {
  // Without a primary selection the lend number still advances, and give-back then finds lent_
  // false and returns true.
  if (!clipboard_->supportsSelection()) return ++lends_;
  // Flushes an unpublished write so that the lent copy carries it.
  if (pending_ && openWrites_ == 0) publish();
  const bool lentStill =
      lent_ && lentSelection_ && clipboard_->mimeData(QClipboard::Selection) == lentSelection_.data();
  // On a repeated lend while our copy is still the selection, the person's selection saved by the
  // earlier lend is kept instead of saving our own copy over it.
  if (!lentStill) {
    personsSelection_ = copyWithoutWaiting(QClipboard::Selection);
    // An empty copy counts as no selection, so give-back clears the selection instead of restoring
    // nothing.
    if (personsSelection_ && personsSelection_->formats().isEmpty()) personsSelection_ = nullptr;
  }
  lent_ = true;
  // Copying what this program published is no read by another program.
  auto* ours = published_ && clipboard_->mimeData(QClipboard::Clipboard) == published_.data()
                   ? static_cast<PublishedMimeData*>(published_.data())
                   : nullptr;
  const bool wasRead = ours && ours->read;
  // Copying ours goes through retrieveData(); with whenRead moved out it posts nothing. read is
  // reset afterwards, so the copy does not count as a read by another program.
  std::function<void()> whenOursRead = ours ? std::move(ours->whenRead) : nullptr;
  auto lent = std::make_unique<LentMimeData>();
  if (auto contents = copyWithoutWaiting(QClipboard::Clipboard))
    for (const QString& format : contents->formats()) lent->setData(format, contents->data(format));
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
  // A stale number, or no lend outstanding, leaves nothing to give back.
  if (lend != lends_ || !lent_) return true;
  // Another program's selection made since is the person's newer one.
  const bool ours =
      lentSelection_ && clipboard_->mimeData(QClipboard::Selection) == lentSelection_.data();
  if (ours && !waitingIsOver && !static_cast<LentMimeData*>(lentSelection_.data())->read)
    return false;
  lent_ = false;
  // The saved selection is dropped even when another program has taken the selection; theirs stays
  // in place.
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
