// End-to-end tests of repair's rule that it never guesses: a header that differs from its
// entry is mended only from the side the disk shows to be right, and a finding it leaves says
// why.
#include <gtest/gtest.h>

#include "tests/fixture_image.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"

namespace {

// The real disk's case: MYSTIC  .M, whose entry says type 51 (no DOS's) while its header and
// its data are CODE. Repair leaves the header as it was, and the entry, and says why; check
// still reports it, and so does a second repair, unchanged.
TEST(RepairEvidence, AnEntryTypeNoDosDefinesNeverOverwritesTheHeader) {
  TempDir dir;
  FixtureImage image;
  image.add_file(0, "MYSTIC  .M", pattern_bytes(1200, 4), FixtureImage::data_sectors(3), 51);
  sector_bytes(image.disk(), 4, 1)[kHeaderType] = kTypeCode;
  image.save(dir.file("real.dsk"));
  Bytes before = read_file(dir.file("real.dsk"));
  const std::string finding = "the header's type is 19, the entry's 51";
  ProgramRun check = run_command({"check", "real.dsk"}, "", dir.path().string());
  EXPECT_EQ(check.out, "real.dsk: MYSTIC  .M: warning: " + finding +
                           "\nreal.dsk: 0 errors, 1 warning, 0 notes\n");
  for (int pass = 0; pass < 2; ++pass) {
    ProgramRun repair = run_command({"repair", "real.dsk"}, "", dir.path().string());
    EXPECT_EQ(repair.out, "real.dsk: MYSTIC  .M: left alone: warning: " + finding +
                              " (the entry's type 51 is no type any DOS defines, and it never "
                              "overwrites the header's 19 (CODE), the one record of what the "
                              "file is)\nreal.dsk: nothing to mend\n");
    EXPECT_EQ(repair.err, "");
    EXPECT_EQ(repair.exit_code, 1);
    EXPECT_EQ(read_file(dir.file("real.dsk")), before);
  }
}

// What the disk shows is mended, each from its side: a header's length that its chain cannot
// hold from the entry, and an entry's start below memory from the header, in one repair.
TEST(RepairEvidence, EachFieldIsMendedFromTheSideTheDiskShowsRight) {
  TempDir dir;
  FixtureImage image;
  image.store("GAME", pattern_bytes(1200, 1));
  Bytes sound = image.bytes();
  set_header_length(image.sector_data({4, 1}), 5000);
  write_le16(image.slot(0), kEntryStartOffset, 0);  // page 1 offset 0: address 0
  image.save(dir.file("disk.dsk"));
  ProgramRun repair = run_command({"repair", "disk.dsk"}, "", dir.path().string());
  EXPECT_EQ(repair.out,
            "disk.dsk: GAME: mended: header's length rewritten from the entry, whose length "
            "agrees with the chain where the header's does not\n"
            "disk.dsk: GAME: mended: entry's start set from the header, whose start is an "
            "address in memory where the entry's is not\n");
  EXPECT_EQ(repair.exit_code, 0);
  EXPECT_EQ(read_file(dir.file("disk.dsk")), sound);
}

}  // namespace
