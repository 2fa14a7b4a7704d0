// End-to-end tests of mkdir. Its refusals beside those of the other commands that change a tree
// are in subdirectories_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

// A disk that only SAMDOS reads takes no directory; one from new does, and checks clean.
TEST(MkdirCommand, ADiskOnlySamdosReadsTakesNoneAndANewOneDoes) {
  TempDir dir;
  ASSERT_EQ(run_in(dir, {"new", "--samdos", "s.mgt"}).exit_code, 0);
  Bytes samdos = read_file(dir.file("s.mgt"));
  ProgramRun run = run_in(dir, {"mkdir", "s.mgt", "games"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("only SAMDOS reads"), std::string::npos) << run.err;
  EXPECT_TRUE(read_file(dir.file("s.mgt")) == samdos);
  ASSERT_EQ(run_in(dir, {"new", "n.mgt"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"mkdir", "n.mgt", "games"}).exit_code, 0);
  EXPECT_EQ(run_in(dir, {"check", "n.mgt"}).exit_code, 0);
}

}  // namespace
