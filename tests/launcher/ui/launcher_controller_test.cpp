/*
 * Drives the launcher controller end to end on a simulated desktop. Each test shows or hides the
 * panel through toggle and feeds it key presses as whole down-and-up keyboard events. It then
 * checks the panel window, the frontmost application, stored corner positions, the pasteboard and
 * the Command-V events sent. The fixture builds the controller lazily, so a test can change
 * defaults or screens before it exists, and the window manager reads the desktop's screen list on
 * every call, so screens added later are seen. settle runs the dispatch queue until idle after
 * each step, which is how deferred work such as opening settings completes.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>
#include <QWindow>
#include <QWidget>

#include <string>
#include <vector>

#include "app/caffeine_controller.h"
#include "app/defaults.h"
#include "app/program/scenario_keys.h"
#include "clipboard/clipboard_history_store.h"
#include "launcher/app_catalog.h"
#include "launcher/launcher_panel_logic.h"
#include "launcher/ui/launcher_controller.h"
#include "launcher/ui/launcher_view.h"
#include "platform/ui/qt_windows.h"
#include "platform/ui/sim_keys.h"
#include "snippets/snippet_store.h"
#include "support/sim_fixture.h"
#include "windows/window_manager.h"

namespace orlune::launcher::ui {
namespace {

using platform::EventFlags;
using platform::Point;
using platform::Rect;
using platform::sim::SimScreens;
namespace flags = platform::eventflags;

// Virtual key codes handed straight to makeKeyboardEvent; press asks the keyboard layout for the
// text of the letter and comma codes.
constexpr std::int64_t keyS = 1, keyComma = 43, keyDown = 125, keyUp = 126,
                       keyReturn = 36, keyEnter = 76, keyEscape = 53,
                       keyBackspace = 51;

// The default corner on the simulated 1440 x 900 display: visible frame (0, 50, 1440, 825).
constexpr Point defaultCorner{400, 875 - 0.28 * 825};

// The key presses a widget receives.
class KeysSeen : public QObject {
 public:
  explicit KeysSeen(QWidget* widget) { widget->installEventFilter(this); }
  // Records each key press without consuming it: every event goes on to the base filter, which
  // returns false, so the watched widget still handles the key.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) keys.push_back(static_cast<QKeyEvent*>(event)->key());
    return QObject::eventFilter(watched, event);
  }
  std::vector<int> keys;
};

// Shared setup for the controller tests: two running applications, a clipboard store with no
// folder, and counters that stand for the settings and snippets windows opening.
class LauncherControllerTest : public testing::SimDesktopTest {
 protected:
  // Defaults are registered and the shared snippet store is emptied so no state carries over from
  // another test. Atlas and then Quill are launched, leaving Quill in front; the tests expect
  // Quill back in front after the panel hides.
  LauncherControllerTest() {
    settings::registerCmdTabDefaults();
    snippets::SnippetStore::resetShared();
    platform::qt::deliverKeysToContentViews(desktop.windows);
    atlas = desktop.workspace.launch({"Atlas", "com.example.atlas", std::nullopt});
    quill = desktop.workspace.launch({"Quill", "com.example.quill", std::nullopt});
    settle();
  }
  // The controller is destroyed before the shared snippet store is reset, the reverse of the order
  // in which they were set up.
  ~LauncherControllerTest() override {
    controller_.reset();
    snippets::SnippetStore::resetShared();
  }

  // Built on first use so that a test can set stored positions, screens or snippets before the
  // controller reads them. The catalog and window manager live in the fixture because the
  // controller is given references to them.
  LauncherController& controller() {
    if (!controller_) {
      windows::Displays displays;
      // Rebuilt from the desktop's screens on every call, so screens added, removed or resized
      // during a test reach the window manager.
      displays.screens = [this] {
        windows::ScreenList list;
        for (const auto& s : desktop.screens.screens())
          list.push_back(windows::Screen{s.displayNumber, s.frame, s.visibleFrame});
        return list;
      };
      windowManager = std::make_unique<windows::WindowManager>(displays);
      catalog = std::make_unique<AppCatalog>();
      controller_ = std::make_unique<LauncherController>(
          *catalog, *windowManager, clipboard, [this] { ++settingsOpened; },
          [this] { ++snippetsOpened; });
    }
    return *controller_;
  }
  LauncherEngine& engine() { return controller().engine(); }
  platform::Window& panel() { return *controller().panel(); }
  void settle() { desktop.dispatch.runUntilIdle(); }
  // toggle both shows and hides, so successive calls alternate; settle lets the deferred steps of
  // either finish.
  void show() {
    controller().toggle();
    settle();
  }
  // A key pressed with exactly these flags, Caps Lock included, as the keyboard sends it.
  void press(std::int64_t keyCode, EventFlags eventFlags = 0) {
    // Sends the key down and then up. The flags replace whatever makeKeyboardEvent set, so the
    // event carries exactly the modifiers asked for. Text is attached only when the layout yields
    // a character for that code under the given Shift and Caps Lock state.
    for (bool down : {true, false}) {
      auto e = desktop.events.makeKeyboardEvent(keyCode, down);
      e.flags = eventFlags;
      if (auto text = desktop.keyboardLayout.translate(keyCode, eventFlags & flags::shift,
                                                       eventFlags & flags::capsLock))
        e.setUnicodeString(*text);
      desktop.events.deliver(e);
    }
    settle();
  }
  // Each character must map to a key code; ASSERT_TRUE returns from this helper only, so the test
  // goes on past a missing character after reporting it.
  void type(const std::string& text) {
    for (char c : text) {
      auto code = program::keyForCharacter(static_cast<char16_t>(c));
      ASSERT_TRUE(code) << c;
      press(code->keyCode, code->shift ? flags::shift : 0);
    }
  }
  // Where the person drags the panel to.
  void drag(Point corner) {
    // The frame's origin is its bottom-left corner, so subtracting the height puts the top-left at
    // the given point. For example, corner (100, 700) with a 300-point-tall panel gives an origin
    // y of 400.
    auto f = panel().frame();
    panel().setFrame(Rect{corner.x, corner.y - f.height(), f.width(), f.height()}, true);
  }
  // The panel's top-left corner, matching the points given to drag and defaultCorner.
  Point corner() { return {panel().frame().minX(), panel().frame().maxY()}; }
  // Reads the positions stored in defaults, passing null when the key is absent so that
  // readPositions sees no value at all.
  panel::Positions stored() {
    auto value = desktop.defaults.object(panel::positionsKey);
    return panel::readPositions(value ? &*value : nullptr);
  }
  // Either empty or the id of the one selected item, so tests can compare against a one-element
  // vector.
  std::vector<std::string> selectedIDs() {
    auto item = engine().selectedItem();
    return item ? std::vector<std::string>{item->id()} : std::vector<std::string>{};
  }
  // Sets the engine's selection to the index of the row with this id, bypassing keys and hover;
  // the test fails if no current row has it.
  void select(const std::string& id) {
    const auto& rows = engine().results.get();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].id() == id) {
        engine().selection = static_cast<int>(i);
        return;
      }
    FAIL() << "no row " << id;
  }
  // Every delivered key-down with the V key code, whatever its flags, so tests can check both how
  // many were sent and with which modifiers.
  std::vector<platform::Event> commandVs() {
    std::vector<platform::Event> out;
    for (const auto& d : desktop.events.delivered())
      if (d.event.type == platform::EventType::keyDown && d.event.keyCode == panel::vKeyCode)
        out.push_back(d.event);
    return out;
  }

  std::shared_ptr<platform::sim::SimApplication> atlas, quill;
  // A clipboard store with an empty path, so nothing the tests copy is kept on disk between them.
  clipboard::ClipboardHistoryStore clipboard{std::filesystem::path()};
  std::unique_ptr<windows::WindowManager> windowManager;
  std::unique_ptr<AppCatalog> catalog;
  std::unique_ptr<LauncherController> controller_;
  int settingsOpened = 0, snippetsOpened = 0;
};

TEST_F(LauncherControllerTest, ToggleMakesAndShowsThePanelThenHidesItThenShowsTheSameOne) {
  // The first toggle makes the panel and gives it key focus while this program becomes active. It
  // also installs a key monitor, which hiding removes again.
  EXPECT_EQ(controller().panel(), nullptr) << "nothing is made before the first show";
  show();
  platform::Window* first = controller().panel();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(first->isKeyWindow());
  EXPECT_TRUE(desktop.workspace.ownApplicationActive());
  EXPECT_TRUE(controller().hasKeyMonitor());
  const auto& style = first->style();
  EXPECT_TRUE(style.panel && style.nonActivating && style.floating && !style.opaque &&
              !style.hasShadow && style.movableByWindowBackground && style.canBecomeKey &&
              !style.canBecomeMain && !style.hidesOnDeactivate);
  EXPECT_EQ(style.level, 8);
  EXPECT_EQ(style.collectionBehavior, 257u);

  // Typing reaches the field, the second toggle hides the panel, drops the monitor and clears the
  // query, and the third shows the same window object again rather than making another.
  type("qu");
  EXPECT_EQ(engine().query.get(), "qu") << "typing reaches the search field";
  show();
  EXPECT_FALSE(first->isVisible());
  EXPECT_FALSE(controller().hasKeyMonitor());
  EXPECT_EQ(engine().query.get(), "");
  EXPECT_EQ(desktop.workspace.frontmostApplication(), quill) << "the previous application is back";

  show();
  EXPECT_EQ(controller().panel(), first);
  EXPECT_TRUE(first->isVisible());
}

TEST_F(LauncherControllerTest, ShowsCentredOnTheScreenUnderTheMouseWithItsTopKeptAsRowsChange) {
  show();
  EXPECT_EQ(corner(), defaultCorner);
  EXPECT_EQ(panel().frame().width(), 640);
  // The height follows the view's fitted height, which changes with the number of rows while the
  // top-left corner stays put.
  EXPECT_EQ(panel().frame().height(), controller().view()->fittingHeight());
  const double shortHeight = panel().frame().height();

  type("zzzzqx");  // only the two fallback rows
  EXPECT_EQ(corner(), defaultCorner);
  EXPECT_NE(panel().frame().height(), shortHeight);
  EXPECT_EQ(panel().frame().height(), controller().view()->fittingHeight());

  // Hidden before the second screen is added, so the next show chooses its screen by where the
  // mouse is.
  show();
  desktop.screens.addScreen(SimScreens::makeScreen(Rect{1440, 0, 1920, 1080}, 2, 0, 0));
  desktop.screens.moveMouse({2000, 500});
  show();
  // Centred on the 1920 x 1080 screen that starts at x 1440: 1440 + 960 - 320 = 2080. The y is 28%
  // of 1080 below its top, 1080 - 302.4 = 777.6, since this screen's visible frame is its whole
  // frame.
  EXPECT_EQ(corner(), (Point{1440 + 960 - 320, 1080 - 0.28 * 1080}));
}

TEST_F(LauncherControllerTest, ARememberedCornerIsUsedOnItsOwnDisplayWhileItLiesOnIt) {
  desktop.screens.addScreen(SimScreens::makeScreen(Rect{1440, 0, 1920, 1080}, 2, 0, 0));
  show();
  // Dragged while shown; the hide that follows stores the corner under the display's number, as
  // text.
  drag({100, 700});
  show();
  EXPECT_EQ(stored(), (panel::Positions{{"1", {100, 700}}}));
  show();
  EXPECT_EQ(corner(), (Point{100, 700}));

  show();
  desktop.screens.moveMouse({2000, 500});
  show();
  EXPECT_EQ(corner(), (Point{1440 + 960 - 320, 1080 - 0.28 * 1080})) << "the other display's default";
  // Each display keeps its own entry, so the corner dragged here does not disturb the first
  // display's (100, 700).
  drag({1500, 1000});
  show();
  desktop.screens.moveMouse({100, 100});
  show();
  EXPECT_EQ(corner(), (Point{100, 700}));
  show();
  desktop.screens.moveMouse({2000, 500});
  show();
  EXPECT_EQ(corner(), (Point{1500, 1000}));

  // The first display shrinks: its remembered corner's inner point falls off it.
  show();
  // The only display is now 120 points wide and the remembered (100, 700) no longer counts, so the
  // panel is centred again. The x is 60 - 320 = -260, and the y is the same 644 as the original
  // display's default.
  desktop.screens.setScreens({SimScreens::makeScreen(Rect{0, 0, 120, 900}, 1, 25, 50)});
  desktop.screens.moveMouse({50, 50});
  show();
  EXPECT_EQ(corner(), (Point{60 - 320, 875 - 0.28 * 825}));
}

TEST_F(LauncherControllerTest, ABadStoredValueReadsAsEmptyAndTheNextMoveLeavesOneEntry) {
  // The "2" entry is not a pair, and the whole stored value is then read as empty. Even the valid
  // "1" entry is ignored, and the next hide rewrites the value with only the dragged corner.
  desktop.defaults.set(panel::positionsKey,
                       platform::Dictionary{{"1", platform::Array{platform::Value(10), platform::Value(800)}},
                                            {"2", platform::Value("bad")}});
  show();
  EXPECT_EQ(corner(), defaultCorner);
  drag({300, 600});
  show();
  EXPECT_EQ(stored(), (panel::Positions{{"1", {300, 600}}}));
}

TEST_F(LauncherControllerTest, AScreenWithoutANumberKeepsItsCornerUnderZero) {
  // A screen made with display number 0 still gets an entry, keyed "0".
  desktop.screens.setScreens({SimScreens::makeScreen(Rect{0, 0, 1440, 900}, 0, 25, 50)});
  show();
  drag({200, 600});
  show();
  EXPECT_EQ(stored(), (panel::Positions{{"0", {200, 600}}}));
  show();
  EXPECT_EQ(corner(), (Point{200, 600}));
}

// Only where the person left the panel is remembered: not the program's own placing
// or resizing, not a frame the window manager reports on its way to placing the panel
// (its corner at the screen's origin), and nothing while it is hidden.
TEST_F(LauncherControllerTest, OnlyTheCornerThePersonLeftThePanelAtIsRemembered) {
  show();
  type("zzzzqx");  // the list shrinks and the bottom edge moves up
  // Hiding after the program's own resize stores nothing.
  show();
  EXPECT_TRUE(stored().empty()) << "the program's own moves";

  show();
  drag({0, 900});  // the window manager's first report, at the screen's top-left corner
  drag(defaultCorner);  // then where it placed the panel
  show();
  EXPECT_TRUE(stored().empty()) << "a frame read before the panel was placed";

  drag({20, 880});  // moved while hidden: no person's doing
  // Shown at its default and hidden again: the move made while hidden neither counts as the
  // person's nor survives into the next showing.
  show();
  show();
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(corner(), defaultCorner);

  show();
  drag({300, 600});
  type("zz");  // a resize after the drag keeps the dragged corner
  show();
  EXPECT_EQ(stored(), (panel::Positions{{"1", {300, 600}}}));
  show();
  EXPECT_EQ(corner(), (Point{300, 600}));
  show();
  // A panel shown at its remembered corner and hidden unmoved leaves the stored entry exactly as
  // it was.
  EXPECT_EQ(stored(), (panel::Positions{{"1", {300, 600}}})) << "shown and left where it was";
}

TEST_F(LauncherControllerTest, ResettingForgetsThisDisplaysCornerOnly) {
  desktop.defaults.set(panel::positionsKey,
                       platform::Dictionary{{"1", platform::Array{platform::Value(100), platform::Value(700)}},
                                            {"9", platform::Array{platform::Value(5), platform::Value(6)}}});
  show();
  EXPECT_EQ(corner(), (Point{100, 700}));
  // Resetting moves the visible panel at once, back to this display's default.
  controller().resetPosition();
  EXPECT_EQ(corner(), defaultCorner);
  show();
  // The re-centred panel was the program's placing: nothing is remembered for it.
  EXPECT_EQ(stored(), (panel::Positions{{"9", {5, 6}}}));
}

// The panel as the live program makes it: a real window whose background drags it.
TEST_F(LauncherControllerTest, ADoubleClickOnTheBarOfTheRealPanelResetsItsPosition) {
  // A Qt window server replaces the simulated one, so the panel is a real QWindow that QTest can
  // double-click; the click points are in that window's own coordinates.
  platform::qt::QtWindowServer qtWindows;
  auto services = desktop.services();
  services.windows = &qtWindows;
  platform::install(services);
  for (QPoint at : {QPoint(10, 30), QPoint(600, 30)}) {  // the bar's edge and its field
    SCOPED_TRACE(at.x());
    // Written again on each pass because the double-click in the previous pass forgot the stored
    // corner.
    desktop.defaults.set(panel::positionsKey,
                         platform::Dictionary{{"1", platform::Array{platform::Value(100), platform::Value(700)}}});
    show();
    ASSERT_EQ(corner(), (Point{100, 700}));
    QWindow* window = static_cast<platform::qt::QtWindow&>(panel()).host()->windowHandle();
    ASSERT_TRUE(window);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
    settle();
    EXPECT_EQ(corner(), defaultCorner);
    show();
  }
  // The list is not the bar (its status row does nothing when clicked).
  desktop.defaults.set(panel::positionsKey,
                       platform::Dictionary{{"1", platform::Array{platform::Value(100), platform::Value(700)}}});
  show();
  // File search with a query that finds nothing leaves a single status row in the list, which is
  // where the following double-click lands.
  engine().enterFileSearch("nothing like it");
  settle();
  ASSERT_EQ(engine().results->size(), 1u);
  QTest::mouseDClick(static_cast<platform::qt::QtWindow&>(panel()).host()->windowHandle(),
                     Qt::LeftButton, Qt::NoModifier, QPoint(300, 90));
  settle();
  EXPECT_TRUE(panel().isVisible());
  EXPECT_EQ(corner(), (Point{100, 700}));
  // The panel was made by qtWindows, a local that ends with this test, so the controller goes
  // first. Then the desktop's own services are installed again for the fixture's teardown.
  controller_.reset();
  desktop.install();
}

TEST_F(LauncherControllerTest, EscapeLeavesASubModeFirstThenHides) {
  show();
  // Escape inside clipboard history only returns to the main list; the panel stays.
  engine().enterClipboardHistory();
  settle();
  press(keyEscape);
  EXPECT_EQ(engine().mode.get(), LauncherMode::main);
  EXPECT_TRUE(panel().isVisible());

  // Backspace passes the monitor: the empty field takes it as the way back.
  engine().enterFileSearch("");
  settle();
  // The first Backspace, in an empty file-search field, returns to the main list; the second finds
  // nothing to leave.
  press(keyBackspace);
  EXPECT_EQ(engine().mode.get(), LauncherMode::main);
  press(keyBackspace);
  EXPECT_TRUE(panel().isVisible()) << "in the main list it does nothing";

  // In the main list Escape hides the panel and Quill comes back in front.
  press(keyEscape);
  EXPECT_FALSE(panel().isVisible());
  EXPECT_EQ(desktop.workspace.frontmostApplication(), quill);
}

TEST_F(LauncherControllerTest, TheShortcutsCompareTheirFlagsExactlyCapsLockIncluded) {
  show();
  KeysSeen field(controller().view()->searchField());
  // With Caps Lock added neither chord matches its shortcut exactly, so both keys reach the field.
  // The query ends up as the capital S alone.
  press(keyS, flags::command | flags::shift | flags::capsLock);
  press(keyComma, flags::command | flags::capsLock);
  EXPECT_TRUE(panel().isVisible());
  EXPECT_EQ(field.keys, (std::vector<int>{Qt::Key_S, Qt::Key_Comma})) << "both went on to the field";
  EXPECT_EQ(engine().query.get(), "S") << "the letter is typed";
  EXPECT_EQ(snippetsOpened, 0);

  // The exact Command-Shift-S hides the panel and opens the snippets window once.
  press(keyS, flags::command | flags::shift);
  EXPECT_FALSE(panel().isVisible());
  EXPECT_EQ(snippetsOpened, 1);

  show();
  // Cleared so that front() is the action this press caused.
  desktop.appShell.sentActions.clear();
  press(keyComma, flags::command);
  EXPECT_FALSE(panel().isVisible());
  EXPECT_EQ(desktop.appShell.sentActions.front(), "showSettingsWindow:")
      << "through the settings bridge, after the panel is gone";
}

TEST_F(LauncherControllerTest, ArrowsMoveTheSelectionWithAndWithoutCommand) {
  show();
  KeysSeen field(controller().view()->searchField());
  ASSERT_EQ(engine().results.get().size(), 4u);  // the four actions
  // Shift does not change the plain arrow's step. Command jumps to the last row and
  // Command-Option-Up to the first, and the monitor takes all four presses before the field sees
  // them.
  press(keyDown, flags::shift);
  EXPECT_EQ(engine().selection.get(), 1) << "Shift-Down moves by one";
  press(keyDown, flags::command);
  EXPECT_EQ(engine().selection.get(), 3);
  press(keyUp);
  EXPECT_EQ(engine().selection.get(), 2);
  press(keyUp, flags::command | flags::option);
  EXPECT_EQ(engine().selection.get(), 0);
  EXPECT_TRUE(field.keys.empty()) << "none reached the field";
}

TEST_F(LauncherControllerTest, HidingWhileTheProgramWasInFrontActivatesNothing) {
  desktop.workspace.activateOwnApplication();
  settle();
  show();
  std::vector<std::string> effects;
  // Records any activation effect the workspace reports during the hide; there must be none, since
  // this program was already in front.
  desktop.workspace.onEffect = [&](const std::string& e) { effects.push_back(e); };
  show();
  EXPECT_FALSE(panel().isVisible());
  EXPECT_TRUE(effects.empty());
  EXPECT_TRUE(desktop.workspace.ownApplicationActive());
}

TEST_F(LauncherControllerTest, AnotherApplicationComingForwardHidesThePanel) {
  show();
  // Activating Atlas hides the panel and removes the monitor. Quill, the application in front
  // before showing, is activated again rather than Atlas.
  desktop.workspace.activate(atlas->processIdentifier());
  settle();
  EXPECT_FALSE(panel().isVisible());
  EXPECT_FALSE(controller().hasKeyMonitor());
  EXPECT_EQ(desktop.workspace.frontmostApplication(), quill) << "the one in front before comes back";
}

TEST_F(LauncherControllerTest, AFailedClipboardPasteBeepsAndKeepsThePanel) {
  desktop.pasteboard.copyText(*quill, "from the history");
  clipboard.pollPasteboard();
  show();
  engine().enterClipboardHistory();
  settle();
  ASSERT_EQ(selectedIDs().size(), 1u);
  // With pasteboard writes refused, Return beeps, keeps the panel and sends no Command-V, even
  // after a full second.
  desktop.pasteboard.refusesWrites = true;
  press(keyReturn);
  desktop.dispatch.advance(1);
  EXPECT_EQ(desktop.beeper.count, 1);
  EXPECT_TRUE(panel().isVisible());
  EXPECT_TRUE(commandVs().empty());

  desktop.pasteboard.refusesWrites = false;
  // Enter works like Return. The Command-V comes after 75 ms and by 85 ms from the hide, and Quill
  // receives the copied text.
  press(keyEnter);
  EXPECT_FALSE(panel().isVisible());
  desktop.dispatch.advance(0.075);
  EXPECT_TRUE(commandVs().empty());
  desktop.dispatch.advance(0.01);
  ASSERT_EQ(commandVs().size(), 1u);
  EXPECT_EQ(quill->text, u"from the history");
}

class LauncherSnippetTest : public LauncherControllerTest {
 protected:
  // Adds one snippet and shows the panel with it selected. order collects, in sequence, the
  // panel's hiding and the snippet's use as they happen.
  LauncherSnippetTest() {
    snippets::SnippetStore::shared().add("Greeting", "hi", {snippets::SnippetContentBlock::text("Hello there")});
    controller();
    desktop.windows.onRecord = [this](const platform::sim::WindowRecord& r) {
      // Logs only hide records from the simulated window server.
      if (r.kind == platform::sim::WindowRecord::Kind::hidden) order.push_back("hidden");
    };
    used = snippets::SnippetStore::shared().snippets.subscribe([this](const auto& list) {
      // With a single snippet stored, the first one gaining a last-used time marks its use.
      if (!list.empty() && list.front().lastUsedAt) order.push_back("used");
    });
    show();
    type("greeting");
    // Typing the snippet's name makes it the first result, which is then selected.
    select(engine().results.get().front().id());
  }
  std::vector<std::string> order;
  platform::Subscription used;
};

TEST_F(LauncherSnippetTest, UseIsRecordedBeforeHidingAndAnUnmarkedCommandVFollows) {
  press(keyReturn);
  // The use is recorded before the panel hides. The recent list starts with the snippet's id, and
  // its text is on the pasteboard.
  EXPECT_EQ(order, (std::vector<std::string>{"used", "hidden"}));
  // rfind from position 0 returns 0 only when the id starts with "snippet:".
  EXPECT_EQ(engine().recentIDs().front().rfind("snippet:", 0), 0u);
  EXPECT_EQ(desktop.pasteboard.string(platform::pasteboard_type::string), "Hello there");
  // The Command-V comes after 35 ms and by 45 ms. It carries Command alone and a source user data
  // of 0.
  desktop.dispatch.advance(0.035);
  EXPECT_TRUE(commandVs().empty());
  desktop.dispatch.advance(0.01);
  auto vs = commandVs();
  ASSERT_EQ(vs.size(), 1u);
  EXPECT_EQ(vs[0].flags, flags::command);
  EXPECT_EQ(vs[0].sourceUserData, 0) << "no synthetic marker";
  EXPECT_EQ(quill->text, u"Hello there");
}

TEST_F(LauncherSnippetTest, AFailedWriteSendsNoCommandVAndBeeps) {
  desktop.pasteboard.refusesWrites = true;
  press(keyReturn);
  desktop.dispatch.advance(1);
  // Even when the write fails, the use and the recent entry are kept; only the paste is skipped,
  // with a beep.
  EXPECT_EQ(order, (std::vector<std::string>{"used", "hidden"})) << "use and recent stay recorded";
  EXPECT_EQ(engine().recentIDs().front().rfind("snippet:", 0), 0u);
  EXPECT_TRUE(commandVs().empty());
  EXPECT_EQ(desktop.beeper.count, 1);
  EXPECT_EQ(quill->text, u"");
}

TEST_F(LauncherControllerTest, AWindowCommandMovesTheWindowOfTheApplicationInFrontBefore) {
  auto window = desktop.accessibility.addWindow(quill->processIdentifier(), "Notes", Rect{200, 200, 800, 500});
  show();
  type("left half");
  ASSERT_EQ(selectedIDs(), std::vector<std::string>{"window:leftHalf"});
  press(keyReturn);
  // The left half of the visible frame (0, 50, 1440, 825) is (0, 50, 720, 825): the command acted
  // on Quill's window, and Quill is still in front.
  EXPECT_EQ(window->frame, (Rect{0, 50, 720, 825}));
  EXPECT_EQ(desktop.workspace.frontmostApplication(), quill);
}

TEST_F(LauncherControllerTest, ClipboardHistoryIsRecentFileSearchIsNotAndNeitherHides) {
  show();
  select("action:clipboardHistory");
  // Opening clipboard history keeps the panel, switches mode and is recorded as a recent item.
  press(keyReturn);
  EXPECT_TRUE(panel().isVisible());
  EXPECT_EQ(engine().mode.get(), LauncherMode::clipboardHistory);
  EXPECT_EQ(engine().recentIDs(), std::vector<std::string>{"action:clipboardHistory"});

  press(keyEscape);
  type("notes.txt");
  // The file-search row switches mode too, but the recent list is left unchanged.
  ASSERT_EQ(selectedIDs(), std::vector<std::string>{"fileSearch:notes.txt"});
  press(keyReturn);
  EXPECT_TRUE(panel().isVisible());
  EXPECT_EQ(engine().mode.get(), LauncherMode::fileSearch);
  EXPECT_EQ(engine().recentIDs(), std::vector<std::string>{"action:clipboardHistory"});
}

TEST_F(LauncherControllerTest, AnApplicationOpensAndTheWebSearchGetsWhatWasTyped) {
  desktop.files.installApplication("Ledger", std::string("com.example.ledger"), "/Applications");
  show();
  type("ledg");
  ASSERT_EQ(selectedIDs(), std::vector<std::string>{"com.example.ledger"});
  // The application is launched and active, the panel is hidden, and its bundle id leads the
  // recent list.
  press(keyReturn);
  auto ledger = desktop.workspace.find("Ledger");
  ASSERT_TRUE(ledger);
  EXPECT_TRUE(ledger->isActive());
  EXPECT_FALSE(panel().isVisible());
  EXPECT_EQ(engine().recentIDs().front(), "com.example.ledger");

  show();
  type("C++ & co");
  select("web:C++ & co");
  press(keyReturn);
  EXPECT_FALSE(panel().isVisible());
  // The typed text is percent-encoded in the query: "+" becomes %2B, space %20 and "&" %26.
  EXPECT_EQ(desktop.workspace.openedURLs(),
            std::vector<std::string>{"https://www.google.com/search?q=C%2B%2B%20%26%20co"});
}

TEST_F(LauncherControllerTest, KeepAwakeTogglesAtOnceAndSettingsOpenOnTheNextTurn) {
  show();
  select("action:settings");
  controller().launch();
  // The settings callback has not run inside launch; it runs only once the queue is settled.
  EXPECT_EQ(settingsOpened, 0);
  settle();
  EXPECT_EQ(settingsOpened, 1);

  show();
  select("action:caffeine");
  controller().launch();
  // The shared caffeine controller is either on or has a request pending right after launch. It is
  // turned off and settled afterwards so later tests start with it off.
  EXPECT_TRUE(app::CaffeineController::shared().isCaffeinated() ||
              app::CaffeineController::shared().isRequestPending());
  app::CaffeineController::shared().decaffeinate();
  settle();
}

TEST_F(LauncherControllerTest, WithoutAnyScreenNothingIsShown) {
  // With no screens, showing does nothing: no visible panel, no change of front application and no
  // key monitor.
  desktop.screens.setScreens({});
  show();
  EXPECT_FALSE(controller().isVisible());
  EXPECT_EQ(desktop.workspace.frontmostApplication(), quill);
  EXPECT_FALSE(controller().hasKeyMonitor());
}

TEST_F(LauncherControllerTest, NoSelectionHides) {
  show();
  // Return with an empty result list still hides the panel.
  engine().results = std::vector<LauncherItem>{};
  settle();
  press(keyReturn);
  EXPECT_FALSE(panel().isVisible());
}

}  // namespace
}  // namespace orlune::launcher::ui
