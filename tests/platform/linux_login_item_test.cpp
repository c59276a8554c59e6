#include "platform/linux/linux_login_item.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_folder.h"

namespace orlune::platform::linux_desktop {
namespace {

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
  EXPECT_FALSE(item.registerItem());
  EXPECT_EQ(item.status(), LoginItemStatus::enabled);
  EXPECT_EQ(item.entryPath(), home() + "/autostart/orlune.desktop");
  EXPECT_EQ(orlune::testing::fileMode(item.entryPath()), 0600u);
  EXPECT_EQ(orlune::testing::fileMode(home() + "/autostart"), 0700u);
  EXPECT_NE(read(item.entryPath()).find("Exec=\"/opt/orlune/bin/orlune\"\n"), std::string::npos);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home() + "/autostart"),
                          std::filesystem::directory_iterator()),
            1);

  EXPECT_FALSE(item.unregisterItem());
  EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
  EXPECT_FALSE(item.unregisterItem()) << "removing what is gone is no error";
}

TEST_F(LinuxLoginItemTest, ExecutablePathCannotChangeTheCommand) {
  std::string entry = LinuxLoginItem::desktopEntry("/home/a b/$HOME/`x`/100%/\"q\"/orlune");
  EXPECT_NE(entry.find(R"(Exec="/home/a b/\\$HOME/\\`x\\`/100%%/\\"q\\"/orlune")"),
            std::string::npos)
      << entry;
}

TEST_F(LinuxLoginItemTest, EntryOfAnotherCopyIsReplacedOrRemoved) {
  LinuxLoginItem other("/usr/bin/orlune-old", home());
  ASSERT_FALSE(other.registerItem());
  LinuxLoginItem item("/usr/bin/orlune", home());
  EXPECT_EQ(item.status(), LoginItemStatus::notFound);
  EXPECT_FALSE(item.registerItem());
  EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

TEST_F(LinuxLoginItemTest, UnwritableFolderIsAnError) {
  ASSERT_TRUE(std::ofstream(home()).good());  // a file where the folder should be
  LinuxLoginItem item("/usr/bin/orlune", home());
  EXPECT_TRUE(item.registerItem());
}

}  // namespace
}  // namespace orlune::platform::linux_desktop
