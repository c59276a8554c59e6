#pragma once
// The simulated general pasteboard. Each write is reported once it is complete: at
// the next read, the next clearing, or the end of the main queue's turn, whichever
// comes first, so a clear-declare-set sequence reads as one line. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pasteboard.h"

namespace orlune::platform::sim {

class SimDispatch;
class SimApplication;

// One line for the contents, e.g. `text "hi" + marker com.example.mark`,
// `image/png 1234 bytes + public.tiff`, several items joined by "; ".
std::string describePasteboard(const std::vector<PasteboardItem>& items);

class SimPasteboard final : public Pasteboard {
 public:
  explicit SimPasteboard(SimDispatch& dispatch);
  ~SimPasteboard() override;

  std::int64_t changeCount() const override;
  std::int64_t clearContents() override;
  std::int64_t declareTypes(const std::vector<std::string>& types) override;
  bool writeItems(std::vector<PasteboardItem> items) override;
  bool setData(Data data, std::string_view type) override;
  std::vector<PasteboardItem> items() const override;
  // Without a copy of every item.
  std::vector<std::string> types() const override;
  std::optional<Data> data(std::string_view type) const override;

  // What an application does when the person presses Command-C in it.
  void copyText(const SimApplication& app, std::string_view text);
  void copyImage(const SimApplication& app, Data bytes,
                 std::string_view type = pasteboard_type::png);
  // An item of several representations (an image with its text, say).
  void copyItem(const SimApplication& app, PasteboardItem item);

  // While set, writes of this program's (setting data, writing items) are refused
  // and change nothing, as when the pasteboard's owner cannot take them.
  bool refusesWrites = false;

  // What a text view inserts on Command-V: the plain text of the first item holding
  // one; otherwise an attachment character (U+FFFC) per image item; else nothing.
  std::u16string pastedText() const;

  // Called with one line per completed write, e.g. `pasteboard: text "hello"`.
  std::function<void(const std::string&)> onEffect;

 private:
  void changed();
  void flush() const;

  SimDispatch& dispatch_;
  std::vector<PasteboardItem> items_;
  std::int64_t changeCount_ = 0;
  mutable bool pending_ = false;
  bool flushScheduled_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlune::platform::sim
