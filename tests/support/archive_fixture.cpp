// The disk and the checks that the tests of unpack and pack share.
#include "tests/support/archive_fixture.h"

#include <gtest/gtest.h>

#include "fs/layout.h"

namespace fs = std::filesystem;

// Entries 0 to 5 follow one another in the directory, and the last argument of data_sectors keeps
// their data apart: intro takes two sectors from 40, the others one each from 60 to 64.
FixtureImage native_types_image() {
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
  // Page and offset count together here: (2 + 1) * 16384 + (0x9039 - 0x8000) = 49152 + 4153 =
  // 53305. The same bytes as an execute address below give 0x9039 = 36921 from the offset alone.
  set_entry_bytes(image, 2, kEntryStartPage, {2, 0x39, 0x90});        // start 53305
  // Track 10, sector 2 is where the one sector of code lies, so it must change together with the
  // 61 above.
  std::span<std::uint8_t> code_header = sector_bytes(image.disk(), 10, 2);
  code_header[kHeaderStartOffset] = 0x39;                             // the header agrees
  code_header[kHeaderStartOffset + 1] = 0x90;
  code_header[kHeaderStartPage] = 2;
  set_entry_bytes(image, 2, kEntryExecutePage, {2, 0x39, 0x90});      // execute 36921
  set_entry_bytes(image, 2, kEntryFlags, {0xA5});
  // Game holds no data, and its name differs from the next one only in case, so a host that
  // ignores case would take the two for one file.
  image.add_file(3, "Game", {}, FixtureImage::data_sectors(1, 62), 17);
  image.add_file(4, "GAME", {7}, FixtureImage::data_sectors(1, 63), 18);
  image.add_file(5, "con", {8}, FixtureImage::data_sectors(1, 64), 4);  // another computer's CODE
  set_entry_bytes(image, 5, kEntryKeptStart, {0, 0, 1, 0, 0, 0x80, 0, 0, 0, 0});
  return image;
}

std::map<std::string, Bytes> folder_contents(const fs::path& folder) {
  std::map<std::string, Bytes> contents;
  // Each entry goes to read_file, so the folder must hold plain files only.
  for (const auto& item : fs::directory_iterator(folder))
    contents[item.path().filename().string()] = read_file(item.path().string());
  return contents;
}

void expect_quiet_success(const ProgramRun& run, const std::string& what) {
  EXPECT_EQ(run.exit_code, 0) << what << "\n" << run.err;
  EXPECT_EQ(run.out, "") << what;
  EXPECT_EQ(run.err, "") << what;
}
