/*
 * Fixes the order of the screenshot commands and each one's raw value, title and symbol. It also
 * checks that fromRawValue maps text back to a command only on an exact match.
 */
#include "screenshot/screenshot_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <unordered_set>

namespace orlune::screenshot {
namespace {

using C = ScreenshotCommand::Case;

TEST(ScreenshotCommand, TableInDeclarationOrder) {
  struct Row {
    const char *raw, *title, *symbol;
  };
  const Row rows[] = {
      {"area", "Capture Area", "selection.pin.in.out"},
      {"window", "Capture Window", "macwindow"},
      {"fullScreen", "Capture Full Screen", "display"},
      {"timed", "Timed Capture", "timer"},
      {"timedArea", "Timed Capture Area", "timer"},
      {"timedWindow", "Timed Capture Window", "timer"},
      {"openScreenshotApp", "Open Screenshot Tool", "camera.viewfinder"},
  };
  const auto& all = ScreenshotCommand::allCases();
  ASSERT_EQ(all.size(), std::size(rows));
  // Counting through a hash set shows that no two commands compare equal.
  std::unordered_set<ScreenshotCommand> distinct;
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].rawValue(), rows[i].raw);
    EXPECT_EQ(all[i].title(), rows[i].title);
    EXPECT_EQ(all[i].symbol(), rows[i].symbol);
    // fromRawValue returns the same command the table lists at that position.
    EXPECT_EQ(ScreenshotCommand::fromRawValue(rows[i].raw), all[i]);
    distinct.insert(all[i]);
  }
  EXPECT_EQ(distinct.size(), all.size());
  EXPECT_EQ(all.front(), ScreenshotCommand(C::area));
  EXPECT_EQ(all.back(), ScreenshotCommand(C::openScreenshotApp));
}

TEST(ScreenshotCommand, OnlyExactRawValuesAreCommands) {
  // These differ from real raw values only by case, spacing, a prefix or a trailing NUL, and each
  // one is refused.
  for (const std::string& raw : std::vector<std::string>{"Area", "AREA", "fullscreen", " area", "area ", "timedwindow", "",
                          "screenshot:area", std::string("area\0", 5)})
    EXPECT_FALSE(ScreenshotCommand::fromRawValue(raw)) << raw;
}

}  // namespace
}  // namespace orlune::screenshot
