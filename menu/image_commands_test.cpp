// W when the write fails part-way.
#include "menu/image_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/support/host_fakes.h"
#include "tests/support/test_support.h"

namespace {

// The failed write must leave the old file whole, since the new bytes go to a temporary file
// first.
TEST(CmdWrite, WriteFailingPartWayReportsAndKeepsUnsaved) {
  TempDir dir;
  const Bytes old_contents = pattern_bytes(kImageSize, 5);
  write_file(dir.file("old.dsk"), old_contents);
  DiskImage disk;
  ASSERT_TRUE(allocate_image(disk));
  // Set beforehand, because cmd_write clears unsaved only after a successful commit.
  disk.loaded = disk.unsaved = true;
  Console con = memory_console(dir.file("old.dsk") + "\n");
  {
    FailingWrites failing(kImageSize / 2);
    cmd_write(disk, con);
  }
  EXPECT_EQ(con.captured, "Save file as:Sorry, there has been a disk write error\n");
  EXPECT_TRUE(disk.unsaved);
  EXPECT_EQ(read_file(dir.file("old.dsk")), old_contents);
  // The temporary file must be gone too, leaving one name.
  EXPECT_EQ(names_in(dir), std::set<std::string>{"old.dsk"});
}

}  // namespace
