// End-to-end tests of pack and unpack at the host's folder: pack never reads through a link in
// the folder and never waits on a FIFO there, and unpack takes away a folder it made and could
// not fill.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/fixture_image.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// A disk with a file at the top and one in the directory "subdir", unpacked to dir/d.
void unpack_subdirectory_disk(const TempDir& dir) {
  subdirectory_image().save(dir.file("dir.mgt"));
  ProgramRun run = run_command({"unpack", "dir.mgt", "d"}, "", dir.path().string());
  ASSERT_EQ(run.exit_code, 0) << run.err;
}

TEST(FolderLinks, PackRefusesALinkInTheFolderAndMakesNoImage) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX symbolic links";
  struct Planted {
    const char* what;
    std::function<void(const TempDir&)> plant;
    std::string error;
  };
  const Planted cases[] = {
      {"a link among the files",
       [](const TempDir& dir) { fs::create_symlink("../secret", dir.path() / "d" / "more"); },
       "dskutil: d: more: a symbolic link; nothing is read through it\n"},
      {"a file the manifest names, replaced by a link",
       [](const TempDir& dir) {
         fs::remove(dir.path() / "d" / "subdir" / "code");
         fs::create_symlink("../../secret", dir.path() / "d" / "subdir" / "code");
       },
       "dskutil: d/manifest.json: code: 'd/subdir/code' is a symbolic link; nothing is read "
       "through it\n"},
      {"a directory's folder, replaced by a link",
       [](const TempDir& dir) {
         fs::create_directory(dir.path() / "elsewhere");
         fs::rename(dir.path() / "d" / "subdir" / "code", dir.path() / "elsewhere" / "code");
         fs::remove(dir.path() / "d" / "subdir");
         fs::create_symlink("../elsewhere", dir.path() / "d" / "subdir");
       },
       "dskutil: d/manifest.json: code: 'd/subdir' is a symbolic link; nothing is read through "
       "it\n"},
      {"the manifest, replaced by a link",
       [](const TempDir& dir) {
         fs::rename(dir.path() / "d" / "manifest.json", dir.path() / "m.json");
         fs::create_symlink("../m.json", dir.path() / "d" / "manifest.json");
       },
       "dskutil: d/manifest.json: 'd/manifest.json' is a symbolic link; nothing is read through "
       "it\n"},
  };
  for (const Planted& c : cases) {
    TempDir dir;
    unpack_subdirectory_disk(dir);
    write_file(dir.file("secret"), Bytes{1, 2, 3});
    c.plant(dir);
    ProgramRun run = run_command({"pack", "d", "out.mgt"}, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.err, c.error) << c.what;
    EXPECT_FALSE(file_exists(dir.file("out.mgt"))) << c.what;
  }
}

// A FIFO where the manifest names a file, or among the other files: refused or left out at
// once, without waiting for a writer.
TEST(FolderLinks, PackNeverWaitsOnAFifo) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX FIFOs";
  TempDir dir;
  unpack_subdirectory_disk(dir);
  ASSERT_EQ(mkfifo(dir.file("d/pipe").c_str(), 0600), 0);
  ProgramRun run = run_command({"pack", "d", "out.mgt"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "dskutil: d: pipe: not a regular file; left out\n");

  fs::remove(dir.path() / "d" / "subdir" / "code");
  ASSERT_EQ(mkfifo(dir.file("d/subdir/code").c_str(), 0600), 0);
  run = run_command({"pack", "-f", "d", "out.mgt"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: d/manifest.json: code: cannot read 'd/subdir/code': not a regular "
                     "file\n");
}

// A folder unpack made is removed again when a file cannot be written into it; one that was
// there stays, with what was written.
TEST(FolderLinks, UnpackTakesAwayAFolderItMadeAndCouldNotFill) {
  if (testing_windows_build()) GTEST_SKIP() << "a POSIX resource limit";
  TempDir dir;
  FixtureImage image;
  image.add_file(0, "SMALL", pattern_bytes(1000, 1), FixtureImage::data_sectors(2));
  image.add_file(1, "BIG", pattern_bytes(150000, 2), FixtureImage::data_sectors(295, 2));
  image.save(dir.file("in.dsk"));
  fs::create_directory(dir.path() / "there");
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ProgramRun made = run_command({"unpack", "in.dsk", "new"}, "", dir.path().string());
  ProgramRun there = run_command({"unpack", "in.dsk", "there"}, "", dir.path().string());
  setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_EQ(made.exit_code, 1);
  EXPECT_EQ(made.err, "dskutil: in.dsk: BIG: cannot write 'new/BIG': File too large\n");
  EXPECT_FALSE(fs::exists(dir.path() / "new"));
  EXPECT_EQ(there.exit_code, 1);
  EXPECT_EQ(names_in(dir.path() / "there"), std::set<std::string>{"SMALL"});
}

}  // namespace
