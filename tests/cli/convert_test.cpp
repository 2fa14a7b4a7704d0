// End-to-end tests of convert: a plain image into each form and back to the same bytes, and an
// existing OUT kept unless -f.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/support/fixture_image.h"
#include "tests/support/image_reads.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

// (new's refusal of a form its name cannot hold is among these wrong command lines, as it
// is convert's.)
TEST(ConvertCommand, TurnsAPlainImageIntoEachFormAndBackToTheSameBytes) {
  TempDir dir;
  const Bytes disk = random_filled_image(17).bytes();
  write_file(dir.file("in.dsk"), disk);
  for (const char* name : {"a.img", "a.sad", "a.edsk", "a.mgt.gz", "a.img.gz", "a.zip",
                           "a.edsk.zip", "a.sad.gz.zip"}) {
    SCOPED_TRACE(name);
    ProgramRun there = run_in(dir, {"convert", "in.dsk", name});
    ASSERT_EQ(there.exit_code, 0) << there.err;
    ProgramRun back = run_in(dir, {"convert", name, std::string(name) + ".dsk"});
    ASSERT_EQ(back.exit_code, 0) << back.err;
    EXPECT_TRUE(read_file(dir.file(std::string(name) + ".dsk")) == disk);
  }
  ProgramRun cpc = run_in(dir, {"convert", "--form", "dsk", "in.dsk", "cpc.dsk"});
  EXPECT_EQ(cpc.exit_code, 0) << cpc.err;
  EXPECT_EQ(ls_json(dir, "cpc.dsk")["form"], "dsk");

  // OUT is kept unless -f; a form the name cannot hold is a wrong command line.
  Bytes kept = read_file(dir.file("a.sad"));
  ProgramRun refused = run_in(dir, {"convert", "in.dsk", "a.sad"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("a.sad: exists; -f replaces it"), std::string::npos) << refused.err;
  EXPECT_TRUE(read_file(dir.file("a.sad")) == kept);
  EXPECT_EQ(run_in(dir, {"convert", "-f", "in.dsk", "a.sad"}).exit_code, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"convert", "--form", "img", "in.dsk", "side.dsk"},
        {"new", "--form", "img", "side.mgt.gz"},
        {"convert", "--form", "tape", "in.dsk", "x.dsk"}}) {
    ProgramRun wrong = run_in(dir, args);
    EXPECT_EQ(wrong.exit_code, 2) << args[2];
  }
  EXPECT_FALSE(file_exists(dir.file("side.dsk")));
}

}  // namespace
