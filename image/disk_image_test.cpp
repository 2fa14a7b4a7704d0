// Sector addressing.
#include "image/disk_image.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Checks the sector mapping against fixed offsets, the refusal of numbers that name no sector, and
// the state of a newly allocated image. Each test allocates its own DiskImage, so their order does
// not matter.
TEST(SectorBytes, MapsTrackAndSectorToImagePositions) {
  DiskImage disk;
  ASSERT_TRUE(allocate_image(disk));
  struct Case {
    TrackNumber track;
    SectorNumber sector;
    std::size_t position;
  };
  const Case cases[] = {
      {0, 1, 0},      {0, 2, 512},       {128, 1, 5120}, {1, 1, 10240},
      {207, 10, 818688}, {79, 10, 813568}, {4, 1, 40960},
  };
  for (const Case& c : cases) {
    std::span<std::uint8_t> bytes = sector_bytes(disk, c.track, c.sector);
    ASSERT_EQ(bytes.size(), 512u) << c.track << "/" << c.sector;
    EXPECT_EQ(static_cast<std::size_t>(bytes.data() - disk.bytes.get()), c.position)
        << c.track << "/" << c.sector;
    EXPECT_EQ(sector_position(c.track, c.sector), c.position) << c.track << "/" << c.sector;
    // as_const selects the const overload, which must give the same address.
    EXPECT_EQ(sector_bytes(std::as_const(disk), c.track, c.sector).data(), bytes.data());
  }
}

TEST(SectorBytes, RefusesPositionsThatNameNoSector) {
  DiskImage disk;
  ASSERT_TRUE(allocate_image(disk));
  // These values sit at the edges: 80 and 127 bound the gap between the sides, 208 follows the
  // last track of side 1, and sectors 0 and 11 flank the range 1 to 10.
  const int bad[][2] = {{80, 1}, {127, 1}, {208, 1}, {255, 1}, {-1, 1},
                        {0, 0},  {0, 11},  {128, 0}, {207, 11}};
  for (const auto& b : bad) {
    EXPECT_FALSE(is_sector(b[0], b[1])) << b[0] << "/" << b[1];
    EXPECT_TRUE(sector_bytes(disk, b[0], b[1]).empty()) << b[0] << "/" << b[1];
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
