// End-to-end tests of new: each kind of empty disk, the all-zero image the menu's N makes, and
// the form a new image's name says.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "image/disk_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

// Each case runs new in a fresh folder and reads the image back through info --json, so the two
// commands are tested against each other. The end of the test compares whole images byte for byte
// instead.
TEST(NewCommand, MakesEachKindOfEmptyDisk) {
  struct Case {
    std::vector<std::string> options;
    std::string system;
    int directory_tracks;
    json label;
    // Four directory tracks of ten sectors, two slots each, give 80. Each further track adds 20,
    // less 2 once for the lot: 5 tracks give 20 - 2 + 80 = 98, and 39 give 35 * 20 - 2 + 80 = 778.
    int free_slots;
  };
  const Case cases[] = {
      {{}, "SAMDOS or MasterDos", 4, nullptr, 80},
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
    ProgramRun run = run_in(dir, args);
    // args[1] exists even without options, since the image name then follows "new".
    ASSERT_EQ(run.exit_code, 0) << args[1] << run.err;
    EXPECT_EQ(run.out, "");
    ProgramRun info = run_in(dir, {"info", "--json", "disk.dsk"});
    json object = json::parse(info.out);
    EXPECT_EQ(object["directory_tracks"], c.directory_tracks) << info.out;
    EXPECT_EQ(object["label"], c.label) << info.out;
    EXPECT_EQ(object["files"], 0);
    EXPECT_EQ(object["free_slots"], c.free_slots) << info.out;
    EXPECT_EQ(object["system"], c.system) << info.out;
  }
  // No options: the all-zero image of N; -f replaces a file that is there.
  TempDir dir;
  // The file must exist beforehand, or the run would not show that -f replaces it.
  write_file(dir.file("disk.dsk"), std::string("not an image"));
  ASSERT_EQ(run_in(dir, {"new", "-f", "disk.dsk"}).exit_code, 0);
  EXPECT_EQ(read_file(dir.file("disk.dsk")), Bytes(kImageSize, 0));
  ProgramRun menu = run_program("n\nw\nmenu.dsk\nq\n", dir.path().string());
  EXPECT_EQ(read_file(dir.file("menu.dsk")), read_file(dir.file("disk.dsk")));
}

TEST(NewCommand, MakesTheFormItsNameSays) {
  TempDir dir;
  const std::pair<const char*, std::pair<const char*, const char*>> names[] = {
      {"n.img", {"img", nullptr}},        {"n.sad", {"sad", nullptr}},
      {"n.EDSK", {"edsk", nullptr}},      {"n.mgt", {"plain", nullptr}},
      {"n.dsk.gz", {"plain", "gzip"}},    {"n.img.zip", {"img", "zip"}},
      {"game.zip", {"plain", "zip"}},
  };
  for (const auto& [name, form] : names) {
    SCOPED_TRACE(name);
    // The label puts known text in the image, so reading it back below shows that the contents
    // survive each form and container.
    ASSERT_EQ(run_in(dir, {"new", "--label", "NEW", name}).exit_code, 0);
    json info = json::parse(run_in(dir, {"info", "--json", name}).out);
    EXPECT_EQ(info["form"], form.first);
    // A null pointer here means no container, which info prints as JSON null; it must not reach
    // json's string conversion.
    EXPECT_EQ(info["container"], form.second ? json(form.second) : json());
    EXPECT_EQ(info["label"], "NEW");
  }
  // The name game.zip gives no image extension for the member inside, so new calls it game.dsk.
  EXPECT_EQ(json::parse(run_in(dir, {"info", "--json", "game.zip"}).out)["member"], "game.dsk");
}

}  // namespace
