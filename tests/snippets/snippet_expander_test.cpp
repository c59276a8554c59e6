#include "snippets/snippet_expander.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "app/defaults.h"
#include "input/hotkey_tap.h"
#include "input/synthetic_event.h"
#include "platform/notifications.h"
#include "platform/pasteboard.h"
#include "platform/text.h"
#include "platform/us_keyboard_layout.h"
#include "platform/workspace.h"
#include "snippets/snippet_store.h"
#include "support/sim_fixture.h"
#include "switcher/switcher_engine.h"

namespace orlune::snippets {
namespace {

namespace flags = platform::eventflags;
using Block = SnippetContentBlock;

// US layout key codes.
constexpr std::int64_t semicolon = 41, space = 49, returnKey = 36, deleteKey = 51, leftArrow = 123,
                       vKey = 9, aKey = 0;

std::int64_t keyFor(char c) {
  static const std::string letters = "asdfhgzxcv?bqweryt123465=97-80]ou[ip?lj'k;\\,/nm.";
  auto lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return static_cast<std::int64_t>(letters.find(lower));
}

class ExpanderTest : public testing::SimDesktopTest {
 protected:
  ExpanderTest() {
    platform::text::setCurrentLocale("en_US");
    settings::registerCmdTabDefaults();
    SnippetStore::resetShared();
    notes = desktop.workspace.launch(traits("Notes"));
    store().add("Signature", "sig", {Block::text("Best, Me")});
    expander = SnippetExpander::make(store(), desktop.defaults);
  }
  ~ExpanderTest() override {
    expander.reset();
    SnippetStore::resetShared();
  }
  static platform::sim::AppTraits traits(std::string name) {
    platform::sim::AppTraits t;
    t.name = std::move(name);
    return t;
  }
  SnippetStore& store() { return SnippetStore::shared(); }

  // One key as typed: the event the keyboard makes, with the flags held.
  bool key(std::int64_t keyCode, platform::EventFlags held = 0) {
    auto event = desktop.events.makeKeyboardEvent(keyCode, true);
    event.flags = held;
    return expander->record(event, keyCode);
  }
  // Types the text; answers what the last key returned.
  bool type(const std::string& text) {
    bool last = false;
    for (char c : text) {
      bool upper = std::isupper(static_cast<unsigned char>(c));
      auto event = desktop.events.makeKeyboardEvent(c == ' ' ? space : keyFor(c), true);
      if (upper) {
        char16_t u = static_cast<char16_t>(c);
        event.setUnicodeString(std::u16string_view(&u, 1));
        event.flags = flags::shift;
      }
      last = expander->record(event, event.keyCode);
    }
    return last;
  }
  // What the program posted (key-downs), each checked for the marker.
  struct Posted {
    std::int64_t keyCode = 0;
    platform::EventFlags flags = 0;
    std::u16string text;
    bool operator==(const Posted&) const = default;
  };
  std::vector<Posted> postedKeyDowns() {
    std::vector<Posted> out;
    for (const auto& d : desktop.events.delivered()) {
      if (d.event.type != platform::EventType::keyDown) continue;
      EXPECT_TRUE(input::OrluneSyntheticEvent::isMarked(d.event)) << d.event.keyCode;
      out.push_back({d.event.keyCode, d.event.flags, std::u16string(d.event.unicodeString())});
    }
    return out;
  }
  std::vector<std::int64_t> postedKeys() {
    std::vector<std::int64_t> out;
    for (auto& p : postedKeyDowns()) out.push_back(p.keyCode);
    return out;
  }

