// Side-major sectors, and the evidence of the order.
#include "image/form_side_major.h"

#include <algorithm>
#include <array>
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

OrderEvidence order_evidence(const OrderBytesRead& read) {
  OrderEvidence evidence;
  std::array<std::uint8_t, kEntryBytes> entry{};
  if (!read(0, entry) || (entry[0] == 0 && entry[1] == 0)) return evidence;
  int tracks = directory_tracks_told(entry);
  auto first_file_from = [&](std::size_t sector_start) {
    std::array<std::uint8_t, kSectorSize> sector{};
    return read(sector_start, sector) && first_file_at(entry, sector, tracks);
  };
  evidence.plain = first_file_from(static_cast<std::size_t>(tracks) * kCylinderSize);
  evidence.side_major = first_file_from(static_cast<std::size_t>(tracks) * kTrackSideSize);
  return evidence;
}

OrderEvidence order_evidence(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kImageSize) return {};
  return order_evidence([&](std::size_t offset, std::span<std::uint8_t> into) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
    return true;
  });
}
