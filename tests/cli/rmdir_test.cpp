// End-to-end tests of rmdir. Its refusals beside those of the other commands that change a tree,
// and undelete bringing an erased directory back, are in subdirectories_test.cpp.
#include <gtest/gtest.h>

#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

// A directory mkdir made on a new disk is taken away again, erased as rm erases a file.
TEST(RmdirCommand, ErasesAnEmptyDirectoryAsRmErasesAFile) {
  TempDir dir;
  ASSERT_EQ(run_in(dir, {"new", "n.mgt"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"mkdir", "n.mgt", "games"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"rmdir", "n.mgt", "games"}).exit_code, 0);
  Bytes removed = read_file(dir.file("n.mgt"));
  EXPECT_EQ(removed[0], 0);  // erased as rm erases: the status byte
}

}  // namespace
