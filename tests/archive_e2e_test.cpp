// End-to-end tests of the one-shot commands: unpack and pack.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>

#include "fs/kept_file.h"
#include "fs/disk_info.h"
#include "fs/file_info.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Every file of a folder and its bytes.
std::map<std::string, Bytes> folder_contents(const fs::path& folder) {
  // A map keeps the names sorted, so comparing two folders does not depend on the order in which
  // the host lists them.
  std::map<std::string, Bytes> contents;
  for (const auto& item : fs::directory_iterator(folder))
    contents[item.path().filename().string()] = read_file(item.path().string());
  return contents;
}

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A disk name as the commands show it.
std::string escape_name_for_test(const DosName& name) {
  std::string text;
  std::span<const std::uint8_t> trimmed = trimmed_name(name);
  for (std::uint8_t byte : trimmed) {
    // The backslash is escaped along with the unprintable bytes, so a backslash in the result
    // starts an escape and nothing else: byte 0xFF becomes \xFF and a backslash \x5C.
    if (byte >= 32 && byte <= 126 && byte != '\\') {
      text.push_back(static_cast<char>(byte));
    } else {
      // Room for the backslash, the x, two hex digits and the closing null.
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
  // The defaulted operator compares the list in order, so two images with the same files in
  // another directory order are not equal.
  std::vector<std::tuple<EntryBytes, HeaderBytes, Bytes>> files;
  bool operator==(const KeptImage&) const = default;
};

KeptImage kept_image(const Bytes& bytes) {
  FixtureImage image(bytes);
  KeptImage kept;
  kept.disk = read_disk_area(image.disk());
  for (const FileInfo& info : list_files(image.disk(), false)) {
    std::optional<KeptFile> file = read_kept_file(image.disk(), info.index);
    // A file that cannot be read back is recorded as a failure as well as skipped; skipping alone
    // would let two images that lost the same file compare equal.
    if (!file) {
      ADD_FAILURE() << "a file cannot be read back";
      continue;
    }
    kept.files.emplace_back(file->entry, file->header, file->data);
  }
  return kept;
}

// A warning counts as a failure here even with exit status 0, since both output streams have to be
// empty. The error text is printed beside a wrong status so that the reason shows.
void expect_quiet_success(const ProgramRun& run, const std::string& what) {
  EXPECT_EQ(run.exit_code, 0) << what << "\n" << run.err;
  EXPECT_EQ(run.out, "") << what;
  EXPECT_EQ(run.err, "") << what;
}

// A line of ls --json without the image's path and the files' slots.
std::string without_positions(std::string json) {
  for (const std::string key : {"\"image\":\"", "\"slot\":"}) {
    // Cuts from the key through the next comma and searches again until the key is gone:
    // "slot":3,"name" becomes "name".
    for (std::size_t at; (at = json.find(key)) != std::string::npos;) {
      std::size_t end = json.find(',', at + key.size());
      // With no comma after it the key would stay in place and be found again without end, so the
      // search for it stops here.
      if (end == std::string::npos) break;
      json.erase(at, end + 1 - at);
    }
  }
  return json;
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
  // Two equal folders would not show bytes that unpack drops both times, so the images are
  // compared directly as well, by entry, header and data and not by where the files lie.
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
  // The status may be other than 0, as an image with findings is a fair input; it has to be the
  // same for both.
  EXPECT_EQ(check_two.exit_code, check_one.exit_code) << what << "\n" << check_two.out;
  // The report names the image it read, so two.dsk is turned into one.dsk before the texts are
  // compared.
  EXPECT_EQ(std::regex_replace(check_two.out, std::regex("two\\.dsk"), "one.dsk"), check_one.out)
      << what;
  ProgramRun ls_one = run_command({"ls", "--json", "one.dsk"}, "", dir.path().string());
  ProgramRun ls_two = run_command({"ls", "--json", "two.dsk"}, "", dir.path().string());
  EXPECT_EQ(ls_one.exit_code, 0) << what;
  EXPECT_EQ(without_positions(ls_one.out), without_positions(ls_two.out)) << what;
  expect_quiet_success(run_command({"pack", "two", "three.dsk"}, "", dir.path().string()), what);
  // Here whole images are compared, positions included: two.dsk came from pack already, so packing
  // its folder again has to lay the files out identically.
  EXPECT_EQ(read_file(dir.file("three.dsk")), two) << what;
}

TEST(Archive, RoundTripKeepsEveryByteOfRandomImages) {
  int seeds = testing_windows_build() ? 20 : 40;
  // The seed is the one value that goes into random_filled_image, and the failure text names it,
  // so a failing image can be asked for again by its number.
  for (int seed = 1; seed <= seeds; ++seed)
    expect_round_trip(random_filled_image(static_cast<std::uint32_t>(seed)),
                      "seed " + std::to_string(seed));
}

// A small disk of every native type, whose manifest is written out in full.
FixtureImage varied_image() {
  FixtureImage image;
  // Kind 2 comes back in the manifest as MasterDos with 6 directory tracks, and as 02, the last
  // byte of its disk field.
  image.set_kind(2).set_disk_name("GAMES");
  // Low byte first: 0x34, 0x12 is 0x1234, the 4660 of the manifest. The serial sits in entry 0,
  // the slot that intro takes next, so it also ends up in the entry text of that file.
  set_entry_bytes(image, 0, kEntrySerial, {0x34, 0x12});
  // data_sectors(2, 40) gives two sectors starting 40 past track 4 sector 1: at 10 sectors a track
  // that is track 8 sector 1. The 700 bytes and their header do not fit in a single sector.
  image.add_file(0, "intro", pattern_bytes(700, 1), FixtureImage::data_sectors(2, 40), 16 | kStatusProtected);
  set_entry_bytes(image, 0, kEntryTypeInfo, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  set_entry_bytes(image, 0, kEntryExecutePage, {0, 10, 0});           // autorun line 10
  // Day, month, year counted from 1900, hour, minute: 126 gives 2026.
  set_entry_bytes(image, 0, kEntryDate, {24, 12, 126, 9, 30});        // 2026-12-24 09:30
  image.add_file(1, "pic", pattern_bytes(400, 2), FixtureImage::data_sectors(1, 60), 20 | kStatusHidden);
  set_entry_bytes(image, 1, kEntryTypeInfo, {3});                     // mode 4
  image.add_file(2, "code", pattern_bytes(30, 3), FixtureImage::data_sectors(1, 61));
  // Page 2 and the offset 0x9039, low byte first. The start is (2 + 1) * 16384 + (0x9039 -
  // 0x8000), that is 49152 + 4153 = 53305.
  set_entry_bytes(image, 2, kEntryStartPage, {2, 0x39, 0x90});        // start 53305
  // 61 sectors past track 4 sector 1 is six whole tracks and one sector, hence track 10 sector 2.
  // The file's first sector opens with its header, which repeats the start address and has to be
  // changed along with the entry.
  std::span<std::uint8_t> code_header = sector_bytes(image.disk(), 10, 2);
  code_header[kHeaderStartOffset] = 0x39;                             // the header agrees
  code_header[kHeaderStartOffset + 1] = 0x90;
  code_header[kHeaderStartPage] = 2;
  // The same three bytes as the start give 36921 here, 16384 less than 53305, so the page of an
  // execute address must not be converted as that of a start.
  set_entry_bytes(image, 2, kEntryExecutePage, {2, 0x39, 0x90});      // execute 36921
  // The flags have no field of their own in the manifest; the value shows up as a5 inside the
  // entry text and has to survive there.
  set_entry_bytes(image, 2, kEntryFlags, {0xA5});
  // Game and the GAME below differ by case alone, which a case-insensitive host folder cannot hold
  // side by side; the second is unpacked as GAME~2. Game also has no data at all.
  image.add_file(3, "Game", {}, FixtureImage::data_sectors(1, 62), 17);
  image.add_file(4, "GAME", {7}, FixtureImage::data_sectors(1, 63), 18);
  // con is a device name on Windows; its host file is %63on, 63 being the hex code of c.
  image.add_file(5, "con", {8}, FixtureImage::data_sectors(1, 64), 4);  // another computer's CODE
  // Type 4 gets no start, execute or date field in the manifest, so these ten bytes come through
  // in the entry text alone, at its very beginning.
  set_entry_bytes(image, 5, kEntryKeptStart, {0, 0, 1, 0, 0, 0x80, 0, 0, 0, 0});
  return image;
}

TEST(Archive, ManifestShowsEveryFieldOneALine) {
  TempDir dir;
  varied_image().save(dir.file("in.dsk"));
  expect_quiet_success(run_command({"unpack", "in.dsk", "out"}, "", dir.path().string()), "");
  std::map<std::string, Bytes> contents = folder_contents(dir.path() / "out");
  // Six files and the manifest.
  EXPECT_EQ(contents.size(), 7u);
  EXPECT_EQ(contents["intro"], pattern_bytes(700, 1));
  EXPECT_EQ(contents["Game"], Bytes{});
  EXPECT_EQ(contents["GAME~2"], Bytes{7});
  EXPECT_EQ(contents["%63on"], Bytes{8});
  // The hex fields can be read by hand. The header of intro, 50bc02008000000001, is type 16 with
  // 0x40 for protected, length 0x02BC = 700, offset 0x8000 and, in the last byte, page 1, so the
  // start is (1 + 1) * 16384 = 32768. In its entry the date stands as 180c7e091e.
  EXPECT_EQ(text_of(contents["manifest.json"]),
            R"({
  "version": 1,
  "system": "MasterDos",
  "label": "GAMES",
  "serial": 4660,
  "directory_tracks": 6,
  "disk": "47414d45530000000000000034120002",
  "files": [
    {
      "name": "intro",
      "file": "intro",
      "type": 16,
      "hidden": false,
      "protected": true,
      "start": 32768,
      "autorun": 10,
      "date": "2026-12-24T09:30",
      "entry": "47414d45530000000000000102030405060708090a0b0000000001008000bc02000a00180c7e091e000034120002",
      "header": "50bc02008000000001"
    },
    {
      "name": "pic",
      "file": "pic",
      "type": 20,
      "hidden": true,
      "protected": false,
      "start": 32768,
      "execute": null,
      "date": null,
      "entry": "0000000000000000000000030000000000000000000000000000010080009001ffffff0000000000000000000000",
      "header": "949001008000000001"
    },
    {
      "name": "code",
      "file": "code",
      "type": 19,
      "hidden": false,
      "protected": false,
      "start": 53305,
      "execute": 36921,
      "date": null,
      "entry": "00000000000000000000a5000000000000000000000000000000023990001e000239900000000000000000000000",
      "header": "131e00399000000002"
    },
    {
      "name": "Game",
      "file": "Game",
      "type": 17,
      "hidden": false,
      "protected": false,
      "start": 32768,
      "execute": null,
      "date": null,
      "entry": "0000000000000000000000000000000000000000000000000000010080000000ffffff0000000000000000000000",
      "header": "110000008000000001"
    },
    {
      "name": "GAME",
      "file": "GAME~2",
      "type": 18,
      "hidden": false,
      "protected": false,
      "start": 32768,
      "execute": null,
      "date": null,
      "entry": "0000000000000000000000000000000000000000000000000000010080000100ffffff0000000000000000000000",
      "header": "120100008000000001"
    },
    {
      "name": "con",
      "file": "%63on",
      "type": 4,
      "hidden": false,
      "protected": false,
      "entry": "0000010000800000000000000000000000000000000000000000010080000100ffffff0000000000000000000000",
      "header": "040100008000000001"
    }
  ]
}
)");
}

// The menu's S storing each file of `names` from folder d, as a user would at the prompt.
std::string menu_store_script(const std::vector<std::string>& names) {
  std::string script = "n\n";
  // An s takes two answers: the host path inside d, then the name on the disk, here the same text.
  // The order of names is therefore the order of the stores.
  for (const std::string& name : names) script += "s\nd/" + name + "\n" + name + "\n";
  return script + "w\nmenu.dsk\nq\n";
}

TEST(Archive, FolderWithoutManifestPacksAsTheMenuStores) {
  TempDir dir;
  fs::create_directory(dir.path() / "d");
  // Listed in byte order, capitals before small letters, because the menu stores in the order
  // given while pack sorts. The name a%20b shows that without a manifest a percent sign is part of
  // the name and is not decoded.
  const std::vector<std::string> names = {"Alpha", "BETA", "a%20b", "empty", "zz"};
  std::size_t size = 0;
  // The running size gives lengths of 700, 1400, 2100, 2800 and 3500; the 2800 bytes of empty are
  // replaced by none on the next line.
  for (const std::string& name : names) write_file(dir.file("d/" + name), pattern_bytes(size += 700, 9));
  write_file(dir.file("d/empty"), Bytes{});
  fs::create_directory(dir.path() / "d" / "sub");
  ProgramRun run = run_command({"pack", "d", "packed.dsk"}, "", dir.path().string());
  // The lines on the error stream are notes and not failures: the status stays 0 even with the
  // subfolder left out.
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
  // Checked ahead of the images, so a script that went wrong at the prompts is reported with the
  // menu's own output.
  EXPECT_NE(menu.out.find("Save file as:OK"), std::string::npos) << menu.out;
  EXPECT_EQ(read_file(dir.file("packed.dsk")), read_file(dir.file("menu.dsk")));
}

// An image made by new and put from a folder's files in name order is the image that pack
// makes of the folder, over random folders.
TEST(Archive, PackOfAFolderIsWhatPutMakesOfItsFiles) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789-_.";
  int seeds = testing_windows_build() ? 6 : 15;
  for (int seed = 1; seed <= seeds; ++seed) {
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    TempDir dir;
    fs::create_directory(dir.path() / "d");
    std::set<std::string> names;
    std::set<std::string> folded;  // a to z case never tells two apart: put would refuse that
    // The target count is drawn once; the loop then runs until that many names are accepted, so a
    // rejected candidate is replaced by another.
    for (int count = pick(1, 12); static_cast<int>(names.size()) < count;) {
      std::string name;
      for (int i = pick(1, 10); i > 0; --i)
        name.push_back(letters[static_cast<std::size_t>(pick(0, static_cast<int>(letters.size()) - 1))]);
      // Windows drops a dot at the end of a file name, so such names are passed over. The name is
      // still all lower case when it goes into folded, and the capital is put on afterwards, so
      // abc and Abc cannot both be taken.
      if (name.back() == '.' || !folded.insert(name).second) continue;
      if (pick(0, 1) == 0) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
      names.insert(name);
      // About half the files have 0 to 3 bytes, the others up to 30000. Twelve of the largest come
      // to 360000 bytes, well inside an image of 819200, so running out of room does not come into
      // it.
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

TEST(Archive, FilesTheManifestDoesNotNameComeAfterItsFiles) {
  TempDir dir;
  varied_image().save(dir.file("in.dsk"));
  ASSERT_EQ(run_command({"unpack", "in.dsk", "d"}, "", dir.path().string()).exit_code, 0);
  // Written in the opposite order to the one expected in the image: ANOTHER goes in ahead of NEW,
  // so the names decide and not the time of writing.
  write_file(dir.file("d/NEW"), pattern_bytes(1000, 4));
  write_file(dir.file("d/ANOTHER"), Bytes{1, 2, 3});
  ProgramRun run = run_command({"pack", "d", "out.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err,
            "dskutil: d: ANOTHER: not in the manifest; stored as CODE at 32768\n"
            "dskutil: d: NEW: not in the manifest; stored as CODE at 32768\n");
  FixtureImage image(read_file(dir.file("out.dsk")));
  std::vector<FileInfo> files = list_files(image.disk(), false);
  // The manifest's six files take places 0 to 5 of the list, and the two extra ones follow at 6
  // and 7.
  ASSERT_EQ(files.size(), 8u);
  // Names on the disk are padded with spaces to ten bytes.
  EXPECT_EQ(std::string(dos_name_text(files[6].name)), "ANOTHER   ");
  EXPECT_EQ(std::string(dos_name_text(files[7].name)), "NEW       ");
  // A file without a record in the manifest gets type CODE, start 32768 and no execute address.
  EXPECT_EQ(files[7].type, kTypeCode);
  EXPECT_EQ(files[7].start, 32768);
  EXPECT_FALSE(files[7].execute.address);
  // A name the disk holds already, in any case, is refused as put refuses it.
  write_file(dir.file("d/PIC"), Bytes{1});
  run = run_command({"pack", "-f", "d", "out2.dsk"}, "", dir.path().string());
  if (!testing_windows_build()) {  // on a case-insensitive host PIC is pic
    // The manifest's pic and the extra PIC count as one name, so the whole pack fails and leaves
    // no out2.dsk.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("PIC: a file of that name is on the disk already"), std::string::npos)
        << run.err;
    EXPECT_FALSE(file_exists(dir.file("out2.dsk")));
  }
}

// A manifest edited by hand: every value that changes goes into the entry (and the header),
// the bytes beside it stay.
TEST(Archive, EditedManifestValuesWinOverTheKeptBytes) {
  TempDir dir;
  varied_image().save(dir.file("in.dsk"));
  ASSERT_EQ(run_command({"unpack", "in.dsk", "d"}, "", dir.path().string()).exit_code, 0);
  std::string manifest = text_of(read_file(dir.file("d/manifest.json")));
  // Changes the first match, which decides the file that is edited: the "hidden": true below
  // belongs to pic. The ASSERT leaves this lambda and not the test, so a text that is not found
  // shows as a failure while the test runs on.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::size_t at = manifest.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    manifest.replace(at, from.size(), to);
  };
  // Two layers of escaping: the C++ literal puts \\x01 in the manifest, JSON reads that as \x01,
  // and the name escape turns it into the single byte 1.
  replace("\"label\": \"GAMES\"", "\"label\": \"NEW\\\\x01\"");
  replace("\"directory_tracks\": 6", "\"directory_tracks\": 9");
  replace("\"autorun\": 10", "\"autorun\": null");
  replace("\"date\": \"2026-12-24T09:30\"", "\"date\": \"1999-01-02T03:04\"");
  replace("\"name\": \"code\"", "\"name\": \"run\\\\xFFme\"");
  replace("\"start\": 53305", "\"start\": 16384");
  // 524287 is 512 * 1024 - 1, which is also the highest address accepted as a start.
  replace("\"execute\": 36921", "\"execute\": 524287");
  replace("\"hidden\": true", "\"hidden\": false");
  write_file(dir.file("d/manifest.json"), manifest);
  // The manifest still holds the old length of 700 in its hex fields; the length stored has to
  // come from the file's new 20000 bytes.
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
  // The first file still begins at track 4 sector 1 although the directory now has nine tracks.
  std::span<std::uint8_t> header = sector_bytes(image.disk(), 4, 1);
  // A length is split into whole pages of 16384 and a remainder: 20000 is 1 page and 3616 bytes.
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
  // The kept header said 53305. Working the address out from the nine header bytes shows that the
  // edit reached the header and not the entry alone.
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
  // Captures by value because the returned function runs after the parameters of edit_manifest are
  // gone. A failed ASSERT ends just this function, and the manifest then stays unchanged.
  return [=](const TempDir& dir) {
    std::string manifest = text_of(read_file(dir.file("d/manifest.json")));
    // The first match is the one replaced, so a text shared by several files, such as "hidden":
    // false, changes the earliest of them, intro.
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
  // data_sectors(3) starts at track 4 sector 1, so the header of MYSTIC lies there; its entry
  // keeps type 51.
  sector_bytes(image.disk(), 4, 1)[kHeaderType] = kTypeCode;
  image.add_file(1, "ODD", pattern_bytes(40, 5), FixtureImage::data_sectors(1, 3), kTypeCode);
  // Three sectors on is track 4 sector 4. 0xC0 | 51 is 0xF3: the low six bits say 51, and the two
  // top bits have to come through a round trip as well.
  sector_bytes(image.disk(), 4, 4)[kHeaderType] = 0xC0 | 51;
  image.add_file(2, "PLAIN", pattern_bytes(40, 6), FixtureImage::data_sectors(1, 4), kTypeCode);
  return image;
}

// A header that disagreed with its entry about the type comes back as it was, through any
// number of round trips; a type changed by hand goes into the entry and the header alike.
TEST(Archive, AHeaderOfAnotherTypeIsKeptUnlessTheTypeIsChanged) {
  expect_round_trip(disagreeing_types_image(), "types that disagree");
  {
    // The manifest says which files' headers disagreed, and with what entry type.
    TempDir dir;
    disagreeing_types_image().save(dir.file("in.dsk"));
    ASSERT_EQ(run_command({"unpack", "in.dsk", "d"}, "", dir.path().string()).exit_code, 0);
    std::string manifest = text_of(read_file(dir.file("d/manifest.json")));
    // The added field holds the entry's type at the time of unpacking and not the header's: 51,
    // beside a header that begins with hex 13, which is 19.
    EXPECT_NE(manifest.find("\"header\": \"13b004008000000001\",\n      \"header_disagreed_with_type\": 51\n"),
              std::string::npos) << manifest;
    // ODD is the other way round: f3 in the header, 19 in the entry.
    EXPECT_NE(manifest.find("\"header\": \"f32800008000000001\",\n      \"header_disagreed_with_type\": 19\n"),
              std::string::npos) << manifest;
    // PLAIN is the last file, so a search from its name to the end covers its record alone.
    EXPECT_EQ(manifest.find("header_disagreed_with_type", manifest.find("PLAIN")), std::string::npos);
  }
  struct Edit {
    const char* what;
    std::string from, to;  // in the manifest
    std::size_t file;      // in directory order
    std::uint8_t entry_type, header_byte;
  };
  // Ties the type to the file line above it, so that the edit hits the named file; ODD and PLAIN
  // both have type 19.
  auto type_of = [](const std::string& name, int type) {
    return "\"file\": \"" + name + "\",\n      \"type\": " + std::to_string(type);
  };
  // MYSTIC left at 51 keeps its header of 19; set to 20 it gets 20 in both places. ODD set to 20
  // also loses the 0xC0 bits of its old header, so its byte is plain 20 and not 0xD4.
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
    // An empty from marks the case without an edit.
    if (!edit.from.empty()) edit_manifest(edit.from, edit.to)(dir);
    ProgramRun run = run_command({"pack", "d", "out.dsk"}, "", dir.path().string());
    ASSERT_EQ(run.exit_code, 0) << edit.what << "\n" << run.err;
    FixtureImage image(read_file(dir.file("out.dsk")));
    std::vector<FileInfo> files = list_files(image.disk(), false);
    ASSERT_EQ(files.size(), 3u) << edit.what;
    DirectoryEntry entry = image.slot(files[edit.file].index);
    EXPECT_EQ(entry_type(entry), edit.entry_type) << edit.what;
    // The header is found through the entry, as the files lie elsewhere after packing, and its
    // byte is compared whole so that leftover top bits would show.
    EXPECT_EQ(sector_bytes(image.disk(), entry[kEntryFirstTrack], entry[kEntryFirstSector])[kHeaderType],
              edit.header_byte)
        << edit.what;
  }
}

TEST(Archive, PackRefusesWithTheReasonAndWritesNoImage) {
  // A message is a part that has to occur in the error text. Edits hit the first match, so
  // changing "hidden": false is about intro. The file that does not fit has 795000 bytes, fewer
  // than the 819200 of an image, but six directory tracks of 5120 bytes leave roughly 788500.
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
    // A fresh folder for each case, so no edit carries over into the next.
    TempDir dir;
    varied_image().save(dir.file("in.dsk"));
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
    // The three bytes of old.dsk are no image; finding them unchanged shows that -f by itself does
    // not empty the target when the pack is refused.
    run = run_command({"pack", "-f", "d", "old.dsk"}, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_EQ(read_file(dir.file("old.dsk")), (Bytes{1, 2, 3})) << c.what;
  }
}

TEST(Archive, PackReplacesAnImageOnlyWithForce) {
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
  // The single byte is gone and a full image stands in its place, so the length of the old file
  // plays no part.
  EXPECT_EQ(read_file(dir.file("out.dsk")).size(), kImageSize);
  run = run_command({"pack", "nothere", "new.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: nothere: not a folder\n");
  // An operand short twice, then an option that pack does not know: a wrong command line ends with
  // status 2, where the refusals above give 1.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"pack", "d"}, {"unpack", "out.dsk"}, {"pack", "-x", "d", "e"}}) {
    run = run_command(args, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 2) << args.size();
    EXPECT_TRUE(run.err.starts_with("dskutil: " + args[0] + ": ")) << run.err;
  }
}

TEST(Archive, UnpackRefusesAndLeavesNoHalfFolder) {
  TempDir dir;
  varied_image().save(dir.file("in.dsk"));
  fs::create_directory(dir.path() / "full");
  write_file(dir.file("full/keep"), Bytes{5});
  ProgramRun run = run_command({"unpack", "in.dsk", "full"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: full: the folder is not empty; -f writes into it\n");
  // The folder still holds just keep, so the refusal left no manifest or file behind.
  EXPECT_EQ(names_in(dir.path() / "full"), std::set<std::string>{"keep"});
  run = run_command({"unpack", "-f", "in.dsk", "full"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // keep, six files and the manifest: -f adds to the folder and does not clear it.
  EXPECT_EQ(names_in(dir.path() / "full").size(), 8u);
  fs::create_directory(dir.path() / "empty");
  // An empty folder that exists already is accepted without -f.
  EXPECT_EQ(run_command({"unpack", "in.dsk", "empty"}, "", dir.path().string()).exit_code, 0);

  write_file(dir.file("afile"), Bytes{1});
  run = run_command({"unpack", "in.dsk", "afile"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: afile: exists and is not a folder\n");

  write_file(dir.file("short.dsk"), Bytes(1000, 0));
  run = run_command({"unpack", "short.dsk", "x"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("1000 bytes, where an image has 819200"), std::string::npos);
  // The image is refused for its size without the target folder being left behind.
  EXPECT_FALSE(file_exists(dir.file("x")));

  FixtureImage bdos = varied_image();
  // The mark in entry 0 is all that sets this disk apart from varied_image, which other tests here
  // unpack without trouble.
  set_entry_bytes(bdos, 0, kEntryBdosMark, {'B', 'D', 'O', 'S'});
  bdos.save(dir.file("bdos.dsk"));
  run = run_command({"unpack", "bdos.dsk", "z"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: bdos.dsk: a BDOS disk cannot be unpacked\n");
  EXPECT_FALSE(file_exists(dir.file("z")));

  // A file of the other computer whose own length runs past the end of its chain is refused,
  // as get refuses it, rather than cut short.
  FixtureImage longer = varied_image();
  add_foreign_file(longer, 6, kForeignCreate, "create", pattern_bytes(1000, 6),
                   FixtureImage::data_sectors(2, 100), {.length = 1000});
  // Set after the file is added, so it replaces the length of 1000 given there: 0x07D0 is 2000,
  // which needs four sectors where the chain has two.
  set_entry_bytes(longer, 6, kForeignLength, {0xD0, 0x07});  // 2000 bytes
  longer.save(dir.file("longer.dsk"));
  run = run_command({"unpack", "longer.dsk", "w"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  // Two messages: the first names the file and the break, the second says what that means for the
  // whole command.
  EXPECT_EQ(run.err, "dskutil: longer.dsk: create: the chain ends after 2 sectors where the length "
                     "needs 4\n"
                     "dskutil: longer.dsk: a file's sector chain is damaged; nothing is unpacked "
                     "(--salvage writes every file, and of a damaged one the bytes before the "
                     "break)\n");
  EXPECT_FALSE(file_exists(dir.file("w")));

  // A chain that leaves the image: nothing is written, not even the folder.
  FixtureImage broken = varied_image();
  DirectoryEntry intro = broken.slot(0);
  std::span<std::uint8_t> first =
      sector_bytes(broken.disk(), intro[kEntryFirstTrack], intro[kEntryFirstSector]);
  // An empty span here would mean that the entry leads to no sector, and the write below would go
  // out of bounds.
  ASSERT_FALSE(first.empty());
  // Just the track half of the link is overwritten; the sector half still says 2, hence track 90
  // sector 2 in the message. intro begins at track 8 sector 1 and needs two sectors, so its chain
  // is left with one.
  first[kLinkTrack] = 90;
  broken.save(dir.file("broken.dsk"));
  run = run_command({"unpack", "broken.dsk", "y"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: broken.dsk: intro: the link after track 8 sector 1 names no sector "
                     "(track 90 sector 2); the chain has 1 sector where the length needs 2\n"
                     "dskutil: broken.dsk: a file's sector chain is damaged; nothing is unpacked "
                     "(--salvage writes every file, and of a damaged one the bytes before the "
                     "break)\n");
  EXPECT_FALSE(file_exists(dir.file("y")));
}

TEST(Archive, AnEmptyDiskRoundTrips) {
  // With no files the check of the first file's position is skipped; the disk's own bytes, the
  // manifest and the output of check and ls are still compared.
  expect_round_trip(FixtureImage(), "all zero");
  FixtureImage samdos;
  samdos.set_kind(kSamdosKind);
  expect_round_trip(samdos, "SAMDOS");
}

}  // namespace
