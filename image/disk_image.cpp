// Sector addressing over the image bytes.
#include "image/disk_image.h"

#include "host/host_memory.h"

// Maps track and sector numbers to byte offsets in one flat image block. An allocator must have
// succeeded before image_bytes is called, since it builds a full-size span from the pointer
// without a null test. sector_bytes asks is_sector first and only then uses sector_position, which
// checks nothing itself.
bool allocate_image(DiskImage& disk) {
  disk.bytes.reset(static_cast<std::uint8_t*>(std::calloc(kImageSize, 1)));
  return disk.bytes != nullptr;
}

bool allocate_batch_image(DiskImage& disk) {
  disk.bytes.reset(allocate_large_page_block(kImageSize));
  return disk.bytes != nullptr;
}

std::span<std::uint8_t, kImageSize> image_bytes(DiskImage& disk) {
  return std::span<std::uint8_t, kImageSize>(disk.bytes.get(), kImageSize);
}

std::span<const std::uint8_t, kImageSize> image_bytes(const DiskImage& disk) {
  return std::span<const std::uint8_t, kImageSize>(disk.bytes.get(), kImageSize);
}

bool is_sector(TrackNumber track, SectorNumber sector) {
  bool side0 = track >= 0 && track <= kLastSide0Track;
  bool side1 = track >= kSide1TrackBase && track <= kLastSide1Track;
  return (side0 || side1) && sector >= 1 && sector <= kSectorsPerTrack;
}

// A cylinder holds side 0 and then side 1, so track 207, sector 10 lies at 79 * 10240 + 5120 + 9 *
// 512 = 818688, the last sector of the image.
std::size_t sector_position(TrackNumber track, SectorNumber sector) {
  std::size_t cylinder = track > kLastSide0Track ? track - kSide1TrackBase : track;
  std::size_t side = track > kLastSide0Track ? 1 : 0;
  return cylinder * kCylinderSize + side * kTrackSideSize +
         static_cast<std::size_t>(sector - 1) * kSectorSize;
}

std::span<std::uint8_t> sector_bytes(DiskImage& disk, TrackNumber track, SectorNumber sector) {
  if (!is_sector(track, sector)) return {};
  return image_bytes(disk).subspan(sector_position(track, sector), kSectorSize);
}

std::span<const std::uint8_t> sector_bytes(const DiskImage& disk, TrackNumber track,
                                           SectorNumber sector) {
  if (!is_sector(track, sector)) return {};
  return image_bytes(disk).subspan(sector_position(track, sector), kSectorSize);
}

