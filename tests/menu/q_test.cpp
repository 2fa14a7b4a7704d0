// The menu's Q and the unsaved-changes guard: Y saves before quitting, even where the file
// cannot be made, and the end of input with changes unsaved saves nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/menu_sessions.h"
#include "tests/support/menu_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

TEST(Quit, GuardYesSavesBeforeQuitting) {
  TempDir dir;
  ProgramRun run = run_program("n\nq\ny\nsaved.dsk\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? N\n? Q\n" + kGuardText + "Save file as:OK\n");
  EXPECT_EQ(read_file(dir.file("saved.dsk")), Bytes(819200, 0));
}

TEST(Quit, GuardYesWithAFileThatCannotBeCreatedStillEnds) {
  TempDir dir;
  ProgramRun run = run_program("n\nq\ny\nno/such/folder/x.dsk\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? N\n? Q\n" + kGuardText + "Save file as:");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Quit, EndOfInputWithUnsavedChangesSavesNothing) {
  const Session sessions[] = {
      {"in the menu", "n\n", kMenuText + "? N\n? " + kGuardText},
      {"in the guard", "n\nq\nx\n", kMenuText + "? N\n? Q\n" + kGuardText},
  };
  TempDir dir;
  expect_sessions(sessions, dir, "dskutil: end of input; the unsaved changes were not saved\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
