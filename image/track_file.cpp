// Placing a track form's sectors into the image, the words for its damage, and the choice of
// the form's reader and writer.
#include "image/track_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "image/form_hfe.h"
#include "image/form_imd.h"
#include "image/form_td0.h"

namespace {

// Lays the sectors of a track form's file into a flat image, and keeps beside it where each came
// from and what was wrong with it. place_tracks picks one file track for each cylinder and side
// and has place_track copy its sectors; tracks that depart from the disk's plain format are listed
// as odd and their sectors lose their source. changed_sectors relies on that to pass over them,
// and damage_texts relies on the damage being sorted by track. The last functions recognise a form
// by its first bytes and hand the work to that form's reader or writer.
TrackNumber track_number(int cylinder, int side) {
  return side == 0 ? cylinder : kSide1TrackBase + cylinder;
}

// Places one track's sectors; whether it is odd.
bool place_track(const FileTrack& track, int track_index, PlacedTracks& placed) {
  bool odd = track.odd || track.sectors.size() != static_cast<std::size_t>(kSectorsPerTrack);
  // Sector ids count from 1, so entry 0 is unused.
  std::array<bool, kSectorsPerTrack + 1> seen{};
  TrackNumber number = track_number(track.cylinder, track.side);
  for (std::size_t i = 0; i < track.sectors.size(); ++i) {
    const TrackSector& sector = track.sectors[i];
    // An ID that names another cylinder or a number out of range has no place in the image: it
    // makes the track odd and its data is not copied.
    bool fits = sector.id >= 1 && sector.id <= kSectorsPerTrack && sector.cylinder == track.cylinder;
    // The first sector with an id wins; a later one with the same id just makes the track odd.
    bool first = fits && !seen[static_cast<std::size_t>(sector.id)];
    odd = odd || !first || sector.odd || sector.size != kSectorSize || !sector.has_data ||
          sector.bad_crc || sector.deleted;
    if (!first) continue;
    seen[static_cast<std::size_t>(sector.id)] = true;
    std::size_t index = sector_index(track.cylinder, track.side, sector.id);
    // The file track's index and the sector's position within it, not its id, since sectors may
    // lie in any order on the track.
    placed.sources[index] = {track_index, static_cast<int>(i)};
    if (sector.has_data) {
      // A short sector leaves the rest of its place zero and a long one is cut, so the copy can't
      // run into the next sector.
      std::size_t count = std::min<std::size_t>({sector.size, sector.data.size(), kSectorSize});
      std::memcpy(&placed.image[index * kSectorSize], sector.data.data(), count);
    }
    // One fault is kept for a sector, the gravest first: one with both a bad CRC and a deleted
    // mark is told as a bad CRC.
    if (!sector.has_data) placed.damage.push_back({number, sector.id, SectorFault::kNoData});
    else if (sector.bad_crc) placed.damage.push_back({number, sector.id, SectorFault::kBadCrc});
    else if (sector.deleted) placed.damage.push_back({number, sector.id, SectorFault::kDeleted});
  }
  for (int id = 1; id <= kSectorsPerTrack; ++id) {
    if (seen[static_cast<std::size_t>(id)]) continue;
    odd = true;
    placed.damage.push_back({number, id, SectorFault::kMissing});
  }
  return odd;
}

std::string track_words(TrackNumber track) { return "track " + std::to_string(track); }

}  // namespace

// Fails when a track outside the disk's cylinders and sides holds sectors; an empty one there is
// skipped.
Result<PlacedTracks> place_tracks(const std::vector<FileTrack>& tracks, const std::string& form) {
  PlacedTracks placed;
  placed.image.assign(kImageSize, 0);
  placed.sources.assign(kImageSectors, {});
  // By cylinder and side: the file's track read there (the first, when it lists one twice).
  std::array<int, kCylinders * kSides> first{};
  // -1 means the file has no track for that place.
  first.fill(-1);
  std::vector<int> repeated;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const FileTrack& track = tracks[i];
    if (track.cylinder >= kCylinders || track.cylinder < 0 || track.side < 0 || track.side >= kSides) {
      if (!track.sectors.empty())
        return fail("a " + form + " image with data on cylinder " + std::to_string(track.cylinder) +
                    (track.side >= kSides ? " head " + std::to_string(track.side) : "") +
                    ", where this disk has 80 cylinders and 2 sides");
      continue;
    }
    int& slot = first[static_cast<std::size_t>(track.cylinder * kSides + track.side)];
    if (slot < 0) slot = static_cast<int>(i);
    else if (!track.sectors.empty()) repeated.push_back(slot);
  }
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    for (int side = 0; side < kSides; ++side) {
      int index = first[static_cast<std::size_t>(cylinder * kSides + side)];
      // Stands in for a track the file lacks: with no sectors, place_track reports each of its ids
      // as missing.
      FileTrack none;
      none.cylinder = cylinder;
      none.side = side;
      const FileTrack& track = index >= 0 ? tracks[static_cast<std::size_t>(index)] : none;
      // place_track stands first because || would skip it, and its copying, if the repeat test
      // were already true.
      bool odd = place_track(track, index, placed) || std::ranges::count(repeated, index) > 0;
      if (odd) placed.odd_tracks.push_back(track_number(cylinder, side));
    }
  }
  // The loop above goes cylinder by cylinder through both sides, so side 1's numbers come mixed
  // with side 0's. The binary search below needs them in order.
  std::ranges::sort(placed.odd_tracks);
  std::ranges::sort(placed.damage, [](const SectorDamage& a, const SectorDamage& b) {
    return a.track != b.track ? a.track < b.track : a.sector < b.sector;
  });
  // A sector whose track is odd is never written: it has no source to write to.
  for (std::size_t index = 0; index < kImageSectors; ++index)
    if (std::ranges::binary_search(placed.odd_tracks, track_of_index(index))) placed.sources[index] = {};
  return placed;
}

