// End-to-end: repair and undelete show their lines once the image is written; repair keeps its
// mends when it leaves findings and exits 1, undelete keeps nothing when a name fails.
#include <gtest/gtest.h>

#include "tests/fixture_image.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"

namespace {

ProgramRun dsk(const TempDir& dir, const std::vector<std::string>& args) {
  return run_command(args, "", dir.path().string());
}

TEST(RepairAndUndelete, RepairKeepsItsMendsWhenFindingsAreLeft) {
  TempDir dir;
  FixtureImage image;
  SectorList sectors = FixtureImage::data_sectors(4);
  image.add_file(0, "MAPPED", pattern_bytes(600, 1), {sectors[0], sectors[1]});
  image.set_map_bit(0, sectors[1], false);  // mended: the map rebuilt from the chain
  image.add_file(1, "BROKEN", pattern_bytes(600, 2), {sectors[2], sectors[3]});
  image.set_link(sectors[2], {4, 200});  // left alone: a link that names no sector
  image.save(dir.file("disk.dsk"));

  ProgramRun repair = dsk(dir, {"repair", "disk.dsk"});
  EXPECT_EQ(repair.exit_code, 1);
  EXPECT_EQ(repair.err, "");
  EXPECT_TRUE(repair.out.starts_with("disk.dsk: MAPPED: mended: map rebuilt from the chain"))
      << repair.out;
  EXPECT_NE(repair.out.find("\ndisk.dsk: BROKEN: left alone: error: "), std::string::npos)
      << repair.out;
  EXPECT_EQ(repair.out.find("nothing to mend"), std::string::npos) << repair.out;

  // The mend is on the disk: check names only what was left, and a second repair mends nothing.
  ProgramRun check = dsk(dir, {"check", "disk.dsk"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(check.out.find("MAPPED"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("disk.dsk: BROKEN: error: "), std::string::npos) << check.out;
  Bytes mended = read_file(dir.file("disk.dsk"));
  ProgramRun again = dsk(dir, {"repair", "disk.dsk"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_TRUE(again.out.ends_with("disk.dsk: nothing to mend\n")) << again.out;
  EXPECT_EQ(read_file(dir.file("disk.dsk")), mended);
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"disk.dsk"}));
}

TEST(RepairAndUndelete, UndeleteShowsItsLinesOnlyWhenTheImageIsWritten) {
  TempDir dir;
  FixtureImage image;
  image.add_file(0, "GONE", pattern_bytes(100, 1), FixtureImage::data_sectors(1));
  image.erase(0);
  image.add_file(1, "LOST", pattern_bytes(600, 2), FixtureImage::data_sectors(2, 1));
  image.erase(1);
  image.add_file(2, "OVER", pattern_bytes(600, 3), FixtureImage::data_sectors(2, 1));
  image.save(dir.file("disk.dsk"));
  Bytes before = read_file(dir.file("disk.dsk"));

  // GONE could come back, but LOST cannot: nothing is written, and GONE's line is not shown.
  ProgramRun refused = dsk(dir, {"undelete", "disk.dsk", "GONE", "LOST"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(refused.err.starts_with("dskutil: disk.dsk: LOST: cannot be brought back: "))
      << refused.err;
  EXPECT_TRUE(refused.err.ends_with("\ndskutil: disk.dsk: nothing was brought back\n"))
      << refused.err;
  EXPECT_EQ(read_file(dir.file("disk.dsk")), before);

  ProgramRun back = dsk(dir, {"undelete", "disk.dsk", "GONE"});
  EXPECT_EQ(back.exit_code, 0) << back.err;
  EXPECT_EQ(back.err, "");
  EXPECT_EQ(back.out, "disk.dsk: GONE: brought back: CODE, 100 bytes in 1 sector\n");
  ProgramRun names = dsk(dir, {"ls", "--names", "disk.dsk"});
  EXPECT_EQ(names.out, "GONE\nOVER\n");
}

}  // namespace