  std::shared_ptr<platform::sim::SimApplication> notes;
  std::shared_ptr<SnippetExpander> expander;
};

TEST_F(ExpanderTest, TriggerShortcutAndSpaceExpandAndThePasteboardComesBack) {
  desktop.pasteboard.copyText(*notes, "copied before");
  EXPECT_FALSE(type(";si"));
  EXPECT_FALSE(type("g"));
  EXPECT_TRUE(key(space, flags::shift));  // Shift-space is still a space
  auto posted = postedKeyDowns();
  ASSERT_EQ(posted.size(), 6u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(posted[i], (Posted{deleteKey, 0, u"\x08"}));
  EXPECT_EQ(posted[4], (Posted{vKey, flags::command, u"v"}));
  EXPECT_EQ(posted[5], (Posted{space, flags::shift, u" "}));
  EXPECT_EQ(notes->text, u"Best, Me ");
  EXPECT_EQ(desktop.pasteboard.string(platform::pasteboard_type::string), "Best, Me");

  desktop.dispatch.advance(0.24);
  EXPECT_EQ(desktop.pasteboard.string(platform::pasteboard_type::string), "Best, Me");
  desktop.dispatch.advance(0.02);
  EXPECT_EQ(desktop.pasteboard.string(platform::pasteboard_type::string), "copied before");
  EXPECT_FALSE(desktop.pasteboard.types().empty());
  EXPECT_NE(desktop.pasteboard.types().back(), "com.orlune.clipboard-internal");
  EXPECT_TRUE(store().snippets.get()[0].lastUsedAt.has_value());
}

TEST_F(ExpanderTest, WhatDoesAndDoesNotExpand) {
  struct Case {
    std::string typed;
    bool expands;
  };
  const std::vector<Case> cases = {
      {";sig ", true},   {";SIG ", true},  {"sig ", false},  {"; ", false},
      {";x;sig ", true},  // a failed lookup ended by the trigger starts a new word
      {";sig;", true},    // the trigger ends a word too
      {"x;sig ", true},   // the trigger starts a word after any letters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    expander->resetBuffer();
    desktop.events.clearDelivered();
    type(c.typed);
    EXPECT_EQ(!postedKeys().empty(), c.expands);
    desktop.dispatch.advance(1);
  }
}

TEST_F(ExpanderTest, DeleteCursorKeysAndCommandsEditOrClearTheWord) {
  type(";sig");
  key(deleteKey);
  EXPECT_EQ(expander->currentWordText(), ";si");
  EXPECT_FALSE(type(" "));

  for (auto clear : std::vector<std::pair<std::int64_t, platform::EventFlags>>{
           {leftArrow, 0}, {53, 0}, {deleteKey, flags::option}, {aKey, flags::command},
           {aKey, flags::control}}) {
    type(";sig");
    key(clear.first, clear.second);
    EXPECT_EQ(expander->currentWordText(), "") << clear.first;
  }
  type(";sig");
  desktop.workspace.launch(traits("Mail"));
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(expander->currentWordText(), "");
}

TEST_F(ExpanderTest, ThirtyTwoLetterShortcutsAreTheLongestThatExpand) {
  std::string longest(32, 'a');
  store().add("Long", longest, {Block::text("L")});
  desktop.dispatch.runUntilIdle();  // a new snippet reaches the index on the main queue
  EXPECT_TRUE(type(";" + longest + " "));
  desktop.dispatch.advance(1);
  desktop.events.clearDelivered();
  EXPECT_FALSE(type(";a" + longest + " "));  // the trigger fell off the front
  EXPECT_TRUE(postedKeys().empty());
}

TEST_F(ExpanderTest, BackspacesCountTheWordWithItsTrigger) {
  store().add("Addr", "addr", {Block::text("1 Main St")});
  desktop.dispatch.runUntilIdle();  // a new snippet reaches the index on the main queue
  type(";addr ");
  auto keys = postedKeys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), deleteKey), 5);
}

TEST_F(ExpanderTest, ReturnIsSentAgainAfterADelayWithItsFlags) {
  type(";sig");
  EXPECT_TRUE(key(returnKey, flags::shift));
  EXPECT_EQ(postedKeys(), (std::vector<std::int64_t>{deleteKey, deleteKey, deleteKey, deleteKey, vKey}));
  desktop.dispatch.advance(0.039);
  EXPECT_EQ(postedKeys().size(), 5u);
  desktop.dispatch.advance(0.002);
  auto posted = postedKeyDowns();
  ASSERT_EQ(posted.size(), 6u);
  EXPECT_EQ(posted[5], (Posted{returnKey, flags::shift, u"\r"}));
}

