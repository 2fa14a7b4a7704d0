// The commands that change an image, run in the program's own process where a host write
// can be made to fail part-way.
#include <gtest/gtest.h>

#include "cli/commands.h"
#include "tests/support/fixture_image.h"
#include "tests/support/host_fakes.h"
#include "tests/support/test_support.h"

namespace {

// However far the new image's write gets before it fails, the old image stays whole and no
// temporary file is left beside it.
TEST(ChangeCommandWrites, AWriteThatFailsPartWayLeavesTheOldImage) {
  for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, kImageSize / 2,
                            kImageSize - 1}) {
    TempDir dir;
    FixtureImage image;
    image.add_file(0, "OLD", pattern_bytes(5000, 1), FixtureImage::data_sectors(10));
    image.save(dir.file("disk.dsk"));
    write_file(dir.file("host"), pattern_bytes(3000, 2));
    Bytes before = read_file(dir.file("disk.dsk"));
    int status;
    {
      FailingWrites failing(limit);
      status = run_put({dir.file("disk.dsk"), dir.file("host")});
    }
    EXPECT_EQ(status, 1) << limit;
    EXPECT_EQ(read_file(dir.file("disk.dsk")), before) << limit;
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"disk.dsk", "host"})) << limit;
    for (const CommandArgs& args : {CommandArgs{dir.file("disk.dsk"), "OLD"},
                                    CommandArgs{"--hidden", dir.file("disk.dsk"), "OLD"}}) {
      FailingWrites failing(limit);
      EXPECT_EQ(args[0] == "--hidden" ? run_attr(args) : run_rm(args), 1) << limit;
    }
    EXPECT_EQ(read_file(dir.file("disk.dsk")), before) << limit;
  }
}

}  // namespace
