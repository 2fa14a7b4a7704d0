// End-to-end tests of the one-shot commands: unpack and pack.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "fs/kept_file.h"
#include "fs/file_info.h"
#include "tests/fixture_image.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// Every file of a folder and its bytes.
std::map<std::string, Bytes> folder_contents(const fs::path& folder) {
  std::map<std::string, Bytes> contents;
  for (const auto& item : fs::directory_iterator(folder))
    contents[item.path().filename().string()] = read_file(item.path().string());
  return contents;
}

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// What an image keeps of its files apart from where they lie: each in-use file's entry without
// its positions, its header and its data, in directory order, and the disk's own bytes.
struct KeptImage {
  DiskArea disk{};
  std::vector<std::tuple<EntryBytes, HeaderBytes, Bytes>> files;
  bool operator==(const KeptImage&) const = default;
};

KeptImage kept_image(const Bytes& bytes) {
  FixtureImage image(bytes);
  KeptImage kept;
  kept.disk = read_disk_area(image.disk());
  for (const FileInfo& info : list_files(image.disk(), false)) {
    std::optional<KeptFile> file = read_kept_file(image.disk(), info.index);
    if (!file) {
      ADD_FAILURE() << "a file cannot be read back";
      continue;
    }
    kept.files.emplace_back(file->entry, file->header, file->data);
  }
  return kept;
}

void expect_quiet_success(const ProgramRun& run, const std::string& what) {
  EXPECT_EQ(run.exit_code, 0) << what << "\n" << run.err;
  EXPECT_EQ(run.out, "") << what;
  EXPECT_EQ(run.err, "") << what;
}

// unpack, pack, unpack: both folders byte for byte the same, both images keeping the same
// bytes of every file, the new image's first file at track 4 sector 1, and a second pack
// making the same image again.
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
  expect_quiet_success(run_command({"pack", "two", "three.dsk"}, "", dir.path().string()), what);
  EXPECT_EQ(read_file(dir.file("three.dsk")), two) << what;
}

TEST(Archive, RoundTripKeepsEveryByteOfRandomImages) {
  int seeds = testing_windows_build() ? 6 : 40;
  for (int seed = 1; seed <= seeds; ++seed)
    expect_round_trip(random_filled_image(static_cast<std::uint32_t>(seed)),
                      "seed " + std::to_string(seed));
}

// A small disk of every native type, whose manifest is written out in full.
FixtureImage varied_image() {
  FixtureImage image;
  image.set_kind(2).set_disk_name("GAMES");
  set_entry_bytes(image, 0, kEntrySerial, {0x34, 0x12});
  image.add_file(0, "intro", pattern_bytes(700, 1), FixtureImage::data_sectors(2, 40), 16 | kStatusProtected);
  set_entry_bytes(image, 0, kEntryTypeInfo, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  set_entry_bytes(image, 0, kEntryExecutePage, {0, 10, 0});           // autorun line 10
  set_entry_bytes(image, 0, kEntryDate, {24, 12, 126, 9, 30});        // 2026-12-24 09:30
  image.add_file(1, "pic", pattern_bytes(400, 2), FixtureImage::data_sectors(1, 60), 20 | kStatusHidden);
  set_entry_bytes(image, 1, kEntryTypeInfo, {3});                     // mode 4
  image.add_file(2, "code", pattern_bytes(30, 3), FixtureImage::data_sectors(1, 61));
  set_entry_bytes(image, 2, kEntryStartPage, {2, 0x39, 0x90});        // start 53305
  set_entry_bytes(image, 2, kEntryExecutePage, {2, 0x39, 0x90});      // execute 36921
  set_entry_bytes(image, 2, kEntryFlags, {0xA5});
  image.add_file(3, "Game", {}, FixtureImage::data_sectors(1, 62), 17);
  image.add_file(4, "GAME", {7}, FixtureImage::data_sectors(1, 63), 18);
  image.add_file(5, "con", {8}, FixtureImage::data_sectors(1, 64), 4);  // another computer's CODE
  set_entry_bytes(image, 5, kEntryKeptStart, {0, 0, 1, 0, 0, 0x80, 0, 0, 0, 0});
  return image;
}

TEST(Archive, ManifestShowsEveryFieldOneALine) {
  TempDir dir;
  varied_image().save(dir.file("in.dsk"));
  expect_quiet_success(run_command({"unpack", "in.dsk", "out"}, "", dir.path().string()), "");
  std::map<std::string, Bytes> contents = folder_contents(dir.path() / "out");
  EXPECT_EQ(contents.size(), 7u);
  EXPECT_EQ(contents["intro"], pattern_bytes(700, 1));
  EXPECT_EQ(contents["Game"], Bytes{});
  EXPECT_EQ(contents["GAME~2"], Bytes{7});
  EXPECT_EQ(contents["%63on"], Bytes{8});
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
      "header": "131e00008000000001"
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

}  // namespace
