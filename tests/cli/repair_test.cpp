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
