// Side-major sectors, and the evidence of the order.
#include "image/form_side_major.h"

#include <algorithm>
#include <cstring>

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

bool first_file_at(std::span<const std::uint8_t> bytes, std::size_t sector_start, int tracks) {
  if (bytes[kLinkAt + sector_start] == tracks && bytes[kLinkAt + sector_start + 1] == 2)
    return true;
  std::span<const std::uint8_t> copy = bytes.subspan(kHeaderCopy, kHeaderCopySize);
  return std::ranges::any_of(copy, [](std::uint8_t byte) { return byte != 0; }) &&
         std::equal(copy.begin(), copy.end(), bytes.begin() + static_cast<std::ptrdiff_t>(sector_start));
}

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

OrderEvidence order_evidence(std::span<const std::uint8_t> bytes) {
  OrderEvidence evidence;
  if (bytes.size() < kImageSize || (bytes[0] == 0 && bytes[1] == 0)) return evidence;
  int tracks = directory_tracks_told(bytes);
  evidence.plain = first_file_at(bytes, static_cast<std::size_t>(tracks) * kCylinderSize, tracks);
  evidence.side_major =
      first_file_at(bytes, static_cast<std::size_t>(tracks) * kTrackSideSize, tracks);
  return evidence;
}