// Gives, in rising order, the indexes of sectors whose bytes differ from those placed. A sector
// without a source is left out even if it differs, so the list alone doesn't show that all changes
// can be written.
std::vector<std::size_t> changed_sectors(const PlacedTracks& placed,
                                         std::span<const std::uint8_t, kImageSize> image) {
  std::vector<std::size_t> changed;
  for (std::size_t index = 0; index < kImageSectors; ++index) {
    if (placed.sources[index].track < 0) continue;
    std::size_t at = index * kSectorSize;
    if (std::memcmp(&placed.image[at], image.data() + at, kSectorSize) != 0) changed.push_back(index);
  }
  return changed;
}

// Expects damage sorted by track and sector, as place_tracks leaves it; otherwise a wholly missing
// track would not form one run.
std::vector<DamageText> damage_texts(const std::vector<SectorDamage>& damage) {
  std::vector<DamageText> texts;
  for (std::size_t i = 0; i < damage.size();) {
    const SectorDamage& one = damage[i];
    // A track none of whose sectors is in the file is said once.
    std::size_t run = 0;
    while (i + run < damage.size() && damage[i + run].track == one.track &&
           damage[i + run].fault == SectorFault::kMissing)
      ++run;
    // Only a run of all ten sectors is folded into one text. With a shorter run, just the sector
    // at i is told now and the next pass counts again from the one after it.
    if (run == static_cast<std::size_t>(kSectorsPerTrack)) {
      texts.push_back({SectorFault::kMissing, true, true,
                       track_words(one.track) + " is not in the file: its ten sectors read as zero"});
      i += run;
      continue;
    }
    std::string sector = track_words(one.track) + " sector " + std::to_string(one.sector);
    switch (one.fault) {
      case SectorFault::kMissing:
        texts.push_back({SectorFault::kMissing, false, true, sector + " is missing from the file: it reads as zero"});
        break;
      case SectorFault::kNoData:
        texts.push_back({SectorFault::kNoData, false, true,
                         sector + " has no data in the file (its ID was read, its data was not): "
                                  "it reads as zero"});
        break;
      case SectorFault::kBadCrc:
        texts.push_back({SectorFault::kBadCrc, false, true,
                         sector + " was read with a CRC error: its data is as read, and may be wrong"});
        break;
      case SectorFault::kDeleted:
        // The third value is false for this fault alone: place_track gives it to sectors that have
        // data and no CRC error.
        texts.push_back({SectorFault::kDeleted, false, false,
                         sector + " carries a deleted-data mark: its data is read as it is"});
        break;
    }
    ++i;
  }
  return texts;
}

// The forms are tried in turn and the first that knows the bytes is taken; nothing is returned
// when none does.
std::optional<ImageLayout> track_form_of(std::span<const std::uint8_t> first_bytes) {
  if (std::optional<ImageLayout> hfe = hfe_form_of(first_bytes)) return hfe;
  if (starts_td0(first_bytes)) return ImageLayout::kTd0;
  if (starts_imd(first_bytes)) return ImageLayout::kImd;
  return std::nullopt;
}

bool is_track_form(ImageLayout layout) {
  return layout == ImageLayout::kHfe || layout == ImageLayout::kHfeV3 ||
         layout == ImageLayout::kTd0 || layout == ImageLayout::kImd;
}

Result<std::unique_ptr<TrackFile>> read_track_file(ImageLayout layout,
                                                   std::span<const std::uint8_t> bytes) {
  // Checked before a reader is chosen, so none of them is handed a file above the limit.
  if (bytes.size() > kMostTrackFileBytes)
    return fail("a file of " + std::to_string(bytes.size()) +
                " bytes, more than any image of this disk in a track form");
  switch (layout) {
    case ImageLayout::kHfe:
    case ImageLayout::kHfeV3: return read_hfe(bytes);
    case ImageLayout::kTd0: return read_td0(bytes);
    case ImageLayout::kImd: return read_imd(bytes);
    default: return fail("not a track form");
  }
}

// Builds a whole file from the image alone. Any layout not named here is written as IMD, so a
// caller should first make sure with is_track_form that it has a track form.
std::vector<std::uint8_t> new_track_file(ImageLayout layout,
                                         std::span<const std::uint8_t, kImageSize> image) {
  switch (layout) {
    case ImageLayout::kHfe: return new_hfe(image, false);
    case ImageLayout::kHfeV3: return new_hfe(image, true);
    case ImageLayout::kTd0: return new_td0(image);
    default: return new_imd(image);
  }
}
