// End-to-end tests of rm: the space it frees, for put and for the menu alike.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "fs/layout.h"
#include "image/disk_image.h"
#include "tests/support/image_reads.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

// rm clears the map, so both put and the menu's S can store over the space it frees; the rest
// of the entry stays for undelete.
TEST(RmCommand, FreesTheSpaceForPutAndForTheMenu) {
  TempDir dir;
  ASSERT_EQ(run_in(dir, {"new", "disk.dsk"}).exit_code, 0);
  write_file(dir.file("big"), pattern_bytes(700000, 1));
  ASSERT_EQ(run_in(dir, {"put", "disk.dsk", "big"}).exit_code, 0);
  EXPECT_EQ(run_in(dir, {"put", "--as", "BIG2", "disk.dsk", "big"}).exit_code, 1);
  Bytes stored = read_file(dir.file("disk.dsk"));
  ProgramRun rm = run_in(dir, {"rm", "disk.dsk", "BIG"});
  ASSERT_EQ(rm.exit_code, 0) << rm.err;
  EXPECT_EQ(rm.out, "");
  Bytes erased = read_file(dir.file("disk.dsk"));
  for (std::size_t i = 0; i < kImageSize; ++i) {
    bool status_or_map = i == kEntryStatus || (i >= kEntrySectorMap && i < kEntrySectorMap + kSectorMapSize);
    ASSERT_EQ(erased[i], status_or_map ? 0 : stored[i]) << "byte " << i;
  }
  json listing = ls_json(dir, "disk.dsk");
  EXPECT_EQ(listing["free_sectors"], kMapPositions);

  std::filesystem::copy_file(dir.file("disk.dsk"), dir.file("menu.dsk"));
  ASSERT_EQ(run_in(dir, {"put", "--as", "BIG2", "disk.dsk", "big"}).exit_code, 0);
  ProgramRun menu = run_program("o\nmenu.dsk\ns\nbig\nBIG2\nw\nmenu.dsk\nq\n", dir.path().string());
  EXPECT_NE(menu.out.find("OK\n? W"), std::string::npos) << menu.out.substr(0, 300);
  EXPECT_TRUE(read_file(dir.file("menu.dsk")) == read_file(dir.file("disk.dsk")));
}

}  // namespace
