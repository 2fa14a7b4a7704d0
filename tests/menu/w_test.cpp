// The menu's W through the built program: the image written and read back, unsaved cleared, and
// where it writes: devices, full or read-only file systems, symbolic links, permission bits.
// What W shares with the commands' changes, the safe replace, is in
// tests/cli/safe_replace_test.cpp.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/menu_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(Write, ThenOpenGivesBackTheSameBytes) {
  TempDir dir;
  Bytes image = pattern_bytes(819200, 2);
  write_file(dir.file("in.dsk"), image);
  ProgramRun run = run_program("o\nin.dsk\nw\nout.dsk\no\nout.dsk\nw\nagain.dsk\nq\n",
                               dir.path().string());
  EXPECT_EQ(run.out, kMenuText +
                         "? O\nOpen file name:.DSK loaded\n"
                         "? W\nSave file as:OK\n"
                         "? O\nOpen file name:.DSK loaded\n"
                         "? W\nSave file as:OK\n? Q\n");
  EXPECT_EQ(read_file(dir.file("out.dsk")), image);
  EXPECT_EQ(read_file(dir.file("again.dsk")), image);
}

TEST(Write, ClearsUnsavedAndReplacesAnExistingFile) {
  TempDir dir;
  write_file(dir.file("old.dsk"), std::string("previous contents"));
  ProgramRun run = run_program("n\nw\nold.dsk\nq\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? N\n? W\nSave file as:OK\n? Q\n");
  EXPECT_EQ(read_file(dir.file("old.dsk")), Bytes(819200, 0));
}

TEST(Write, WithoutAnImageWritesTheClearedBlock) {
  TempDir dir;
  ProgramRun run = run_program("w\nblank.dsk\nq\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? W\nSave file as:OK\n? Q\n");
  EXPECT_EQ(read_file(dir.file("blank.dsk")), Bytes(819200, 0));
}

TEST(Write, ToAFileThatCannotBeCreatedIsSilentAndKeepsUnsaved) {
  TempDir dir;
  ProgramRun run = run_program("n\nw\nmissing/out.dsk\nw\n.\nq\nn\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? N\n? W\nSave file as:? W\nSave file as:? Q\n" + kGuardText);
}

TEST(Write, NameTypedAfterTheKeyOnTheSameLine) {
  TempDir dir;
  ProgramRun run = run_program("n\nw out.dsk\nq\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? N\n? W\nSave file as:OK\n? Q\n");
  EXPECT_TRUE(file_exists(dir.file("out.dsk")));
}

// A small tmpfs of its own, for a file system that fills up or refuses every write, even
// root's. Mounting needs privileges that not every machine grants; tests then skip.
class ScratchMount {
 public:
  explicit ScratchMount(const std::string& options)
      : mounted_(mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0) {}
  ~ScratchMount() {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  bool mounted() const { return mounted_; }
  const TempDir& dir() const { return dir_; }
  bool make_read_only() {
    return mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  TempDir dir_;
  bool mounted_;
};

mode_t mode_of(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(Write, DevicesAreWrittenInPlaceAndAFullOneIsReported) {
  TempDir dir;
  ProgramRun full = run_program("n\nw\n/dev/full\nq\nn\n", dir.path().string());
  EXPECT_EQ(full.out, kMenuText + "? N\n? W\nSave file as:" + kWriteError + "? Q\n" + kGuardText);
  // /dev/null takes the data but cannot be synced; the save still succeeds.
  ProgramRun null = run_program("n\nw\n/dev/null\nq\n", dir.path().string());
  EXPECT_EQ(null.out, kMenuText + "? N\n? W\nSave file as:OK\n? Q\n");
}

TEST(Write, FileSystemFillingUpLeavesTheOldImageWhole) {
  // Room for the old image and a little more, but not for a second image beside it.
  ScratchMount scratch("size=1m");
  if (!scratch.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const TempDir& dir = scratch.dir();
  const Bytes old_image = pattern_bytes(819200, 7);
  write_file(dir.file("old.dsk"), old_image);
  ProgramRun run = run_program("n\nw\nold.dsk\nw\nnew.dsk\nq\nn\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? N\n? W\nSave file as:" + kWriteError +
                         "? W\nSave file as:" + kWriteError + "? Q\n" + kGuardText);
  EXPECT_EQ(read_file(dir.file("old.dsk")), old_image);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"old.dsk"});
}

TEST(Write, ReadOnlyTargetsAreRefusedSilently) {
  // A read-only file system refuses root too; without one, permission bits serve where they
  // refuse the user who runs the test.
  ScratchMount scratch("size=2m");
  const TempDir& dir = scratch.dir();
  const Bytes old_image = pattern_bytes(819200, 8);
  write_file(dir.file("old.dsk"), old_image);
  if (!scratch.mounted() || !scratch.make_read_only()) {
    if (geteuid() == 0) GTEST_SKIP() << "root, and no read-only file system to be had";
    fs::permissions(dir.file("old.dsk"), fs::perms::owner_read);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  }
  ProgramRun run = run_program("n\nw\nold.dsk\nw\nnew.dsk\nq\nn\n", dir.path().string());
  EXPECT_EQ(run.out,
            kMenuText + "? N\n? W\nSave file as:? W\nSave file as:? Q\n" + kGuardText);
  EXPECT_EQ(read_file(dir.file("old.dsk")), old_image);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"old.dsk"});
}

