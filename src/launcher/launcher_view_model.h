#pragma once
// What the launcher's card shows, apart from how it is drawn: its measures, the search
// field's placeholder, each row's icon, texts and trailing label, the hover rule and
// the back navigation. Coordinates are the card's own points, y down.

#include <optional>
#include <string>
#include <string_view>

#include "launcher/launcher_item.h"
#include "launcher/launcher_types.h"
#include "platform/geometry.h"

namespace orlune::launcher {

class LauncherEngine;

namespace view {

inline constexpr double cardWidth = 640;
inline constexpr double cardCorner = 18;
inline constexpr double searchBarHeight = 62;
inline constexpr double searchBarPadding = 19;
inline constexpr double searchBarSpacing = 13;
inline constexpr double searchFieldHeight = 34;
inline constexpr double searchFontSize = 25;
inline constexpr double dividerHeight = 1;
inline constexpr int maxVisibleRows = 8;
inline constexpr double rowHeight = 42;  // a row with the spacing under it
inline constexpr double rowSpacing = 2;
inline constexpr double listPadding = 6;
inline constexpr double rowPadding = 11;
inline constexpr double rowCorner = 8;
inline constexpr double rowContentSpacing = 12;
inline constexpr double iconSize = 28;
inline constexpr double appIconSize = 32;
inline constexpr double thumbnailSize = 24;
inline constexpr double thumbnailCorner = 4;
inline constexpr double symbolSize = 20;
inline constexpr double keepAwakeCupSize = 22;
inline constexpr double titleFontSize = 15;
inline constexpr double subtitleFontSize = 11;
inline constexpr double labelFontSize = 11;
inline constexpr double selectedLabelOpacity = 0.65;
inline constexpr double scrollDuration = 0.12;
inline constexpr double refocusDelay = 0.03;

// The three colours of the selected row, components out of 255.
struct Colour {
  int red = 0, green = 0, blue = 0;
  double opacity = 1;
  friend bool operator==(const Colour&, const Colour&) = default;
};
namespace palette {
inline constexpr Colour yellow{232, 197, 71, 1};  // the selected row's background
inline constexpr Colour ink{20, 20, 20, 1};       // text and symbols on it
inline constexpr Colour selectedSecondary{20, 20, 20, selectedLabelOpacity};  // its label
}  // namespace palette
// The search field's caret: white, whatever lies under it.
inline constexpr Colour caretColour{255, 255, 255, 1};

// The result list: min(8, n) rows of 42 and the padding; nothing without rows.
double listHeight(std::size_t rowCount);
// The card: the search bar alone without rows, else bar, divider and list.
double cardHeight(std::size_t rowCount);
// The top of row i inside the list's content, and the row under a content point.
double rowTop(std::size_t index);
std::optional<std::size_t> rowAt(double contentY, std::size_t rowCount);
// The list's scroll offset that puts row i in the middle of the visible list, kept
// within what the content allows.
double centredScrollOffset(std::size_t index, std::size_t rowCount);

std::string_view searchPlaceholder(LauncherMode mode);

// The row's icon: a picture of its own or a drawn symbol.
struct RowIcon {
  enum class Kind {
    appIcon,             // the application's icon, 32 square in the 28 box
    fileIcon,            // the file's icon, 28 square
    symbol,              // a named symbol in the symbol style
    keepAwakeCup,        // the keep-awake cup, coloured like a symbol
    clipboardThumbnail,  // the entry's thumbnail; the clipboard symbol until it comes
    snippetThumbnail,    // the snippet's first image; the quote symbol when it fails
  };
  Kind kind = Kind::symbol;
  std::string symbol;  // the symbol drawn, or drawn in place of a missing picture
  // Secondary even in a selected row, which otherwise draws symbols in ink.
  bool alwaysSecondary = false;
  friend bool operator==(const RowIcon&, const RowIcon&) = default;
};
RowIcon rowIcon(const LauncherItem& item, bool isSearchingFiles);
// The side of the icon's own picture, centred in the 28-point icon box: an
// application's icon overhangs it, thumbnails sit inside it. Symbols are drawn at 20
// (the keep-awake cup at 22).
double pictureSide(RowIcon::Kind kind);

struct RowText {
  std::string title;
  std::string subtitle;  // a file's folder; empty for other rows
  bool secondary = false;     // drawn in the secondary colour (status rows)
  bool elideMiddle = false;   // file names and folders keep both ends
  friend bool operator==(const RowText&, const RowText&) = default;
};
// A clipboard entry's row shows the start of its text, one line: more than the widest row
// holds, and never more, however long the text.
inline constexpr std::size_t clipboardTitleBytes = 512;
RowText rowText(const LauncherItem& item);

// Empty when the row has none.
std::string trailingLabel(const LauncherItem& item);

// A status row ("Searching files…") is no result: selected, it still does not show
// the yellow of the selection, on which its secondary text would hardly read.
bool showsSelection(const LauncherItem& item);

// A row selects itself under the pointer only after the pointer really moved: a list
// that scrolls under a resting pointer, or a card that opens under it, selects nothing.
class PointerSelection {
 public:
  void reset(platform::Point pointer) { last_ = pointer; }
  // True, remembering the point, when it lies more than one point from the last one.
  bool moved(platform::Point pointer);
  platform::Point last() const { return last_; }

 private:
  platform::Point last_{0, 0};
};

// Back from a sub-mode (Escape, Backspace in an empty field, the back button): true
// when handled; in the main mode nothing happens and the key goes on.
bool navigateBack(LauncherEngine& engine);

}  // namespace view
}  // namespace orlune::launcher
