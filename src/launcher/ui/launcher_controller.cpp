/*
 * Runs the launcher panel's life. show picks the screen under the pointer, notes the frontmost
 * application, prepares the engine, sizes and places the panel, installs a key monitor and brings
 * the panel forward. hide undoes these, saving the corner when something else moved the panel,
 * clearing the query and reactivating the noted application. The panel and its view are made on
 * first show. Every callback given to the window, the view, the key monitor, the results
 * subscription or the main queue holds a weak copy of alive_ and does nothing once the controller
 * is destroyed.
 */
#include "launcher/ui/launcher_controller.h"

#include "app/caffeine_controller.h"
#include "app/window_bridges.h"
#include "clipboard/clipboard_history_store.h"
#include "launcher/launcher_panel_logic.h"
#include "launcher/ui/launcher_view.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/feedback.h"
#include "platform/pasteboard.h"
#include "platform/screens.h"
#include "platform/services.h"
#include "screenshot/screenshot_performer.h"
#include "snippets/snippet_pasteboard_writer.h"
#include "snippets/snippet_store.h"
#include "windows/window_manager.h"

namespace orlune::launcher::ui {
namespace {

using platform::Event;
using Kind = LauncherItem::Kind;

// Empty when the screens service is absent, which show takes as a reason not to appear.
std::optional<platform::Screen> screenUnderMouse() {
  auto* screens = platform::services().screens;
  if (!screens) return std::nullopt;
  return panel::screenWithMouse(screens->screens(), screens->mainScreen(), screens->mouseLocation());
}

// All displays' corners live in one defaults value; a missing value is handed on as null.
panel::Positions allSavedPositions() {
  auto stored = platform::defaults().object(panel::positionsKey);
  return panel::readPositions(stored ? &*stored : nullptr);
}

// Rewrites the whole map so entries for other displays are kept.
void savePosition(platform::Point corner, std::uint32_t display) {
  auto positions = allSavedPositions();
  positions[panel::displayKey(display)] = {corner.x, corner.y};
  platform::defaults().set(panel::positionsKey, panel::positionsValue(positions));
}

void clearSavedPosition(std::uint32_t display) {
  auto positions = allSavedPositions();
  positions.erase(panel::displayKey(display));
  platform::defaults().set(panel::positionsKey, panel::positionsValue(positions));
}

// Without a beeper service the failure stays silent.
void beep() {
  if (auto* beeper = platform::services().beeper) beeper->beep();
}


}  // namespace

LauncherController::LauncherController(AppCatalog& catalog, windows::WindowManager& windowManager,
                                       clipboard::ClipboardHistoryStore& clipboard,
                                       std::function<void()> openSettings,
                                       std::function<void()> openSnippets)
    : engine_(std::make_unique<LauncherEngine>(catalog, clipboard, snippets::SnippetStore::shared())),
      windowManager_(windowManager),
      openSettings_(std::move(openSettings)),
      openSnippets_(std::move(openSnippets)) {}

// panel_ is shared, so the window can outlive this object; emptying its delegate leaves it no
// callbacks into it.
LauncherController::~LauncherController() {
  removeKeyMonitor();
  if (panel_) panel_->setDelegate({});
}

bool LauncherController::isVisible() const {
  return panel_ && panel_->isVisible();
}

// False while hidden, without asking the view.
bool LauncherController::writePicture(const std::string& path) const {
  return isVisible() && view_ && view_->writePicture(path);
}

void LauncherController::toggle() {
  if (isVisible())
    hide();
  else
    show();
}

void LauncherController::show() {
  // Without any screen there is nowhere to put the panel: it is not shown.
  if (!screenUnderMouse() || !platform::services().windows) return;
  if (!panel_) makePanel();
  // Noted before activateOwnApplication, which changes which application is in front.
  previousApp_ = platform::workspace().frontmostApplication();
  // The pointer hidden while typing elsewhere would come back on its own; nothing here
  // hides it on these desktops.
  engine_->prepareForShow();
  // Placed and sized before it is ordered front, so it appears in place at its fitting height.
  layoutAndPosition(true);
  installKeyMonitor();
  platform::workspace().activateOwnApplication();
  panel_->makeKeyAndOrderFront();
}

void LauncherController::hide() {
  removeKeyMonitor();
  // Only a shown panel has a corner worth keeping; the frame is read before it is ordered out.
  if (isVisible()) rememberCorner();
  if (panel_) panel_->orderOut();
  // The next show starts with an empty field.
  engine_->query = std::string();
  // Exchanged so a second hide does not reactivate the same application again.
  if (auto previous = std::exchange(previousApp_, nullptr)) {
    // Giving the focus back to the program itself (its Settings window, say) is no change.
    if (previous->bundleIdentifier() != platform::workspace().mainBundleIdentifier())
      previous->activate(0);
  }
}

void LauncherController::makePanel() {
  std::weak_ptr<bool> alive = alive_;
  // Each callback checks alive first: the view and window may call back after this controller is
  // gone.
  auto onLaunch = [this, alive] {
    if (!alive.expired()) launch();
  };
  auto onResetPosition = [this, alive] {
    if (!alive.expired()) resetPosition();
  };
  view_ = std::make_unique<LauncherView>(*engine_, onLaunch, onResetPosition);

  platform::WindowStyle style;
  style.panel = true;
  style.nonActivating = true;
  style.floating = true;
  style.level = panel::panelLevel;
  style.opaque = false;
  style.hasShadow = false;  // the view draws its own
  style.hidesOnDeactivate = false;
  style.movableByWindowBackground = true;
  style.canBecomeKey = true;
  style.canBecomeMain = false;
  style.collectionBehavior = panel::collectionBehavior;
  style.cornerRadius = view::cardCorner;
  panel_ = platform::services().windows->makeWindow(panelName, style);
  panel_->setFrame(platform::Rect{0, 0, panel::panelWidth, panel::initialHeight}, false);
  panel_->setContentView(view_.get());
  panel_->setDelegate({[this, alive] {
                         if (!alive.expired()) windowDidMove();
                       },
                       [this, alive] {
                         if (!alive.expired()) windowDidResignKey();
                       }});

  // Results are delivered on a later turn of the main queue, never inside the change.
  resultsObserver_ = engine_->results.subscribe([this, alive](const std::vector<LauncherItem>&) {
    platform::dispatch().async([this, alive] {
      if (!alive.expired() && panel_) layoutAndPosition(false);
    });
  });
}

void LauncherController::layoutAndPosition(bool fresh) {
  if (!panel_ || !view_ || !panel_->contentView()) return;
  const double height = view_->fittingHeight();
  // Not fresh: the current top-left corner (minX, maxY) is kept, so the top edge stays put as the
  // list grows or shrinks.
  platform::Point corner{panel_->frame().minX(), panel_->frame().maxY()};
  if (fresh) {
    auto screen = screenUnderMouse();
    if (!screen) return;
    auto saved = panel::savedPosition(allSavedPositions(), panel::displayKey(screen->displayNumber));
    // A saved corner off the current screen's frame (a display rearranged, say) is ignored in
    // favour of the default.
    corner = saved && panel::isOnScreen(*saved, screen->frame) ? *saved
                                                                : panel::defaultTopLeft(screen->visibleFrame);
  }
  // Recorded as the program's own placement so windowDidMove can tell it from a move by someone
  // else.
  placedCorner_ = corner;
  if (fresh) {
    // Only a fresh show resets the starting corner and the moved flag; relayouts for new results
    // keep them.
    shownCorner_ = corner;
    movedElsewhere_ = false;
  }
  const platform::Rect frame = panel::frameFrom(corner, height);
  // The content follows the panel's size wherever no window system lays it out.
  view_->resize(static_cast<int>(frame.width()), static_cast<int>(frame.height()));
  // The window system does nothing for an unchanged frame.
  if (panel_->frame() != frame) panel_->setFrame(frame, true);
}

// A move is only noted: the window manager may report frames on its way to placing
// the panel (its origin first), and the program's own placements are no choice of the
// person's. What is remembered is where the panel was left.
void LauncherController::windowDidMove() {
  if (!isVisible()) return;
  const platform::Rect frame = panel_->frame();
  // Any reported corner other than the one the program set counts, including frames reported
  // before the window system settles.
  if (platform::Point{frame.minX(), frame.maxY()} != placedCorner_) movedElsewhere_ = true;
}

void LauncherController::rememberCorner() {
  // The flag is cleared whether or not anything is saved.
  if (!std::exchange(movedElsewhere_, false)) return;
  auto* screens = platform::services().screens;
  if (!screens) return;
  const platform::Rect frame = panel_->frame();
  const platform::Point corner{frame.minX(), frame.maxY()};
  // A drag that ends where the panel was shown saves nothing, so a default position stays a
  // default.
  if (corner == shownCorner_) return;
  // The corner is saved for the display holding the frame; a frame on no display saves nothing.
  if (auto screen = panel::screenOfFrame(screens->screens(), frame))
    savePosition(corner, screen->displayNumber);
}

void LauncherController::windowDidResignKey() {
  // Clicking elsewhere takes the key status away, which hides the launcher.
  if (isVisible()) hide();
}

void LauncherController::resetPosition() {
  if (!panel_) return;
  std::optional<platform::Screen> screen;
  // The panel's own display is preferred; the one under the pointer is used when the frame lies on
  // none.
  if (auto* screens = platform::services().screens)
    screen = panel::screenOfFrame(screens->screens(), panel_->frame());
  if (!screen) screen = screenUnderMouse();
  if (screen) clearSavedPosition(screen->displayNumber);
  // With the entry gone, the fresh layout falls back to the default corner unless the cleared
  // display is not the one under the pointer.
  layoutAndPosition(true);
}

void LauncherController::installKeyMonitor() {
  // Removed first so repeated shows never stack two monitors.
  removeKeyMonitor();
  auto* monitors = platform::services().localMonitors;
  if (!monitors) return;
  std::weak_ptr<bool> alive = alive_;
  keyMonitor_ = monitors->addLocalMonitor(
      platform::eventMaskBit(platform::EventType::keyDown),
      [this, alive](const Event& event) -> std::optional<Event> {
        // After destruction the key passes through untouched.
        if (alive.expired()) return event;
        return handleKey(event);
      });
}

void LauncherController::removeKeyMonitor() {
  if (!keyMonitor_) return;
  if (auto* monitors = platform::services().localMonitors) monitors->removeMonitor(*keyMonitor_);
  keyMonitor_.reset();
}

std::optional<Event> LauncherController::handleKey(const Event& event) {
  using panel::KeyAction;
  switch (panel::keyAction(event.keyCode, event.flags)) {
    case KeyAction::pass:
      // Returning the event lets the field or the system handle it; returning nothing (the end of
      // this method) swallows it.
      return event;
    case KeyAction::typeLetter: {
      // The field would take a held Command, Control or Option for an editing shortcut
      // of its own; the letter goes in as Shift and Caps Lock make it.
      Event typed = event;
      // Example: Command-A arrives as a plain "a", Shift-Command-A as "A".
      typed.flags &= ~(platform::eventflags::command | platform::eventflags::control |
                       platform::eventflags::option);
      return typed;
    }
    case KeyAction::openSnippets:
      // Hidden at once; the other window opens on a later turn, after the panel is gone.
      hide();
      later([](LauncherController& c) {
        if (c.openSnippets_) c.openSnippets_();
      });
      break;
    case KeyAction::openSettings:
      hide();
      later([](LauncherController&) { app::SettingsWindowBridge::shared().openSettings(); });
      break;
    case KeyAction::selectLast:
      engine_->selectLastResult();
      break;
    case KeyAction::selectFirst:
      engine_->selectFirstResult();
      break;
    case KeyAction::moveDown:
      engine_->moveSelection(1);
      break;
    case KeyAction::moveUp:
      engine_->moveSelection(-1);
      break;
    case KeyAction::launch:
      launch();
      break;
    case KeyAction::back:
      // Back leaves a sub-mode first; only in the main mode does it close the launcher.
      if (engine_->mode.get() != LauncherMode::main)
        engine_->exitSubmode();
      else
        hide();
      break;
  }
  return std::nullopt;
}

void LauncherController::later(std::function<void(LauncherController&)> work) {
  std::weak_ptr<bool> alive = alive_;
  platform::dispatch().async([this, alive, work = std::move(work)] {
    if (!alive.expired()) work(*this);
  });
}

void LauncherController::launch() {
  auto item = engine_->selectedItem();
  // With no selected row, Return just closes the panel.
  if (!item) {
    hide();
    return;
  }
  // The window command goes to the application that was in front, which hiding forgets.
  auto previous = previousApp_;
  const auto plan = panel::launchPlan(*item);
  // Recents and snippet use are recorded before the row's effect runs, whatever that effect does.
  if (plan.recordsRecent) engine_->recordRecent(*item);
  if (item->kind() == Kind::snippet) snippets::SnippetStore::shared().recordUse(*item->snippetValue());
  if (plan.hides) hide();

  switch (item->kind()) {
    case Kind::app:
      platform::workspace().openApplication(item->appValue()->path, true);
      break;
    case Kind::command:
      // Deferred with the noted application so the window command acts on that application after
      // the panel is gone.
      later([command = *item->commandValue(), previous](LauncherController& c) {
        c.windowManager_.perform(command, previous);
      });
      break;
    case Kind::action:
      switch (item->actionValue()->value()) {
        case LauncherAction::Case::clipboardHistory:
          engine_->enterClipboardHistory();
          break;
        case LauncherAction::Case::settings:
          later([](LauncherController& c) {
            if (c.openSettings_) c.openSettings_();
          });
          break;
        case LauncherAction::Case::snippets:
          later([](LauncherController& c) {
            if (c.openSnippets_) c.openSnippets_();
          });
          break;
        case LauncherAction::Case::caffeine:
          app::CaffeineController::shared().toggle();
          break;
      }
      break;
    case Kind::clipboardEntry:
      paste(*item->clipboardEntryValue());
      break;
    case Kind::file:
      platform::workspace().openFile(item->fileValue()->path);
      break;
    case Kind::fileSearch:
      engine_->enterFileSearch(*item->textValue());
      break;
    // A status row has no effect.
    case Kind::fileSearchStatus:
      break;
    case Kind::snippet:
      copyAndPaste(*item->snippetValue());
      break;
    case Kind::screenshot:
      later([command = *item->screenshotValue()](LauncherController&) {
        screenshot::ScreenshotPerformer::perform(command);
      });
      break;
    case Kind::webSearch:
      openWebSearch(*item->textValue());
      break;
  }
}

void LauncherController::paste(const clipboard::ClipboardEntry& entry) {
  // When the entry cannot be written, the panel stays and nothing is pasted.
  if (!engine_->clipboard().writeForPaste(entry)) {
    beep();  // the panel stays, nothing is pasted
    return;
  }
  // Hiding first gives the focus back to the previous application before the delayed Command-V
  // reaches it.
  hide();
  platform::dispatch().asyncAfter(panel::clipboardPasteDelay, [] { postPasteShortcut(); });
}

void LauncherController::copyAndPaste(const snippets::TextSnippet& snippet) {
  // Does not hide: whether the panel closes is left to the launch plan.
  auto* pasteboard = platform::services().pasteboard;
  // A paste after a failed write would put in whatever the pasteboard held before.
  if (!pasteboard || !snippets::writeToPasteboard(snippet, *pasteboard, /*includeInternalMarker=*/true)) {
    beep();
    return;
  }
  platform::dispatch().asyncAfter(panel::snippetPasteDelay, [] { postPasteShortcut(); });
}

void LauncherController::postPasteShortcut() {
  auto* poster = platform::services().eventPoster;
  if (!poster) return;
  // No synthetic marker: the taps and the expander see it as a typed Command-V.
  for (bool down : {true, false}) {
    Event event = poster->makeKeyboardEvent(panel::vKeyCode, down);
    event.flags = platform::eventflags::command;
    poster->post(event, platform::TapLocation::hid);
  }
}

void LauncherController::openWebSearch(const std::string& query) {
  // Beeps when no application takes the search URL.
  if (!platform::workspace().openURL(panel::webSearchURL(query))) beep();
}

}  // namespace orlune::launcher::ui
