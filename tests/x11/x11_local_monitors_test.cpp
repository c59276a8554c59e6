#include <gmock/gmock.h>

#include <QApplication>
#include <QLineEdit>

#include "launcher/launcher_panel_logic.h"
#include "platform/ui/qt_event_monitors.h"
#include "x11_fixture.h"

namespace orlune::x11test {
namespace {

namespace flags = platform::eventflags;
using platform::Event;

class X11LocalMonitorsTest : public X11Test {};

// The launcher's keys: Command-Shift-S exactly opens the snippets; an S with anything
// more (Caps Lock on) is typed, without the modifiers that make it a shortcut.
TEST_F(X11LocalMonitorsTest, ALetterLetGoOfItsModifiersIsTyped) {
  platform::qt::QtLocalEventMonitors monitors;
  int opened = 0;
  monitors.addLocalMonitor(platform::eventMaskBit(platform::EventType::keyDown),
                           [&](const Event& event) -> std::optional<Event> {
                             using launcher::panel::KeyAction;
                             switch (launcher::panel::keyAction(event.keyCode, event.flags)) {
                               case KeyAction::typeLetter: {
                                 Event typed = event;
                                 typed.flags &= ~(flags::command | flags::control | flags::option);
                                 return typed;
                               }
                               case KeyAction::openSnippets:
                                 ++opened;
                                 return std::nullopt;
                               default:
                                 return event;
                             }
                           });
  QLineEdit field;
  field.show();
  ASSERT_TRUE(waitFor([&] { return listed(field.winId()); }));
  ASSERT_TRUE(activate(field.winId()));
  ASSERT_TRUE(waitFor([&] { return field.hasFocus(); }));

  // Control is Command to the program. With Caps Lock on, Shift and Caps Lock make the
  // letter as the keyboard does.
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Caps_Lock"),
                                  QStringLiteral("ctrl+shift+s"), QStringLiteral("Caps_Lock")});
  EXPECT_TRUE(waitFor([&] { return field.text() == QStringLiteral("s"); }))
      << "the field holds \"" << field.text().toStdString() << "\"";
  EXPECT_EQ(opened, 0);

  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+s")});
  EXPECT_TRUE(waitFor([&] { return opened == 1; }));
  EXPECT_EQ(field.text(), QStringLiteral("s"));
}

}  // namespace
}  // namespace orlune::x11test
