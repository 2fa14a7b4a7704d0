// Reading the directory tracks, the boot sector or the whole of an image.
#include "fs/image_parts.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstring>
#include <utility>

#include "fs/directory.h"
#include "fs/disk_kind.h"
#include "fs/entry_fields.h"
#include "fs/foreign_files.h"
#include "fs/geometry.h"
#include "fs/layout.h"

namespace {

// The boot sector is the first data sector, track 4 sector 1, where is_bootable looks; on a
// directory longer than 4 tracks it is part of the directory's tracks.
constexpr TrackNumber kBootTrack = kMapFirstTrack;
constexpr SectorNumber kBootSector = 1;
// The files' sectors are read in runs that take in gaps of fewer sectors than two track sides.
constexpr std::size_t kGapSectors = 2 * kSectorsPerTrack;

}  // namespace

void ImagePartReader::clear_left_over(DiskImage& disk, const std::vector<Range>& before) {
  auto clear = [&](std::size_t from, std::size_t to) {
    if (from < to) std::memset(disk.bytes.get() + from, 0, to - from);
  };
  // The ranges read now come in order of their offsets and do not overlap: clear the parts of
  // each earlier range that lie between them.
  for (const Range& range : before) {
    std::size_t at = range.offset;
    std::size_t end = range.offset + range.size;
    for (const Range& now : filled_) {
      if (now.offset >= end) break;
      clear(at, now.offset);
      at = std::max(at, now.offset + now.size);
    }
    clear(at, end);
  }
}

Status ImagePartReader::read(ImageReader& image, ImagePart part, DiskImage& disk) {
  if (!disk.bytes && !allocate_batch_image(disk)) return fail("not enough memory for an image");
  disk.loaded = false;
  disk.unsaved = false;
  disk.recognise_bdos = true;
  std::vector<Range> before = std::exchange(filled_, {});
  Status read = read_part(image, part, disk);
  // The files' sectors come in no order of their places: side 1 of the directory's cylinders
  // lies between its tracks, and a chain goes where its links lead.
  std::sort(filled_.begin(), filled_.end(),
            [](const Range& a, const Range& b) { return a.offset < b.offset; });
  // A disk of another kind is not one of these systems' to be read on.
  if (read) read = judge_disk_kind(disk, &image.form());
  clear_left_over(disk, before);
  disk.loaded = read.ok();
  return read;
}

Status ImagePartReader::read_range(ImageReader& image, DiskImage& disk, std::size_t offset,
                                  std::size_t size) {
  // Each range is marked as filled before it is read, so that a read that fails part-way is
  // cleared later too.
  filled_.push_back(Range{offset, size});
  return image.read(offset, std::span(disk.bytes.get() + offset, size));
}

Status ImagePartReader::read_file_sectors(ImageReader& image, DiskImage& disk,
                                          int directory_tracks) {
  // Sectors by their places in the image (sector_position / kSectorSize).
  auto place = [](TrackNumber track, SectorNumber sector) {
    return sector_position(track, sector) / kSectorSize;
  };
  std::bitset<kImageSectors> read, wanted;
  for (TrackNumber track = 0; track < directory_tracks; ++track)
    for (SectorNumber sector = 1; sector <= kSectorsPerTrack; ++sector) read.set(place(track, sector));
  const int slots = slot_count(disk);
  for (int index = 0; index < slots; ++index) {
    EntryView entry = directory_slot(disk, index);
    if (entry_status(entry) == kStatusFree) continue;
    // Eight bytes of the map at a time, most of it zero; bit n of byte k is position 8k + n.
    std::span<const std::uint8_t, kSectorMapSize> map = entry_map(entry);
    for (std::size_t byte = 0; byte < map.size(); byte += 8) {
      std::uint64_t bits = 0;
      for (std::size_t k = 0; k < 8 && byte + k < map.size(); ++k)
        bits |= std::uint64_t{map[byte + k]} << (8 * k);
      for (; bits != 0; bits &= bits - 1) {
        auto [track, sector] = map_position_sector(static_cast<int>(byte * 8) + std::countr_zero(bits));
        if (is_sector(track, sector)) wanted.set(place(track, sector));
      }
    }
  }
  wanted &= ~read;
  // The sectors the maps name in runs, each taking in the gaps of fewer than kGapSectors
  // between them that were not read already: a file along side 0 has side 1 of each cylinder
  // between its tracks, and a read costs more than copying that much more.
  for (std::size_t at = 0; at < kImageSectors; ++at) {
    if (!wanted.test(at)) continue;
    std::size_t end = at + 1;
    for (std::size_t next = end; next < kImageSectors && !read.test(next) && next - end < kGapSectors; ++next)
      if (wanted.test(next)) end = next + 1;
    if (Status got = read_range(image, disk, at * kSectorSize, (end - at) * kSectorSize); !got)
      return got;
    for (std::size_t taken = at; taken < end; ++taken) read.set(taken);
    at = end - 1;
  }
  // Then each chain, for the sectors a damaged one reaches outside the maps. A chain that meets
  // a sector an earlier one passed goes on as that one did, so every sector is passed once.
  std::bitset<kImageSectors> passed;
  for (int index = 0; index < slots; ++index) {
    EntryView entry = directory_slot(disk, index);
    if (entry_status(entry) == kStatusFree || !data_layout(entry).chained) continue;
    TrackNumber track = entry_first_track(entry);
    SectorNumber sector = entry_first_sector_number(entry);
    while (is_sector(track, sector) && !passed.test(place(track, sector))) {
      std::size_t here = place(track, sector);
      passed.set(here);
      if (!read.test(here)) {
        read.set(here);
        if (Status got = read_range(image, disk, here * kSectorSize, kSectorSize); !got) return got;
      }
      std::span<const std::uint8_t> bytes = sector_bytes(std::as_const(disk), track, sector);
      track = bytes[kLinkTrack];
      sector = bytes[kLinkSector];
    }
  }
  return {};
}

Status ImagePartReader::read_part(ImageReader& image, ImagePart part, DiskImage& disk) {
  auto read_range_of_image = [&](std::size_t offset, std::size_t size) {
    return read_range(image, disk, offset, size);
  };
  if (part == ImagePart::kWhole) {
    filled_.push_back(Range{0, kImageSize});
    return image.read_whole(image_bytes(disk));
  }

  // The first track holds the first slot, whose bytes say how many tracks the directory has.
  // Track t of side 0 lies between track t - 1 of side 1 and track t of side 1, so each
  // directory track is a range of its own.
  if (Status read = read_range_of_image(sector_position(0, 1), kTrackSideSize); !read) return read;
  int tracks = directory_tracks(disk);
  for (TrackNumber track = 1; track < tracks; ++track)
    if (Status read = read_range_of_image(sector_position(track, 1), kTrackSideSize); !read)
      return read;
  if (part == ImagePart::kFiles)
    if (Status read = read_file_sectors(image, disk, tracks); !read) return read;
  if (part == ImagePart::kDirectoryAndBoot && tracks <= kBootTrack)
    if (Status read = read_range_of_image(sector_position(kBootTrack, kBootSector), kSectorSize);
        !read)
      return read;
  // Whether the content agrees with the order the name gives, from the first tracks only, and
  // from what they hold already wherever it settles that.
  image.look_at_order([&](std::size_t offset, std::span<std::uint8_t> into) {
    bool read = std::ranges::any_of(filled_, [&](const Range& range) {
      return range.offset <= offset && offset + into.size() <= range.offset + range.size;
    });
    if (read) std::memcpy(into.data(), disk.bytes.get() + offset, into.size());
    return read;
  });
  return {};
}
