/*
 * Exercises LinuxLoginItem, which registers a program to start at login by writing an autostart
 * desktop entry under a given config folder. Each test gets a fresh QTemporaryDir, and home()
 * names a "config" folder inside it that does not exist yet, so registration has to create it.
 * registerItem and unregisterItem return an empty optional on success and an error text otherwise,
 * and status() is checked after each change. Two helpers undo the entry's escaping and run
 * desktop-file-validate, so each written Exec line is checked for giving back the path and for
 * passing the standard validator.
 */
#include "platform/linux/linux_login_item.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "support/temp_folder.h"

namespace orlune::platform::linux_desktop {
namespace {

// Returns the whole file as text, or an empty string when the file cannot be opened.
std::string read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LinuxLoginItemTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::string home() { return dir.filePath("config").toStdString(); }
};

TEST_F(LinuxLoginItemTest, RegisterWritesAPrivateEntryAndUnregisterRemovesIt) {
  LinuxLoginItem item("/opt/orlune/bin/orlune", home());
  EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
  // A registration killed before its rename left its temporary.
  ASSERT_EQ(::mkdir(home().c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((home() + "/autostart").c_str(), 0700), 0);
  // The stale temporary holds a cut-off line. Registration must still succeed and leave only the
  // real entry behind.
  std::ofstream(home() + "/autostart/.orlune.desktop.tmp-Ab12Cd") << "[Desktop";
  EXPECT_FALSE(item.registerItem());
  EXPECT_EQ(item.status(), LoginItemStatus::enabled);
  EXPECT_EQ(item.entryPath(), home() + "/autostart/orlune.desktop");
  // The entry is private to the user: mode 0600 for the file and 0700 for the autostart folder.
  EXPECT_EQ(orlune::testing::fileMode(item.entryPath()), 0600u);
  EXPECT_EQ(orlune::testing::fileMode(home() + "/autostart"), 0700u);
  // The program path is written double-quoted as the Exec value.
  EXPECT_NE(read(item.entryPath()).find("Exec=\"/opt/orlune/bin/orlune\"\n"), std::string::npos);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home() + "/autostart"),
                          std::filesystem::directory_iterator()),
            1);

  // Unregistering removes the entry, and status returns to notRegistered rather than notFound.
  EXPECT_FALSE(item.unregisterItem());
  EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
  EXPECT_FALSE(item.unregisterItem()) << "removing what is gone is no error";
}

TEST_F(LinuxLoginItemTest, ExecutablePathCannotChangeTheCommand) {
  // The characters that Exec quoting treats specially are escaped: $, ` and " get a backslash,
  // which the entry's string escaping then doubles, and % becomes %%. The raw literal shows the
  // file text exactly, so \\$ in it is two backslashes followed by a dollar sign.
  std::string entry = LinuxLoginItem::desktopEntry("/home/a b/$HOME/`x`/100%/\"q\"/orlune");
  EXPECT_NE(entry.find(R"(Exec="/home/a b/\\$HOME/\\`x\\`/100%%/\\"q\\"/orlune")"),
            std::string::npos)
      << entry;
}

// The program a desktop reads from the entry's Exec line: the format's string escapes
// undone, then the Exec key's quoting.
std::optional<std::string> programOf(const std::string& entry) {
  // Exec is matched only at the start of a line, and adding 6 skips the "\nExec=" prefix itself.
  auto start = entry.find("\nExec=");
  if (start == std::string::npos) return std::nullopt;
  start += 6;
  std::string raw = entry.substr(start, entry.find('\n', start) - start);
  std::string value;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // First pass: the string escapes \s, \n, \t and \r become their characters, any other escaped
    // character stands for itself, and a lone trailing backslash is kept.
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      value += raw[i];
      continue;
    }
    char c = raw[++i];
    value += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  // Second pass: the value must be one double-quoted argument. Inside it a backslash escapes the
  // next character and %% stands for one %. For example, file text \\$ becomes \$ after the first
  // pass and $ after the second.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  std::string program;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] == '\\')
      ++i;
    else if (value[i] == '%')
      ++i;  // "%%"
    program += value[i];
  }
  return program;
}

