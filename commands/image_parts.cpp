// Reading the directory tracks, the boot sector or the whole of an image.
#include "commands/image_parts.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "fs/directory.h"
#include "fs/layout.h"
#include "image/host_file.h"

namespace {

// The boot sector is the first sector after the four tracks every directory has.
constexpr TrackNumber kBootTrack = kBaseDirectoryTracks;
constexpr SectorNumber kBootSector = 1;

std::string errno_text(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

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

void ImagePartReader::clear_filled(DiskImage& disk) {
  for (const Range& range : filled_) std::memset(disk.bytes.get() + range.offset, 0, range.size);
  filled_.clear();
}

bool ImagePartReader::read(const std::string& path, ImagePart part, DiskImage& disk,
                           std::string& error) {
  std::optional<InputFile> input = open_image_file(path, error);
  if (!input) return false;
  if (!disk.bytes && !allocate_image(disk)) {
    error = "not enough memory for an image";
    return false;
  }
  disk.loaded = false;
  disk.unsaved = false;
  disk.recognise_bdos = true;

  // Each range is marked as filled before it is read, so that a read that fails part-way is
  // cleared too. A whole read overwrites every byte and needs nothing cleared first.
  auto read_range_of_image = [&](std::size_t offset, std::size_t size) {
    filled_.push_back(Range{offset, size});
    errno = 0;
    if (read_range(*input, offset, std::span(disk.bytes.get() + offset, size))) return true;
    error = "cannot read: " + errno_text(errno);
    return false;
  };
  if (part == ImagePart::kWhole) {
    filled_.clear();
    if (!read_range_of_image(0, kImageSize)) return false;
    disk.loaded = true;
    return true;
  }
  clear_filled(disk);

  // The first track holds the first slot, whose bytes say how many tracks the directory has.
  // Track t of side 0 lies between track t - 1 of side 1 and track t of side 1, so each
  // directory track is a range of its own.
  if (!read_range_of_image(sector_position(0, 1), kTrackSideSize)) return false;
  int tracks = directory_tracks(disk);
  for (TrackNumber track = 1; track < tracks; ++track) {
    if (!read_range_of_image(sector_position(track, 1), kTrackSideSize)) return false;
  }
  if (part == ImagePart::kDirectoryAndBoot && tracks <= kBootTrack) {
    if (!read_range_of_image(sector_position(kBootTrack, kBootSector), kSectorSize)) return false;
  }
  disk.loaded = true;
  return true;
}
