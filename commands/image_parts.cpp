// Reading the directory tracks, the boot sector or the whole of an image.
#include "commands/image_parts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "fs/directory.h"
#include "fs/layout.h"
#include "image/host_file.h"

namespace {

// The boot sector is the first data sector, track 4 sector 1, where is_bootable looks; on a
// directory longer than 4 tracks it is part of the directory's tracks.
constexpr TrackNumber kBootTrack = kMapFirstTrack;
constexpr SectorNumber kBootSector = 1;

}  // namespace

std::optional<InputFile> open_image_file(const std::string& path, std::string& error) {
  // The system would take the path only up to a zero byte, and open some other file.
  if (path.find('\0') != std::string::npos) {
    error = "cannot open: a host path has no zero byte";
    return std::nullopt;
  }
  errno = 0;
  std::optional<InputFile> input = open_input_file(path);
  if (!input) {
    error = "cannot open: " + errno_text(errno);
    return std::nullopt;
  }
  if (!input->length) {
    error = "not a disk image: not a regular file";
    return std::nullopt;
  }
  if (*input->length != kImageSize) {
    error = "not a disk image: " + std::to_string(*input->length) +
            " bytes, where an image has 819200";
    return std::nullopt;
  }
  return input;
}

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
  std::optional<InputFile> input = open_image_file(path, error);
  if (!input) return false;
  if (!disk.bytes && !allocate_batch_image(disk)) {
    error = "not enough memory for an image";
    return false;
  }
  disk.loaded = false;
  disk.unsaved = false;
  disk.recognise_bdos = true;
  std::vector<Range> before = std::exchange(filled_, {});
  bool read = read_part(*input, part, disk, error);
  clear_left_over(disk, before);
  disk.loaded = read;
  return read;
}

bool ImagePartReader::read_part(InputFile& input, ImagePart part, DiskImage& disk,
                                std::string& error) {
  // Each range is marked as filled before it is read, so that a read that fails part-way is
  // cleared later too.
  auto read_range_of_image = [&](std::size_t offset, std::size_t size) {
    filled_.push_back(Range{offset, size});
    errno = 0;
    if (read_range(input, offset, std::span(disk.bytes.get() + offset, size))) return true;
    error = "cannot read: " + errno_text(errno);
    return false;
  };
  if (part == ImagePart::kWhole) return read_range_of_image(0, kImageSize);

  // The first track holds the first slot, whose bytes say how many tracks the directory has.
  // Track t of side 0 lies between track t - 1 of side 1 and track t of side 1, so each
  // directory track is a range of its own.
  if (!read_range_of_image(sector_position(0, 1), kTrackSideSize)) return false;
  int tracks = directory_tracks(disk);
  for (TrackNumber track = 1; track < tracks; ++track) {
    if (!read_range_of_image(sector_position(track, 1), kTrackSideSize)) return false;
  }
  if (part == ImagePart::kDirectoryAndBoot && tracks <= kBootTrack)
    return read_range_of_image(sector_position(kBootTrack, kBootSector), kSectorSize);
  return true;
}
