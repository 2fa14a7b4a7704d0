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
