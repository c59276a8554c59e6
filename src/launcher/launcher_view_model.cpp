/*
 * Turns launcher state into what the panel draws: list and card heights, row positions and hit
 * testing, scroll offsets, placeholders, and the icon, title and trailing label of each row kind.
 * Rows start below the list's top padding at a fixed pitch of rowHeight, and the last rowSpacing
 * of each row is the gap beneath it. rowTop(), rowAt() and centredScrollOffset() all rely on that
 * geometry. PointerSelection ignores small pointer jitter, and navigateBack() leaves a sub-mode on
 * the engine.
 */
#include "launcher/launcher_view_model.h"

#include <algorithm>
#include <cmath>

#include "launcher/launcher_engine.h"

namespace orlune::launcher::view {

double listHeight(std::size_t rowCount) {
  if (rowCount == 0) return 0;
  // More rows than maxVisibleRows still give the height of maxVisibleRows; the rest scroll.
  const auto shown = std::min<std::size_t>(rowCount, maxVisibleRows);
  return static_cast<double>(shown) * rowHeight + 2 * listPadding;
}

double cardHeight(std::size_t rowCount) {
  // With no rows the card is the search bar alone, with no divider and no list.
  if (rowCount == 0) return searchBarHeight;
  return searchBarHeight + dividerHeight + listHeight(rowCount);
}

double rowTop(std::size_t index) {
  return listPadding + static_cast<double>(index) * rowHeight;
}

// Finds the row under a y inside the list content. It subtracts the top padding, divides by the
// row pitch and floors to get the index. A point above the first row, past the last row or in a
// spacing gap gives no row.
std::optional<std::size_t> rowAt(double contentY, std::size_t rowCount) {
  const double y = contentY - listPadding;
  if (y < 0) return std::nullopt;
  const auto index = static_cast<std::size_t>(std::floor(y / rowHeight));
  // The spacing between two rows belongs to neither.
  if (index >= rowCount || y - static_cast<double>(index) * rowHeight >= rowHeight - rowSpacing)
    return std::nullopt;
  return index;
}

double centredScrollOffset(std::size_t index, std::size_t rowCount) {
  const double visible = listHeight(rowCount);
  // The content ends with the padding; the last row has no spacing under it.
  const double content =
      rowCount == 0 ? 0 : 2 * listPadding + static_cast<double>(rowCount) * rowHeight - rowSpacing;
  const double rowMiddle = rowTop(index) + (rowHeight - rowSpacing) / 2;
  // Puts the middle of the row's drawn part at the middle of the visible list. The clamp keeps the
  // list from scrolling above its top or past its end.
  return std::clamp(rowMiddle - visible / 2, 0.0, std::max(0.0, content - visible));
}

std::string_view searchPlaceholder(LauncherMode mode) {
  switch (mode) {
    case LauncherMode::main:
      return "Search apps and commands…";
    case LauncherMode::clipboardHistory:
      return "Search clipboard history…";
    case LauncherMode::fileSearch:
      return "Search files by name or contents…";
  }
  return "";
}

// Only the status row sets the last field; its symbol is an hourglass while files are being
// searched and the document magnifier otherwise.
RowIcon rowIcon(const LauncherItem& item, bool isSearchingFiles) {
  using Kind = LauncherItem::Kind;
  auto symbol = [](std::string_view name) {
    return RowIcon{RowIcon::Kind::symbol, std::string(name), false};
  };
  switch (item.kind()) {
    case Kind::app:
      return {RowIcon::Kind::appIcon, "app", false};
    case Kind::command:
      return symbol(item.commandValue()->symbol());
    case Kind::action: {
      const LauncherAction action = *item.actionValue();
      // Keep-awake has no symbol of its own, so it gets the cup picture instead.
      if (action == LauncherAction::caffeine) return {RowIcon::Kind::keepAwakeCup, "", false};
      return symbol(action.symbol());
    }
    case Kind::clipboardEntry:
      if (item.clipboardEntryValue()->isImage())
        return {RowIcon::Kind::clipboardThumbnail, "doc.on.clipboard", false};
      return symbol("doc.on.clipboard");
    case Kind::file:
      return {RowIcon::Kind::fileIcon, "doc", false};
    case Kind::fileSearch:
      return symbol("doc.text.magnifyingglass");
    case Kind::fileSearchStatus:
      return {RowIcon::Kind::symbol, isSearchingFiles ? "hourglass" : "doc.text.magnifyingglass",
              true};
    case Kind::snippet:
      if (item.snippetValue()->firstImage())
        return {RowIcon::Kind::snippetThumbnail, "text.quote", false};
      return symbol("text.quote");
    case Kind::screenshot:
      return symbol(item.screenshotValue()->symbol());
    case Kind::webSearch:
      return symbol("globe");
  }
  return symbol("");
}

// Each picture kind has its own side length; the final return answers only a value outside the
// listed kinds.
double pictureSide(RowIcon::Kind kind) {
  switch (kind) {
    case RowIcon::Kind::appIcon:
      return appIconSize;
    case RowIcon::Kind::fileIcon:
      return iconSize;
    case RowIcon::Kind::clipboardThumbnail:
    case RowIcon::Kind::snippetThumbnail:
      return thumbnailSize;
    case RowIcon::Kind::keepAwakeCup:
      return keepAwakeCupSize;
    case RowIcon::Kind::symbol:
      return symbolSize;
  }
  return symbolSize;
}

// Only the file row gets a second line, its parent folder; the status row sets the first flag
// instead.
RowText rowText(const LauncherItem& item) {
  using Kind = LauncherItem::Kind;
  switch (item.kind()) {
    case Kind::fileSearchStatus:
      return {item.name(), "", true, false};
    case Kind::file: {
      const FileSearchResult& file = *item.fileValue();
      return {file.name(), file.parentPath(), false, true};
    }
    case Kind::clipboardEntry: {
      // A clipboard row shows the start of its preview, limited by clipboardTitleBytes, and an
      // empty result shows as (blank).
      std::string preview = item.clipboardEntryValue()->previewStart(clipboardTitleBytes);
      return {preview.empty() ? "(blank)" : std::move(preview), "", false, false};
    }
    default:
      return {item.name(), "", false, false};
  }
}

// Every kind except the status row draws the selection highlight.
bool showsSelection(const LauncherItem& item) {
  return item.kind() != LauncherItem::Kind::fileSearchStatus;
}

std::string trailingLabel(const LauncherItem& item) {
  using Kind = LauncherItem::Kind;
  switch (item.kind()) {
    case Kind::app:
    case Kind::screenshot:
      return "Application";
    case Kind::command:
    case Kind::fileSearch:
    case Kind::webSearch:
      return "Command";
    case Kind::action:
      // Settings is the only action labelled Setting; the other actions are labelled Command.
      return *item.actionValue() == LauncherAction::settings ? "Setting" : "Command";
    case Kind::clipboardEntry: {
      const auto& entry = *item.clipboardEntryValue();
      if (entry.isImage()) return "Image";
      // A single-line text entry gets no label.
      if (entry.isMultiline()) return "Multi-line";
      return "";
    }
    case Kind::file:
      return "File";
    case Kind::fileSearchStatus:
      return "";
    case Kind::snippet:
      return "Snippet";
  }
  return "";
}

// A move of one point or less from the last accepted position, tested by squared distance, is
// ignored. The reference point changes only on an accepted move, so slow drift adds up and counts
// once it passes one point.
bool PointerSelection::moved(platform::Point p) {
  const double dx = p.x - last_.x, dy = p.y - last_.y;
  if (dx * dx + dy * dy <= 1) return false;
  last_ = p;
  return true;
}

bool navigateBack(LauncherEngine& engine) {
  // The main list has no sub-mode to leave, so false tells the caller the key was not used here.
  if (engine.mode.get() == LauncherMode::main) return false;
  engine.exitSubmode();
  return true;
}

}  // namespace orlune::launcher::view