TEST_F(ExpanderTest, TwoExpansionsInAQuarterSecondRestoreTheFirstContents) {
  desktop.pasteboard.copyText(*notes, "original");
  type(";sig ");
  desktop.dispatch.advance(0.1);
  type(";sig ");
  desktop.dispatch.advance(0.2);  // 0.3 s after the first, 0.2 s after the second
  EXPECT_EQ(desktop.pasteboard.string(platform::pasteboard_type::string), "Best, Me");
  desktop.dispatch.advance(0.06);
  EXPECT_EQ(desktop.pasteboard.string(platform::pasteboard_type::string), "original");
}

TEST_F(ExpanderTest, ACopyWithinTheQuarterSecondKeepsTheNewContents) {
  desktop.pasteboard.copyText(*notes, "original");
  type(";sig ");
  desktop.dispatch.advance(0.1);
  desktop.pasteboard.copyText(*notes, "newer");
  desktop.dispatch.advance(0.5);
  EXPECT_EQ(desktop.pasteboard.string(platform::pasteboard_type::string), "newer");
}

TEST_F(ExpanderTest, AnEmptyPasteboardIsEmptyAgainAfterTheRestore) {
  desktop.pasteboard.clearContents();
  type(";sig ");
  desktop.dispatch.advance(0.3);
  EXPECT_TRUE(desktop.pasteboard.items().empty());
}

TEST_F(ExpanderTest, OffDisabledAndTriggerChanges) {
  desktop.defaults.set("snippetExpansionTrigger", "off");
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(type(";sig "));
  desktop.defaults.set("snippetExpansionTrigger", "/");
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(type(";sig "));
  EXPECT_TRUE(type("/sig "));
  desktop.dispatch.advance(1);

  type("/si");
  desktop.defaults.set("snippetExpansionTrigger", ";");
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(expander->currentWordText(), "");  // a new trigger starts afresh

  desktop.defaults.set("snippetExpansionEnabled", false);
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(type(";sig "));
  EXPECT_EQ(expander->currentWordText(), "");
}

TEST_F(ExpanderTest, AnImportRebuildsTheTriggerFromTheSettings) {
  // A registered value changes what the settings answer without any change notice.
  desktop.defaults.registerDefaults({{"snippetExpansionTrigger", platform::Value("/")}});
  EXPECT_FALSE(type("/sig "));
  desktop.dispatch.advance(1);
  platform::notifications().post(std::string(settings::orluneSettingsImported));
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(type(";sig "));
  EXPECT_TRUE(type("/sig "));
}

TEST_F(ExpanderTest, LeavingTheApplicationOrTheSpaceClearsTheWord) {
  for (auto name : {platform::Workspace::didActivateApplication,
                    platform::Workspace::didDeactivateApplication,
                    platform::Workspace::activeSpaceDidChange}) {
    SCOPED_TRACE(name);
    type(";si");
    ASSERT_EQ(expander->currentWordText(), ";si");
    platform::workspace().notificationCenter().post(std::string(name));
    desktop.dispatch.runUntilIdle();
    EXPECT_EQ(expander->currentWordText(), "");
    EXPECT_FALSE(type("g "));
  }
}

