/*
 * Maps each of the seven cases to its raw value, title and symbol through one table indexed by the
 * case's number, and builds the list of all cases once for lookups by raw value.
 */
#include "screenshot/screenshot_command.h"

namespace orlune::screenshot {
namespace {

struct Row {
  std::string_view raw, title, symbol;
};

// Rows must stay in the order of Case: row() picks a row by the case's underlying number, so
// reordering here would give a command another command's raw value.
constexpr std::array<Row, ScreenshotCommand::count> table{{
    {"area", "Capture Area", "selection.pin.in.out"},
    {"window", "Capture Window", "macwindow"},
    {"fullScreen", "Capture Full Screen", "display"},
    {"timed", "Timed Capture", "timer"},
    {"timedArea", "Timed Capture Area", "timer"},
    {"timedWindow", "Timed Capture Window", "timer"},
    {"openScreenshotApp", "Open Screenshot Tool", "camera.viewfinder"},
}};

const Row& row(ScreenshotCommand c) { return table[static_cast<std::size_t>(c.value())]; }

}  // namespace

const std::array<ScreenshotCommand, ScreenshotCommand::count>& ScreenshotCommand::allCases() {
  static const std::array<ScreenshotCommand, count> all = [] {
    // ScreenshotCommand has no default constructor, so the array starts filled with area and is
    // then overwritten by index.
    std::array<ScreenshotCommand, count> a{Case::area, Case::area, Case::area, Case::area,
                                           Case::area, Case::area, Case::area};
    for (std::size_t i = 0; i < count; ++i) a[i] = ScreenshotCommand(static_cast<Case>(i));
    return a;
  }();
  return all;
}

std::optional<ScreenshotCommand> ScreenshotCommand::fromRawValue(std::string_view raw) {
  for (auto c : allCases())
    if (c.rawValue() == raw) return c;
  return std::nullopt;
}

std::string_view ScreenshotCommand::rawValue() const { return row(*this).raw; }
std::string_view ScreenshotCommand::title() const { return row(*this).title; }
std::string_view ScreenshotCommand::symbol() const { return row(*this).symbol; }

}  // namespace orlune::screenshot
