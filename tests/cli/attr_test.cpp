// End-to-end tests of attr: only the flag bits change, and protection guards a file from rm.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "fs/layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/image_reads.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

TEST(AttrCommand, ChangesOnlyTheFlagBitsAndProtectionGuardsRm) {
  TempDir dir;
  // The image starts out full of patterned bytes instead of zeros, so that a stray write anywhere
  // is likely to show in the comparison.
  FixtureImage image(pattern_bytes(kImageSize, 5));
  for (int index = 0; index < 4; ++index) {
    image.add_entry(index, kTypeBasic, "P" + std::to_string(index), 0, 0);
    image.slot(index)[kEntryParentDirectory] = kTopLevel;  // not in a directory of the noise
  }
  // A zero status and a zero first name byte end the directory here, so the noise in the later
  // slots is not read as files.
  image.slot(4)[kEntryStatus] = 0;
  image.slot(4)[kEntryName] = 0;
  image.save(dir.file("disk.dsk"));
  Bytes before = read_file(dir.file("disk.dsk"));

  ASSERT_EQ(run_in(dir, {"attr", "--hidden", "--protected", "disk.dsk", "p1", "P2"}).exit_code, 0);
  Bytes after = read_file(dir.file("disk.dsk"));
  for (std::size_t i = 0; i < kImageSize; ++i) {
    // The status is the first byte of an entry. Only those of slots 1 and 2 may change, by gaining
    // the two flag bits 0xC0.
    bool flagged = i == kEntrySize * 1 || i == kEntrySize * 2;
    ASSERT_EQ(after[i], flagged ? (before[i] | 0xC0) : before[i]) << "byte " << i;
  }
  json listing = ls_json(dir, "disk.dsk");
  EXPECT_EQ(listed_file(listing, "P1")["hidden"], true);
  EXPECT_EQ(listed_file(listing, "P2")["protected"], true);
  EXPECT_EQ(listed_file(listing, "P2")["type"], kTypeBasic);

  // The pattern also matches P0 and P3, which are not protected, yet nothing at all is removed.
  ProgramRun refused = run_in(dir, {"rm", "disk.dsk", "P?"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_TRUE(read_file(dir.file("disk.dsk")) == after);
  ASSERT_EQ(run_in(dir, {"rm", "-f", "disk.dsk", "P?"}).exit_code, 0);
  EXPECT_EQ(ls_json(dir, "disk.dsk")["files"].size(), 0u);

  // Puts the four files back after rm -f, so that setting and clearing the flags can be compared
  // with `before`.
  image.save(dir.file("disk.dsk"));
  ASSERT_EQ(run_in(dir, {"attr", "--protected", "disk.dsk", "P1"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"attr", "--unprotected", "--visible", "disk.dsk", "P1"}).exit_code, 0);
  EXPECT_TRUE(read_file(dir.file("disk.dsk")) == before);
}

}  // namespace