TEST_F(ExpanderTest, EveryItemAndTypeOfThePasteboardComesBack) {
  auto bytes = [](std::string_view s) { return platform::Data(s.begin(), s.end()); };
  platform::PasteboardItem first({"com.example.promised"});  // declared, never provided
  first.setString("two items", platform::pasteboard_type::string);
  first.setData(bytes("{\\rtf1 two items}"), platform::pasteboard_type::rtf);
  platform::PasteboardItem second;
  second.setData(bytes("\x89PNG picture"), platform::pasteboard_type::png);
  second.setData(bytes("private"), "com.example.private");
  platform::PasteboardItem unreadable({"com.example.nothing"});
  desktop.pasteboard.clearContents();
  desktop.pasteboard.writeItems({first, second, unreadable});

  ASSERT_TRUE(type(";sig "));
  desktop.dispatch.advance(0.3);
  // Types come back with their bytes; their order within an item is not kept.
  auto byType = [](const platform::PasteboardItem& item) {
    std::map<std::string, platform::Data> out;
    for (const auto& rep : item.representations()) {
      EXPECT_TRUE(rep.data) << rep.type;
      if (rep.data) out.emplace(rep.type, *rep.data);
    }
    return out;
  };
  auto items = desktop.pasteboard.items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(byType(items[0]), (std::map<std::string, platform::Data>{
                                  {platform::pasteboard_type::string, bytes("two items")},
                                  {platform::pasteboard_type::rtf, bytes("{\\rtf1 two items}")}}));
  EXPECT_EQ(byType(items[1]), (std::map<std::string, platform::Data>{
                                  {platform::pasteboard_type::png, bytes("\x89PNG picture")},
                                  {"com.example.private", bytes("private")}}));
}

TEST_F(ExpanderTest, OfTwoEqualShortcutsTheLaterUpdateWins) {
  auto older = TextSnippet(platform::Uuid::random(), "Old", "dup", {Block::text("old")}, 10, 10);
  auto newer = TextSnippet(platform::Uuid::random(), "New", "DUP", {Block::text("new")}, 10, 20);
  // Only data the store never validated can hold both; the library is replaced whole.
  desktop.defaults.set("snippets", platform::Data{});
  std::vector<SnippetExpander::PendingExpansion> seen;
  auto probe = SnippetExpander::make(store(), desktop.defaults,
                                     [&](const SnippetExpander::PendingExpansion& p) { seen.push_back(p); });
  store().snippets.set({newer, older});
  desktop.dispatch.runUntilIdle();  // the library reaches the index on the main queue
  auto event = desktop.events.makeKeyboardEvent(semicolon, true);
  probe->record(event, semicolon);
  for (char c : std::string("dup")) {
    auto e = desktop.events.makeKeyboardEvent(keyFor(c), true);
    probe->record(e, e.keyCode);
  }
  auto end = desktop.events.makeKeyboardEvent(space, true);
  EXPECT_TRUE(probe->record(end, space));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].snippet.title, "New");
  EXPECT_EQ(seen[0].backspaces, 4);
}

// The simulated pasteboard, refusing typed writes on request (a text snippet is written
// that way; the restore writes whole items), and telling whether the target has read it.
class StandInPasteboard final : public platform::Pasteboard {
 public:
  explicit StandInPasteboard(platform::Pasteboard& inner) : inner_(inner) {}
  std::int64_t changeCount() const override { return inner_.changeCount(); }
  std::int64_t clearContents() override { return inner_.clearContents(); }
  std::int64_t declareTypes(const std::vector<std::string>& types) override { return inner_.declareTypes(types); }
  bool writeItems(std::vector<platform::PasteboardItem> items) override {
    return inner_.writeItems(std::move(items));
  }
  bool setData(platform::Data data, std::string_view type) override {
    if (refuse) return false;
    return inner_.setData(std::move(data), type);
  }
  std::vector<platform::PasteboardItem> items() const override { return inner_.items(); }
  bool contentsReadByOthers() const override { return read; }
  bool refuse = false;
  bool read = true;

 private:
  platform::Pasteboard& inner_;
};

TEST_F(ExpanderTest, AFailedWriteTypesNothingAndPutsTheContentsBack) {
  desktop.pasteboard.copyText(*notes, "keep me");
  StandInPasteboard refusing(desktop.pasteboard);
  auto services = desktop.services();
  services.pasteboard = &refusing;
  platform::install(services);
  refusing.refuse = true;
  EXPECT_FALSE(type(";sig "));  // the space passes to the application
  EXPECT_TRUE(postedKeys().empty());
  EXPECT_EQ(desktop.pasteboard.string(platform::pasteboard_type::string), "keep me");
  desktop.dispatch.advance(1);
  EXPECT_EQ(desktop.pasteboard.string(platform::pasteboard_type::string), "keep me");
  EXPECT_FALSE(store().snippets.get()[0].lastUsedAt.has_value());
  desktop.install();
}

