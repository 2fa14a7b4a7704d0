// End-to-end tests of dates of saving: each form shown by ls as the same date, put --date
// writing one in MasterDos form, and the date bytes kept by every change that is not about them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "fs/layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;
using DateBytes = std::array<std::uint8_t, 5>;

ProgramRun dsk(const TempDir& dir, const std::vector<std::string>& args) {
  return run_command(args, "", dir.path().string());
}

void set_date(DirectoryEntry entry, const DateBytes& bytes) {
  std::ranges::copy(bytes, entry.begin() + kEntryDate);
}

DateBytes date_bytes(const Bytes& image, int slot) {
  DateBytes bytes;
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(slot * kEntrySize + kEntryDate), 5,
              bytes.begin());
  return bytes;
}

// The date bytes of the first in-use slot named `name` (space-padded) in an image's directory.
DateBytes date_bytes_of(const Bytes& image, const std::string& name) {
  std::string padded = name;
  padded.resize(kEntryNameSize, ' ');
  for (int slot = 0; slot < 80; ++slot) {
    const std::uint8_t* entry = image.data() + static_cast<std::size_t>(slot) * kEntrySize;
    if (entry[kEntryStatus] != 0 && std::equal(padded.begin(), padded.end(), entry + kEntryName))
      return date_bytes(image, slot);
  }
  ADD_FAILURE() << name << " is not in the directory";
  return {};
}

// Files dated in each form: MasterDos (as the test disks made in October 2025 read), BDOS's
// plain form (year - 1900), its packed form with seconds, and two dates out of range.
FixtureImage dated_image() {
  FixtureImage image;
  image.add_file(0, "MASTERDOS", pattern_bytes(100, 1), FixtureImage::data_sectors(1));
  set_date(image.slot(0), {0x04, 0x0A, 0x19, 0x00, 0x30});
  image.add_file(1, "BDOS", pattern_bytes(100, 2), FixtureImage::data_sectors(1, 1));
  set_date(image.slot(1), {4, 10, 125, 0, 48});
  image.add_file(2, "PACKED", pattern_bytes(100, 3), FixtureImage::data_sectors(1, 2));
  set_date(image.slot(2), {4, 0x80 | 10 << 3, 125, 0, 6 << 5 | 15});  // 00:48:30
  image.add_file(3, "FEB31", pattern_bytes(100, 4), FixtureImage::data_sectors(1, 3));
  set_date(image.slot(3), {31, 2, 25, 12, 0});
  image.add_file(4, "HOUR24", pattern_bytes(100, 5), FixtureImage::data_sectors(1, 4));
  set_date(image.slot(4), {1, 1, 25, 24, 0});
  return image;
}

TEST(Dates, PutWritesTheDateAskedForInMasterDosForm) {
  TempDir dir;
  ASSERT_EQ(dsk(dir, {"new", "d.dsk"}).exit_code, 0);
  write_file(dir.file("data"), pattern_bytes(700, 1));
  write_file(dir.file("prog.bas"), Bytes{'1', '0', ' ', 'C', 'L', 'S', '\n'});
  struct Case {
    std::vector<std::string> options;
    std::string name;
    DateBytes bytes;
    const char* json;
  };
  const Case cases[] = {
      {{"--date", "2025-10-04T00:48"}, "a", {4, 10, 25, 0, 48}, "2025-10-04T00:48"},
      {{"--date", "2024-02-29"}, "b", {29, 2, 24, 0, 0}, "2024-02-29T00:00"},
      {{"--date", "1999-12-31T23:59"}, "c", {31, 12, 99, 23, 59}, "1999-12-31T23:59"},
      {{"--date", "2079-01-01T00:00"}, "d", {1, 1, 79, 0, 0}, "2079-01-01T00:00"},
      {{"--basic", "--date", "2025-10-04T00:48"}, "e", {4, 10, 25, 0, 48}, "2025-10-04T00:48"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"put", "--as", c.name};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"d.dsk", c.options[0] == "--basic" ? "prog.bas" : "data"});
    ProgramRun run = dsk(dir, args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(date_bytes_of(read_file(dir.file("d.dsk")), c.name), c.bytes) << c.name;
  }
  json files = json::parse(dsk(dir, {"ls", "--json", "d.dsk"}).out)["files"];
  ASSERT_EQ(files.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(files[i]["date"], cases[i].json);

  // now: the computer's clock, a date ls shows; without --date, none (S writes none).
  ASSERT_EQ(dsk(dir, {"put", "--as", "now", "--date", "now", "d.dsk", "data"}).exit_code, 0);
  ASSERT_EQ(dsk(dir, {"put", "--as", "plain", "d.dsk", "data"}).exit_code, 0);
  files = json::parse(dsk(dir, {"ls", "--json", "d.dsk"}).out)["files"];
  EXPECT_TRUE(files[5]["date"].is_string()) << files[5];
  EXPECT_EQ(files[6]["date"], nullptr);

  // A date the form cannot hold, or no date at all, is refused before anything is stored.
  Bytes before = read_file(dir.file("d.dsk"));
  for (const char* bad : {"2025-02-29", "2025-02-31", "2025-04-31", "2025-00-10", "2025-13-01",
                          "2025-10-00", "2025-10-04T24:00", "2025-10-04T12:60",
                          "2025-10-04T00:48:30", "1979-12-31", "2080-01-01", "2025-1-4",
                          "2025/10/04", "25-10-04", "yesterday", ""}) {
    ProgramRun run = dsk(dir, {"put", "--as", "bad", "--date", bad, "d.dsk", "data"});
    EXPECT_EQ(run.exit_code, 2) << bad;
    EXPECT_NE(run.err.find("--date"), std::string::npos) << run.err;
    EXPECT_TRUE(read_file(dir.file("d.dsk")) == before) << bad;
  }
}

TEST(Dates, ChangedAndRepackedFilesKeepTheirDateBytes) {
  TempDir dir;
  FixtureImage image = dated_image();
  image.save(dir.file("d.dsk"));
  Bytes original = read_file(dir.file("d.dsk"));
  ASSERT_EQ(dsk(dir, {"mv", "d.dsk", "PACKED", "MOVED"}).exit_code, 0);
  ASSERT_EQ(dsk(dir, {"mv", "d.dsk", "FEB31", "STILL31"}).exit_code, 0);
  ASSERT_EQ(dsk(dir, {"attr", "--hidden", "--protected", "d.dsk", "MASTERDOS", "HOUR24"}).exit_code,
            0);
  Bytes changed = read_file(dir.file("d.dsk"));
  for (int slot = 0; slot < 5; ++slot)
    EXPECT_EQ(date_bytes(changed, slot), date_bytes(original, slot)) << slot;

  // unpack and pack: every form's bytes, and the dates that read as none, byte for byte.
  ASSERT_EQ(dsk(dir, {"unpack", "d.dsk", "folder"}).exit_code, 0);
  ProgramRun packed = dsk(dir, {"pack", "folder", "back.dsk"});
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  Bytes back = read_file(dir.file("back.dsk"));
  for (int slot = 0; slot < 5; ++slot)
    EXPECT_EQ(date_bytes(back, slot), date_bytes(original, slot)) << slot;
}

}  // namespace
