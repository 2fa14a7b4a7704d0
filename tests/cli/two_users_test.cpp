// End-to-end tests of a folder that two users share: a link one of them plants in it is never
// followed by the other's get -C or unpack -f, which write nothing where it leads. They run
// as root, with the other user made by the test and removed after it; skipped where that
// cannot be done (not root, no useradd, the Windows build).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fs/layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs a command through the shell, quietly; whether it exited 0.
bool shell(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A user of no home and no login, made for the test and removed when it ends. useradd is tried
// again a few times, as other programs may hold the user database's lock for a moment.
class OtherUser {
 public:
  OtherUser() : name_("dsk" + std::to_string(getpid() % 100000) + "u") {
    if (geteuid() != 0 || !shell("command -v useradd") || !shell("command -v runuser")) return;
    for (int attempt = 0; attempt < 10 && !made_; ++attempt) {
      made_ = shell("useradd -M -N -s /usr/sbin/nologin " + name_);
      if (!made_) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  ~OtherUser() {
    for (int attempt = 0; attempt < 10 && made_; ++attempt) {
      made_ = !shell("userdel " + name_);
      if (made_) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;
  bool made() const { return made_; }
  // Runs a command as this user, quietly; whether it exited 0.
  bool run(const std::string& command) const {
    return shell("runuser -u " + name_ + " -- " + command);
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  bool made_ = false;
};

// A disk with the directory "games" holding "v1" and ".profile".
FixtureImage games_image() {
  FixtureImage image;
  add_directory_entry(image, 0, "games", 1, 0);
  image.add_file(1, "v1", pattern_bytes(700, 1), FixtureImage::data_sectors(2));
  image.slot(1)[kEntryParentDirectory] = 1;
  image.add_file(2, ".profile", Bytes{'r', 'm', ' ', '-', 'r', 'f'},
                 FixtureImage::data_sectors(1, 2));
  image.slot(2)[kEntryParentDirectory] = 1;
  return image;
}

// The story as the user meets it: a folder both may write in, owned by the other user, who
// plants there a link "games" to the victim's own folder (as a home with a .profile). The
// victim then copies a disk's directory "games" into the shared folder with get -C, and with
// -f, and unpacks the disk there with -f: each is refused, naming the link, and the victim's
// folder is as it was.
TEST(TwoUsers, ALinkAnotherUserPlantsInASharedFolderIsNeverWrittenThrough) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX users";
  OtherUser other;
  if (!other.made()) GTEST_SKIP() << "needs root, useradd and runuser to make a second user";
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
  games_image().save(dir.file("t.mgt"));
  fs::create_directory(dir.path() / "home");
  write_file(dir.file("home/.profile"), std::string("mine"));
  const std::string shared = dir.file("shared");
  fs::create_directory(shared);
  ASSERT_TRUE(shell("chown " + other.name() + " '" + shared + "'"));
  fs::permissions(shared, fs::perms::all);
  ASSERT_TRUE(other.run("ln -s '" + dir.file("home") + "' '" + shared + "/games'"));
  ASSERT_TRUE(fs::is_symlink(shared + "/games"));
  struct stat planted;
  ASSERT_EQ(lstat((shared + "/games").c_str(), &planted), 0);
  ASSERT_NE(planted.st_uid, 0u) << "the link is the other user's";

  const std::vector<std::vector<std::string>> commands = {
      {"get", "-C", "shared", "t.mgt", "games"},
      {"get", "-f", "-C", "shared", "t.mgt", "games"},
      {"unpack", "-f", "t.mgt", "shared"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    ProgramRun run = run_command(command, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("games' is a symbolic link; nothing is written through it"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(read_file(dir.file("home/.profile")), Bytes({'m', 'i', 'n', 'e'}));
    EXPECT_FALSE(file_exists(dir.file("home/v1")));
    EXPECT_TRUE(fs::is_symlink(shared + "/games"));
  }
}

}  // namespace
