// The menu's O through the built program: only a file of exactly the image's size opens, and a
// refused or missing one keeps the unsaved changes for the guard.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/menu_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

TEST(Open, AcceptsOnlyFilesOfExactlyTheImageSize) {
  TempDir dir;
  struct Case {
    std::size_t size;
    const char* message;
  };
  const Case cases[] = {
      {819199, "Sorry this is not a valid .DSK file\n"},
      {819200, ".DSK loaded\n"},
      {819201, "Sorry this is not a valid .DSK file\n"},
      {0, "Sorry this is not a valid .DSK file\n"},
  };
  for (const Case& c : cases) {
    write_file(dir.file("image.dsk"), pattern_bytes(c.size, 1));
    // After the open, D shows whether an image is loaded; Q shows there is nothing unsaved.
    ProgramRun run = run_program("o\nimage.dsk\nq\n", dir.path().string());
    EXPECT_EQ(run.out, kMenuText + "? O\nOpen file name:" + c.message + "? Q\n") << c.size;
  }
}

TEST(Open, NameEndingTheInputIsStillTaken) {
  TempDir dir;
  write_file(dir.file("good.dsk"), Bytes(819200, 3));
  ProgramRun run = run_program("o\ngood.dsk", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? O\nOpen file name:.DSK loaded\n? ");
  EXPECT_EQ(run.err, "");
}

TEST(Open, MissingFileIsSilentAndKeepsTheFlags) {
  TempDir dir;
  ProgramRun run = run_program("n\no\nn\nmissing.dsk\nq\nn\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? N\n? O\n" + kGuardText + "Open file name:? Q\n" + kGuardText);
}

TEST(Open, RejectedOpenKeepsUnsavedSoTheGuardStillAsks) {
  TempDir dir;
  write_file(dir.file("short.dsk"), Bytes(100, 1));
  ProgramRun run = run_program("n\no\nn\nshort.dsk\nq\nn\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? N\n? O\n" + kGuardText +
                         "Open file name:Sorry this is not a valid .DSK file\n? Q\n" + kGuardText);
}

TEST(Open, GuardBeforeOpenAsksAndOpenGoesAhead) {
  TempDir dir;
  write_file(dir.file("good.dsk"), Bytes(819200, 7));
  ProgramRun run = run_program("n\no\nn\ngood.dsk\nq\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? N\n? O\n" + kGuardText + "Open file name:.DSK loaded\n? Q\n");
}

}  // namespace
