// End-to-end tests of repair: its mends kept when findings are left, and the other computer's
// files mended with every other byte kept. What it makes of each kind of damage is in
// check_test.cpp, beside what check finds.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/fixture_image.h"
#include "tests/support/foreign_disk.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

TEST(Repair, KeepsItsMendsWhenFindingsAreLeft) {
  TempDir dir;
  FixtureImage image;
  SectorList sectors = FixtureImage::data_sectors(4);
  image.add_file(0, "MAPPED", pattern_bytes(600, 1), {sectors[0], sectors[1]});
  image.set_map_bit(0, sectors[1], false);  // mended: the map rebuilt from the chain
  image.add_file(1, "BROKEN", pattern_bytes(600, 2), {sectors[2], sectors[3]});
  image.set_link(sectors[2], {4, 200});  // left alone: a link that names no sector
  image.save(dir.file("disk.dsk"));

  ProgramRun repair = run_in(dir, {"repair", "disk.dsk"});
  EXPECT_EQ(repair.exit_code, 1);
  EXPECT_EQ(repair.err, "");
  EXPECT_TRUE(repair.out.starts_with("disk.dsk: MAPPED: mended: map rebuilt from the chain"))
      << repair.out;
  EXPECT_NE(repair.out.find("\ndisk.dsk: BROKEN: left alone: error: "), std::string::npos)
      << repair.out;
  EXPECT_EQ(repair.out.find("nothing to mend"), std::string::npos) << repair.out;

  // The mend is on the disk: check names only what was left, and a second repair mends nothing.
  ProgramRun check = run_in(dir, {"check", "disk.dsk"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(check.out.find("MAPPED"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("disk.dsk: BROKEN: error: "), std::string::npos) << check.out;
  Bytes mended = read_file(dir.file("disk.dsk"));
  ProgramRun again = run_in(dir, {"repair", "disk.dsk"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_TRUE(again.out.ends_with("disk.dsk: nothing to mend\n")) << again.out;
  EXPECT_EQ(read_file(dir.file("disk.dsk")), mended);
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"disk.dsk"}));
}

TEST(Repair, MendsForeignSectorCountsAndKeepsEveryOtherByte) {
  ForeignDisk disk;
  Bytes sound = disk.image.bytes();
  ProgramRun clean = disk.run({"repair", disk.path});
  EXPECT_EQ(clean.exit_code, 0) << clean.out << clean.err;
  EXPECT_EQ(read_file(disk.dir.file(disk.path)), sound);

  // Wrong sector counts on a file with a header and on one without.
  set_entry_sector_count(disk.image.slot(3), 5);
  set_entry_sector_count(disk.image.slot(9), 1);
  disk.save();
  ProgramRun run = disk.run({"repair", disk.path});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("code"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("opentype"), std::string::npos) << run.out;
  EXPECT_TRUE(read_file(disk.dir.file(disk.path)) == sound);
}

}  // namespace

// repair's rule that it never guesses: a header that differs from its entry is mended only
// from the side the disk shows to be right, and a finding it leaves says why.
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
