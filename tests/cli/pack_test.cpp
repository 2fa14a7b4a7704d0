// End-to-end tests of pack: a folder unpack wrote made into an image that keeps every byte, a
// folder without a manifest stored as the menu and put store it, a manifest edited by hand,
// refusals that write no image, links and FIFOs in the folder, the other computer's files and
// the tree of directories.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fs/disk_info.h"
#include "fs/file_info.h"
#include "fs/kept_file.h"
#include "fs/layout.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/fixture_image.h"
#include "tests/support/foreign_disk.h"
#include "tests/support/image_reads.h"
#include "tests/support/kept_files.h"
#include "tests/support/output_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A disk name as the commands show it.
std::string escape_name_for_test(const DosName& name) {
  std::string text;
  std::span<const std::uint8_t> trimmed = trimmed_name(name);
  for (std::uint8_t byte : trimmed) {
    if (byte >= 32 && byte <= 126 && byte != '\\') {
      text.push_back(static_cast<char>(byte));
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    }
  }
  return text;
}

// What an image keeps of its files apart from where they lie: each in-use file's entry without
// its positions, its header and its data, in directory order, and the disk's own bytes.
struct KeptImage {
  DiskArea disk{};
  std::vector<Kept> files;
  bool operator==(const KeptImage&) const = default;
};

KeptImage kept_image(const Bytes& bytes) {
  FixtureImage image(bytes);
  return {read_disk_area(image.disk()), kept_files(bytes)};
}

// A line of ls --json without the image's path and the files' slots.
std::string without_positions(std::string line) {
  for (const std::string key : {"\"image\":\"", "\"slot\":"}) {
    for (std::size_t at; (at = line.find(key)) != std::string::npos;) {
      std::size_t end = line.find(',', at + key.size());
      if (end == std::string::npos) break;
      line.erase(at, end + 1 - at);
    }
  }
  return line;
}

// unpack, pack, unpack: both folders byte for byte the same, both images keeping the same
// bytes of every file and the same ls --json but for slots, the new image's first file at track
// 4 sector 1, and a second pack making the same image again.
void expect_round_trip(const FixtureImage& image, const std::string& what) {
  TempDir dir;
  image.save(dir.file("one.dsk"));
  expect_quiet_success(run_command({"unpack", "one.dsk", "one"}, "", dir.path().string()), what);
  expect_quiet_success(run_command({"pack", "one", "two.dsk"}, "", dir.path().string()), what);
  expect_quiet_success(run_command({"unpack", "two.dsk", "two"}, "", dir.path().string()), what);
  EXPECT_EQ(folder_contents(dir.path() / "one"), folder_contents(dir.path() / "two")) << what;
  Bytes two = read_file(dir.file("two.dsk"));
  EXPECT_TRUE(kept_image(image.bytes()) == kept_image(two)) << what;
  FixtureImage packed(two);
  std::vector<FileInfo> files = list_files(packed.disk(), false);
  if (!files.empty()) {
    DirectoryEntry first = packed.slot(files[0].index);
    EXPECT_EQ(first[kEntryFirstTrack], 4) << what;
    EXPECT_EQ(first[kEntryFirstSector], 1) << what;
  }
  // A packed image checks as clean as the image it came from, with the same findings.
  ProgramRun check_one = run_command({"check", "one.dsk"}, "", dir.path().string());
  ProgramRun check_two = run_command({"check", "two.dsk"}, "", dir.path().string());
  EXPECT_EQ(check_two.exit_code, check_one.exit_code) << what << "\n" << check_two.out;
  EXPECT_EQ(std::regex_replace(check_two.out, std::regex("two\\.dsk"), "one.dsk"), check_one.out)
      << what;
  ProgramRun ls_one = run_command({"ls", "--json", "one.dsk"}, "", dir.path().string());
  ProgramRun ls_two = run_command({"ls", "--json", "two.dsk"}, "", dir.path().string());
  EXPECT_EQ(ls_one.exit_code, 0) << what;
  EXPECT_EQ(without_positions(ls_one.out), without_positions(ls_two.out)) << what;
  expect_quiet_success(run_command({"pack", "two", "three.dsk"}, "", dir.path().string()), what);
  EXPECT_EQ(read_file(dir.file("three.dsk")), two) << what;
}

// (Here rather than with unpack: what the round trip asserts is of the images pack makes.)
TEST(PackCommand, RoundTripKeepsEveryByteOfRandomImages) {
  int seeds = testing_windows_build() ? 20 : 40;
  for (int seed = 1; seed <= seeds; ++seed)
    expect_round_trip(random_filled_image(static_cast<std::uint32_t>(seed)),
                      "seed " + std::to_string(seed));
}

// The menu's S storing each file of `names` from folder d, as a user would at the prompt.
std::string menu_store_script(const std::vector<std::string>& names) {
  std::string script = "n\n";
  for (const std::string& name : names) script += "s\nd/" + name + "\n" + name + "\n";
  return script + "w\nmenu.dsk\nq\n";
}