// A busy target reads the pasted snippet late: the user's contents wait for that, up to
// three seconds after the expansion, and a copy made meanwhile still wins.
TEST_F(ExpanderTest, TheRestoreWaitsUntilTheSnippetHasBeenRead) {
  struct Case {
    const char* name;
    std::optional<double> readAt, copyAt;
    std::vector<std::pair<double, const char*>> expected;  // clock time, pasteboard text
  };
  const Case cases[] = {
      {"read late", 1.0, {}, {{0.3, "Best, Me"}, {0.99, "Best, Me"}, {1.06, "original"}}},
      {"read just after the quarter second", 0.27, {}, {{0.26, "Best, Me"}, {0.33, "original"}}},
      {"never read", {}, {}, {{2.98, "Best, Me"}, {3.01, "original"}}},
      {"copied over while unread", {}, 1.0, {{1.5, "newer"}, {4.0, "newer"}}},
      {"copied over, then read", 2.0, 1.0, {{2.5, "newer"}, {4.0, "newer"}}},
  };
  StandInPasteboard pasteboard(desktop.pasteboard);
  auto services = desktop.services();
  services.pasteboard = &pasteboard;
  platform::install(services);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktop.pasteboard.copyText(*notes, "original");
    pasteboard.read = false;
    ASSERT_TRUE(type(";sig "));
    double now = 0;
    for (const auto& [at, text] : c.expected) {
      while (now < at - 1e-9) {
        desktop.dispatch.advance(0.01);
        now += 0.01;
        if (c.readAt && now >= *c.readAt - 1e-9) pasteboard.read = true;
        if (c.copyAt && std::abs(now - *c.copyAt) < 0.005) desktop.pasteboard.copyText(*notes, "newer");
      }
      EXPECT_EQ(desktop.pasteboard.string(platform::pasteboard_type::string), std::string(text))
          << "at " << at;
    }
    desktop.dispatch.advance(5);
  }
  desktop.install();
}

// The expander behind the main event tap, as the program wires it: keys come from the
// keyboard, and what the program posts passes the tap on its way to the application.
class ExpanderThroughTapTest : public ExpanderTest {
 protected:
  ExpanderThroughTapTest() {
    desktop.threads.setThreadCreationFails(true);  // no capture tap: one thread
    engine = std::make_unique<switcher::SwitcherEngine>();
    tap = std::make_shared<input::HotKeyTap>(*engine);
    tap->onTypedKeyDown = [this](const platform::Event& event, std::int64_t keyCode) {
      return expander->record(event, keyCode);
    };
    EXPECT_TRUE(tap->start());
  }
  ~ExpanderThroughTapTest() override { tap.reset(); }

  // Types the text on the US keyboard, holding Shift where a character needs it.
  void typeOnKeyboard(std::u16string_view text) {
    constexpr std::int64_t shiftKey = 56;
    platform::UsKeyboardLayout layout;
    for (char16_t c : text) {
      std::optional<std::pair<std::int64_t, bool>> found;
      for (std::int64_t code = 0; code <= 50 && !found; ++code) {
        for (bool shift : {false, true})
          if (!found && layout.translate(code, shift, false) == std::u16string(1, c))
            found = std::make_pair(code, shift);
      }
      ASSERT_TRUE(found) << static_cast<int>(c);
      if (found->second) desktop.events.pressKey(shiftKey);
      desktop.events.typeKey(found->first);
      if (found->second) desktop.events.releaseKey(shiftKey);
    }
  }

  // The keys the program posted, among those the person typed.
  std::vector<std::int64_t> programKeys() {
    std::vector<std::int64_t> out;
    for (const auto& d : desktop.events.delivered())
      if (d.event.type == platform::EventType::keyDown && input::OrluneSyntheticEvent::isMarked(d.event))
        out.push_back(d.event.keyCode);
    return out;
  }