// What desktop-file-validate says about the file; empty when it accepts it.
std::string validatorComplaint(const std::string& path) {
  // 2>&1 folds the validator's messages into the captured output. A zero exit counts as acceptance
  // even if the validator printed something.
  std::string command = "desktop-file-validate '" + path + "' 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "could not run desktop-file-validate";
  char buffer[512];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  int status = ::pclose(pipe);
  // A failure that printed nothing still yields a non-empty complaint, so the test cannot mistake
  // it for acceptance.
  if (status != 0 && output.empty())
    output = "desktop-file-validate failed: " + std::to_string(status);
  return status == 0 ? std::string() : output;
}

TEST_F(LinuxLoginItemTest, EntriesOfUnusualPathsAreValidAndStartThatPath) {
  // Covers spaces, shell and Exec special characters, a backslash, a tab, a carriage return and
  // bytes above ASCII. All paths share one home, so each registration replaces the entry written
  // for the path before it.
  const std::string paths[] = {
      "/opt/orlune/bin/orlune",
      "/home/a b/$HOME/`x`/100%/\"q\"/back\\slash/orlune",
      "/opt/tab\there/orlune",
      "/opt/carriage\rreturn/orlune",
      "/opt/caf\xC3\xA9 \xF0\x9F\x98\x80/orlune",
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    LinuxLoginItem item(path, home());
    ASSERT_FALSE(item.registerItem());
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    std::string entry = read(item.entryPath());
    EXPECT_EQ(validatorComplaint(item.entryPath()), "") << entry;
    EXPECT_EQ(programOf(entry), path) << entry;
    // Five newlines, one per key, show that no character of the path broke the line structure.
    EXPECT_EQ(std::count(entry.begin(), entry.end(), '\n'), 5) << "one line per key";
  }
}

TEST_F(LinuxLoginItemTest, PathsNoEntryCanHoldAreRefused) {
  // Building the NUL case with an explicit length keeps the embedded NUL. Construction from the
  // bare literal would drop it along with everything after it.
  const std::string paths[] = {
      "/opt/new\nline/orlune",  std::string("/opt/nul\0/orlune", 15),
      "/opt/bell\x07/orlune",   "/opt/escape\x1B[0m/orlune",
      "/opt/delete\x7F/orlune", "/opt/latin1-caf\xE9/orlune",
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    LinuxLoginItem item(path, home());
    auto error = item.registerItem();
    ASSERT_TRUE(error);
    // The error must say the path cannot be written, and nothing may be left at the entry path.
    EXPECT_NE(error->find("cannot be written"), std::string::npos) << *error;
    EXPECT_FALSE(std::filesystem::exists(item.entryPath()));
    EXPECT_NE(item.status(), LoginItemStatus::enabled);
  }
}

TEST_F(LinuxLoginItemTest, EntryOfAnotherCopyIsReplacedOrRemoved) {
  LinuxLoginItem other("/usr/bin/orlune-old", home());
  ASSERT_FALSE(other.registerItem());
  LinuxLoginItem item("/usr/bin/orlune", home());
  // An entry exists here but starts another program, which status reports as notFound, unlike
  // notRegistered. Registering then overwrites that entry.
  EXPECT_EQ(item.status(), LoginItemStatus::notFound);
  EXPECT_FALSE(item.registerItem());
  EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

TEST_F(LinuxLoginItemTest, UnwritableFolderIsAnError) {
  // A plain file at the config path makes creating the autostart folder below it fail, so
  // registerItem must return an error.
  ASSERT_TRUE(std::ofstream(home()).good());  // a file where the folder should be
  LinuxLoginItem item("/usr/bin/orlune", home());
  EXPECT_TRUE(item.registerItem());
}

}  // namespace
}  // namespace orlune::platform::linux_desktop
