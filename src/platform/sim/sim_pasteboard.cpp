/*
 * Simulates the system pasteboard as a list of items with a change count. Writes through the
 * pasteboard interface raise the count, mark a report pending and schedule at most one flush on
 * the dispatch queue; every read flushes first, so a burst of writes yields one onEffect line that
 * describes the final contents. copyText, copyImage and copyItem act as another application
 * copying: they replace the contents and report at once with that application's name.
 */
#include "platform/sim/sim_pasteboard.h"

#include "platform/sim/sim_dispatch.h"
#include "platform/sim/sim_workspace.h"
#include "platform/text.h"
#include "platform/value_json.h"

namespace orlune::platform::sim {

namespace {

std::string quoted(std::string_view s) {
  std::string out;
  appendJsonString(out, s);
  return out;
}

std::string imageName(std::string_view type) {
  if (type == pasteboard_type::png) return "image/png";
  if (type == pasteboard_type::tiff) return "image/tiff";
  if (type == pasteboard_type::gif) return "image/gif";
  return "image/jpeg";
}

std::string describeItem(const PasteboardItem& item) {
  const auto& reps = item.representations();
  if (reps.empty()) return "empty item";
  // The representation a person would call the content: text, else an image, else
  // the first one with data.
  std::size_t main = reps.size();
  // For example, an item holding a PNG and then a string picks the string, and one holding only a
  // PNG and an empty marker type picks the PNG.
  for (std::size_t i = 0; i < reps.size() && main == reps.size(); ++i)
    if (reps[i].type == pasteboard_type::string && reps[i].data) main = i;
  for (std::size_t i = 0; i < reps.size() && main == reps.size(); ++i)
    if (pasteboard_type::isImage(reps[i].type) && reps[i].data) main = i;
  for (std::size_t i = 0; i < reps.size() && main == reps.size(); ++i)
    if (reps[i].data) main = i;

  std::string out;
  auto append = [&out](const std::string& part) { out += out.empty() ? part : " + " + part; };
  if (main < reps.size()) {
    const auto& r = reps[main];
    if (r.type == pasteboard_type::string) {
      append("text " + quoted(*item.string(r.type)));
    } else {
      append((pasteboard_type::isImage(r.type) ? imageName(r.type) : r.type) + " " +
             std::to_string(r.data->size()) + " bytes");
    }
  }
  // Every other representation is listed by its type, noting when it has no data or empty data, so
  // text plus an empty marker reads as text "hi" + marker some.type.
  for (std::size_t i = 0; i < reps.size(); ++i) {
    if (i == main) continue;
    const auto& r = reps[i];
    if (!r.data) {
      append(r.type + " (no data)");
    } else if (r.data->empty()) {
      append("marker " + r.type);
    } else {
      append(r.type);
    }
  }
  return out;
}

}  // namespace

std::string describePasteboard(const std::vector<PasteboardItem>& items) {
  if (items.empty()) return "empty";
  if (items.size() == 1) return describeItem(items.front());
  std::string out = std::to_string(items.size()) + " items: ";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "; " : "") + describeItem(items[i]);
  return out;
}

SimPasteboard::SimPasteboard(SimDispatch& dispatch) : dispatch_(dispatch) {}

SimPasteboard::~SimPasteboard() {
  // Resetting alive_ makes any flush task already queued find its weak pointer expired and return
  // without touching this object.
  alive_.reset();
}

std::int64_t SimPasteboard::changeCount() const {
  flush();
  return changeCount_;
}

std::int64_t SimPasteboard::clearContents() {
  flush();
  items_.clear();
  changed();
  return changeCount_;
}

std::int64_t SimPasteboard::declareTypes(const std::vector<std::string>& types) {
  flush();
  items_.assign(1, PasteboardItem(types));
  changed();
  return changeCount_;
}

bool SimPasteboard::writeItems(std::vector<PasteboardItem> items) {
  if (refusesWrites) return false;
  // Appends to the current items rather than replacing them.
  for (auto& item : items) items_.push_back(std::move(item));
  changed();
  return true;
}

bool SimPasteboard::setData(Data data, std::string_view type) {
  if (refusesWrites) return false;
  // With no item, makes an empty one; data always goes into the first item.
  if (items_.empty()) items_.emplace_back();
  items_.front().setData(std::move(data), type);
  changed();
  return true;
}

std::vector<PasteboardItem> SimPasteboard::items() const {
  flush();
  return items_;
}

std::vector<std::string> SimPasteboard::types() const {
  flush();
  return items_.empty() ? std::vector<std::string>{} : items_.front().types();
}

std::optional<Data> SimPasteboard::data(std::string_view type) const {
  flush();
  for (const auto& item : items_)
    if (auto bytes = item.data(type)) return bytes;
  return std::nullopt;
}

void SimPasteboard::copyText(const SimApplication& app, std::string_view text) {
  PasteboardItem item;
  item.setString(text, pasteboard_type::string);
  copyItem(app, std::move(item));
}

void SimPasteboard::copyImage(const SimApplication& app, Data bytes, std::string_view type) {
  PasteboardItem item;
  item.setData(std::move(bytes), type);
  copyItem(app, std::move(item));
}

void SimPasteboard::copyItem(const SimApplication& app, PasteboardItem item) {
  flush();
  items_.assign(1, std::move(item));
  // flush first reports any earlier writes, and then this copy is reported at once with the
  // application's name instead of through a queued flush.
  ++changeCount_;
  if (onEffect)
    onEffect("pasteboard: " + describePasteboard(items_) + " (copied in " +
             app.localizedName().value_or("?") + ")");
}

std::u16string SimPasteboard::pastedText() const {
  flush();
  for (const auto& item : items_)
    if (auto s = item.string(pasteboard_type::string)) return text::toUtf16(*s);
  std::u16string attachments;
  for (const auto& item : items_) {
    for (const auto& r : item.representations())
      if (pasteboard_type::isImage(r.type) && r.data) {
        // Image-only contents paste as one object replacement character for each item that holds
        // an image; any text item wins over images.
        attachments += u'\uFFFC';
        break;
      }
  }
  return attachments;
}

void SimPasteboard::changed() {
  ++changeCount_;
  pending_ = true;
  // Only the first change since the last flush queues a task; later changes just set pending_.
  if (flushScheduled_) return;
  flushScheduled_ = true;
  std::weak_ptr<bool> alive = alive_;
  dispatch_.async([this, alive] {
    if (!alive.lock()) return;
    flushScheduled_ = false;
    flush();
  });
}

void SimPasteboard::flush() const {
  // Clears pending_ before calling onEffect, so a callback that reads the pasteboard does not
  // report the same batch twice.
  if (!pending_) return;
  pending_ = false;
  if (onEffect) onEffect("pasteboard: " + describePasteboard(items_));
}

}  // namespace orlune::platform::sim
