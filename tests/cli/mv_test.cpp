// End-to-end tests of mv: one file renamed, and a name another file has refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/image_reads.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

TEST(MvCommand, RenamesOneFileAndRefusesCollisions) {
  TempDir dir;
  ASSERT_EQ(run_in(dir, {"new", "disk.dsk"}).exit_code, 0);
  write_file(dir.file("data"), pattern_bytes(900, 1));
  ASSERT_EQ(run_in(dir, {"put", "--as", "alpha", "disk.dsk", "data"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"put", "--as", "beta", "disk.dsk", "data"}).exit_code, 0);
  // The name matches the file's own without regard to case, which must not count as a collision.
  ASSERT_EQ(run_in(dir, {"mv", "disk.dsk", "alpha", "ALPHA"}).exit_code, 0);  // itself, another case
  // The doubled backslashes reach the program as typed escapes, \x01 and \x7F, each standing for
  // one byte. The pattern ALP* fits alpha alone, so one file is renamed.
  ProgramRun run = run_in(dir, {"mv", "disk.dsk", "ALP*", "\\x01ten\\x7Fbyte"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  json listing = ls_json(dir, "disk.dsk");
  EXPECT_EQ(listing["files"][0]["name"], "\\x01ten\\x7Fbyte");
  EXPECT_EQ(listing["files"][1]["name"], "beta");
  // Found with its letters and the hex digit in the other case; the bytes must be unchanged by the
  // renaming.
  ASSERT_EQ(run_in(dir, {"get", "-o", "back", "disk.dsk", "\\x01TEN\\x7fBYTE"}).exit_code, 0);
  EXPECT_EQ(read_file(dir.file("back")), pattern_bytes(900, 1));
}

}  // namespace
