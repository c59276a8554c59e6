/*
 * Checks how the session type is read from XDG_SESSION_TYPE and WAYLAND_DISPLAY, that an X11
 * desktop opens only in an X11 session, and the name shown for each session type; ScopedVariable
 * sets each variable for one case and puts it back after.
 */
#include <gtest/gtest.h>

#include <QtGlobal>

#include "x11_fixture.h"

namespace orlune::x11test {
namespace {

using platform::x11::SessionType;

// Sets an environment variable for the life of the object.
class ScopedVariable {
 public:
  // A null value unsets the variable for the object's life; whether it was set before, and its old
  // bytes, are kept first so the destructor can restore either state.
  ScopedVariable(const char* name, const char* value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    if (value)
      qputenv(name, value);
    else
      qunsetenv(name);
  }
  // An unset variable stays unset, not set to an empty value.
  ~ScopedVariable() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

TEST(X11Session, AnXServerIsTheSessionUnlessTheSessionIsWayland) {
  platform::linux_platform::QtDispatch dispatch;
  platform::linux_desktop::LinuxWorkspace own{dispatch};
  platform::qt::QtScreens screens;
  platform::UsKeyboardLayout layout;
  struct Case {
    const char* sessionType;
    const char* waylandDisplay;
    SessionType expected;
  } cases[] = {
      {"x11", nullptr, SessionType::x11},
      {nullptr, nullptr, SessionType::x11},
      // An X server inside a Wayland session sees only the windows drawn through it.
      {"wayland", nullptr, SessionType::wayland},
      {nullptr, "wayland-0", SessionType::wayland},
  };
  for (const auto& c : cases) {
    ScopedVariable type("XDG_SESSION_TYPE", c.sessionType);
    ScopedVariable display("WAYLAND_DISPLAY", c.waylandDisplay);
    // Neither variable set still counts as an X11 session.
    EXPECT_EQ(platform::x11::sessionType(), c.expected) << (c.sessionType ? c.sessionType : "-");
    // Opening fails with no desktop in a Wayland session, even with an X server present.
    auto desktop = platform::x11::X11Desktop::open(own, screens, dispatch, layout);
    EXPECT_EQ(desktop != nullptr, c.expected == SessionType::x11);
  }
  EXPECT_EQ(platform::x11::sessionName(SessionType::wayland), "Wayland session");
  EXPECT_EQ(platform::x11::sessionName(SessionType::x11), "X11 session");
}

}  // namespace
}  // namespace orlune::x11test
