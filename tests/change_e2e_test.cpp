// End-to-end tests of the one-shot commands: change. put, rm, mv, attr and new through the
// built program, each either done whole or refused with the image left byte for byte.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fs/file_info.h"
#include "fs/layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/image_invariants.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

ProgramRun dsk(const TempDir& dir, const std::vector<std::string>& args,
               const std::string& input = "") {
  return run_command(args, input, dir.path().string());
}

TEST(NewCommand, MakesEachKindOfEmptyDisk) {
  struct Case {
    std::vector<std::string> options;
    std::string system;
    int directory_tracks;
    json label;
    int free_slots;
  };
  const Case cases[] = {
      {{}, "SAMDOS", 4, nullptr, 80},
      {{"--samdos"}, "SAMDOS", 4, nullptr, 80},
      {{"--dir-tracks", "39", "--label", "Work\\x7F"}, "MasterDos", 39, "Work\\x7F", 35 * 20 - 2 + 80},
      {{"--dir-tracks", "5"}, "MasterDos", 5, nullptr, 98},
      {{"--label", "TEN-BYTES!"}, "MasterDos", 4, "TEN-BYTES!", 80},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> args = {"new"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("disk.dsk");
    ProgramRun run = dsk(dir, args);
    ASSERT_EQ(run.exit_code, 0) << args[1] << run.err;
    EXPECT_EQ(run.out, "");
    ProgramRun info = dsk(dir, {"info", "--json", "disk.dsk"});
    json object = json::parse(info.out);
    EXPECT_EQ(object["directory_tracks"], c.directory_tracks) << info.out;
    EXPECT_EQ(object["label"], c.label) << info.out;
    EXPECT_EQ(object["files"], 0);
    EXPECT_EQ(object["free_slots"], c.free_slots) << info.out;
    EXPECT_EQ(object["system"], c.system) << info.out;
  }
  // No options: the all-zero image of N; -f replaces a file that is there.
  TempDir dir;
  write_file(dir.file("disk.dsk"), std::string("not an image"));
  ASSERT_EQ(dsk(dir, {"new", "-f", "disk.dsk"}).exit_code, 0);
  EXPECT_EQ(read_file(dir.file("disk.dsk")), Bytes(kImageSize, 0));
  ProgramRun menu = run_program("n\nw\nmenu.dsk\nq\n", dir.path().string());
  EXPECT_EQ(read_file(dir.file("menu.dsk")), read_file(dir.file("disk.dsk")));
}

}  // namespace