// Symbolic links and permission bits are the POSIX build's: wine shows the Windows build a
// link as a plain file, and Windows files have no such bits.
TEST(Write, SymbolicLinksAreFollowedAndStay) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX symbolic links";
  TempDir dir;
  fs::create_directory(dir.path() / "sub");
  write_file(dir.file("real.dsk"), std::string("old"));
  fs::create_symlink("real.dsk", dir.path() / "link.dsk");
  fs::create_symlink("../real.dsk", dir.path() / "sub" / "up.dsk");  // relative to its folder
  fs::create_symlink("made.dsk", dir.path() / "dangling.dsk");      // names a file not there yet
  ProgramRun run = run_program("n\nw\nlink.dsk\nw\nsub/up.dsk\nw\ndangling.dsk\nq\n",
                               dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? N\n? W\nSave file as:OK\n? W\nSave file as:OK\n"
                                 "? W\nSave file as:OK\n? Q\n");
  EXPECT_EQ(read_file(dir.file("real.dsk")), Bytes(819200, 0));
  EXPECT_EQ(read_file(dir.file("made.dsk")), Bytes(819200, 0));
  for (const char* link : {"link.dsk", "sub/up.dsk", "dangling.dsk"})
    EXPECT_TRUE(fs::is_symlink(dir.path() / link)) << link;
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"dangling.dsk", "link.dsk", "made.dsk", "real.dsk", "sub"}));
  EXPECT_EQ(names_in(dir.path() / "sub"), std::set<std::string>{"up.dsk"});
}

TEST(Write, ExistingFilesKeepTheirPermissionBits) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX permission bits";
  TempDir dir;
  const mode_t modes[] = {0600, 0640, 0755, 0604};
  std::string script = "n\n";
  for (mode_t mode : modes) {
    std::string name = "mode" + std::to_string(mode) + ".dsk";
    write_file(dir.file(name), std::string("old"));
    chmod(dir.file(name).c_str(), mode);
    script += "w\n" + name + "\n";
  }
  script += "w\nnew.dsk\nq\n";
  ProgramRun run = run_program(script, dir.path().string());
  ASSERT_TRUE(run.out.ends_with("? W\nSave file as:OK\n? Q\n")) << run.out;
  for (mode_t mode : modes) {
    std::string name = "mode" + std::to_string(mode) + ".dsk";
    EXPECT_EQ(mode_of(dir.file(name)), mode) << name;
    EXPECT_EQ(read_file(dir.file(name)), Bytes(819200, 0)) << name;
  }
  // A new file gets what a plain creation would give it: 0666 less the umask.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(mode_of(dir.file("new.dsk")), 0666 & ~mask);
}

}  // namespace
