// Side-major sectors, and the evidence of the order.
#include "image/form_side_major.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

// Bytes of the first directory entry that the evidence reads.
constexpr std::size_t kHeaderCopy = 211;      // the first file's 9 header bytes, copied
constexpr std::size_t kHeaderCopySize = 9;
constexpr std::size_t kLabelStart = 210;
constexpr std::size_t kBdosMarkAt = 232;
constexpr std::size_t kKindByte = 255;
constexpr std::size_t kLinkAt = kSectorSize - 2;  // a data sector's last two bytes: the next one
constexpr int kBaseTracks = 4;
constexpr int kMostTracks = 39;

// The directory's tracks, as far as the first entry tells without knowing the system: 4, or
// 4 more than the kind byte where a label says it is MasterDos.
int directory_tracks_told(std::span<const std::uint8_t> bytes) {
  std::uint8_t label = bytes[kLabelStart];
  bool bdos = std::memcmp(&bytes[kBdosMarkAt], "BDOS", 4) == 0;
  if (label == 0 || label == 0xFF || bdos) return kBaseTracks;
  return std::clamp(kBaseTracks + bytes[kKindByte], kBaseTracks, kMostTracks);
}

// Whether sector is the first file's first: its link names the sector after it, or its first bytes are the header copy the first entry keeps.
bool first_file_at(std::span<const std::uint8_t> entry, std::span<const std::uint8_t> sector,
                   int tracks) {
  if (sector[kLinkAt] == tracks && sector[kLinkAt + 1] == 2) return true;
  std::span<const std::uint8_t> copy = entry.subspan(kHeaderCopy, kHeaderCopySize);
  return std::ranges::any_of(copy, [](std::uint8_t byte) { return byte != 0; }) &&
         std::equal(copy.begin(), copy.end(), sector.begin());
}

constexpr std::size_t kEntryBytes = 256;

}  // namespace

LayoutPlan side_major_plan(std::uint64_t base) {
  LayoutPlan plan;
  plan.layout = ImageLayout::kSideMajor;
  plan.sectors.resize(kImageSectors);
  for (int side = 0; side < kSides; ++side)
    for (int cylinder = 0; cylinder < kCylinders; ++cylinder)
      for (int sector = 1; sector <= kSectorsPerTrack; ++sector) {
        std::uint64_t at =
            base + ((static_cast<std::uint64_t>(side) * kCylinders + cylinder) * kSectorsPerTrack +
                    static_cast<std::uint64_t>(sector - 1)) * kSectorSize;
        plan.sectors[sector_index(cylinder, side, sector)] = SectorPlace{at, kSectorSize};
      }
  return plan;
}

bool contradicts_order(ImageLayout order, const OrderBytesRead& held, const OrderBytesRead& read) {
  std::array<std::uint8_t, kEntryBytes> entry{};
  if (!held(0, entry) && !read(0, entry)) return false;
  if (entry[0] == 0 && entry[1] == 0) return false;
  int tracks = directory_tracks_told(entry);
  std::size_t plain_at = static_cast<std::size_t>(tracks) * kCylinderSize;
  std::size_t side_major_at = static_cast<std::size_t>(tracks) * kTrackSideSize;
  std::size_t own_at = order == ImageLayout::kSideMajor ? side_major_at : plain_at;
  std::size_t other_at = order == ImageLayout::kSideMajor ? plain_at : side_major_at;
  auto first_file_from = [&](std::size_t sector_start,
                             const OrderBytesRead& source) -> std::optional<bool> {
    std::array<std::uint8_t, kSectorSize> sector{};
    if (!source(sector_start, sector)) return std::nullopt;
    return first_file_at(entry, sector, tracks);
  };
  std::optional<bool> own = first_file_from(own_at, held);
  std::optional<bool> other = first_file_from(other_at, held);
  if (own == true || other == false) return false;
  // A piece that cannot be read says nothing for its order.
  if (!own && first_file_from(own_at, read).value_or(false)) return false;
  if (!other) other = first_file_from(other_at, read).value_or(false);
  return *other;
}

bool contradicts_order(ImageLayout order, std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kImageSize) return false;
  auto copy = [&](std::size_t offset, std::span<std::uint8_t> into) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
    return true;
  };
  return contradicts_order(order, copy, [](std::size_t, std::span<std::uint8_t>) { return false; });
}
