#include <QAnimationDriver>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>

#include "platform/ui/sim_mouse.h"
#include "support/sim_fixture.h"
#include "switcher/switcher_engine.h"
#include "switcher/ui/switcher_panel_controller.h"
#include "switcher/ui/switcher_view.h"

namespace orlune::switcher::ui {
namespace {

using platform::Rect;
using platform::sim::SimScreens;
using platform::sim::WindowRecord;

class SwitcherPanelTest : public testing::SimDesktopTest {
 protected:
  void launch(int count) {
    for (int i = 0; i < count; ++i) {
      platform::sim::AppTraits traits;
      traits.name = "App " + std::to_string(i + 1);
      traits.bundleIdentifier = "com.example.app" + std::to_string(i + 1);
      desktop.workspace.launch(traits);
    }
    desktop.dispatch.runUntilIdle();
    engine = std::make_unique<SwitcherEngine>();
    controller = std::make_unique<SwitcherPanelController>(*engine);
  }
  void step(bool forward = true) {
    engine->step(forward);
    desktop.dispatch.runUntilIdle();
  }
  platform::sim::SimOwnWindow* panel() { return desktop.windows.find("switcher"); }
  std::vector<WindowRecord> records() { return desktop.windows.records; }

  std::unique_ptr<SwitcherEngine> engine;
  std::unique_ptr<SwitcherPanelController> controller;
};

TEST_F(SwitcherPanelTest, ElevenEntriesShowCentredWithoutActivating) {
  launch(11);
  auto front = desktop.workspace.frontmostApplication();
  engine->step(true);
  EXPECT_EQ(controller->panel(), nullptr) << "delivery waits for the main queue";
  desktop.dispatch.runUntilIdle();
  ASSERT_NE(panel(), nullptr);
  EXPECT_TRUE(panel()->isVisible());
  EXPECT_EQ(panel()->frame(), (Rect{113, 381.5, 1214, 162}));
  EXPECT_FALSE(panel()->isKeyWindow());
  EXPECT_EQ(desktop.windows.keyWindow(), nullptr);
  EXPECT_EQ(desktop.workspace.frontmostApplication(), front);
  EXPECT_EQ(controller->hostedMaxPanelWidth(), 1238.4);
  const auto& style = panel()->style();
  EXPECT_TRUE(style.nonActivating && style.floating && !style.opaque && !style.hasShadow);
  EXPECT_EQ(style.level, 1000);
  EXPECT_EQ(style.collectionBehavior, 0x151u);
}

TEST_F(SwitcherPanelTest, EqualFramesAreSetOnceUntilHidden) {
  launch(3);
  step();
  step();
  EXPECT_EQ(panel()->frameChanges, 1);
  engine->cancel();
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(panel()->isVisible());
  EXPECT_FALSE(controller->lastFrame());
  step();
  EXPECT_EQ(panel()->frameChanges, 2);
  auto r = records();
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].kind, WindowRecord::Kind::frame);
  EXPECT_EQ(r[1].kind, WindowRecord::Kind::shown);
  EXPECT_EQ(r[2].kind, WindowRecord::Kind::hidden);
  EXPECT_EQ(r[3].kind, WindowRecord::Kind::frame);
  EXPECT_EQ(r[4].kind, WindowRecord::Kind::shown);
  EXPECT_EQ(platform::sim::describe(r[0]), "window switcher frame at (537, 381.5) size 366 x 162");
}

TEST_F(SwitcherPanelTest, FollowsTheMouseToAnotherScreen) {
  launch(17);
  desktop.screens.addScreen(SimScreens::makeScreen(Rect{1440, 0, 800, 600}, 2, 0, 0));
  desktop.screens.moveMouse({1800, 300});
  step();
  // 800 × 0.86 = 688: available 636 holds 8 columns at the minimum size, three rows.
  EXPECT_EQ(controller->hostedMaxPanelWidth(), 688);
  Rect onSecond = panel()->frame();
  EXPECT_DOUBLE_EQ(onSecond.width(), 8 * 68 + 7 * 4 + 52);
  EXPECT_DOUBLE_EQ(onSecond.height(), 3 * 82 + 2 * 10 + 40);
  EXPECT_DOUBLE_EQ(onSecond.midX(), 1840);
  EXPECT_DOUBLE_EQ(onSecond.midY(), 300);

  desktop.screens.moveMouse({100, 100});
  step();
  EXPECT_EQ(controller->hostedMaxPanelWidth(), 1238.4);
  EXPECT_EQ(panel()->frame(), (Rect{120, 462.5 - 214.0 / 2, 1200, 214}));
}

