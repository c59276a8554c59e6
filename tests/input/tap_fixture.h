#pragma once
// Three running applications, the switcher engine over them and a main event tap
// whose callbacks write what they are asked to do into a log.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/defaults.h"
#include "input/hotkey_tap.h"
#include "input/key_codes.h"
#include "input/synthetic_event.h"
#include "support/sim_fixture.h"
#include "switcher/switcher_engine.h"

namespace orlune::input {

class TapTest : public testing::SimDesktopTest {
 protected:
  using Log = std::vector<std::string>;

  TapTest() {
    settings::registerCmdTabDefaults();
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
      platform::sim::AppTraits traits;
      traits.name = name;
      traits.bundleIdentifier = std::string("com.") + name;
      desktop.workspace.launch(traits);
    }
    settle();
    engine = std::make_unique<switcher::SwitcherEngine>();
    // Most recent first: Gamma, Beta, Alpha.
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
      desktop.workspace.activate(desktop.workspace.find(name)->processIdentifier());
      settle();
    }
    tap = std::make_shared<HotKeyTap>(*engine);
    tap->onLauncherHotKey = [this] { log.push_back("launcher"); };
    tap->onWindowCommand = [this](windows::WindowCommand c) {
      log.push_back("window " + std::string(c.rawValue()));
    };
    tap->onMouseDown = [this] { log.push_back("mouse down"); };
    tap->onGlobalCommandFired = [this] { log.push_back("fired"); };
    tap->onTypedKeyDown = [this](const platform::Event&, std::int64_t keyCode) {
      typed.push_back(keyCode);
      return keyCode == swallowTypedKey;
    };
  }
  ~TapTest() override {
    tap.reset();
    desktop.threads.joinAll();
  }

  void startWithoutCaptureTap() {
    desktop.threads.setThreadCreationFails(true);
    ASSERT_TRUE(tap->start());
    ASSERT_FALSE(tap->isCaptureTapRunning());
  }
  void startWithCaptureTap() {
    ASSERT_TRUE(tap->start());
    ASSERT_TRUE(tap->isCaptureTapRunning());
  }
  void settle() { desktop.dispatch.runUntilIdle(); }
  // Command held, then a Command+Tab key-down that carries the program's own mark, as
  // the keys it types itself do.
  void typeMarkedCommandTab() {
    events.pressKey(keycode::leftCommand);
    platform::Event tab = events.makeKeyboardEvent(keycode::tab, true);
    tab.flags = modifier::command;
    OrluneSyntheticEvent::mark(&tab);
    events.post(tab, platform::TapLocation::hid);
    settle();
  }

  // The selected entry's name, or "hidden".
  std::string selected() const {
    if (!engine->selection->has_value()) return "hidden";
    return (*engine->entries)[static_cast<std::size_t>(**engine->selection)].name;
  }
  std::string frontmost() const {
    auto app = desktop.workspace.frontmostApplication();
    return app ? app->localizedName().value_or("") : "";
  }
  // Key codes of the key-downs the applications received.
  std::vector<std::int64_t> appKeyDowns() const {
    std::vector<std::int64_t> out;
    for (const auto& d : desktop.events.delivered())
      if (d.event.type == platform::EventType::keyDown) out.push_back(d.event.keyCode);
    return out;
  }

  platform::sim::SimEventPipeline& events = desktop.events;
  std::unique_ptr<switcher::SwitcherEngine> engine;
  std::shared_ptr<HotKeyTap> tap;
  Log log;
  std::vector<std::int64_t> typed;
  std::int64_t swallowTypedKey = -1;
};

}  // namespace orlune::input
