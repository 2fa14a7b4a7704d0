// What the track forms (HFE, Teledisk, ImageDisk) share. Each holds a disk as its tracks were
// read, sector by sector with the ID each sector carries, so a sector can be missing, unread
// or read with a CRC error. Their sectors are placed into the image by cylinder, side and id;
// what is missing or damaged is named by track and sector; and a change is written back into
// the sectors of the tracks the file holds whole, the rest of the file kept as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/result.h"
#include "image/form_layout.h"

// No track form's file is read past this many bytes, and no file decodes to more sector data:
// an image of this disk in any of them is 2 MB at most.
inline constexpr std::size_t kMostTrackFileBytes = std::size_t{16} << 20;

// What is wrong with a sector of the image in a track form's file.
enum class SectorFault {
  kMissing,  // no ID field names it: it reads as zero
  kNoData,   // its ID was read but no data was kept: it reads as zero
  kBadCrc,   // its data was read with a CRC error (or fails the file's own check): read as it is
  kDeleted,  // its data carries a deleted-data mark: read as it is
};

struct SectorDamage {
  TrackNumber track = 0;
  SectorNumber sector = 0;
  SectorFault fault = SectorFault::kMissing;
  bool operator==(const SectorDamage&) const = default;
};

// A sector as a track of a file holds it.
struct TrackSector {
  int cylinder = 0;  // C, H and R of its ID field
  int head = 0;
  int id = 0;
  std::size_t size = kSectorSize;  // of its data, as its ID field says
  bool has_data = true;
  std::vector<std::uint8_t> data;  // size bytes when has_data
  bool bad_crc = false;
  bool deleted = false;
  bool odd = false;  // anything else this file system never writes (FM, a made-up ID, ...)
};

// A track of the file: the physical cylinder and side it was read from, and its sectors in the
// order the file lists them.
struct FileTrack {
  int cylinder = 0;
  int side = 0;
  bool odd = false;  // the track as a whole is not this disk's recording (FM, say)
  std::vector<TrackSector> sectors;
};

// The image a file's tracks hold.
struct PlacedTracks {
  std::vector<std::uint8_t> image;  // kImageSize bytes, zero where nothing is held
  // Tracks that are not ten good 512-byte sectors numbered 1 to 10: read for what they hold,
  // never written. Sorted.
  std::vector<TrackNumber> odd_tracks;
  std::vector<SectorDamage> damage;  // by track, then sector
  // For each sector of the image, by index: where in the list of tracks it came from (track
  // and sector positions); -1 for a sector that none holds.
  struct Source {
    int track = -1;
    int sector = -1;
  };
  std::vector<Source> sources;
};

// Places the sectors of the tracks: the first of each id on its own cylinder wins. A Failure
// (naming the form) when a track beyond cylinder 79 holds any sector: this disk has no room
// for it, and it would be lost unseen.
Result<PlacedTracks> place_tracks(const std::vector<FileTrack>& tracks, const std::string& form);

// The sectors of the image the file's sectors hold that image changes (on tracks it holds
// whole), by index.
std::vector<std::size_t> changed_sectors(const PlacedTracks& placed,
                                         std::span<const std::uint8_t, kImageSize> image);

// A finding's words for the damage: a whole track missing said once, every other sector on
// its own. error is false for what is only unusual (a deleted-data mark).
struct DamageText {
  SectorFault fault;
  bool whole_track;  // every sector of the track is missing, said once
  bool error;
  std::string text;
};
std::vector<DamageText> damage_texts(const std::vector<SectorDamage>& damage);

// A file of a track form, decoded. It keeps a view of the file's bytes, which its reader owns.
class TrackFile {
 public:
  virtual ~TrackFile() = default;
  const PlacedTracks& placed() const { return placed_; }
  // The file with its sectors holding image's: the file as it is when nothing changed, every
  // other byte kept otherwise. Changes lie only on tracks the file holds whole (the caller
  // refuses the rest); a Failure when one still cannot be written.
  virtual Result<std::vector<std::uint8_t>> encode(
      std::span<const std::uint8_t, kImageSize> image) const = 0;

 protected:
  PlacedTracks placed_;
};

// The track form the first bytes are the signature of, if any.
std::optional<ImageLayout> track_form_of(std::span<const std::uint8_t> first_bytes);
bool is_track_form(ImageLayout layout);
// Decodes a whole file of that form; bytes must outlive what is returned.
Result<std::unique_ptr<TrackFile>> read_track_file(ImageLayout layout,
                                                   std::span<const std::uint8_t> bytes);
// A new file of that form holding image, every track written as this disk's format lays it.
std::vector<std::uint8_t> new_track_file(ImageLayout layout,
                                         std::span<const std::uint8_t, kImageSize> image);

// The id of the sector at physical position p of a track of cylinder c, as this disk's
// format lays it out: a skew of one sector per cylinder, the same on both sides.
inline int skewed_id(int cylinder, int position) {
  return (position - cylinder % kSectorsPerTrack + kSectorsPerTrack) % kSectorsPerTrack + 1;
}
