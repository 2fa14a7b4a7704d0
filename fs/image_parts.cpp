// Reading the directory tracks, the boot sector or the whole of an image.
#include "fs/image_parts.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "fs/directory.h"
#include "fs/disk_kind.h"
#include "fs/layout.h"

namespace {

// The boot sector is the first data sector, track 4 sector 1, where is_bootable looks; on a
// directory longer than 4 tracks it is part of the directory's tracks.
constexpr TrackNumber kBootTrack = kMapFirstTrack;
constexpr SectorNumber kBootSector = 1;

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
  // A disk of another kind is not one of these systems' to be read on.
  if (read) read = judge_disk_kind(disk, &image.form());
  clear_left_over(disk, before);
  disk.loaded = read.ok();
  return read;
}

Status ImagePartReader::read_part(ImageReader& image, ImagePart part, DiskImage& disk) {
  // Each range is marked as filled before it is read, so that a read that fails part-way is
  // cleared later too.
  auto read_range_of_image = [&](std::size_t offset, std::size_t size) {
    filled_.push_back(Range{offset, size});
    return image.read(offset, std::span(disk.bytes.get() + offset, size));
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
  if (part == ImagePart::kDirectoryAndBoot && tracks <= kBootTrack)
    if (Status read = read_range_of_image(sector_position(kBootTrack, kBootSector), kSectorSize);
        !read)
      return read;
  // Whether the content agrees with the order the name gives, from the first tracks only.
  image.look_at_order();
  return {};
}
