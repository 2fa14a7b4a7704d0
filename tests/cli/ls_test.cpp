// End-to-end tests of ls: every kind of entry aligned in its columns and every field in JSON,
// whatever the directory holds; the other computer's files with their own fields, and each form
// of a date.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "fs/layout.h"
#include "tests/support/dates_fixture.h"
#include "tests/support/fixture_image.h"
#include "tests/support/foreign_disk.h"
#include "tests/support/listing_fixture.h"
#include "tests/support/output_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

// Runs ls over fixture directories and checks the table, the JSON and how far they agree with
// other commands. One image with every kind of entry pins the exact columns and fields, with and
// without the erased entry. Others cover a longer directory, the menu's D on the same disk, and
// slots filled with noise, where only the shape of the output and its agreement with info can be
// checked. The last tests take the expected values from the fixture's own list of foreign files,
// and from a table of dates.
TEST(LsCommand, ShowsEveryKindOfEntryAligned) {
  TempDir dir;
  entry_kinds_image().save(dir.file("work.dsk"));
  // Kept without the summary line, which is joined on below. BIG claims 8321 sectors, far more
  // than the disk has, yet the summary says 1 K used: the totals are not the sum of the SECT
  // column.
  const std::string rows =
      "MasterDos disk, label WORK\\x01\n"
      "NAME          TYPE          LENGTH SECT  START EXECUTE FLAGS DATE\n"
      "LOADER        CODE            1000    2  32768   36921 -     2024-01-05 09:07\n"
      "AUTO          BASIC            300    1      - line 10 HP    -\n"
      "NUMS          NUMBER ARRAY      50    1      -       - -     -\n"
      "WORDS         STRING ARRAY      60    1      -       - -     1999-12-31 23:59\n"
      "PICTURE       SCREEN$        24617   49      -       - -     -\n"
      "SUB/          DIR                0    1      -       - -     -\n"
      "ODD           TYPE 40            5    1      -       - P     -\n"
      "BIG           CODE         4243455 8321 540671       - -     -\n"
      "\\x1B[2J\\x5Cok TYPE 14            7    1      -       - H     -\n";
  ProgramRun run = run_command({"ls", "work.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  // The directory has 80 slots, and 80 - 9 gives 71, so the slot of the erased entry counts as
  // free.
  EXPECT_EQ(run.out, rows + "9 files, 71 free slots, 1 K used, 779 K free\n");

  // -a adds the erased entry in its place, and counts it apart.
  run = run_command({"ls", "-a", "work.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0);
  std::vector<std::string> lines = lines_of(run.out);
  // The disk line, the column heading, ten entries and the summary.
  ASSERT_EQ(lines.size(), 13u) << run.out;
  EXPECT_EQ(lines[9], "OLD           erased          1200    3      -       - -     -");
  EXPECT_EQ(lines[12], "9 files, 1 erased, 71 free slots, 1 K used, 779 K free");
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
  // Two of the names and labels hold bytes such as 1B, which must come out as escapes and never
  // reach a terminal raw.
  EXPECT_FALSE(has_control_bytes(run.out));
}

TEST(LsCommand, JsonGivesEveryFieldAsNumbersAndNulls) {
  TempDir dir;
  entry_kinds_image().save(dir.file("work.dsk"));
  ProgramRun run = run_command({"ls", "--json", "-a", "work.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0);
  std::vector<json> objects = json_lines(run.out);
  // The whole listing is one object on one line, not one object for each file.
  ASSERT_EQ(objects.size(), 1u);
  const json& disk = objects[0];
  EXPECT_EQ(disk["image"], "work.dsk");
  EXPECT_EQ(disk["system"], "MasterDos");
  EXPECT_EQ(disk["label"], "WORK\\x01");
  EXPECT_EQ(disk["directory_tracks"], 4);
  EXPECT_EQ(disk["free_slots"], 71);
  // Sectors are of 512 bytes, so 1558 of them are the 779 K given in the next field.
  EXPECT_EQ(disk["free_sectors"], 1558);
  EXPECT_EQ(disk["free_kib"], 779);
  ASSERT_EQ(disk["files"].size(), 10u);
  // Comparing the whole object also catches a field that should not be there, which checks of
  // single fields would miss.
  EXPECT_EQ(disk["files"][0], json::parse(R"({"slot":0,"name":"LOADER","path":"LOADER","directory":null,"type":19,
      "type_name":"CODE","length":1000,"sectors":2,"start":32768,"execute":36921,
      "autorun":null,"hidden":false,"protected":false,"erased":false,
      "date":"2024-01-05T09:07"})"));
  EXPECT_EQ(disk["files"][1], json::parse(R"({"slot":1,"name":"AUTO","path":"AUTO","directory":null,"type":16,
      "type_name":"BASIC","length":300,"sectors":1,"start":null,"execute":null,
      "autorun":10,"hidden":true,"protected":true,"erased":false,"date":null,
      "program_length":0,"variables_length":300})"));
  EXPECT_EQ(disk["files"][6]["type_name"], "TYPE 40");
  EXPECT_EQ(disk["files"][6]["execute"], nullptr);
  EXPECT_EQ(disk["files"][7]["erased"], true);
  EXPECT_EQ(disk["files"][7]["name"], "OLD");
  EXPECT_EQ(disk["files"][8]["length"], 4243455);
  EXPECT_EQ(disk["files"][9]["name"], "\\x1B[2J\\x5Cok");
  EXPECT_EQ(disk["files"][9]["type"], 14);

  // Without -a there is no erased entry and no erased field.
  run = run_command({"ls", "--json", "work.dsk"}, "", dir.path().string());
  json files = json_lines(run.out).at(0)["files"];
  ASSERT_EQ(files.size(), 9u);
  for (const json& file : files) EXPECT_FALSE(file.contains("erased")) << file;
  // With the erased entry left out, index 7 of the list is slot 8: slot is the place in the
  // directory, not in the list.
  EXPECT_EQ(files[7]["slot"], 8);
}

// The slots of a long directory pass over track 4 sector 1, which holds data there.
TEST(LsCommand, SlotsOfALongDirectoryPassOverItsFirstDataSector) {
  TempDir dir;
  FixtureImage image;
  image.set_kind(1);  // 5 directory tracks
  // Two entries fit in a sector and twenty sectors make 40, so four tracks of 10 sectors hold
  // entries 0 to 79; this is the last before track 4.
  image.add_entry(79, kTypeCode, "BEFORE", 1, 1);
  for (int index = 0; index < 79; ++index) image.add_entry(index, kTypeCode, "F", 1, 1);
  // Entries 80 and 81 fill the first sector of track 4, which makes 82 the first entry after it.
  image.add_entry(82, kTypeCode, "AFTER", 1, 1);
  image.add_entry(80, kTypeCode, "INDATA", 1, 1);  // track 4 sector 1: not a slot
  image.add_entry(81, kTypeCode, "INDATA2", 1, 1);
  image.save(dir.file("long.dsk"));
  ProgramRun run = run_command({"ls", "--json", "long.dsk"}, "", dir.path().string());
  json files = json_lines(run.out).at(0)["files"];
  // The 79 files named F, BEFORE and AFTER; neither of the two INDATA entries may be listed.
  ASSERT_EQ(files.size(), 81u);
  EXPECT_EQ(files[79]["name"], "BEFORE");
  EXPECT_EQ(files[80]["name"], "AFTER");
  // Slot numbers leave no gap for the sector passed over: the entry added at 82 is slot 80.
  EXPECT_EQ(files[80]["slot"], 80);
  EXPECT_EQ(json_lines(run.out)[0]["directory_tracks"], 5);
}

// On a consistent image ls lists the files that the menu's D lists, with the same free space.
TEST(LsCommand, AgreesWithTheMenusDirectory) {
  TempDir dir;
  FixtureImage image;
  image.set_kind(2).set_disk_name("SAME");
  std::size_t used = 20;  // tracks 4 and 5 hold the directory
  // A file's first sector holds 501 bytes of data after its header, so 501 just fits in one sector
  // and 502 needs a second; 0 is the empty file.
  const std::vector<std::size_t> lengths = {0, 501, 502, 5000, 20000};
  image.add_entry(2, 0, "GONE", 0, 0);  // an erased entry between the files
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    std::size_t sectors = file_sector_count(lengths[i]);
    // From the third file on the index is one higher, which steps over the erased entry: the files
    // take 0, 1, 3, 4 and 5. The third one is hidden, and both listings must still show it.
    image.add_file(static_cast<int>(i < 2 ? i : i + 1), "FILE" + std::to_string(i),
                   pattern_bytes(lengths[i], static_cast<std::uint32_t>(i)),
                   FixtureImage::data_sectors(sectors, used),
                   i == 2 ? kStatusHidden | kTypeCode : kTypeCode);
    // Each file starts where the one before it ended, so no sector has two owners and the free
    // space is the same however it is counted.
    used += sectors;
  }
  image.save(dir.file("same.dsk"));
  ProgramRun menu = run_program("o\nsame.dsk\nd\nq\n", dir.path().string());
  ProgramRun ls = run_command({"ls", "--json", "same.dsk"}, "", dir.path().string());
  json listed = json_lines(ls.out).at(0);
  std::string names;
  // D pads names to ten characters, so the names from JSON are padded alike before they are
  // joined.
  for (const json& file : listed["files"])
    names += file["name"].get<std::string>() + std::string(10 - file["name"].get<std::string>().size(), ' ');
  std::string summary = std::to_string(listed["files"].size()) + " files, " +
                        std::to_string(listed["free_kib"].get<int>()) + " K free\n";
  EXPECT_NE(menu.out.find(summary), std::string::npos) << menu.out << summary;
  std::string shown;  // D's names, one entry after another
  // Each step goes past a whole ten-character name. The joined string then checks the order and
  // number of the names as well as their spelling.
  for (std::size_t at = menu.out.find("FILE"); at != std::string::npos;
       at = menu.out.find("FILE", at + 10))
    shown += menu.out.substr(at, 10);
  EXPECT_EQ(shown, names);
}

// Whatever the directory holds, ls and info finish, show no raw control byte, and give JSON
// that parses and agrees with the text.
TEST(LsCommand, DamagedDirectoriesNeverBreakTheListing) {
  TempDir dir;
  // Six different fills, half of them with the first slot forced into use so that the listing
  // cannot end there.
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    FixtureImage image;
    Bytes noise = pattern_bytes(80 * kEntrySize, seed);
    for (int index = 0; index < 80; ++index)
      std::copy_n(noise.begin() + index * static_cast<std::ptrdiff_t>(kEntrySize), kEntrySize,
                  image.slot(index).begin());
    if (seed % 2 == 0) image.slot(0)[kEntryName] = 'X';  // no end mark in the first slot
    image.save(dir.file("noise.dsk"));
    ProgramRun text = run_command({"ls", "-a", "noise.dsk"}, "", dir.path().string());
    ProgramRun listed = run_command({"ls", "-a", "--json", "noise.dsk"}, "", dir.path().string());
    ProgramRun info = run_command({"info", "--json", "noise.dsk"}, "", dir.path().string());
    for (const ProgramRun* run : {&text, &listed, &info}) {
      EXPECT_EQ(run->exit_code, 0) << seed << run->err;
      // Damage in the directory is no error for ls or info: both succeed and write no message.
      EXPECT_EQ(run->err, "");
    }
    EXPECT_FALSE(has_control_bytes(text.out)) << seed;
    json object = json_lines(listed.out).at(0);
    // An empty list has no column heading, so it adds no rows; otherwise the heading adds one.
    // With the disk line and the summary, 3 files make 3 + 1 + 2 = 6 lines and none make 2.
    std::size_t rows = object["files"].empty() ? 0 : object["files"].size() + 1;
    EXPECT_EQ(lines_of(text.out).size(), rows + 2) << seed << text.out;
    json whole = json_lines(info.out).at(0);
    // Even when the entries are noise, both commands must arrive at the same free space.
    EXPECT_EQ(whole["free_sectors"], object["free_sectors"]);
  }
}

// Indexed by type less one: type 1 is ZX BASIC and type 13 is CREATE. A type outside 1 to 13 has
// no place here.
const char* const kTypeNames[] = {"ZX BASIC", "ZX DATA ()", "ZX DATA $()", "ZX CODE",
                                  "ZX SNP 48K", "ZX MDRV", "ZX SCREEN$", "SPECIAL",
                                  "ZX SNP 128K", "OPENTYPE", "ZX EXECUTE", "DIR", "CREATE"};

// Turns a missing value into null, so that one comparison covers both cases; a value of 0 stays
// the number 0 and is not taken for missing.
json optional_json(const std::optional<std::int32_t>& value) {
  return value ? json(*value) : json(nullptr);
}

TEST(LsCommand, JsonGivesEachForeignTypeItsOwnFields) {
  ForeignDisk disk;
  ProgramRun run = disk.run({"ls", "--json", disk.path});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  json listing = json::parse(run.out);
  const json& files = listing.at("files");
  // Stops the test if the counts differ, since the loop uses one index for both lists and relies
  // on the files being listed in the fixture's order.
  ASSERT_EQ(files.size(), disk.files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const ForeignFixtureFile& want = disk.files[i];
    const json& got = files[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.at("name"), want.name);
    EXPECT_EQ(got.at("type"), want.type);
    EXPECT_EQ(got.at("type_name"), kTypeNames[want.type - 1]);
    // The expected length is that of the data the fixture stored, so a length taken from the wrong
    // field would show.
    EXPECT_EQ(got.at("length"), want.data.size());
    EXPECT_EQ(got.at("sectors"), want.sectors);
    EXPECT_EQ(got.at("start"), optional_json(want.start));
    EXPECT_EQ(got.at("execute"), optional_json(want.execute));
    EXPECT_EQ(got.at("autorun"), want.autorun ? json(*want.autorun) : json(nullptr));
    EXPECT_EQ(got.at("date"), nullptr);
    EXPECT_EQ(got.at("hidden"), false);
    EXPECT_EQ(got.at("protected"), false);
  }
}

TEST(LsCommand, TextShowsAForeignFilesRealLengthAndTypeName) {
  ForeignDisk disk;
  ProgramRun run = disk.run({"ls", disk.path});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (const ForeignFixtureFile& file : disk.files) {
    // The space after the name keeps a longer name that begins alike from matching.
    std::size_t at = run.out.find(file.name + " ");
    ASSERT_NE(at, std::string::npos) << file.name << "\n" << run.out;
    std::string line = run.out.substr(at, run.out.find('\n', at) - at);
    EXPECT_NE(line.find(kTypeNames[file.type - 1]), std::string::npos) << line;
    // The spaces on both sides make it a whole number: without them 100 would be found inside
    // 1000.
    EXPECT_NE(line.find(" " + std::to_string(file.data.size()) + " "), std::string::npos) << line;
  }
}

TEST(LsCommand, EachDateFormListsAsItsDateAndAnImpossibleOneAsNone) {
  TempDir dir;
  dated_image().save(dir.file("d.dsk"));
  ProgramRun run = run_in(dir, {"ls", "d.dsk"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The first three are one moment stored in three forms, and only PACKED shows seconds. The other
  // two, by their names 31 February and hour 24, must show a dash.
  const char* expected[][2] = {{"MASTERDOS", "2025-10-04 00:48"},
                               {"BDOS", "2025-10-04 00:48"},
                               {"PACKED", "2025-10-04 00:48:30"},
                               {"FEB31", "-"},
                               {"HOUR24", "-"}};
  for (const auto& [name, date] : expected) {
    std::size_t row = run.out.find(std::string(name) + " ");
    ASSERT_NE(row, std::string::npos) << run.out;
    std::string line = run.out.substr(row, run.out.find('\n', row) - row);
    // The date has to end the line, so seconds wrongly added to the first two would fail; the
    // space before it keeps a dash from matching the end of something longer.
    EXPECT_TRUE(line.ends_with(std::string(" ") + date)) << line;
  }

  run = run_in(dir, {"ls", "--json", "d.dsk"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  json files = json::parse(run.out)["files"];
  ASSERT_EQ(files.size(), 5u);
  // JSON puts a T between date and time where the table has a space, and again gives seconds only
  // for the third.
  EXPECT_EQ(files[0]["date"], "2025-10-04T00:48");
  EXPECT_EQ(files[1]["date"], "2025-10-04T00:48");
  EXPECT_EQ(files[2]["date"], "2025-10-04T00:48:30");
  // An impossible date is null, the same as an entry with no date, and the file is still listed.
  EXPECT_EQ(files[3]["date"], nullptr);
  EXPECT_EQ(files[4]["date"], nullptr);
}

}  // namespace
