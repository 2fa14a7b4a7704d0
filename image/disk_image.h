// The one disk image of a run: its bytes, its two flags, and sector addressing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

// Geometry of the disk: 80 cylinders, 2 sides, 10 sectors of 512 bytes per track side.
inline constexpr int kCylinders = 80;
inline constexpr int kSides = 2;
inline constexpr int kSectorsPerTrack = 10;
inline constexpr int kSectorSize = 512;
inline constexpr std::size_t kTrackSideSize = std::size_t{kSectorsPerTrack} * kSectorSize;
inline constexpr std::size_t kCylinderSize = kTrackSideSize * kSides;
inline constexpr std::size_t kImageSize = kCylinderSize * kCylinders;  // 819200
inline constexpr int kImageSectors = kCylinders * kSides * kSectorsPerTrack;  // 1600

// Track numbers as the disk operating systems write them: 0 to 79 on side 0,
// 128 to 207 on side 1 (128 plus the cylinder). Other values name no track.
using TrackNumber = int;
inline constexpr TrackNumber kSide1TrackBase = 128;
inline constexpr TrackNumber kLastSide0Track = kCylinders - 1;                     // 79
inline constexpr TrackNumber kLastSide1Track = kSide1TrackBase + kCylinders - 1;   // 207

// Sector numbers run from 1 to 10 within a track side; there is no sector 0.
using SectorNumber = int;

// The image block comes from calloc: a block this large is fresh zero pages from the system,
// so it is neither cleared byte by byte nor made resident before it is used.
struct FreeBytes {
  void operator()(std::uint8_t* bytes) const { std::free(bytes); }
};

struct DiskImage {
  std::unique_ptr<std::uint8_t[], FreeBytes> bytes;  // kImageSize bytes, allocated once per run
  bool loaded = false;                    // an image is present
  bool unsaved = false;                   // changed since last read or written
  // Whether the directory of a BDOS disk (a third system on the same format) is read as that
  // system reads it, 4 tracks whatever its byte 255 says. The one-shot commands do; the menu
  // reads every disk by byte 255 alone.
  bool recognise_bdos = false;
};

// Allocates the image block (cleared to zero); returns false when memory cannot be had.
bool allocate_image(DiskImage& disk);

// The same for a block that thousands of images are read into one after another: one large
// page where the host gives one (host/host_memory.h).
bool allocate_batch_image(DiskImage& disk);

// The whole image as one span.
std::span<std::uint8_t, kImageSize> image_bytes(DiskImage& disk);
std::span<const std::uint8_t, kImageSize> image_bytes(const DiskImage& disk);

// True when (track, sector) names a sector of the image.
bool is_sector(TrackNumber track, SectorNumber sector);

// The 512 bytes of one sector, or an empty span when (track, sector) names no sector.
// This is the only way into the image by track and sector: damaged directory data
// can never address bytes outside it.
std::span<std::uint8_t> sector_bytes(DiskImage& disk, TrackNumber track, SectorNumber sector);
std::span<const std::uint8_t> sector_bytes(const DiskImage& disk, TrackNumber track,
                                           SectorNumber sector);

// The position of a sector's first byte within the image; only for positions is_sector accepts.
std::size_t sector_position(TrackNumber track, SectorNumber sector);
