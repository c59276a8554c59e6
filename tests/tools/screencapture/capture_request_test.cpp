/*
 * Checks that parseArguments turns a screenshot argument list into a CaptureRequest holding a
 * mode, a window number, a flag and an output path, or else into an error message. An accepted
 * list must equal the expected request field for field. A rejected list has no request, and its
 * error only has to contain the expected phrase.
 */
#include "tools/screencapture/capture_request.h"

#include <gtest/gtest.h>

namespace orlune::screencapture {
namespace {

using Args = std::vector<std::string>;

TEST(CaptureArguments, TheActionsListsReadAsTheirCaptures) {
  const std::string p = "/run/user/1000/orlune/orlune-screenshot-placeholder.png";
  // The bool is true exactly when -u appears. -W is accepted before or after -i. The largest
  // window number accepted here is 4294967295, while the next test rejects 4294967296, so the
  // number has to fit in 32 unsigned bits.
  struct Case {
    Args arguments;
    CaptureRequest expected;
  } cases[] = {
      {{"-u", p}, {CaptureMode::fullScreen, 0, true, p}},
      {{"-i", "-u", p}, {CaptureMode::area, 0, true, p}},
      {{"-i", "-W", "-u", p}, {CaptureMode::window, 0, true, p}},
      {{"-l", "4711", "-u", p}, {CaptureMode::windowById, 4711, true, p}},
      {{"-l", "4294967295", p}, {CaptureMode::windowById, 4294967295u, false, p}},
      {{"-W", "-i", p}, {CaptureMode::window, 0, false, p}},
  };
  for (const auto& c : cases) {
    auto parsed = parseArguments(c.arguments);
    // ASSERT stops this test at the first list that fails to parse, printing its error, because
    // the dereference on the next line needs a request.
    ASSERT_TRUE(parsed.request) << parsed.error;
    EXPECT_EQ(*parsed.request, c.expected) << c.arguments.front();
  }
}

TEST(CaptureArguments, WrongListsSayWhy) {
  struct Case {
    Args arguments;
    const char* says;
  } cases[] = {
      {{}, "no file"},
      {{"-u"}, "no file"},
      {{"-u", ""}, "no file"},
      {{"a.png", "b.png"}, "more than one file"},
      {{"-W", "a.png"}, "-W needs -i"},
      {{"-l"}, "needs a window number"},
      {{"-l", "0", "a.png"}, "not a window number: 0"},
      {{"-l", "12x", "a.png"}, "not a window number"},
      {{"-l", "-5", "a.png"}, "not a window number"},
      {{"-l", "4294967296", "a.png"}, "not a window number"},
      {{"-i", "-l", "5", "a.png"}, "-l cannot go with -i"},
      {{"-x", "a.png"}, "unknown option -x"},
  };
  for (const auto& c : cases) {
    auto parsed = parseArguments(c.arguments);
    EXPECT_FALSE(parsed.request);
    // This is a substring check, so "not a window number: 0" also satisfies cases that give only
    // the bare phrase.
    EXPECT_NE(parsed.error.find(c.says), std::string::npos) << parsed.error;
  }
}

}  // namespace
}  // namespace orlune::screencapture
