// Sector addressing.
#include "image/disk_image.h"

#include <gtest/gtest.h>

namespace {

TEST(SectorAt, MapsTrackSectorAndOffsetToImagePositions) {
  DiskImage disk;
  ASSERT_TRUE(allocate_image(disk));
  struct Case {
    TrackNumber track;
    SectorNumber sector;
    int offset;
    std::size_t position;
  };
  const Case cases[] = {
      {0, 1, 0, 0},         {0, 2, 0, 512},       {128, 1, 0, 5120},
      {1, 1, 0, 10240},     {207, 10, 511, 819199}, {79, 10, 511, 814079},
      {4, 1, 9, 40969},
  };
  for (const Case& c : cases) {
    std::uint8_t* byte = sector_at(disk, c.track, c.sector, c.offset);
    ASSERT_NE(byte, nullptr) << c.track << "/" << c.sector;
    EXPECT_EQ(static_cast<std::size_t>(byte - disk.bytes.get()), c.position)
        << c.track << "/" << c.sector << "/" << c.offset;
  }
}

TEST(SectorAt, RefusesPositionsThatNameNoSector) {
  DiskImage disk;
  ASSERT_TRUE(allocate_image(disk));
  const int bad[][3] = {{80, 1, 0},  {127, 1, 0}, {208, 1, 0}, {255, 1, 0}, {-1, 1, 0},
                        {0, 0, 0},   {0, 11, 0},  {128, 0, 0}, {207, 11, 0}, {0, 1, 512},
                        {0, 1, -1}};
  for (const auto& b : bad) {
    EXPECT_EQ(sector_at(disk, b[0], b[1], b[2]), nullptr) << b[0] << "/" << b[1] << "/" << b[2];
    if (b[2] == 0) {
      EXPECT_TRUE(sector_bytes(disk, b[0], b[1]).empty());
    }
  }
  EXPECT_EQ(sector_bytes(disk, 207, 10).size(), 512u);
}

TEST(AllocateImage, StartsCleared) {
  DiskImage disk;
  ASSERT_TRUE(allocate_image(disk));
  for (std::uint8_t byte : image_bytes(disk)) ASSERT_EQ(byte, 0);
  EXPECT_FALSE(disk.loaded);
  EXPECT_FALSE(disk.unsaved);
}

}  // namespace