TEST_F(SwitcherPanelTest, MouseOutsideEveryScreenUsesTheMainScreen) {
  launch(2);
  desktop.screens.addScreen(SimScreens::makeScreen(Rect{1440, 0, 800, 600}, 2, 0, 0));
  desktop.screens.setMainScreenIndex(1);
  desktop.screens.moveMouse({-500, -500});
  step();
  EXPECT_DOUBLE_EQ(panel()->frame().midX(), 1840);
}

TEST_F(SwitcherPanelTest, ScreenEdgesCountTopInBottomOut) {
  launch(2);
  // A second display stacked on top of the primary one (1440 × 900).
  desktop.screens.addScreen(SimScreens::makeScreen(Rect{0, 900, 1440, 900}, 2, 0, 0));
  struct Case {
    platform::Point mouse;
    double midY;
  } cases[] = {
      {{100, 900}, 462.5},   // the primary's top row
      {{100, 900.5}, 1350},  // just above it
      {{100, 1800}, 1350},   // the upper display's top row
  };
  for (const auto& c : cases) {
    desktop.screens.moveMouse(c.mouse);
    step();
    EXPECT_DOUBLE_EQ(panel()->frame().midY(), c.midY) << c.mouse.y;
  }
}

TEST_F(SwitcherPanelTest, NoScreenShowsNoPanel) {
  launch(3);
  step();
  ASSERT_TRUE(panel()->isVisible());
  desktop.screens.setScreens({});
  step();
  EXPECT_FALSE(panel()->isVisible());
  EXPECT_FALSE(controller->lastFrame());
}

TEST_F(SwitcherPanelTest, NarrowScreenFloorsTheWidthLimit) {
  launch(2);
  desktop.screens.setScreens({SimScreens::makeScreen(Rect{0, 0, 150, 600}, 1, 0, 0)});
  desktop.screens.moveMouse({10, 10});
  step();
  EXPECT_EQ(controller->hostedMaxPanelWidth(), 160);
  EXPECT_DOUBLE_EQ(panel()->frame().width(), 68 + 52);
}

// Qt's animations on a clock that moves only when a test moves it.
class AnimationClock : public QAnimationDriver {
 public:
  AnimationClock() { install(); }
  ~AnimationClock() override { uninstall(); }
  // Time since the driver last started, as Qt's own driver counts it.
  qint64 elapsed() const override { return now_ - startedAt_; }
  void pass(int milliseconds) {
    // Animations and their timer start a turn or two of the event loop later.
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::sendPostedEvents();
    now_ += milliseconds;
    advanceAnimation();
  }

 protected:
  void start() override {
    startedAt_ = now_;
    QAnimationDriver::start();
  }

 private:
  qint64 now_ = 0;
  qint64 startedAt_ = 0;
};

class SwitcherViewTest : public SwitcherPanelTest {
 protected:
  void TearDown() override {
    // The views go while the hand-driven clock still runs their animations.
    controller.reset();
    SwitcherPanelTest::TearDown();
  }
  SwitcherView& view() { return *controller->view(); }
  std::int32_t idAt(std::int64_t i) { return (*engine->entries)[static_cast<std::size_t>(i)].id; }
  void removeEntry(std::size_t index) {
    auto list = *engine->entries;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    engine->entries = list;
  }
  // Where a listed cell is drawn now, in grid coordinates.
  QPointF drawnAt(const SwitcherScene& scene, std::int32_t id) {
    for (std::size_t i = 0; i < scene.tiles.size(); ++i)
      if (scene.tiles[i].id == id) return tileOrigin(scene, i) + scene.tiles[i].shift;
    ADD_FAILURE() << "no cell " << id;
    return {};
  }

  AnimationClock clock;
};

TEST_F(SwitcherViewTest, FirstShowRevealsTheNameAtOnce) {
  launch(4);
  step();
  EXPECT_EQ(view().visibleLabelID(), idAt(1));
}

TEST_F(SwitcherViewTest, QuickStepsRevealOnlyTheLastName) {
  launch(5);
  step();
  engine->step(true);
  EXPECT_FALSE(view().visibleLabelID()) << "the old name goes at once";
  engine->step(true);
  engine->step(true);
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(view().visibleLabelID(), idAt(4));
}

TEST_F(SwitcherViewTest, RevealOfANameNoLongerSelectedNeverShows) {
  launch(3);
  step();
  engine->step(true);  // the reveal of entry 2 is queued
  engine->cancel();    // and the switch ends before it runs
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(view().visibleLabelID());
}

TEST_F(SwitcherViewTest, HighlightFollowsTheSettledSelection) {
  launch(17);
  engine->select(16);
  desktop.dispatch.runUntilIdle();
  auto scene = view().settledScene();
  ASSERT_TRUE(scene.highlight);
  EXPECT_DOUBLE_EQ(scene.highlight->x(), 543);
  EXPECT_DOUBLE_EQ(scene.highlight->y(), 92);
  engine->cancel();
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(view().settledScene().highlight);
}

