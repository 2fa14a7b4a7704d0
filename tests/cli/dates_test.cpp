// End-to-end tests of dates of saving across the commands: the date bytes kept by every change
// that is not about them, and by unpack and pack. How ls shows each form of a date and what
// put --date writes are in their own files.
#include <gtest/gtest.h>

#include "tests/support/dates_fixture.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

TEST(Dates, ChangedAndRepackedFilesKeepTheirDateBytes) {
  TempDir dir;
  FixtureImage image = dated_image();
  image.save(dir.file("d.dsk"));
  Bytes original = read_file(dir.file("d.dsk"));
  ASSERT_EQ(run_in(dir, {"mv", "d.dsk", "PACKED", "MOVED"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"mv", "d.dsk", "FEB31", "STILL31"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"attr", "--hidden", "--protected", "d.dsk", "MASTERDOS", "HOUR24"}).exit_code,
            0);
  Bytes changed = read_file(dir.file("d.dsk"));
  for (int slot = 0; slot < 5; ++slot)
    EXPECT_EQ(date_bytes(changed, slot), date_bytes(original, slot)) << slot;

  // unpack and pack: every form's bytes, and the dates that read as none, byte for byte.
  ASSERT_EQ(run_in(dir, {"unpack", "d.dsk", "folder"}).exit_code, 0);
  ProgramRun packed = run_in(dir, {"pack", "folder", "back.dsk"});
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  Bytes back = read_file(dir.file("back.dsk"));
  for (int slot = 0; slot < 5; ++slot)
    EXPECT_EQ(date_bytes(back, slot), date_bytes(original, slot)) << slot;
}

}  // namespace
