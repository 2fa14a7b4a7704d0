// The look at an image's order from part of it: the same answer as from the whole file, with
// the file read only where the bytes held already leave the answer open.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "image/form_side_major.h"

namespace {

constexpr std::size_t kLinkAt = kSectorSize - 2;

// A file of 819200 bytes whose first entry and the sectors each order puts first after the
// directory (for every directory length the entry can tell) say one order, the other, both
// or neither, by their links or by the first entry's copy of the header.
std::vector<std::uint8_t> random_file(std::mt19937& random) {
  std::vector<std::uint8_t> file(kImageSize, 0);
  auto byte = [&] { return static_cast<std::uint8_t>(random() & 0xFF); };
  file[0] = random() % 8 == 0 ? 0 : byte();
  file[1] = byte();
  const std::uint8_t labels[] = {0, 0xFF, 'G'};
  file[210] = labels[random() % 3];
  file[255] = static_cast<std::uint8_t>(random() % 40);
  if (random() % 4 == 0) file[232] = 'B', file[233] = 'D', file[234] = 'O', file[235] = 'S';
  bool copy = random() % 2 == 0;
  for (std::size_t at = 211; at < 220; ++at) file[at] = copy ? byte() : 0;
  for (int tracks = 4; tracks <= 39; ++tracks) {
    for (std::size_t start : {tracks * kCylinderSize, tracks * kTrackSideSize}) {
      switch (random() % 3) {
        case 0:  // its link names the sector after it
          file[start + kLinkAt] = static_cast<std::uint8_t>(tracks);
          file[start + kLinkAt + 1] = 2;
          break;
        case 1:  // it begins with the header the entry copies
          std::copy_n(file.begin() + 211, 9, file.begin() + static_cast<std::ptrdiff_t>(start));
          break;
        default:
          break;
      }
    }
  }
  return file;
}

TEST(OrderLook, FromHeldBytesGivesTheWholeFilesAnswerAndReadsOnlyWhatIsOpen) {
  std::mt19937 random(41);
  int settled_without_a_read = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<std::uint8_t> file = random_file(random);
    ImageLayout order = round % 2 == 0 ? ImageLayout::kPlain : ImageLayout::kSideMajor;
    // Which pieces were read already: decided once for each offset asked.
    std::uint32_t held_mask = random();
    std::set<std::size_t> held_offsets;
    auto copy = [&](std::size_t offset, std::span<std::uint8_t> into) {
      std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
    };
    auto held = [&](std::size_t offset, std::span<std::uint8_t> into) {
      if (((held_mask >> (offset / kTrackSideSize % 32)) & 1) == 0) return false;
      held_offsets.insert(offset);
      copy(offset, into);
      return true;
    };
    std::vector<std::size_t> reads;
    auto read = [&](std::size_t offset, std::span<std::uint8_t> into) {
      reads.push_back(offset);
      copy(offset, into);
      return true;
    };
    SCOPED_TRACE(round);
    EXPECT_EQ(contradicts_order(order, held, read), contradicts_order(order, file));
    EXPECT_LE(reads.size(), 3u);
    std::set<std::size_t> distinct(reads.begin(), reads.end());
    EXPECT_EQ(distinct.size(), reads.size()) << "a piece read twice";
    for (std::size_t offset : reads)
      EXPECT_FALSE(held_offsets.contains(offset)) << "read though held: " << offset;
    if (reads.empty()) ++settled_without_a_read;
  }
  EXPECT_GT(settled_without_a_read, 1000) << "the held bytes settle it often";
}

// An unreadable piece says nothing for its order: no warning rests on a failed read alone.
TEST(OrderLook, APieceThatCannotBeReadIsNoEvidence) {
  std::vector<std::uint8_t> file(kImageSize, 0);
  file[0] = 0x13;
  file[210] = 0xFF;  // SAMDOS's first entry: 4 directory tracks
  file[4 * kTrackSideSize + kLinkAt] = 4;  // the side-major order's first file, linked on
  file[4 * kTrackSideSize + kLinkAt + 1] = 2;
  auto entry_only = [&](std::size_t offset, std::span<std::uint8_t> into) {
    if (offset != 0) return false;
    std::copy_n(file.begin(), into.size(), into.begin());
    return true;
  };
  auto nothing = [](std::size_t, std::span<std::uint8_t>) { return false; };
  EXPECT_TRUE(contradicts_order(ImageLayout::kPlain, file));
  EXPECT_FALSE(contradicts_order(ImageLayout::kPlain, entry_only, nothing));
  EXPECT_FALSE(contradicts_order(ImageLayout::kSideMajor, file));
}

}  // namespace
