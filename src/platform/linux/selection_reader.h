#pragma once
// Other programs' selections, read without ever waiting on their owners: the clipboard,
// and the primary selection that terminals paste. Answers come on a later turn of the
// event loop, and each request to an owner has a bound, so an owner that has frozen or
// answers late costs nothing but its own copy.

#include <functional>
#include <optional>

#include "platform/linux/clipboard_formats.h"

namespace orlune::platform {

class SelectionReader {
 public:
  enum class Selection { clipboard, primary };
  using Formats = clipboard_formats::Formats;
  // Absent when the copy could not be read in time, or when its hint marks a secret or
  // could not be read (it may hide one).
  using Answer = std::function<void(std::optional<Formats>)>;

  virtual ~SelectionReader() = default;

  // Told on a later turn whenever another program takes the selection, or its owner
  // goes; never for this program's own.
  std::function<void(Selection)> onNewOwner;

  // Reads what the selection's owner holds now: its list of formats, then its hint when
  // it offers one, then what clipboard_formats::formatsToRead chooses (images only when
  // asked for). A new read of the same selection ends the one before without an answer.
  virtual void read(Selection selection, bool images, Answer answer) = 0;
};

}  // namespace orlune::platform
