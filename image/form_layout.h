// Where each sector of the image lies in the bytes of a form: what every form's reader and
// writer share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "image/disk_image.h"

// The ways the 819200 bytes of an image are laid out in a file.
enum class ImageLayout {
  kPlain,      // cylinder by cylinder, side 0 then side 1 of each
  kSideMajor,  // all of side 0, then all of side 1 (.img)
  kSad,        // a 22-byte header, then side-major
  kEdsk,       // an extended CPC disk file: a track table and a header for every track
  kDsk,        // the older CPC disk file, every track block the same size
  // The track forms (image/track_file.h): each sector found by its ID as the disk was read.
  kHfe,        // a floppy emulator's MFM cells of each track, v1
  kHfeV3,      // the same in v3, whose streams may hold opcodes
  kTd0,        // Teledisk, perhaps with its advanced compression
  kImd,        // ImageDisk
};

// A sector's place among a form's bytes; size is less than 512 where the form holds less of
// it (the rest reads as zero), 0 where it holds none.
struct SectorPlace {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
};

// What the tracks of a form that lists each track's sectors (EDSK, DSK) hold: enough to tell a
// disk of another kind, whose every track has another shape, from a copy-protected one of
// this kind, which has a few odd tracks among whole ones.
struct TrackShapes {
  int formatted = 0;  // tracks that list any sector
  int whole = 0;      // tracks that hold each of the sectors 1 to 10, all 512 bytes
  // The number of sectors every formatted track lists, and the size (128 << N) of every sector
  // listed, when they all agree.
  std::optional<int> sectors;
  std::optional<int> sector_size;
};

struct LayoutPlan {
  ImageLayout layout = ImageLayout::kPlain;
  // By the sector's index in the image: its offset in the plain order, divided by 512.
  std::vector<SectorPlace> sectors;
  // The tracks (as entries number them) that are not ten 512-byte sectors numbered 1 to 10
  // in the form: they are read for what they hold and never written.
  std::vector<TrackNumber> odd_tracks;
  std::optional<TrackShapes> shapes;  // for the forms that list each track's sectors
};

// The index of a sector of the image, and its track.
inline std::size_t sector_index(int cylinder, int side, int sector) {
  return (static_cast<std::size_t>(cylinder) * kSides + static_cast<std::size_t>(side)) *
             kSectorsPerTrack + static_cast<std::size_t>(sector - 1);
}
inline TrackNumber track_of_index(std::size_t index) {
  int track_side = static_cast<int>(index / kSectorsPerTrack);
  return track_side % kSides == 0 ? track_side / kSides : kSide1TrackBase + track_side / kSides;
}
