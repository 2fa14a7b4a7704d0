// End-to-end tests of info: the disk's figures for each system, as text and as JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "fs/layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/listing_fixture.h"
#include "tests/support/output_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

// The header and the disk's figures for each system, and info's own fields.
// (Here rather than with ls: the figures are info's, and ls's header and JSON are held to
// them.)
TEST(InfoCommand, SystemLabelAndDiskFigures) {
  // One row of the table: make turns a blank image into the disk to test, then ls must print the
  // header and info --json must agree with the fields.
  struct Case {
    const char* what;
    std::function<void(FixtureImage&)> make;
    std::string header;  // ls's first line
    // A row names just the fields it is about; any others the command prints are not compared with
    // the table.
    json fields;         // what info --json gives beside image and files
  };
  // In the MasterDos rows the kind byte adds to a directory of 4 tracks: 3 gives 4 + 3 = 7, while
  // 200 is held to 80. Kind byte 255 means SAMDOS, where a name in the same place is not taken as
  // a label.
  const std::vector<Case> cases = {
      {"all zero", [](FixtureImage&) {}, "SAMDOS or MasterDos disk, no label",
       {{"system", "SAMDOS or MasterDos"}, {"label", nullptr}, {"directory_tracks", 4}, {"serial", nullptr},
        {"free_sectors", 1560}, {"bootable", false}}},
      {"SAMDOS kind byte with a name there",
       [](FixtureImage& image) { image.set_kind(255).set_disk_name("NOTLABEL"); },
       "SAMDOS disk, no label",
       {{"system", "SAMDOS"}, {"label", nullptr}, {"serial", nullptr}}},
      {"MasterDos with a label and a serial",
       [](FixtureImage& image) {
         image.set_disk_name("GAMES");
         // The serial lies in the first directory slot, low byte first, and JSON gives it in
         // decimal: 0x1234 is 4660.
         write_le16(image.slot(0), kEntrySerial, 0x1234);
       },
       "MasterDos disk, label GAMES",
       {{"system", "MasterDos"}, {"label", "GAMES"}, {"directory_tracks", 4},
        {"serial", 4660}}},
      {"MasterDos with no label and 7 tracks",
       [](FixtureImage& image) { image.set_kind(3).set_disk_name("\xff"); },
       "MasterDos disk, no label",
       {{"system", "MasterDos"}, {"label", nullptr}, {"directory_tracks", 7},
        {"free_sectors", 1531}}},
      {"a kind byte beyond any directory",
       [](FixtureImage& image) { image.set_kind(200); },
       "MasterDos disk, no label",
       {{"system", "MasterDos"}, {"directory_tracks", 80}}},
      {"BDOS with a long label",
       [](FixtureImage& image) {
         // The label is in two pieces: ten characters in the disk name's place, the rest at
         // kEntryBdosLabelMore. "MY BDOS DI" and "SK" come back joined, without the spaces after
         // them.
         image.set_kind(9).set_disk_name("MY BDOS DI");
         std::string rest = "SK  \0X";
         std::copy(rest.begin(), rest.end(), image.slot(0).begin() + kEntryBdosLabelMore);
         // With this mark the kind byte does not enlarge the directory: 9 still gives 4 tracks.
         std::string mark = "BDOS";
         std::copy(mark.begin(), mark.end(), image.slot(0).begin() + kEntryBdosMark);
       },
       "BDOS disk, label MY BDOS DISK",
       {{"system", "BDOS"}, {"label", "MY BDOS DISK"}, {"directory_tracks", 4},
        {"serial", nullptr}}},
      {"a boot sector",
       [](FixtureImage& image) {
         std::string mark = "boot";
         // The mark goes straight into the sector's bytes, with no directory entry, so the system
         // stays undecided and just bootable changes.
         std::copy(mark.begin(), mark.end(),
                   sector_bytes(image.disk(), kMapFirstTrack, 1).begin() + kBootMarkOffset);
       },
       "SAMDOS or MasterDos disk, no label", {{"bootable", true}}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // A new image for each row keeps one row's bytes out of the next; disk.dsk itself is written
    // over each time.
    FixtureImage image;
    c.make(image);
    image.save(dir.file("disk.dsk"));
    ProgramRun ls = run_command({"ls", "disk.dsk"}, "", dir.path().string());
    EXPECT_EQ(ls.exit_code, 0) << c.what;
    // at(0) throws if ls printed nothing, which fails the test instead of reading past the end.
    EXPECT_EQ(lines_of(ls.out).at(0), c.header) << c.what;
    ProgramRun info = run_command({"info", "--json", "disk.dsk"}, "", dir.path().string());
    EXPECT_EQ(info.exit_code, 0) << c.what;
    json object = json_lines(info.out).at(0);
    for (const auto& [key, value] : c.fields.items())
      EXPECT_EQ(object[key], value) << c.what << ": " << key;
    ProgramRun ls_json = run_command({"ls", "--json", "disk.dsk"}, "", dir.path().string());
    json listed = json_lines(ls_json.out).at(0);
    // No row gives free_slots or free_kib, so for those two this checks only that ls and info
    // agree.
    for (const char* key : {"system", "label", "directory_tracks", "free_slots", "free_sectors",
                            "free_kib"})
      EXPECT_EQ(listed[key], object[key]) << c.what << ": " << key;
  }
}

// Comparing the whole output pins the order and the column too: "directory tracks", the longest
// name, sets where the values start.
TEST(InfoCommand, TextIsAlignedFigures) {
  TempDir dir;
  // The figures expected below hang together: 9 files and 71 free slots make 80, 1558 free and 2
  // used sectors make 1560, and two sectors are 1 K, so 1558 give 779 K.
  entry_kinds_image().save(dir.file("work.dsk"));
  ProgramRun run = run_command({"info", "work.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "system           MasterDos\n"
            "label            WORK\\x01\n"
            "serial           0\n"
            "directory tracks 4\n"
            "files            9\n"
            "free slots       71\n"
            "free sectors     1558\n"
            "free             779 K\n"
            "used sectors     2\n"
            "used             1 K\n"
            "bootable         no\n");
  // The label's control byte is first made the visible text \x01, whose backslash JSON then
  // doubles; a parser gets back the same label that the text form shows.
  run = run_command({"info", "--json", "work.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.out,
            "{\"image\":\"work.dsk\",\"system\":\"MasterDos\",\"label\":\"WORK\\\\x01\","
            "\"directory_tracks\":4,\"serial\":0,\"files\":9,\"compressed_saves\":0,\"free_slots\":71,"
            "\"free_sectors\":1558,\"free_kib\":779,\"used_sectors\":2,\"used_kib\":1,"
            "\"bootable\":false,\"form\":\"plain\","
            "\"container\":null,\"member\":null,\"odd_tracks\":[]}\n");
}

}  // namespace
