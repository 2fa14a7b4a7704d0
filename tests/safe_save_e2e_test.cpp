// Writing images and host files through the built program where it can go wrong: full or
// read-only file systems, folders that refuse new files, a file size limit, devices, symbolic
// links and permission bits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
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

// Makes a folder refuse new files, even root's where the file system has the immutable flag;
// its existing files stay writable. False when that cannot be had here.
bool refuse_new_files(const fs::path& folder) {
  if (geteuid() != 0) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    return true;
  }
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
              (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (fd >= 0) close(fd);
  return done;
}

void allow_new_files(const fs::path& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL) != 0) {
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) close(fd);
}

mode_t mode_of(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(SafeSave, DevicesAreWrittenInPlaceAndAFullOneIsReported) {
  TempDir dir;
  ProgramRun full = run_program("n\nw\n/dev/full\nq\nn\n", dir.path().string());
  EXPECT_EQ(full.out, kMenuText + "? N\n? W\nSave file as:" + kWriteError + "? Q\n" + kGuardText);
  // /dev/null takes the data but cannot be synced; the save still succeeds.
  ProgramRun null = run_program("n\nw\n/dev/null\nq\n", dir.path().string());
  EXPECT_EQ(null.out, kMenuText + "? N\n? W\nSave file as:OK\n? Q\n");
}

TEST(SafeSave, FileSystemFillingUpLeavesTheOldImageWhole) {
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

TEST(SafeSave, ReadOnlyTargetsAreRefusedSilently) {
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

// No temporary file can be made beside a file there, though a plain open for writing would
// succeed: the file is never opened for writing itself, which would empty it before a byte is
// written. The menu's W and L report a failed write; the file keeps every byte.
TEST(SafeSave, AFileThatCannotBeReplacedSafelyIsKeptWhole) {
  TempDir dir;
  fs::path folder = dir.path() / "locked";
  fs::create_directory(folder);
  const Bytes old_image = pattern_bytes(819200, 5);
  write_file((folder / "old.dsk").string(), old_image);
  write_file((folder / "old.bin").string(), std::string("kept"));
  if (!refuse_new_files(folder)) GTEST_SKIP() << "cannot make a folder refuse new files here";
  write_file(dir.file("host"), pattern_bytes(700, 1));
  ProgramRun run = run_program("n\ns\n../host\nFILE\nw\nold.dsk\nl\nFILE\nold.bin\nw\nnew.dsk\nq\nn\n",
                               folder.string());
  allow_new_files(folder);
  EXPECT_EQ(run.out, kMenuText + "? N\n? S\nOpen file name:Save Filename:t 4 s 1, OK\n? W\nSave file as:" +
                         kWriteError + "? L\nFilename: Save file as:" + kWriteError +
                         "? W\nSave file as:? Q\n" + kGuardText);
  EXPECT_EQ(read_file((folder / "old.dsk").string()), old_image);
  EXPECT_EQ(read_file((folder / "old.bin").string()), (Bytes{'k', 'e', 'p', 't'}));
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"old.bin", "old.dsk"}));
}

// Every command that changes an image refuses the change when no temporary file can be made
// beside it, says why, and leaves every byte of the image.
TEST(SafeSave, AChangeThatCannotReplaceTheImageLeavesItWhole) {
  TempDir dir;
  fs::path folder = dir.path() / "locked";
  fs::create_directory(folder);
  write_file(dir.file("host"), pattern_bytes(2000, 2));
  ASSERT_EQ(run_command({"new", "locked/disk.dsk"}, "", dir.path().string()).exit_code, 0);
  ASSERT_EQ(run_command({"put", "--as", "FIRST", "locked/disk.dsk", "host"}, "",
                        dir.path().string()).exit_code, 0);
  ASSERT_EQ(run_command({"unpack", "locked/disk.dsk", "folder"}, "", dir.path().string()).exit_code,
            0);
  const Bytes before = read_file((folder / "disk.dsk").string());
  if (!refuse_new_files(folder)) GTEST_SKIP() << "cannot make a folder refuse new files here";
  const std::vector<std::vector<std::string>> changes = {
      {"put", "locked/disk.dsk", "host"},
      {"rm", "locked/disk.dsk", "FIRST"},
      {"mv", "locked/disk.dsk", "FIRST", "OTHER"},
      {"attr", "--hidden", "locked/disk.dsk", "FIRST"},
      {"new", "-f", "locked/disk.dsk"},
      {"pack", "-f", "folder", "locked/disk.dsk"},
  };
  for (const std::vector<std::string>& change : changes) {
    ProgramRun run = run_command(change, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1) << change[0];
    // Under wine the immutable folder already refuses the image's lock, with its own words.
    if (!testing_windows_build()) {
      EXPECT_TRUE(run.err.starts_with("dskutil: locked/disk.dsk: cannot write the image: no "
                                      "temporary file can be made beside it ("))
          << change[0] << ": " << run.err;
    }
    EXPECT_EQ(run.out, "") << change[0];
    EXPECT_EQ(read_file((folder / "disk.dsk").string()), before) << change[0];
  }
  allow_new_files(folder);
  EXPECT_EQ(names_in(folder), std::set<std::string>{"disk.dsk"});
}

// A file size limit smaller than an image: the temporary file's write fails part-way, the
// change is refused with the reason, and the image and its folder are as they were.
TEST(SafeSave, AFileSizeLimitRefusesTheChangeAndKeepsTheImage) {
  if (testing_windows_build()) GTEST_SKIP() << "a POSIX resource limit";
  TempDir dir;
  write_file(dir.file("host"), pattern_bytes(2000, 3));
  ASSERT_EQ(run_command({"new", "disk.dsk"}, "", dir.path().string()).exit_code, 0);
  const Bytes before = read_file(dir.file("disk.dsk"));
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ProgramRun put = run_command({"put", "disk.dsk", "host"}, "", dir.path().string());
  ProgramRun menu = run_program("o\ndisk.dsk\nw\ndisk.dsk\nq\n", dir.path().string());
  setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_EQ(put.exit_code, 1);
  EXPECT_EQ(put.err, "dskutil: disk.dsk: cannot write the image: File too large; it is left as it "
                     "was\n");
  EXPECT_EQ(menu.out, kMenuText + "? O\nOpen file name:.DSK loaded\n? W\nSave file as:" + kWriteError +
                          "? Q\n");
  EXPECT_EQ(read_file(dir.file("disk.dsk")), before);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"disk.dsk", "host"}));
}

// Symbolic links and permission bits are the POSIX build's: wine shows the Windows build a
// link as a plain file, and Windows files have no such bits.
TEST(SafeSave, SymbolicLinksAreFollowedAndStay) {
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

TEST(SafeSave, ExistingFilesKeepTheirPermissionBits) {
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
