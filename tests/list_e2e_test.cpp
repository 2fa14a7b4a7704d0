// End-to-end tests of the one-shot commands: list.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fs/layout.h"
#include "tests/fixture_image.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"

namespace {

using nlohmann::json;

// The entry is passed by value, yet the writes reach the image: it is a view of the slot's bytes,
// not a copy. It must not outlive the image it came from. The page and the 16-bit offset are
// stored apart.
void set_execute(DirectoryEntry entry, std::uint8_t page, std::uint16_t offset) {
  entry[kEntryExecutePage] = page;
  write_le16(entry, kEntryExecuteOffset, offset);
}

// Stores the date as five single bytes in the order of the parameters. The year counts from 1900,
// so 124 is listed as 2024 and 99 as 1999. Nothing is checked here, which lets the tests write
// dates that do not exist.
void set_date(DirectoryEntry entry, std::uint8_t day, std::uint8_t month, std::uint8_t year,
              std::uint8_t hour, std::uint8_t minute) {
  std::uint8_t bytes[] = {day, month, year, hour, minute};
  std::copy(std::begin(bytes), std::end(bytes), entry.begin() + kEntryDate);
}

// A MasterDos disk with a label and one entry of each kind that ls shows differently.
FixtureImage varied_image() {
  FixtureImage image;
  // The last character is a control byte, which the listing has to write out as the four
  // characters \x01.
  image.set_disk_name("WORK\x01");
  // The one entry with real data. Its two sectors are all that the image counts as used; the
  // add_entry calls below state sector counts in their entries without adding to the used space.
  image.add_file(0, "LOADER", pattern_bytes(1000, 1), FixtureImage::data_sectors(2));
  set_execute(image.slot(0), 2, 36921);
  set_date(image.slot(0), 5, 1, 124, 9, 7);
  // The status bits share one byte with the type, so the listing must split them: the type gives
  // BASIC and the two bits give the flags HP.
  image.add_entry(1, kStatusHidden | kStatusProtected | kTypeBasic, "AUTO", 1, 300);
  set_execute(image.slot(1), 0, 10);
  set_date(image.slot(1), 255, 1, 124, 9, 7);  // no date
  image.add_entry(2, kTypeNumberArray, "NUMS", 1, 50);
  set_execute(image.slot(2), kNoExecutePage, 0);
  image.add_entry(3, kTypeStringArray, "WORDS", 1, 60);
  // The last minute of 1999, with month, day, hour and minute at their upper ends; it must be
  // listed as a date, unlike the month 13 below.
  set_date(image.slot(3), 31, 12, 99, 23, 59);
  image.add_entry(4, kTypeScreen, "PICTURE", 49, 24617);
  set_date(image.slot(4), 1, 13, 124, 0, 0);  // month out of range: no date
  image.add_entry(5, kTypeDirectory, "SUB", 1, 0);
  image.add_entry(6, kStatusProtected | 40, "ODD", 1, 5);
  // A type number without a name of its own, listed as "TYPE 40", with P from the status bit
  // beside it.
  set_execute(image.slot(6), kNoExecutePage, 0);
  // A zero status and type byte marks an erased entry. Its name, length and sector count are still
  // there, which is what ls -a shows.
  image.add_entry(7, 0, "OLD", 3, 1200);
  set_execute(image.slot(7), kNoExecutePage, 0);
  image.add_entry(8, kTypeCode, "BIG", 8321, 0);
  // With the remainder below this makes 255 * 16384 + 65535 = 4243455 bytes. The disk has 819200,
  // so the listing has to show what the entry states and not what could fit.
  image.slot(8)[kEntryLengthPages] = 255;  // the longest length an entry can state
  write_le16(image.slot(8), kEntryLengthRemainder, 65535);
  // Page 31 with offset 49151 is listed as 540671, which is 32 * 16384 + 16383.
  image.slot(8)[kEntryStartPage] = 31;
  write_le16(image.slot(8), kEntryStartOffset, 49151);
  // The name starts with the terminal sequence that clears the screen and also holds a backslash.
  // Both the escape byte and the backslash must come out escaped, as \x1B and \x5C, so that an
  // escaped byte and the same characters typed in a name stay apart.
  image.add_entry(9, kStatusHidden | 14, "\x1b[2J\\ok", 1, 7);
  set_execute(image.slot(9), kNoExecutePage, 0);
  return image;
}

// True if the text holds a byte below 32 other than a newline, or 127. Tabs and carriage returns
// count as control bytes too. The cast matters where char is signed: without it, bytes from 128 up
// would be negative and pass for control bytes.
bool has_control_bytes(const std::string& text) {
  for (char c : text)
    if ((static_cast<unsigned char>(c) < 32 && c != '\n') || c == 127) return true;
  return false;
}

// Splits at newlines and drops them. Blank lines are kept, a last line without a newline still
// counts, and an empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every line of a command's JSON output, parsed.
std::vector<json> json_lines(const std::string& text) {
  // Each line must be a complete JSON value: a blank line or a stray message makes parse throw,
  // which fails the test.
  std::vector<json> objects;
  for (const std::string& line : lines_of(text)) objects.push_back(json::parse(line));
  return objects;
}

// Compares the whole text, spaces included, so a change of any column's width or alignment shows
// up here.
TEST(ListCommand, ShowsEveryKindOfEntryAligned) {
  TempDir dir;
  varied_image().save(dir.file("work.dsk"));
  // Nine rows for the ten entries of varied_image: the erased one in slot 7 is left out without
  // -a.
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
  // The arguments are the command's words, its standard input and the folder it runs in. Running
  // inside the temporary folder lets the image be named without a path.
  ProgramRun run = run_command({"ls", "work.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  // An erased entry's slot is free again, so 80 slots less 9 files leaves 71. Two sectors of 512
  // bytes are the 1 K used, and the 1558 left are 779 K.
  EXPECT_EQ(run.out, rows + "9 files, 71 free slots, 1 K used, 779 K free\n");

  // -a adds the erased entry in its place, and counts it apart.
  run = run_command({"ls", "-a", "work.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0);
  std::vector<std::string> lines = lines_of(run.out);
  // The disk's line, the column headings, ten entries and the summary. ASSERT, because fixed
  // places in the list are read below.
  ASSERT_EQ(lines.size(), 13u) << run.out;
  // Slot 7 comes after the two heading lines and slots 0 to 6, so it stands at index 9, between
  // ODD and BIG.
  EXPECT_EQ(lines[9], "OLD           erased          1200    3      -       - -     -");
  EXPECT_EQ(lines[12], "9 files, 1 erased, 71 free slots, 1 K used, 779 K free");
  // Every row has to fit a terminal of 80 columns, even with the longest length and an escaped
  // name in the table.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_FALSE(has_control_bytes(run.out));
}

// Checks the same image as the text test, so the two forms can be compared field by field: a dash
// in the table is a null here.
TEST(ListCommand, JsonGivesEveryFieldAsNumbersAndNulls) {
  TempDir dir;
  varied_image().save(dir.file("work.dsk"));
  ProgramRun run = run_command({"ls", "--json", "-a", "work.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0);
  std::vector<json> objects = json_lines(run.out);
  ASSERT_EQ(objects.size(), 1u);
  const json& disk = objects[0];
  EXPECT_EQ(disk["image"], "work.dsk");
  EXPECT_EQ(disk["system"], "MasterDos");
  // The decoded string holds a backslash, x, 0 and 1. The label is escaped as in the text listing
  // before it is put into the JSON.
  EXPECT_EQ(disk["label"], "WORK\\x01");
  EXPECT_EQ(disk["directory_tracks"], 4);
  EXPECT_EQ(disk["free_slots"], 71);
  // The disk's 1600 sectors, less 40 for four directory tracks of ten sectors and less the 2 of
  // LOADER.
  EXPECT_EQ(disk["free_sectors"], 1558);
  EXPECT_EQ(disk["free_kib"], 779);
  ASSERT_EQ(disk["files"].size(), 10u);
  // Compares the whole object, so a field too many or too few fails as well as a wrong value. The
  // order of the fields plays no part.
  EXPECT_EQ(disk["files"][0], json::parse(R"({"slot":0,"name":"LOADER","path":"LOADER","directory":null,"type":19,
      "type_name":"CODE","length":1000,"sectors":2,"start":32768,"execute":36921,
      "autorun":null,"hidden":false,"protected":false,"erased":false,
      "date":"2024-01-05T09:07"})"));
  // A BASIC entry has two fields more than LOADER's, and here they add up to its length: 0 for the
  // program and 300 for the variables.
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
  // The hidden bit set in the same byte is not part of the type: the number is 14 alone.
  EXPECT_EQ(disk["files"][9]["type"], 14);

  // Without -a there is no erased entry and no erased field.
  run = run_command({"ls", "--json", "work.dsk"}, "", dir.path().string());
  json files = json_lines(run.out).at(0)["files"];
  ASSERT_EQ(files.size(), 9u);
  for (const json& file : files) EXPECT_FALSE(file.contains("erased")) << file;
  // With the erased entry left out, the place in the list and the slot number differ from here on:
  // the eighth file is in slot 8.
  EXPECT_EQ(files[7]["slot"], 8);
}

// The slots of a long directory pass over track 4 sector 1, which holds data there.
TEST(ListCommand, SlotsOfALongDirectoryPassOverItsFirstDataSector) {
  // Fills the slots on both sides of the sector to be passed over and puts entries into that
  // sector as well, which must not appear.
  TempDir dir;
  FixtureImage image;
  image.set_kind(1);  // 5 directory tracks
  // Four tracks of ten sectors with two entries each hold the indexes 0 to 79, so this is the last
  // slot before track 4.
  image.add_entry(79, kTypeCode, "BEFORE", 1, 1);
  for (int index = 0; index < 79; ++index) image.add_entry(index, kTypeCode, "F", 1, 1);
  // The fixture's index counts the two entry places of track 4 sector 1, but ls does not: index 82
  // is listed as slot 80.
  image.add_entry(82, kTypeCode, "AFTER", 1, 1);
  image.add_entry(80, kTypeCode, "INDATA", 1, 1);  // track 4 sector 1: not a slot
  image.add_entry(81, kTypeCode, "INDATA2", 1, 1);
  image.save(dir.file("long.dsk"));
  ProgramRun run = run_command({"ls", "--json", "long.dsk"}, "", dir.path().string());
  json files = json_lines(run.out).at(0)["files"];
  // The 79 files named F, then BEFORE and AFTER. Reading the data sector as directory would give
  // 83.
  ASSERT_EQ(files.size(), 81u);
  EXPECT_EQ(files[79]["name"], "BEFORE");
  EXPECT_EQ(files[80]["name"], "AFTER");
  EXPECT_EQ(files[80]["slot"], 80);
  EXPECT_EQ(json_lines(run.out)[0]["directory_tracks"], 5);
}

// The header and the disk's figures for each system, and info's own fields.
TEST(ListCommand, SystemLabelAndDiskFigures) {
  // Each case changes an otherwise empty image and states ls's first line and some of info's
  // fields. Fields that a case leaves out are not compared for it.
  struct Case {
    const char* what;
    std::function<void(FixtureImage&)> make;
    std::string header;  // ls's first line
    json fields;         // what info --json gives beside image and files
  };
  // Some of the figures follow from the kind byte. Kind 3 gives 4 + 3 = 7 directory tracks, which
  // take 70 sectors less the one in track 4 that holds data, so 1600 - 69 = 1531 are free. Kind
  // 200 would go far beyond the disk and is held to 80 tracks. Without extra tracks 1600 - 40 =
  // 1560 are free.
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
         // 0x1234 is 4660 in the JSON. The two bytes differ, so reading them in the wrong order
         // would give another number.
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
         // The name field takes the first ten characters of the label, up to "DI"; the rest goes
         // to a second place in the entry, and the listing has to join the two. Kind 9 adds no
         // directory tracks on a BDOS disk: four are expected.
         image.set_kind(9).set_disk_name("MY BDOS DI");
         std::string rest = "SK  \0X";
         std::copy(rest.begin(), rest.end(), image.slot(0).begin() + kEntryBdosLabelMore);
         std::string mark = "BDOS";
         // This mark is what tells a BDOS disk from a MasterDos one. Without it the kind byte and
         // the label would make this a MasterDos disk.
         std::copy(mark.begin(), mark.end(), image.slot(0).begin() + kEntryBdosMark);
       },
       "BDOS disk, label MY BDOS DISK",
       {{"system", "BDOS"}, {"label", "MY BDOS DISK"}, {"directory_tracks", 4},
        {"serial", nullptr}}},
      {"a boot sector",
       [](FixtureImage& image) {
         std::string mark = "boot";
         // The mark goes into a sector of the data area, not into a directory entry, so the system
         // and label stay those of the empty disk and only bootable changes.
         std::copy(mark.begin(), mark.end(),
                   sector_bytes(image.disk(), kMapFirstTrack, 1).begin() + kBootMarkOffset);
       },
       "SAMDOS or MasterDos disk, no label", {{"bootable", true}}},
  };
  // One folder serves all cases: each saves its image over disk.dsk before the commands run.
  TempDir dir;
  for (const Case& c : cases) {
    FixtureImage image;
    c.make(image);
    image.save(dir.file("disk.dsk"));
    ProgramRun ls = run_command({"ls", "disk.dsk"}, "", dir.path().string());
    EXPECT_EQ(ls.exit_code, 0) << c.what;
    EXPECT_EQ(lines_of(ls.out).at(0), c.header) << c.what;
    ProgramRun info = run_command({"info", "--json", "disk.dsk"}, "", dir.path().string());
    EXPECT_EQ(info.exit_code, 0) << c.what;
    json object = json_lines(info.out).at(0);
    // Goes through the expected fields, not those of the output, so info may give more than a case
    // names.
    for (const auto& [key, value] : c.fields.items())
      EXPECT_EQ(object[key], value) << c.what << ": " << key;
    ProgramRun ls_json = run_command({"ls", "--json", "disk.dsk"}, "", dir.path().string());
    json listed = json_lines(ls_json.out).at(0);
    // ls and info must give the same values for the fields they share, whatever the case.
    for (const char* key : {"system", "label", "directory_tracks", "free_slots", "free_sectors",
                            "free_kib"})
      EXPECT_EQ(listed[key], object[key]) << c.what << ": " << key;
  }
}

// Uses the image of the list tests, so its figures must match theirs: 9 files without the erased
// one, and 2 used sectors although the entries state thousands.
TEST(InfoCommand, TextIsAlignedFigures) {
  TempDir dir;
  varied_image().save(dir.file("work.dsk"));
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
  run = run_command({"info", "--json", "work.dsk"}, "", dir.path().string());
  // Compared as raw text and not parsed, which also fixes the order of the fields and the absence
  // of spaces. The label's backslash is doubled by JSON's own escaping. The serial is 0 and not
  // null, as MasterDos has one.
  EXPECT_EQ(run.out,
            "{\"image\":\"work.dsk\",\"system\":\"MasterDos\",\"label\":\"WORK\\\\x01\","
            "\"directory_tracks\":4,\"serial\":0,\"files\":9,\"free_slots\":71,"
            "\"free_sectors\":1558,\"free_kib\":779,\"used_sectors\":2,\"used_kib\":1,"
            "\"bootable\":false,\"form\":\"plain\","
            "\"container\":null,\"member\":null,\"odd_tracks\":[]}\n");
}

// Images that cannot be listed are reported one by one; the others are still listed.
TEST(ListCommand, EachImageThatCannotBeReadIsReportedAndTheRestListed) {
  // One good image and four that fail in different ways: too short, not there, one byte too long,
  // and a folder in place of a file.
  TempDir dir;
  FixtureImage().save(dir.file("good.dsk"));
  write_file(dir.file("short.dsk"), Bytes(1000, 0));
  // One byte over the size shows that the length must match exactly; a longer file is not cut down
  // to an image.
  write_file(dir.file("long.dsk"), Bytes(kImageSize + 1, 0));
  std::filesystem::create_directory(dir.path() / "folder.dsk");
  // The good image comes first, and the errors are expected in the order of the names after it.
  const std::vector<std::string> images = {"good.dsk", "short.dsk", "missing.dsk", "long.dsk",
                                           "folder.dsk"};
  for (const char* command : {"ls", "info"}) {
    std::vector<std::string> args = {command};
    args.insert(args.end(), images.begin(), images.end());
    ProgramRun run = run_command(args, "", dir.path().string());
    // One failed image is enough for status 1, even though the good one has been listed.
    EXPECT_EQ(run.exit_code, 1) << command;
    // With several images each listing starts with its path, even when just one of them can be
    // read.
    EXPECT_TRUE(run.out.starts_with("good.dsk:\n")) << run.out;
    EXPECT_EQ(run.out.find("short.dsk"), std::string::npos) << run.out;
    std::vector<std::string> errors = lines_of(run.err);
    ASSERT_EQ(errors.size(), 4u) << run.err;
    EXPECT_EQ(errors[0], "dskutil: short.dsk: not a disk image: 1000 bytes, where an image has 819200");
    // Only the start is compared here and for the folder, as the end of the message may come from
    // the system and differ between platforms.
    EXPECT_TRUE(errors[1].starts_with("dskutil: missing.dsk: cannot open")) << errors[1];
    EXPECT_EQ(errors[2], "dskutil: long.dsk: not a disk image: 819201 bytes, where an image has 819200");
    EXPECT_TRUE(errors[3].starts_with("dskutil: folder.dsk: ")) << errors[3];

    // With --json every image has its line, the failed ones with their error.
    args.insert(args.begin() + 1, "--json");
    run = run_command(args, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1);
    std::vector<json> objects = json_lines(run.out);
    // Five objects for five images: unlike the text form, a failed image has its place in the
    // output and keeps the order of the arguments.
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_FALSE(objects[0].contains("error"));
    EXPECT_EQ(objects[1], json::parse(R"({"image":"short.dsk",
        "error":"not a disk image: 1000 bytes, where an image has 819200"})"));
    // Starts after the good image. The objects stand in the order of images, so the same index
    // serves both.
    for (std::size_t i = 1; i < objects.size(); ++i) {
      EXPECT_EQ(objects[i]["image"], images[i]);
      // Nothing but image and error: a failed image must not carry figures that were never read.
      EXPECT_EQ(objects[i].size(), 2u) << objects[i];
    }
  }
}

TEST(ListCommand, PathsFromStandardInputAndBlocksHeadedByPath) {
  TempDir dir;
  FixtureImage().save(dir.file("a.dsk"));
  FixtureImage().set_disk_name("B").save(dir.file("b.dsk"));
  // A single dash takes the paths from standard input. The carriage return is not part of the
  // first name, the blank line names no image, and the last path counts without a newline at its
  // end.
  ProgramRun run = run_command({"ls", "-"}, "a.dsk\r\n\nb.dsk", dir.path().string());
  EXPECT_EQ(run.exit_code, 0);
  // A blank line parts the blocks but does not come before the first. An empty image has 1560 free
  // sectors, hence 780 K, and no column headings, as there are no rows.
  EXPECT_EQ(run.out,
            "a.dsk:\nSAMDOS or MasterDos disk, no label\n0 files, 80 free slots, 0 K used, 780 K free\n"
            "\nb.dsk:\nMasterDos disk, label B\n0 files, 80 free slots, 0 K used, 780 K free\n");
  run = run_command({"info", "--json", "-"}, "a.dsk\nb.dsk\n", dir.path().string());
  std::vector<json> objects = json_lines(run.out);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1]["image"], "b.dsk");
  EXPECT_EQ(objects[1]["label"], "B");
}

// On a consistent image ls lists the files that the menu's D lists, with the same free space.
TEST(ListCommand, AgreesWithTheMenusDirectory) {
  // Builds a disk by hand with an erased entry, a hidden file and a longer directory, the places
  // where two listings could come to differ.
  TempDir dir;
  FixtureImage image;
  image.set_kind(2).set_disk_name("SAME");
  // Counted in sectors from the start of the data area: two tracks of ten. Files must begin after
  // them, or they would overwrite directory entries.
  std::size_t used = 20;  // tracks 4 and 5 hold the directory
  const std::vector<std::size_t> lengths = {0, 501, 502, 5000, 20000};
  image.add_entry(2, 0, "GONE", 0, 0);  // an erased entry between the files
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    std::size_t sectors = file_sector_count(lengths[i]);
    // Steps over slot 2, which holds the erased entry: the five files go to slots 0, 1, 3, 4 and
    // 5. The third one is hidden and must still appear in both listings.
    image.add_file(static_cast<int>(i < 2 ? i : i + 1), "FILE" + std::to_string(i),
                   pattern_bytes(lengths[i], static_cast<std::uint32_t>(i)),
                   FixtureImage::data_sectors(sectors, used),
                   i == 2 ? kStatusHidden | kTypeCode : kTypeCode);
    // Moves on past this file's sectors so that no two files share one; otherwise the image would
    // not be consistent.
    used += sectors;
  }
  image.save(dir.file("same.dsk"));
  // Drives the menu by its keys: o opens the image named on the next line, d lists the directory
  // and q leaves.
  ProgramRun menu = run_program("o\nsame.dsk\nd\nq\n", dir.path().string());
  ProgramRun ls = run_command({"ls", "--json", "same.dsk"}, "", dir.path().string());
  json listed = json_lines(ls.out).at(0);
  // Joins the names from the JSON, each filled with spaces to the ten characters that the menu's
  // listing gives a name. A name longer than ten would make the subtraction wrap around.
  std::string names;
  for (const json& file : listed["files"])
    names += file["name"].get<std::string>() + std::string(10 - file["name"].get<std::string>().size(), ' ');
  std::string summary = std::to_string(listed["files"].size()) + " files, " +
                        std::to_string(listed["free_kib"].get<int>()) + " K free\n";
  EXPECT_NE(menu.out.find(summary), std::string::npos) << menu.out << summary;
  std::string shown;  // D's names, one entry after another
  // Finds the names by their common start and takes ten characters from each, then searches on
  // after that field so that none is taken twice. This relies on "FILE" in capitals standing
  // nowhere else in the menu's output.
  for (std::size_t at = menu.out.find("FILE"); at != std::string::npos;
       at = menu.out.find("FILE", at + 10))
    shown += menu.out.substr(at, 10);
  // Equal only if both listings have the same files in the same order.
  EXPECT_EQ(shown, names);
}

// Whatever the directory holds, ls and info finish, show no raw control byte, and give JSON
// that parses and agrees with the text.
TEST(ListCommand, DamagedDirectoriesNeverBreakTheListing) {
  // Six images whose first 80 slots hold pseudo-random bytes, so types, dates, lengths and names
  // take values that no system would write.
  TempDir dir;
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    FixtureImage image;
    // The seed is printed with the failures below, which tells the image that caused them.
    Bytes noise = pattern_bytes(80 * kEntrySize, seed);
    for (int index = 0; index < 80; ++index)
      std::copy_n(noise.begin() + index * static_cast<std::ptrdiff_t>(kEntrySize), kEntrySize,
                  image.slot(index).begin());
    if (seed % 2 == 0) image.slot(0)[kEntryName] = 'X';  // no end mark in the first slot
    image.save(dir.file("noise.dsk"));
    ProgramRun text = run_command({"ls", "-a", "noise.dsk"}, "", dir.path().string());
    ProgramRun listed = run_command({"ls", "-a", "--json", "noise.dsk"}, "", dir.path().string());
    ProgramRun info = run_command({"info", "--json", "noise.dsk"}, "", dir.path().string());
    // Odd contents are no error: all three commands must succeed and write nothing to standard
    // error.
    for (const ProgramRun* run : {&text, &listed, &info}) {
      EXPECT_EQ(run->exit_code, 0) << seed << run->err;
      EXPECT_EQ(run->err, "");
    }
    EXPECT_FALSE(has_control_bytes(text.out)) << seed;
    json object = json_lines(listed.out).at(0);
    // The column headings appear only when there are entries, hence one row more than files, or
    // none at all.
    std::size_t rows = object["files"].empty() ? 0 : object["files"].size() + 1;
    // The two further lines are the disk's line and the summary: ten entries would give 10 + 1 + 2
    // = 13 lines. A newline printed raw from a name would add a line and fail here, which
    // has_control_bytes would not notice.
    EXPECT_EQ(lines_of(text.out).size(), rows + 2) << seed << text.out;
    json whole = json_lines(info.out).at(0);
    EXPECT_EQ(whole["free_sectors"], object["free_sectors"]);
  }
}

}  // namespace
