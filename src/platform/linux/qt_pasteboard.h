#pragma once
// The general pasteboard over the desktop clipboard. The clipboard holds one set of
// MIME formats, so what this program writes is kept here whole (several items,
// declared types) while it still owns the clipboard, and handed to others as the first
// item's formats plus the file URLs of every item. Other applications' contents are
// read back as one item. Known types map to their MIME types; any other type travels
// under its own name after customMimePrefix.
//
// Each write is handed to the clipboard once, complete: the steps of a write between
// beginWrite() and endWrite() are gathered and published when it ends; steps outside
// one are published together at the end of the current turn of the event loop. Until
// then reads here see the pending contents.

#include <QClipboard>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/linux/clipboard_formats.h"
#include "platform/linux/selection_reader.h"
#include "platform/pasteboard.h"

namespace orlune::platform {

class QtPasteboard final : public Pasteboard {
 public:
  static constexpr const char* customMimePrefix = clipboard_formats::customMimePrefix;

  // The application's clipboard when none is given.
  explicit QtPasteboard(QClipboard* clipboard = nullptr);

  std::int64_t changeCount() const override { return changeCount_; }
  std::int64_t clearContents() override;
  std::int64_t declareTypes(const std::vector<std::string>& types) override;
  bool writeItems(std::vector<PasteboardItem> items) override;
  bool setData(Data data, std::string_view type) override;
  std::vector<PasteboardItem> items() const override;
  // Another application's contents are read one representation at a time: the types
  // come from the list of formats alone, and only the asked-for data is fetched.
  std::vector<std::string> types() const override;
  std::optional<Data> data(std::string_view type) const override;
  std::optional<std::string> string(std::string_view type) const override;
  void beginWrite() override;
  void endWrite() override;
  // Set once another program asks for any format of what this one published.
  bool contentsReadByOthers() const override;
  // Called on a later turn of the event loop when another program first reads what
  // this one last published.
  std::function<void()> onContentsRead;

  // Terminals paste the primary selection. For one paste it carries what the clipboard
  // holds; the number of this lend. whenRead is called on a later turn of the event
  // loop once another program has read it.
  std::uint64_t lendPrimarySelection(std::function<void()> whenRead = {});
  // The person's primary selection comes back after the lend of that number, unless a
  // later lend is under way or another program has taken the selection since. False,
  // and nothing done, while the terminal has not yet read the lent contents, unless
  // waiting is over.
  bool givePrimarySelectionBack(std::uint64_t lend, bool waitingIsOver);

  // From now on other programs' contents are read through the reader alone, never
  // through Qt's clipboard, which waits for an owner that does not answer: a new copy
  // counts as a change at once, with nothing in it, and again once it has been read,
  // with what could be read in time. The person's primary selection is read ahead the
  // same way, for the terminals' paste to give back.
  void setSelectionReader(SelectionReader* reader);

 private:
  // Another program's selection as the reader has read it: empty until read, and when
  // nothing of it could be read in time.
  struct ForeignRead {
    PasteboardItem item;
    std::uint64_t read = 0;  // the number of the read under way, or last answered
  };
  ForeignRead& foreign(SelectionReader::Selection selection);
  void startReading(SelectionReader::Selection selection);
  void foreignOwner(SelectionReader::Selection selection);
  // A copy of the selection's contents, without waiting on another program for them.
  std::unique_ptr<QMimeData> copyWithoutWaiting(QClipboard::Mode mode) const;
  void changed();
  void publish();
  bool ownsContents() const;

  QClipboard* clipboard_;
  std::vector<PasteboardItem> items_;
  // Cleared when the clipboard drops our data, so a later one at the same address is
  // never taken for ours.
  QPointer<QMimeData> published_;
  std::int64_t changeCount_ = 0;
  int openWrites_ = 0;
  // Changed here and not yet handed to the clipboard.
  bool pending_ = false;
  bool publishQueued_ = false;
  // While the primary selection is lent: what it held before (null when nothing), and
  // the copy of the clipboard it carries.
  std::unique_ptr<QMimeData> personsSelection_;
  QPointer<QMimeData> lentSelection_;
  bool lent_ = false;
  std::uint64_t lends_ = 0;
  SelectionReader* reader_ = nullptr;
  ForeignRead clipboardRead_, primaryRead_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  QObject context_;
};

}  // namespace orlune::platform
