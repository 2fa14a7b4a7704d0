// The damaged-image input format: an image encoded as input decodes back to the same directory
// and chain sectors, a long chain of one byte as a single run.
#include "fuzz/damaged_image.h"

#include <gtest/gtest.h>

#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

namespace {

TEST(DamagedImageInput, AnEncodedImageDecodesToTheSameSectorsWithLongChainsAsRuns) {
  FixtureImage image;
  // A chain of 1,200 sectors of one byte that loops back after a thousand, across the end of
  // side 0, beside a file of varied bytes and one that ends in mid-track.
  SectorList long_chain = FixtureImage::data_sectors(1200);
  image.add_file(0, "LONG", Bytes(501 + 1199 * 510, 0x4C), long_chain);
  image.set_link(long_chain[999], long_chain[500]);
  image.add_file(1, "VARIED", pattern_bytes(3000, 7), FixtureImage::data_sectors(6, 1200));
  image.add_file(2, "SHORT", Bytes(1600, 0x11), FixtureImage::data_sectors(4, 1210));
  DosName load{}, store{};
  std::vector<std::uint8_t> input = encode_fuzz_case(image.disk(), 100, 3, load, store);
  EXPECT_LT(input.size(), 12'000u);  // a record a sector would take over 500 KB

  FuzzCase decoded;
  ASSERT_TRUE(allocate_image(decoded.disk));
  decode_fuzz_case(input, decoded);
  DiskImage& disk = image.disk();
  for (int slot = 0; slot < 3; ++slot)
    EXPECT_TRUE(std::ranges::equal(directory_slot(decoded.disk, slot), directory_slot(disk, slot)));
  SectorList chains = FixtureImage::data_sectors(1000);
  for (const auto& place : FixtureImage::data_sectors(10, 1200)) chains.push_back(place);
  for (auto [track, sector] : chains) {
    SCOPED_TRACE(testing::Message() << "track " << track << " sector " << sector);
    EXPECT_TRUE(std::ranges::equal(sector_bytes(decoded.disk, track, sector),
                                   sector_bytes(disk, track, sector)));
  }
  EXPECT_EQ(decoded.host_file, host_file_bytes(100, 3));
}

}  // namespace
