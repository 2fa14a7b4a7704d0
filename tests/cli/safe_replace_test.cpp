// End-to-end tests of the safe replace across the writers of an image: a file that no
// temporary file can be made beside is kept whole by the menu's W and L and by every command
// that changes an image, and a file size limit refuses a change part-way with the image as it
// was. Where the menu's W alone writes (devices, full or read-only file systems, links,
// permission bits) is in tests/menu/w_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/menu_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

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

}  // namespace