TEST_F(SwitcherViewTest, ClickingATileCommitsItsApplication) {
  launch(3);
  step();
  const std::string target = (*engine->entries)[2].name;
  // Third cell: margin 26 + two cells of 102 and their spacing, then into the icon.
  view().clickAt(QPointF(26 + 2 * 106 + 50, 26 + 50));
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(engine->selection.get());
  EXPECT_EQ(desktop.workspace.frontmostApplication()->localizedName(), target);
  EXPECT_FALSE(panel()->isVisible());
}

TEST_F(SwitcherViewTest, AClickOnTheDesktopOverATileCommitsIt) {
  platform::qt::deliverMouseToContentViews(desktop.windows);
  launch(3);
  step();
  const std::string target = (*engine->entries)[2].name;
  auto frame = panel()->frame();
  // The third tile's icon, in global points (y up from the panel's bottom edge).
  platform::Point at{frame.minX() + 26 + 2 * 106 + 50, frame.maxY() - (26 + 50)};
  desktop.events.click(platform::sim::MouseButton::left, at);
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(engine->selection.get());
  EXPECT_EQ(desktop.workspace.frontmostApplication()->localizedName(), target);
  for (const auto& d : desktop.events.delivered())
    EXPECT_NE(d.event.type, platform::EventType::leftMouseDown) << "the click reached " << d.application;
}

TEST_F(SwitcherViewTest, ATileCommitsOnlyWhenTheButtonIsReleasedOverIt) {
  launch(3);
  step();
  auto mouse = [&](QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, at, Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&view(), &event);
    desktop.dispatch.runUntilIdle();
  };
  const QPointF second(26 + 106 + 50, 26 + 50), third(26 + 2 * 106 + 50, 26 + 50);
  // Pressed on one tile and let go over another: no tap.
  mouse(QEvent::MouseButtonPress, second);
  EXPECT_TRUE(engine->selection.get()) << "a press alone commits nothing";
  mouse(QEvent::MouseButtonRelease, third);
  EXPECT_TRUE(engine->selection.get());

  const std::string target = (*engine->entries)[2].name;
  mouse(QEvent::MouseButtonPress, third);
  mouse(QEvent::MouseButtonRelease, third);
  EXPECT_FALSE(engine->selection.get());
  EXPECT_EQ(desktop.workspace.frontmostApplication()->localizedName(), target);
}

TEST_F(SwitcherViewTest, ARemovedCellFadesOutWhereItWasWhileTheOthersGlide) {
  launch(4);
  step();
  clock.pass(1000);
  const std::int32_t gone = idAt(1), third = idAt(2), fourth = idAt(3);
  removeEntry(1);
  clock.pass(60);

  SwitcherScene now = view().scene();
  ASSERT_EQ(now.departing.size(), 1u);
  const DepartingTile& leaving = now.departing[0];
  EXPECT_EQ(leaving.tile.id, gone);
  EXPECT_EQ(leaving.origin, QPointF(106, 0)) << "drawn at its last place";
  EXPECT_GT(leaving.tile.appearance, 0);
  EXPECT_LT(leaving.tile.appearance, 1) << "faded and shrunk part-way";
  // The cells after it are on their way one place to the left.
  EXPECT_GT(drawnAt(now, third).x(), 106);
  EXPECT_LT(drawnAt(now, third).x(), 212);
  EXPECT_GT(drawnAt(now, fourth).x(), 212);
  EXPECT_LT(drawnAt(now, fourth).x(), 318);
  // Both show in the drawing.
  SwitcherScene withoutLeaving = now, atRest = now;
  withoutLeaving.departing.clear();
  for (auto& tile : atRest.tiles) tile.shift = {};
  const QImage drawn = switcherPicture(now, 1);
  EXPECT_NE(drawn, switcherPicture(withoutLeaving, 1));
  EXPECT_NE(drawn, switcherPicture(atRest, 1));

  SwitcherScene settled = view().settledScene();
  EXPECT_TRUE(settled.departing.empty());
  ASSERT_EQ(settled.tiles.size(), 3u);
  for (const auto& tile : settled.tiles) EXPECT_TRUE(tile.shift.isNull());

  clock.pass(1000);
  now = view().scene();
  EXPECT_TRUE(now.departing.empty());
  EXPECT_EQ(drawnAt(now, third), QPointF(106, 0));
  EXPECT_EQ(drawnAt(now, fourth), QPointF(212, 0));
  EXPECT_EQ(switcherPicture(now, 1), switcherPicture(view().settledScene(), 1));
}