  std::unique_ptr<switcher::SwitcherEngine> engine;
  std::shared_ptr<input::HotKeyTap> tap;
};

TEST_F(ExpanderThroughTapTest, TheEndingKeyReachesTheApplicationWithItsShift) {
  struct Case {
    std::u16string typed, expected;
  };
  const std::vector<Case> cases = {
      {u";sig!", u"Best, Me!"},
      {u";Sig?", u"Best, Me?"},
      {u";sig:", u"Best, Me:"},
      {u";sig)", u"Best, Me)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::text::toUtf8(c.typed));
    notes->text.clear();
    typeOnKeyboard(c.typed);
    EXPECT_EQ(platform::text::toUtf8(notes->text), platform::text::toUtf8(c.expected));
    desktop.dispatch.advance(1);
  }
}

TEST_F(ExpanderThroughTapTest, TheResentTriggerIsMarkedSoTheWordStaysEmpty) {
  typeOnKeyboard(u";sig;");
  EXPECT_EQ(notes->text, u"Best, Me;");
  // Had the re-sent ";" come back to the expander, it would have begun a new word.
  EXPECT_EQ(expander->currentWordText(), "");
  typeOnKeyboard(u"sig ");
  EXPECT_EQ(notes->text, u"Best, Me;sig ");
}

// Applications that fetch a paste after the keys already on their way, as most on
// Linux desktops do: the ending key and whatever the person types meanwhile wait for
// the fetch, and arrive after the snippet in the order typed.
TEST_F(ExpanderThroughTapTest, KeysTypedDuringAnExpansionLandAfterTheSnippetAtAnySpeed) {
  store().add("Home", "home", {Block::text("12 Rue")});
  desktop.dispatch.runUntilIdle();
  struct Case {
    std::u16string typed, expected;
  };
  const std::vector<Case> cases = {
      {u"hello ;sig world", u"hello Best, Me world"},
      {u"See ;home.", u"See 12 Rue."},
      {u"A ;sig B ;home C", u"A Best, Me B 12 Rue C"},
  };
  desktop.events.setPasteReadDelay(0.03);
  for (const auto& c : cases) {
    for (double gap : {0.0, 0.005, 0.01, 0.015, 0.04, 0.12}) {
      SCOPED_TRACE(platform::text::toUtf8(c.typed) + " every " + std::to_string(gap) + " s");
      notes->text.clear();
      expander->resetBuffer();
      for (char16_t ch : c.typed) {
        typeOnKeyboard(std::u16string_view(&ch, 1));
        desktop.dispatch.advance(gap);
      }
      desktop.dispatch.advance(1);
      EXPECT_EQ(platform::text::toUtf8(notes->text), platform::text::toUtf8(c.expected));
      EXPECT_FALSE(desktop.events.isHoldingTyping());
    }
  }
}

TEST_F(ExpanderThroughTapTest, TheEndingKeyWaitsForTheReadAtMostThreeSeconds) {
  desktop.events.setPasteReadDelay(10);  // never in time
  typeOnKeyboard(u";sig x");
  EXPECT_TRUE(desktop.events.isHoldingTyping());
  desktop.dispatch.advance(2.99);
  EXPECT_EQ(notes->text, u"");
  EXPECT_EQ(programKeys().back(), vKey);
  desktop.dispatch.advance(0.02);
  // Given up on: the ending key and the held one come, and the keys are free again.
  EXPECT_EQ(notes->text, u" x");
  EXPECT_FALSE(desktop.events.isHoldingTyping());
  typeOnKeyboard(u"y");
  EXPECT_EQ(notes->text, u" xy");
}

TEST_F(ExpanderThroughTapTest, ReturnFollowsTheReadPasteAndAGoneExpanderLetsTheKeysGo) {
  desktop.events.setPasteReadDelay(0.1);
  typeOnKeyboard(u";sig");
  desktop.events.typeKey(returnKey);
  typeOnKeyboard(u"z");
  desktop.dispatch.advance(0.139);
  EXPECT_EQ(notes->text, u"Best, Me");
  desktop.dispatch.advance(0.002);
  EXPECT_EQ(notes->text, u"Best, Me\nz");

  typeOnKeyboard(u";sig ");
  ASSERT_TRUE(desktop.events.isHoldingTyping());
  expander.reset();
  EXPECT_FALSE(desktop.events.isHoldingTyping());
}

// Where the keys cannot be held, an expansion typed while one is under way still waits
// for it: its word is erased only after the first one's ending key.
TEST_F(ExpanderThroughTapTest, ASecondExpansionWaitsForTheFirst) {
  desktop.events.setTypingHoldRefused(true);
  desktop.events.setPasteReadDelay(0.05);
  typeOnKeyboard(u";sig ;sig ");
  EXPECT_EQ(programKeys(), (std::vector<std::int64_t>{deleteKey, deleteKey, deleteKey, deleteKey, vKey}));
  desktop.dispatch.advance(0.06);
  EXPECT_EQ(programKeys(), (std::vector<std::int64_t>{deleteKey, deleteKey, deleteKey, deleteKey, vKey, space,
                                                     deleteKey, deleteKey, deleteKey, deleteKey, vKey}));
  desktop.dispatch.advance(0.06);
  EXPECT_EQ(programKeys().size(), 12u);
  EXPECT_EQ(programKeys().back(), space);
}

// Where keys reach the window before the taps, the keys after a shortcut's first letter
// must reach the taps first: they are asked for while the word can still become a
// shortcut, and let go with the word.
TEST_F(ExpanderThroughTapTest, TheNextKeyIsAskedForWhileTheWordCanStillExpand) {
  struct Case {
    std::u16string typed;
    bool deleteAfter;
    bool asked;
  };
  const std::vector<Case> cases = {
      {u";", false, false},  {u";s", false, true},   {u";SI", false, true}, {u";sig", false, true},
      {u";sigx", false, false}, {u";sigx", true, true}, {u";x", false, false}, {u"sig", false, false},
      {u";sig ", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::text::toUtf8(c.typed) + (c.deleteAfter ? " and Delete" : ""));
    expander->resetBuffer();
    typeOnKeyboard(c.typed);
    if (c.deleteAfter) desktop.events.typeKey(deleteKey);
    EXPECT_EQ(desktop.events.isNextKeyAsked(), c.asked);
    desktop.dispatch.advance(1);
  }
  // Wired as at start-up.
  tap->onMouseDown = [this] { expander->resetBuffer(); };
  typeOnKeyboard(u";si");
  desktop.events.click();
  EXPECT_FALSE(desktop.events.isNextKeyAsked()) << "a click ends the word";
}

// A key that reached the window after the ending key and cannot be taken back: nothing is
// typed over, so the clipboard comes back at once and the ending key, already in the
// window, is not typed again; the next shortcut expands as ever.
TEST_F(ExpanderThroughTapTest, AnExpansionGivenUpLeavesTheClipboardAndTheEndingKeyAlone) {
  desktop.pasteboard.copyText(*notes, "copied before");
  desktop.events.setPasteReadDelay(0.1);
  typeOnKeyboard(u";sig ");
  ASSERT_TRUE(desktop.events.isHoldingTyping());
  desktop.events.giveUpTyping();
  EXPECT_EQ(desktop.pasteboard.string(platform::pasteboard_type::string), "copied before");
  desktop.dispatch.advance(1);
  EXPECT_EQ(programKeys(), (std::vector<std::int64_t>{deleteKey, deleteKey, deleteKey, deleteKey, vKey}));
  EXPECT_FALSE(desktop.events.isHoldingTyping());

  notes->text.clear();
  desktop.events.clearDelivered();
  typeOnKeyboard(u";sig ");
  desktop.dispatch.advance(1);
  EXPECT_EQ(notes->text, u"Best, Me ");
  EXPECT_EQ(desktop.pasteboard.string(platform::pasteboard_type::string), "copied before");
}

}  // namespace
}  // namespace orlune::snippets
