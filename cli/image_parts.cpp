// Reading the directory tracks, the boot sector or the whole of an image.
#include "cli/image_parts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "cli/image_files.h"
#include "fs/directory.h"
#include "fs/layout.h"
#include "host/host_file.h"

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

bool ImagePartReader::read(const std::string& path, ImagePart part, DiskImage& disk,
                           std::string& error) {
  ImageReader image;
  return open_one_image(path, image, error) && read(image, part, disk, error);
}

bool ImagePartReader::read(ImageReader& image, ImagePart part, DiskImage& disk,
                           std::string& error) {
  if (!disk.bytes && !allocate_batch_image(disk)) {
    error = "not enough memory for an image";
    return false;
  }
  disk.loaded = false;
  disk.unsaved = false;
  disk.recognise_bdos = true;
  std::vector<Range> before = std::exchange(filled_, {});
  bool read = read_part(image, part, disk, error);
  clear_left_over(disk, before);
  disk.loaded = read;
  return read;
}

bool ImagePartReader::read_part(ImageReader& image, ImagePart part, DiskImage& disk,
                                std::string& error) {
  // Each range is marked as filled before it is read, so that a read that fails part-way is
  // cleared later too.
  auto read_range_of_image = [&](std::size_t offset, std::size_t size) {
    filled_.push_back(Range{offset, size});
    Status read = image.read(offset, std::span(disk.bytes.get() + offset, size));
    if (!read) error = read.failure().message;
    return read.ok();
  };
  if (part == ImagePart::kWhole) {
    filled_.push_back(Range{0, kImageSize});
    Status read = image.read_whole(image_bytes(disk));
    if (!read) error = read.failure().message;
    return read.ok();
  }

  // The first track holds the first slot, whose bytes say how many tracks the directory has.
  // Track t of side 0 lies between track t - 1 of side 1 and track t of side 1, so each
  // directory track is a range of its own.
  if (!read_range_of_image(sector_position(0, 1), kTrackSideSize)) return false;
  int tracks = directory_tracks(disk);
  for (TrackNumber track = 1; track < tracks; ++track) {
    if (!read_range_of_image(sector_position(track, 1), kTrackSideSize)) return false;
  }
  if (part == ImagePart::kDirectoryAndBoot && tracks <= kBootTrack &&
      !read_range_of_image(sector_position(kBootTrack, kBootSector), kSectorSize))
    return false;
  // Whether the content agrees with the order the name gives, from the first tracks only.
  image.look_at_order();
  return true;
}
