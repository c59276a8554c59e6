/*
 * Tests PasteboardItem on its own and the simulated general pasteboard installed in the test
 * desktop. An item keeps its types in the order they were first declared or set, and a type can be
 * declared before it has data. The pasteboard fixture collects each line the simulator reports
 * through onEffect. This lets the tests check how a run of writes is summed up as one line once it
 * is complete. Reads are expected to leave the change count alone.
 */
#include "platform/pasteboard.h"

#include <gtest/gtest.h>

#include "platform/services.h"
#include "support/sim_fixture.h"

namespace orlune::platform {
namespace {

namespace pt = pasteboard_type;

// Only the name is set; every other trait keeps its default.
sim::AppTraits app(std::string name) {
  sim::AppTraits traits;
  traits.name = std::move(name);
  return traits;
}

Data bytes(std::initializer_list<std::uint8_t> b) {
  return Data(b);
}

TEST(PasteboardItemTest, KeepsTypesInOrderAndReplacesInPlace) {
  PasteboardItem item({pt::png, pt::tiff});
  EXPECT_EQ(item.types(), (std::vector<std::string>{pt::png, pt::tiff}));
  // A declared type is listed but has no data, so data() returns nothing rather than empty bytes.
  EXPECT_FALSE(item.data(pt::png));  // declared only

  item.setData(bytes({1, 2}), pt::tiff);
  item.setString("x", "com.example.mark");
  // Setting an existing type replaces its data in its old place; only the new mark type is
  // appended.
  item.setData(bytes({9}), pt::png);
  EXPECT_EQ(item.types(), (std::vector<std::string>{pt::png, pt::tiff, "com.example.mark"}));
  EXPECT_EQ(item.data(pt::png), bytes({9}));
  EXPECT_EQ(item.string("com.example.mark"), "x");
  EXPECT_FALSE(item.data(pt::gif));
}

TEST(PasteboardItemTest, PropertyListRoundTripsAndRejectsOtherData) {
  PasteboardItem item;
  item.setPropertyList({"/tmp/a b.png", "/tmp/\"c\".gif"}, pt::filenames);
  EXPECT_EQ(item.propertyList(pt::filenames),
            (std::vector<std::string>{"/tmp/a b.png", "/tmp/\"c\".gif"}));
  // Only a complete array of strings reads back. Empty input, an object, an array holding a
  // number, a cut-off array and plain text all give nothing.
  for (const char* bad : {"", "{}", "[1]", "[\"a\",", "not json"}) {
    std::string s = bad;
    EXPECT_FALSE(propertyListReading(Data(s.begin(), s.end()))) << bad;
  }
}

class SimPasteboardTest : public testing::SimDesktopTest {
 protected:
  SimPasteboardTest() {
    // Every reported line is kept in order for the tests to compare.
    pasteboard.onEffect = [this](const std::string& line) { effects.push_back(line); };
  }
  sim::SimPasteboard& pasteboard = desktop.pasteboard;
  std::vector<std::string> effects;
};

TEST_F(SimPasteboardTest, IsTheInstalledGeneralPasteboard) {
  EXPECT_EQ(services().pasteboard, &desktop.pasteboard);
}

TEST_F(SimPasteboardTest, ChangeCountMovesOnEveryChange) {
  auto start = pasteboard.changeCount();
  // clearContents and declareTypes return the new count, and each change adds exactly one.
  EXPECT_EQ(pasteboard.clearContents(), start + 1);
  pasteboard.setString("a", pt::string);
  EXPECT_EQ(pasteboard.changeCount(), start + 2);
  EXPECT_EQ(pasteboard.declareTypes({pt::string}), start + 3);
  pasteboard.writeItems({PasteboardItem()});
  EXPECT_EQ(pasteboard.changeCount(), start + 4);
  auto notes = desktop.workspace.launch(app("Notes"));
  // A copy made inside an application counts as one change too.
  pasteboard.copyText(*notes, "b");
  EXPECT_EQ(pasteboard.changeCount(), start + 5);
  pasteboard.items();
  pasteboard.string(pt::string);
  EXPECT_EQ(pasteboard.changeCount(), start + 5);  // reading changes nothing
}

TEST_F(SimPasteboardTest, ItemsRoundTripAndReadingsTakeTheFirstItemHoldingTheType) {
  PasteboardItem first;
  first.setData(bytes({1}), pt::png);
  first.setData({}, "com.example.mark");
  PasteboardItem second;
  second.setData(bytes({2}), pt::gif);
  second.setData(bytes({3}), pt::png);
  second.setString("two", pt::string);
  pasteboard.clearContents();
  pasteboard.writeItems({first});
  // writeItems adds to what is there and only clearContents empties it, so both items stay.
  pasteboard.writeItems({second});  // appends

  ASSERT_EQ(pasteboard.items(), (std::vector<PasteboardItem>{first, second}));
  // types() lists the first item's types only, not a union with the second item's.
  EXPECT_EQ(pasteboard.types(), (std::vector<std::string>{pt::png, "com.example.mark"}));
  EXPECT_EQ(pasteboard.data(pt::png), bytes({1}));
  // Each reading takes the first item that holds the type. Here png comes from the first item, gif
  // exists only in the second, and so does the string.
  EXPECT_EQ(pasteboard.data(pt::gif), bytes({2}));
  EXPECT_EQ(pasteboard.string(pt::string), "two");
  EXPECT_FALSE(pasteboard.data(pt::tiff));

  pasteboard.clearContents();
  EXPECT_TRUE(pasteboard.items().empty());
  EXPECT_FALSE(pasteboard.string(pt::string));
}

TEST_F(SimPasteboardTest, DeclaredTypesWaitForTheirData) {
  pasteboard.declareTypes({pt::png, pt::tiff, "com.example.mark"});
  pasteboard.setData(bytes({7}), pt::png);
  pasteboard.setData({}, "com.example.mark");
  ASSERT_EQ(pasteboard.items().size(), 1u);
  EXPECT_EQ(pasteboard.types(), (std::vector<std::string>{pt::png, pt::tiff, "com.example.mark"}));
  EXPECT_FALSE(pasteboard.data(pt::tiff));
  // Empty data differs from no data: the mark reads as empty bytes, while the declared but unset
  // tiff reads as nothing.
  EXPECT_EQ(pasteboard.data("com.example.mark"), Data{});
}

TEST_F(SimPasteboardTest, ReportsEachCompleteWriteAsOneLine) {
  pasteboard.clearContents();
  // The clear and the two sets form one write, which is reported once, as the first line.
  pasteboard.setString("say \"hi\"\n", pt::string);
  pasteboard.setData({}, "com.orlune.clipboard-internal");
  EXPECT_TRUE(effects.empty());  // not yet complete
  pasteboard.changeCount();      // a read ends the write
  pasteboard.declareTypes({pt::png, pt::tiff});
  pasteboard.setData(Data(1234, 0), pt::png);
  desktop.dispatch.runUntilIdle();  // so does the end of the turn
  pasteboard.clearContents();
  PasteboardItem a, b;
  a.setData(bytes({1, 2}), pt::gif);
  b.setString("file:///x.png", pt::fileURL);
  b.setData(bytes({1, 2, 3}), pt::jpeg);
  pasteboard.writeItems({a, b});
  // This clear ends the two-item write, which gives the third line, and starts a new write.
  // Nothing follows it, so the idle turn reports it as empty.
  pasteboard.clearContents();
  desktop.dispatch.runUntilIdle();

  // Text is quoted with its quotes and newline escaped, and data is shown by its size. A type
  // declared without data shows as "(no data)", and several items are counted and split by
  // semicolons.
  EXPECT_EQ(effects,
            (std::vector<std::string>{
                "pasteboard: text \"say \\\"hi\\\"\\n\" + marker com.orlune.clipboard-internal",
                "pasteboard: image/png 1234 bytes + public.tiff (no data)",
                "pasteboard: 2 items: image/gif 2 bytes; image/jpeg 3 bytes + public.file-url",
                "pasteboard: empty"}));
}

TEST_F(SimPasteboardTest, CopyingInAnApplicationReplacesTheContents) {
  auto preview = desktop.workspace.launch(app("Preview"));
  pasteboard.setString("old", pt::string);
  // The copy replaces the earlier text rather than adding to it. It also ends the pending write of
  // "old", which is why that write is reported first.
  pasteboard.copyImage(*preview, bytes({5, 6}), pt::tiff);
  EXPECT_EQ(pasteboard.types(), std::vector<std::string>{pt::tiff});
  EXPECT_EQ(pasteboard.data(pt::tiff), bytes({5, 6}));
  pasteboard.copyText(*preview, "caption");
  EXPECT_EQ(pasteboard.items().size(), 1u);
  EXPECT_EQ(pasteboard.string(pt::string), "caption");
  // Each copy is reported on its own line, tagged with the application it was made in.
  EXPECT_EQ(effects,
            (std::vector<std::string>{"pasteboard: text \"old\"",
                                      "pasteboard: image/tiff 2 bytes (copied in Preview)",
                                      "pasteboard: text \"caption\" (copied in Preview)"}));
}

}  // namespace
}  // namespace orlune::platform