TEST_F(SwitcherViewTest, TheChromeCopiedFromTheCacheLooksAsTheChromeDrawnAnew) {
  launch(4);
  step();
  clock.pass(1000);
  const SwitcherScene settled = view().scene();
  engine->step(true);
  desktop.dispatch.runUntilIdle();
  clock.pass(40);
  const SwitcherScene gliding = view().scene();  // the highlight between two cells
  ASSERT_NE(gliding.highlight, settled.highlight);
  ASSERT_NE(gliding.highlight, view().settledScene().highlight);
  // Onto a clear device, as a panel's window is, at the panel's place or a whole point off.
  auto paint = [](const SwitcherScene& scene, double scale, QPointF at, ChromeCache* cache) {
    const platform::Size size = sceneSize(scene);
    QImage image(static_cast<int>(std::ceil((size.width + 2) * scale)),
                 static_cast<int>(std::ceil((size.height + 2) * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(at);
    paintSwitcher(p, scene, cache);
    return image;
  };
  // How far apart two drawings are: the largest difference of a channel of a pixel. The
  // rasterizer may round a few edge pixels one step otherwise at another place.
  auto apart = [](const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    int farthest = 0;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) {
        const QRgb u = a.pixel(x, y), v = b.pixel(x, y);
        farthest = std::max({farthest, std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                             std::abs(qBlue(u) - qBlue(v)), std::abs(qAlpha(u) - qAlpha(v))});
      }
    }
    return farthest;
  };
  for (double scale : {1.0, 2.0, 1.5}) {
    for (QPointF at : {QPointF(0, 0), QPointF(1, 1)}) {
      for (const SwitcherScene* scene : {&settled, &gliding}) {
        SCOPED_TRACE(::testing::Message() << "scale " << scale << " at " << at.x() << ", "
                                          << (scene == &settled ? "settled" : "gliding"));
        ChromeCache cache;
        const QImage drawn = paint(*scene, scale, at, nullptr);
        EXPECT_LE(apart(paint(*scene, scale, at, &cache), drawn), 1) << "as it fills the cache";
        EXPECT_LE(apart(paint(*scene, scale, at, &cache), drawn), 1) << "from the cache";
        // Copied at whole-numbered scales, the highlight once at rest; drawn anew at others.
        const std::size_t copies = scene == &settled ? 2 : 1;
        EXPECT_EQ(cache.entries.size(), scale == std::floor(scale) ? copies : 0u);
      }
    }
  }
  // A panel of another size (a second row), its highlight where the first one's was,
  // shares the cache.
  SwitcherScene taller = settled;
  taller.tiles.push_back(taller.tiles.back());
  taller.tiles.back().id = 9999;
  ASSERT_NE(sceneSize(taller).height, sceneSize(settled).height);
  ChromeCache shared;
  paint(settled, 1, {}, &shared);
  EXPECT_LE(apart(paint(taller, 1, {}, &shared), paint(taller, 1, {}, nullptr)), 1);
}

TEST_F(SwitcherViewTest, ChangesMidFlightCarryOnFromWhatIsDrawn) {
  launch(5);
  step();
  clock.pass(1000);
  const std::int32_t first = idAt(0), second = idAt(1), last = idAt(4);
  const auto entryOfSecond = (*engine->entries)[1];
  removeEntry(1);
  clock.pass(60);
  const QPointF lastBefore = drawnAt(view().scene(), last);
  const double fadeBefore = view().scene().departing.at(0).tile.appearance;

  // Another cell goes: nothing jumps, and the first keeps fading from where it was.
  removeEntry(0);
  SwitcherScene now = view().scene();
  EXPECT_EQ(drawnAt(now, last), lastBefore);
  ASSERT_EQ(now.departing.size(), 2u);
  for (const auto& d : now.departing)
    EXPECT_DOUBLE_EQ(d.tile.appearance, d.tile.id == second ? fadeBefore : 1);

  // The first one comes back: it grows in anew and is no longer going.
  auto list = *engine->entries;
  list.push_back(entryOfSecond);
  engine->entries = list;
  now = view().scene();
  ASSERT_EQ(now.departing.size(), 1u);
  EXPECT_EQ(now.departing[0].tile.id, first);

  // A click lands on the settled places, not the drawn ones.
  const std::string target = (*engine->entries)[0].name;
  view().clickAt(QPointF(26 + 50, 26 + 50));
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(desktop.workspace.frontmostApplication()->localizedName(), target);
}

TEST_F(SwitcherViewTest, PictureOfTheVisiblePanel) {
  launch(3);
  EXPECT_FALSE(controller->writePicture("/nonexistent/x.png"));
  step();
  QTemporaryDir dir;
  const std::string path = dir.filePath("switcher.png").toStdString();
  ASSERT_TRUE(controller->writePicture(path));
  QImage image(QString::fromStdString(path));
  // The 366 × 162 panel with 48 points of backdrop around it, at twice the size.
  EXPECT_EQ(image.size(), QSize(2 * (366 + 96), 2 * (162 + 96)));
}

}  // namespace
}  // namespace orlune::switcher::ui