TEST(PackCommand, FolderWithoutManifestPacksAsTheMenuStores) {
  TempDir dir;
  fs::create_directory(dir.path() / "d");
  const std::vector<std::string> names = {"Alpha", "BETA", "a%20b", "empty", "zz"};
  std::size_t size = 0;
  for (const std::string& name : names) write_file(dir.file("d/" + name), pattern_bytes(size += 700, 9));
  write_file(dir.file("d/empty"), Bytes{});
  fs::create_directory(dir.path() / "d" / "sub");
  ProgramRun run = run_command({"pack", "d", "packed.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // In name order, byte by byte; a folder is left out.
  EXPECT_EQ(run.err,
            "dskutil: d: sub: not a regular file; left out\n"
            "dskutil: d: Alpha: no manifest; stored as CODE at 32768\n"
            "dskutil: d: BETA: no manifest; stored as CODE at 32768\n"
            "dskutil: d: a%20b: no manifest; stored as CODE at 32768\n"
            "dskutil: d: empty: no manifest; stored as CODE at 32768\n"
            "dskutil: d: zz: no manifest; stored as CODE at 32768\n");
  ProgramRun menu = run_program(menu_store_script({"Alpha", "BETA", "a%20b", "empty", "zz"}),
                                dir.path().string());
  EXPECT_NE(menu.out.find("Save file as:OK"), std::string::npos) << menu.out;
  EXPECT_EQ(read_file(dir.file("packed.dsk")), read_file(dir.file("menu.dsk")));
}

// An image made by new and put from a folder's files in name order is the image that pack
// makes of the folder, over random folders.
TEST(PackCommand, OfAFolderIsWhatPutMakesOfItsFiles) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789-_.";
  int seeds = testing_windows_build() ? 6 : 15;
  for (int seed = 1; seed <= seeds; ++seed) {
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    TempDir dir;
    fs::create_directory(dir.path() / "d");
    std::set<std::string> names;
    std::set<std::string> folded;  // a to z case never tells two apart: put would refuse that
    for (int count = pick(1, 12); static_cast<int>(names.size()) < count;) {
      std::string name;
      for (int i = pick(1, 10); i > 0; --i)
        name.push_back(letters[static_cast<std::size_t>(pick(0, static_cast<int>(letters.size()) - 1))]);
      if (name.back() == '.' || !folded.insert(name).second) continue;
      if (pick(0, 1) == 0) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
      names.insert(name);
      Bytes data(static_cast<std::size_t>(pick(0, 1) == 0 ? pick(0, 3) : pick(0, 30000)));
      for (auto& byte : data) byte = static_cast<std::uint8_t>(pick(0, 255));
      write_file(dir.file("d/" + name), data);
    }
    std::string what = "seed " + std::to_string(seed);
    ProgramRun pack = run_command({"pack", "d", "packed.dsk"}, "", dir.path().string());
    ASSERT_EQ(pack.exit_code, 0) << what << "\n" << pack.err;
    EXPECT_EQ(pack.out, "") << what;
    ASSERT_EQ(run_command({"new", "put.dsk"}, "", dir.path().string()).exit_code, 0) << what;
    std::vector<std::string> put = {"put", "put.dsk"};
    for (const std::string& name : names) put.push_back("d/" + name);  // in byte order, as pack
    ProgramRun stored = run_command(put, "", dir.path().string());
    ASSERT_EQ(stored.exit_code, 0) << what << "\n" << stored.err;
    EXPECT_TRUE(read_file(dir.file("packed.dsk")) == read_file(dir.file("put.dsk"))) << what;
  }
}

TEST(PackCommand, FilesTheManifestDoesNotNameComeAfterItsFiles) {
  TempDir dir;
  native_types_image().save(dir.file("in.dsk"));
  ASSERT_EQ(run_command({"unpack", "in.dsk", "d"}, "", dir.path().string()).exit_code, 0);
  write_file(dir.file("d/NEW"), pattern_bytes(1000, 4));
  write_file(dir.file("d/ANOTHER"), Bytes{1, 2, 3});
  ProgramRun run = run_command({"pack", "d", "out.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err,
            "dskutil: d: ANOTHER: not in the manifest; stored as CODE at 32768\n"
            "dskutil: d: NEW: not in the manifest; stored as CODE at 32768\n");
  FixtureImage image(read_file(dir.file("out.dsk")));
  std::vector<FileInfo> files = list_files(image.disk(), false);
  ASSERT_EQ(files.size(), 8u);
  EXPECT_EQ(std::string(dos_name_text(files[6].name)), "ANOTHER   ");
  EXPECT_EQ(std::string(dos_name_text(files[7].name)), "NEW       ");
  EXPECT_EQ(files[7].type, kTypeCode);
  EXPECT_EQ(files[7].start, 32768);
  EXPECT_FALSE(files[7].execute.address);
  // A name the disk holds already, in any case, is refused as put refuses it.
  write_file(dir.file("d/PIC"), Bytes{1});
  run = run_command({"pack", "-f", "d", "out2.dsk"}, "", dir.path().string());
  if (!testing_windows_build()) {  // on a case-insensitive host PIC is pic
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("PIC: a file of that name is on the disk already"), std::string::npos)
        << run.err;
    EXPECT_FALSE(file_exists(dir.file("out2.dsk")));
  }
}

// A manifest edited by hand: every value that changes goes into the entry (and the header),
// the bytes beside it stay.
TEST(PackCommand, EditedManifestValuesWinOverTheKeptBytes) {
  TempDir dir;
  native_types_image().save(dir.file("in.dsk"));
  ASSERT_EQ(run_command({"unpack", "in.dsk", "d"}, "", dir.path().string()).exit_code, 0);
  std::string manifest = text_of(read_file(dir.file("d/manifest.json")));
  auto replace = [&](const std::string& from, const std::string& to) {
    std::size_t at = manifest.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    manifest.replace(at, from.size(), to);
  };
  replace("\"label\": \"GAMES\"", "\"label\": \"NEW\\\\x01\"");
  replace("\"directory_tracks\": 6", "\"directory_tracks\": 9");
  replace("\"autorun\": 10", "\"autorun\": null");
  replace("\"date\": \"2026-12-24T09:30\"", "\"date\": \"1999-01-02T03:04\"");
  replace("\"name\": \"code\"", "\"name\": \"run\\\\xFFme\"");
  replace("\"start\": 53305", "\"start\": 16384");
  replace("\"execute\": 36921", "\"execute\": 524287");
  replace("\"hidden\": true", "\"hidden\": false");
  write_file(dir.file("d/manifest.json"), manifest);
  write_file(dir.file("d/intro"), pattern_bytes(20000, 5));
  ProgramRun run = run_command({"pack", "d", "out.dsk"}, "", dir.path().string());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");

  FixtureImage image(read_file(dir.file("out.dsk")));
  DiskInfo info = disk_info(image.disk());
  EXPECT_EQ(info.directory_tracks, 9);
  EXPECT_EQ(info.label, (std::vector<std::uint8_t>{'N', 'E', 'W', 1}));
  EXPECT_EQ(info.serial, 0x1234);
  std::vector<FileInfo> files = list_files(image.disk(), false);
  ASSERT_EQ(files.size(), 6u);
  EXPECT_EQ(files[0].length, 20000u);
  EXPECT_FALSE(files[0].execute.autorun_line);
  ASSERT_TRUE(files[0].date);
  EXPECT_EQ(files[0].date->year, 1999);
  EXPECT_EQ(files[0].date->minute, 4);
  DirectoryEntry intro = image.slot(files[0].index);
  EXPECT_EQ(intro[kEntryTypeInfo + 10], 11);  // the bytes beside the values stay
  std::span<std::uint8_t> header = sector_bytes(image.disk(), 4, 1);
  EXPECT_EQ(read_le16(header, kHeaderLengthRemainder), 20000 % 16384);
  EXPECT_EQ(header[kHeaderLengthPages], 1);
  EXPECT_FALSE(files[1].hidden);
  EXPECT_EQ(escape_name_for_test(files[2].name), "run\\xFFme");
  EXPECT_EQ(files[2].start, 16384);
  EXPECT_EQ(files[2].execute.address, 524287);
  DirectoryEntry code = image.slot(files[2].index);
  EXPECT_EQ(code[kEntryFlags], 0xA5);
  std::span<std::uint8_t> code_header =
      sector_bytes(image.disk(), code[kEntryFirstTrack], code[kEntryFirstSector]);
  EXPECT_EQ(header_start_address({code_header[0], code_header[1], code_header[2], code_header[3],
                                  code_header[4], code_header[5], code_header[6], code_header[7],
                                  code_header[8]}),
            16384);
}

struct Refusal {
  const char* what;
  std::function<void(const TempDir&)> prepare;  // changes the folder d unpacked from in.dsk
  std::string message;
};

std::function<void(const TempDir&)> edit_manifest(std::string from, std::string to) {
  return [=](const TempDir& dir) {
    std::string manifest = text_of(read_file(dir.file("d/manifest.json")));
    std::size_t at = manifest.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    manifest.replace(at, from.size(), to);
    write_file(dir.file("d/manifest.json"), manifest);
  };
}

// Files whose header says another type than their entry (as check warns): MYSTIC a type 51
// whose header says CODE, and ODD a CODE file whose header says 51 with its top bits set.
FixtureImage disagreeing_types_image() {
  FixtureImage image;
  image.add_file(0, "MYSTIC  .M", pattern_bytes(1200, 4), FixtureImage::data_sectors(3), 51);
  sector_bytes(image.disk(), 4, 1)[kHeaderType] = kTypeCode;
  image.add_file(1, "ODD", pattern_bytes(40, 5), FixtureImage::data_sectors(1, 3), kTypeCode);
  sector_bytes(image.disk(), 4, 4)[kHeaderType] = 0xC0 | 51;
  image.add_file(2, "PLAIN", pattern_bytes(40, 6), FixtureImage::data_sectors(1, 4), kTypeCode);
  return image;
}

// A header that disagreed with its entry about the type comes back as it was, through any
// number of round trips; a type changed by hand goes into the entry and the header alike.
TEST(PackCommand, AHeaderOfAnotherTypeIsKeptUnlessTheTypeIsChanged) {
  expect_round_trip(disagreeing_types_image(), "types that disagree");
  {
    // The manifest says which files' headers disagreed, and with what entry type.
    TempDir dir;
    disagreeing_types_image().save(dir.file("in.dsk"));
    ASSERT_EQ(run_command({"unpack", "in.dsk", "d"}, "", dir.path().string()).exit_code, 0);
    std::string manifest = text_of(read_file(dir.file("d/manifest.json")));
    EXPECT_NE(manifest.find("\"header\": \"13b004008000000001\",\n      \"header_disagreed_with_type\": 51\n"),
              std::string::npos) << manifest;
    EXPECT_NE(manifest.find("\"header\": \"f32800008000000001\",\n      \"header_disagreed_with_type\": 19\n"),
              std::string::npos) << manifest;
    EXPECT_EQ(manifest.find("header_disagreed_with_type", manifest.find("PLAIN")), std::string::npos);
  }
  struct Edit {
    const char* what;
    std::string from, to;  // in the manifest
    std::size_t file;      // in directory order
    std::uint8_t entry_type, header_byte;
  };
  auto type_of = [](const std::string& name, int type) {
    return "\"file\": \"" + name + "\",\n      \"type\": " + std::to_string(type);
  };
  const Edit edits[] = {
      {"left alone", "", "", 0, 51, kTypeCode},
      {"a disagreeing type changed", type_of("MYSTIC  .M", 51), type_of("MYSTIC  .M", 20), 0,
       kTypeScreen, kTypeScreen},
      {"changed to the header's type", type_of("MYSTIC  .M", 51), type_of("MYSTIC  .M", 19), 0,
       kTypeCode, kTypeCode},
      {"one with top bits, changed", type_of("ODD", 19), type_of("ODD", 20), 1, kTypeScreen,
       kTypeScreen},
      {"an agreeing type changed", type_of("PLAIN", 19), type_of("PLAIN", 17), 2,
       kTypeNumberArray, kTypeNumberArray},
  };
  for (const Edit& edit : edits) {
    TempDir dir;
    disagreeing_types_image().save(dir.file("in.dsk"));
    ASSERT_EQ(run_command({"unpack", "in.dsk", "d"}, "", dir.path().string()).exit_code, 0);
    if (!edit.from.empty()) edit_manifest(edit.from, edit.to)(dir);
    ProgramRun run = run_command({"pack", "d", "out.dsk"}, "", dir.path().string());
    ASSERT_EQ(run.exit_code, 0) << edit.what << "\n" << run.err;
    FixtureImage image(read_file(dir.file("out.dsk")));
    std::vector<FileInfo> files = list_files(image.disk(), false);
    ASSERT_EQ(files.size(), 3u) << edit.what;
    DirectoryEntry entry = image.slot(files[edit.file].index);
    EXPECT_EQ(entry_type(entry), edit.entry_type) << edit.what;
    EXPECT_EQ(sector_bytes(image.disk(), entry[kEntryFirstTrack], entry[kEntryFirstSector])[kHeaderType],
              edit.header_byte)
        << edit.what;
  }
}

TEST(PackCommand, RefusesWithTheReasonAndWritesNoImage) {
  const Refusal cases[] = {
      {"not JSON", edit_manifest("{", "{{"), "manifest.json: not JSON: "},
      {"number too large", edit_manifest("\"start\": 53305", "\"start\": 1e999"),
       "manifest.json: not JSON: number overflow parsing '1e999'"},
      {"unknown field", edit_manifest("\"hidden\": false", "\"hiden\": false"),
       "intro: unknown field 'hiden'"},
      {"missing field", edit_manifest("\"protected\": true,", ""),
       "intro: the field 'protected' is missing"},
      {"name too long", edit_manifest("\"name\": \"intro\"", "\"name\": \"introduction\""),
       "introduction: name: 'introduction': a name has at most 10 bytes"},
      {"file outside the folder", edit_manifest("\"file\": \"pic\"", "\"file\": \"../pic\""),
       "pic: file: '../pic' is not a plain file name inside the folder"},
      {"file missing", [](const TempDir& dir) { fs::remove(dir.path() / "d" / "pic"); },
       "pic: its file 'pic' is not in the folder"},
      {"start out of range", edit_manifest("\"start\": 53305", "\"start\": 600000"),
       "code: start: 600000 is not from 16384 to 524287"},
      {"autorun on CODE", edit_manifest("\"execute\": 36921", "\"autorun\": 10"),
       "code: autorun: only a BASIC program has an autorun line"},
      {"bad date", edit_manifest("\"2026-12-24T09:30\"", "\"2026-13-24T09:30\""),
       "intro: date: '2026-13-24T09:30' is not a date"},
      {"31 February", edit_manifest("\"2026-12-24T09:30\"", "\"2026-02-31T09:30\""),
       "intro: date: '2026-02-31T09:30' is not a date"},
      {"year before 1980", edit_manifest("\"2026-12-24T09:30\"", "\"1975-12-24T09:30\""),
       "intro: date: '1975-12-24T09:30' is not a date YYYY-MM-DDTHH:MM from 1980 to 2079"},
      {"year the form written cannot hold", edit_manifest("\"2026-12-24T09:30\"", "\"2090-12-24T09:30\""),
       "intro: date: '2090-12-24T09:30' cannot be written: a date is written from 1980 to 2079"},
      {"seconds the form written cannot hold",
       edit_manifest("\"2026-12-24T09:30\"", "\"2026-12-24T09:30:10\""),
       "intro: date: '2026-12-24T09:30:10' cannot be written: a date is written from 1980 to 2079, without seconds"},
      {"type 0", edit_manifest("\"type\": 19", "\"type\": 0"),
       "code: type: 0 is an erased entry, not a file"},
      {"bad hex", edit_manifest("\"header\": \"13", "\"header\": \"1g"), "code: header: not hex"},
      {"too many directory tracks", edit_manifest("\"directory_tracks\": 6", "\"directory_tracks\": 40"),
       "manifest.json: directory_tracks: 40 is not from 4 to 39"},
      {"label on SAMDOS", edit_manifest("\"MasterDos\"", "\"SAMDOS\""),
       "manifest.json: directory_tracks: a SAMDOS disk has 4"},
      {"unknown system", edit_manifest("\"MasterDos\"", "\"CP/M\""),
       "system: 'CP/M' is not SAMDOS or MasterDos"},
      {"label with a zero byte", edit_manifest("\"GAMES\"", "\"GA\\\\x00ES\""),
       "label: 'GA\\x00ES' reads back as 'GA'"},
      {"version", edit_manifest("\"version\": 1", "\"version\": 2"), "version: 2 is not from 1 to 1"},
      {"a header's disagreeing type out of range",
       edit_manifest("\"header\": \"131e", "\"header_disagreed_with_type\": 64, \"header\": \"131e"),
       "code: header_disagreed_with_type: 64 is not from 0 to 63"},
      {"a file that does not fit",
       [](const TempDir& dir) { write_file(dir.file("d/pic"), Bytes(795000, 1)); },
       "pic: no room on the disk for its 795000 bytes"},
      {"other file's name too long",
       [](const TempDir& dir) { write_file(dir.file("d/elevenbytes"), Bytes{1}); },
       "d: elevenbytes: a name has at most 10 bytes"},
  };
  for (const Refusal& c : cases) {
    TempDir dir;
    native_types_image().save(dir.file("in.dsk"));
    ASSERT_EQ(run_command({"unpack", "in.dsk", "d"}, "", dir.path().string()).exit_code, 0);
    c.prepare(dir);
    ProgramRun run = run_command({"pack", "d", "out.dsk"}, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << "\n" << run.err;
    EXPECT_TRUE(run.err.starts_with("dskutil: ")) << c.what;
    EXPECT_FALSE(file_exists(dir.file("out.dsk"))) << c.what;
    // With -f over an existing image, the refusal leaves it as it was.
    write_file(dir.file("old.dsk"), Bytes{1, 2, 3});
    run = run_command({"pack", "-f", "d", "old.dsk"}, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_EQ(read_file(dir.file("old.dsk")), (Bytes{1, 2, 3})) << c.what;
  }
}

TEST(PackCommand, ReplacesAnImageOnlyWithForce) {
  TempDir dir;
  fs::create_directory(dir.path() / "d");
  write_file(dir.file("d/A"), Bytes{1});
  write_file(dir.file("out.dsk"), Bytes{9});
  ProgramRun run = run_command({"pack", "d", "out.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: out.dsk: exists already; -f replaces it\n");
  EXPECT_EQ(read_file(dir.file("out.dsk")), Bytes{9});
  run = run_command({"pack", "-f", "d", "out.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(read_file(dir.file("out.dsk")).size(), kImageSize);
  run = run_command({"pack", "nothere", "new.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: nothere: not a folder\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"pack", "d"}, {"unpack", "out.dsk"}, {"pack", "-x", "d", "e"}}) {
    run = run_command(args, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 2) << args.size();
    EXPECT_TRUE(run.err.starts_with("dskutil: " + args[0] + ": ")) << run.err;
  }
}

TEST(PackCommand, AnEmptyDiskRoundTrips) {
  expect_round_trip(FixtureImage(), "all zero");
  FixtureImage samdos;
  samdos.set_kind(kSamdosKind);
  expect_round_trip(samdos, "SAMDOS");
}

// pack writes the form its name says, as new does.
TEST(PackCommand, WritesTheFormItsNameSays) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  write_file(dir.file("folder/FILE"), pattern_bytes(100, 1));
  ASSERT_EQ(run_in(dir, {"pack", "folder", "packed.sad.gz"}).exit_code, 0);
  json packed = ls_json(dir, "packed.sad.gz");
  EXPECT_EQ(packed["form"], "sad");
  EXPECT_EQ(packed["files"][0]["name"], "FILE");
}

// A disk with a file at the top and one in the directory "subdir", unpacked to dir/d.
void unpack_subdirectory_disk(const TempDir& dir) {
  subdirectory_image().save(dir.file("dir.mgt"));
  ProgramRun run = run_command({"unpack", "dir.mgt", "d"}, "", dir.path().string());
  ASSERT_EQ(run.exit_code, 0) << run.err;
}

TEST(PackCommand, RefusesALinkInTheFolderAndMakesNoImage) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX symbolic links";
  struct Planted {
    const char* what;
    std::function<void(const TempDir&)> plant;
    std::string error;
  };
  const Planted cases[] = {
      {"a link among the files",
       [](const TempDir& dir) { fs::create_symlink("../secret", dir.path() / "d" / "more"); },
       "dskutil: d: more: a symbolic link; nothing is read through it\n"},
      {"a file the manifest names, replaced by a link",
       [](const TempDir& dir) {
         fs::remove(dir.path() / "d" / "subdir" / "code");
         fs::create_symlink("../../secret", dir.path() / "d" / "subdir" / "code");
       },
       "dskutil: d/manifest.json: code: 'd/subdir/code' is a symbolic link; nothing is read "
       "through it\n"},
      {"a directory's folder, replaced by a link",
       [](const TempDir& dir) {
         fs::create_directory(dir.path() / "elsewhere");
         fs::rename(dir.path() / "d" / "subdir" / "code", dir.path() / "elsewhere" / "code");
         fs::remove(dir.path() / "d" / "subdir");
         fs::create_symlink("../elsewhere", dir.path() / "d" / "subdir");
       },
       "dskutil: d/manifest.json: code: 'd/subdir' is a symbolic link; nothing is read through "
       "it\n"},
      {"the manifest, replaced by a link",
       [](const TempDir& dir) {
         fs::rename(dir.path() / "d" / "manifest.json", dir.path() / "m.json");
         fs::create_symlink("../m.json", dir.path() / "d" / "manifest.json");
       },
       "dskutil: d/manifest.json: 'd/manifest.json' is a symbolic link; nothing is read through "
       "it\n"},
  };
  for (const Planted& c : cases) {
    TempDir dir;
    unpack_subdirectory_disk(dir);
    write_file(dir.file("secret"), Bytes{1, 2, 3});
    c.plant(dir);
    ProgramRun run = run_command({"pack", "d", "out.mgt"}, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.err, c.error) << c.what;
    EXPECT_FALSE(file_exists(dir.file("out.mgt"))) << c.what;
  }
}

// A FIFO where the manifest names a file, or among the other files: refused or left out at
// once, without waiting for a writer.
TEST(PackCommand, NeverWaitsOnAFifo) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX FIFOs";
  TempDir dir;
  unpack_subdirectory_disk(dir);
  ASSERT_EQ(mkfifo(dir.file("d/pipe").c_str(), 0600), 0);
  ProgramRun run = run_command({"pack", "d", "out.mgt"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "dskutil: d: pipe: not a regular file; left out\n");

  fs::remove(dir.path() / "d" / "subdir" / "code");
  ASSERT_EQ(mkfifo(dir.file("d/subdir/code").c_str(), 0600), 0);
  run = run_command({"pack", "-f", "d", "out.mgt"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: d/manifest.json: code: cannot read 'd/subdir/code': not a regular "
                     "file\n");
}

// The listing of an image without its path, for comparing two images.
json listing_of(ForeignDisk& disk, const std::string& path) {
  ProgramRun run = disk.run({"ls", "--json", path});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  json listing = json::parse(run.out);
  listing.erase("image");
  return listing;
}

// Every file by its own layout, with the bytes from 220 on that the native types read as their
// length, start and execute address holding something else (a snapshot's registers).
TEST(PackCommand, KeepsEveryForeignFileUnpacked) {
  ForeignDisk disk;
  for (int slot = 0; slot < static_cast<int>(disk.files.size()); ++slot) {
    // Bytes 250 to 255 of the first slot are the disk's.
    Bytes odd((slot == 0 ? kEntrySystemArea : kEntrySize) - kEntryFlags);
    for (std::size_t i = 0; i < odd.size(); ++i) odd[i] = static_cast<std::uint8_t>(slot * 7 + i * 13);
    set_entry_bytes(disk.image, slot, kEntryFlags, odd);
  }
  disk.image.slot(4)[kEntryStatus] |= kStatusHidden;
  disk.image.slot(7)[kEntryStatus] |= kStatusProtected;
  disk.save();
  ProgramRun unpack = disk.run({"unpack", disk.path, "first"});
  ASSERT_EQ(unpack.exit_code, 0) << unpack.err;
  EXPECT_EQ(unpack.err, "");
  ProgramRun pack = disk.run({"pack", "first", "packed.dsk"});
  ASSERT_EQ(pack.exit_code, 0) << pack.err;
  EXPECT_EQ(pack.err, "");
  EXPECT_EQ(listing_of(disk, "packed.dsk"), listing_of(disk, disk.path));
  ProgramRun check = disk.run({"check", "packed.dsk"});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  // Stored as the store allocates: in order from track 4 sector 1, the whole-sector files in
  // consecutive sectors of map order with their data as it was.
  FixtureImage packed(read_file(disk.dir.file("packed.dsk")));
  EXPECT_EQ(packed.slot(0)[kEntryFirstTrack], 4);
  EXPECT_EQ(packed.slot(0)[kEntryFirstSector], 1);
  for (std::size_t i = 0; i < disk.files.size(); ++i)
    EXPECT_EQ(entry_sector_count(packed.slot(static_cast<int>(i))), disk.files[i].sectors)
        << disk.files[i].name;

  ProgramRun get = disk.run({"get", "-C", "out", "packed.dsk", "*"});
  ASSERT_EQ(get.exit_code, 0) << get.err;
  for (const ForeignFixtureFile& file : disk.files)
    EXPECT_EQ(read_file(disk.dir.file("out/" + file.name)), file.data) << file.name;
  // Bytes 210 to 255 of each entry: its own fields, which say nothing of where it lies.
  FixtureImage again(read_file(disk.dir.file("packed.dsk")));
  for (std::size_t i = 0; i < disk.files.size(); ++i) {
    DirectoryEntry was = disk.image.slot(static_cast<int>(i));
    DirectoryEntry now = again.slot(static_cast<int>(i));
    EXPECT_TRUE(std::equal(was.begin() + kEntryDiskName, was.end(), now.begin() + kEntryDiskName))
        << disk.files[i].name;
  }

  ASSERT_EQ(disk.run({"unpack", "packed.dsk", "second"}).exit_code, 0);
  std::set<std::string> names = names_in(disk.dir.file("first"));
  EXPECT_EQ(names_in(disk.dir.file("second")), names);
  for (const std::string& name : names)
    EXPECT_EQ(read_file(disk.dir.file("first/" + name)), read_file(disk.dir.file("second/" + name)))
        << name;
}

// A changed data file changes the length in the file's own field, bytes 210 and 212 to 213 (and
// its header's copy), never bytes 239 to 241; a length the type cannot hold is refused and no
// image is written.
TEST(PackCommand, TakesAForeignFilesChangedLengthIntoItsOwnField) {
  ForeignDisk disk;
  set_entry_bytes(disk.image, 4, kEntryLengthPages, {0xAB, 0xCD, 0xEF});  // snapshot registers
  disk.save();
  ASSERT_EQ(disk.run({"unpack", disk.path, "folder"}).exit_code, 0);
  write_file(disk.dir.file("folder/code"), pattern_bytes(70000, 4));
  write_file(disk.dir.file("folder/snap48"), pattern_bytes(1000, 5));
  Bytes mdrv = pattern_bytes(3 * 510, 6);  // a length of 0 goes on giving sectors x 510
  write_file(disk.dir.file("folder/mdrv"), mdrv);
  ProgramRun pack = disk.run({"pack", "folder", "packed.dsk"});
  ASSERT_EQ(pack.exit_code, 0) << pack.err;
  EXPECT_EQ(pack.err, "");
  EXPECT_EQ(disk.run({"check", "packed.dsk"}).exit_code, 0);
  FixtureImage packed(read_file(disk.dir.file("packed.dsk")));
  DirectoryEntry code = packed.slot(3);
  EXPECT_EQ(code[kForeignLengthHigh], 1);
  EXPECT_EQ(read_le16(code, kForeignLength), 70000 - 65536);
  std::span<std::uint8_t> header = sector_bytes(packed.disk(), code[kEntryFirstTrack], code[kEntryFirstSector]);
  EXPECT_TRUE(std::equal(header.begin(), header.begin() + kHeaderSize, code.begin() + kForeignHeaderCopyStart));
  EXPECT_TRUE(std::equal(code.begin() + kEntryStartPage, code.begin() + kEntryDate,
                         disk.image.slot(3).begin() + kEntryStartPage));
  DirectoryEntry snap = packed.slot(4);
  EXPECT_EQ(read_le16(snap, kForeignLength), 1000);
  EXPECT_EQ(snap[kEntryLengthPages], 0xAB);
  EXPECT_EQ(read_le16(snap, kEntryLengthRemainder), 0xEFCD);
  EXPECT_EQ(read_le16(packed.slot(5), kForeignLength), 0);
  ASSERT_EQ(disk.run({"get", "-C", "out", "packed.dsk", "code", "snap48", "mdrv"}).exit_code, 0);
  EXPECT_EQ(read_file(disk.dir.file("out/code")), pattern_bytes(70000, 4));
  EXPECT_EQ(read_file(disk.dir.file("out/snap48")), pattern_bytes(1000, 5));
  EXPECT_EQ(read_file(disk.dir.file("out/mdrv")), mdrv);

  struct Case {
    const char* file;
    std::size_t length;
    const char* message;
  };
  const Case cases[] = {
      {"special", 1000, "special: a file of type 8 is whole 512-byte sectors; its 1000 bytes are not a multiple of 512"},
      {"snap48", 0, "snap48: a file of type 5 cannot have 0 bytes: a length of 0 in its entry stands for another"},
      {"mdrv", 0, "mdrv: a file of type 6 cannot have 0 bytes: a length of 0 in its entry stands for another"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(disk.run({"unpack", "-f", disk.path, "bad"}).exit_code, 0);
    write_file(disk.dir.file(std::string("bad/") + c.file), pattern_bytes(c.length, 1));
    ProgramRun refused = disk.run({"pack", "bad", "refused.dsk"});
    EXPECT_EQ(refused.exit_code, 1) << c.file;
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(refused.err.starts_with("dskutil: bad")) << refused.err;
    EXPECT_TRUE(refused.err.ends_with(std::string("manifest.json: ") + c.message + "\n")) << refused.err;
    EXPECT_FALSE(file_exists(disk.dir.file("refused.dsk")));
  }

  // A type without a header of its own has its first bytes in its data file, not in "header".
  ASSERT_EQ(disk.run({"unpack", "-f", disk.path, "bad"}).exit_code, 0);
  Bytes manifest = read_file(disk.dir.file("bad/manifest.json"));
  std::string text(manifest.begin(), manifest.end());
  std::size_t at = text.find("\"header\": \"000000000000000000\"", text.find("\"snap48\""));
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 30, "\"header\": \"010000000000000000\"");
  write_file(disk.dir.file("bad/manifest.json"), text);
  ProgramRun refused = disk.run({"pack", "bad", "refused.dsk"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_TRUE(refused.err.ends_with("manifest.json: snap48: header: a file of type 5 has no header, "
                                    "its data starts at the first byte; give zeros\n"))
      << refused.err;
  EXPECT_FALSE(file_exists(disk.dir.file("refused.dsk")));
}

// Bytes 210 to 219 of the first slot are the disk's: a file of the other computer that would
// land there with other bytes is refused rather than given the disk's bytes as its length.
TEST(PackCommand, RefusesToGiveTheFirstSlotsBytesToAForeignFilesLength) {
  TempDir dir;
  FixtureImage image;
  image.set_kind(kSamdosKind);
  image.add_file(0, "gone", pattern_bytes(100, 1), FixtureImage::data_sectors(1));
  set_entry_bytes(image, 0, kEntryDiskName, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  image.erase(0);
  add_foreign_file(image, 1, kForeignCode, "code", pattern_bytes(700, 2),
                   FixtureImage::data_sectors(2, 1), {.length = 700, .start = 32768});
  image.save(dir.file("in.dsk"));
  auto run = [&](const std::vector<std::string>& args) {
    return run_command(args, "", dir.path().string());
  };
  ASSERT_EQ(run({"unpack", "in.dsk", "folder"}).exit_code, 0);
  ProgramRun pack = run({"pack", "folder", "out.dsk"});
  EXPECT_EQ(pack.exit_code, 1);
  EXPECT_EQ(pack.out, "");
  EXPECT_NE(pack.err.find("manifest.json: code: would be the first file, whose bytes 210 to 219 "
                          "are the disk's"),
            std::string::npos)
      << pack.err;
  EXPECT_FALSE(file_exists(dir.file("out.dsk")));

  // With a native file first, the same file is stored after it with its own bytes.
  image.add_file(0, "first", pattern_bytes(10, 3), FixtureImage::data_sectors(1, 3));
  set_entry_bytes(image, 0, kEntryDiskName, Bytes(kDiskNameSize, 9));
  image.save(dir.file("in.dsk"));
  ASSERT_EQ(run({"unpack", "-f", "in.dsk", "folder"}).exit_code, 0);
  ProgramRun again = run({"pack", "folder", "out.dsk"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  ProgramRun cat = run({"cat", "out.dsk", "code"});
  Bytes want = pattern_bytes(700, 2);
  EXPECT_TRUE(cat.raw_out == std::string(want.begin(), want.end())) << cat.err;
}

TEST(PackCommand, KeepsTheTreeWhenTheFirstSlotWasErased) {
  // The first slot is erased, so that a directory and a file inside another take it on packing:
  // where they lie is theirs, not the disk's bytes of that slot.
  TempDir dir;
  FixtureImage image;
  image.add_entry(0, kStatusFree, "gone", 0, 0);
  add_directory_entry(image, 1, "inner", 2, 1);
  add_directory_entry(image, 2, "outer", 1, 0);
  image.add_file(3, "deep", pattern_bytes(40, 3), FixtureImage::data_sectors(1));
  image.slot(3)[kEntryParentDirectory] = 2;
  image.save(dir.file("d.mgt"));
  ASSERT_EQ(run_in(dir, {"unpack", "d.mgt", "out"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"pack", "out", "p.mgt"}).exit_code, 0);
  ProgramRun run = run_in(dir, {"ls", "--json", "p.mgt"});
  json listing = json::parse(run.out);
  ASSERT_EQ(listing["files"].size(), 3u) << run.out;
  EXPECT_EQ(listing["files"][0]["path"], "outer/inner");
  EXPECT_EQ(listing["files"][2]["path"], "outer/inner/deep");
  EXPECT_EQ(run_in(dir, {"check", "p.mgt"}).exit_code, 0);
}

}  // namespace
