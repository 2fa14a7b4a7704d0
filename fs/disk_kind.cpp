// Telling a disk of another kind from one of these systems, damaged or not.
#include "fs/disk_kind.h"

#include <string>

#include "fs/directory.h"
#include "fs/file_info.h"
#include "fs/layout.h"

namespace {

constexpr const char* kNotOurs = "not a SAMDOS or MasterDos disk: ";
constexpr int kTracks = kCylinders * kSides;

// What a form that lists each track's sectors says of a disk none of whose tracks is whole.
std::string shape_text(const TrackShapes& shapes) {
  if (shapes.formatted == 0) return "none of its tracks is formatted";
  bool other_size = shapes.sector_size && *shapes.sector_size != kSectorSize;
  if (shapes.sectors && (*shapes.sectors != kSectorsPerTrack || other_size)) {
    std::string text = "its tracks hold " + std::to_string(*shapes.sectors) + " sector" +
                       (*shapes.sectors == 1 ? "" : "s");
    if (other_size) text += " of " + std::to_string(*shapes.sector_size) + " bytes";
    return text;
  }
  return "none of its tracks holds the ten 512-byte sectors numbered 1 to 10 of these systems";
}

// Whether an entry could be one of these systems' files: of a type they define (a directory
// owning no sectors); or of a type a third system defines, kept as found, starting on a data
// sector and owning at most as many sectors as a disk has. An erased entry has lost its type
// and is judged by where it starts alone.
bool could_be_a_file(EntryView entry) {
  bool starts_on_data = map_position(entry_first_track(entry), entry_first_sector_number(entry))
                            .has_value();
  if (entry_status(entry) == kStatusFree) return starts_on_data;
  std::uint8_t type = entry_type(entry);
  if (type == kTypeDirectory) return entry_sector_count(entry) == 0;
  if (known_type_name(type) != nullptr) return true;
  int sectors = entry_sector_count(entry);
  return starts_on_data && sectors >= 1 && sectors <= kMapPositions;
}

}  // namespace

Status judge_disk_kind(const DiskImage& disk, const ImageForm* form) {
  if (form != nullptr && form->track_shapes && form->track_shapes->whole == 0 &&
      form->odd_tracks.size() == static_cast<std::size_t>(kTracks))
    return fail(DiskKindFault::kTracksOfAnotherShape, kNotOurs + shape_text(*form->track_shapes));
  int in_use = 0;
  bool ours = false;
  each_directory_slot(disk, [&](EntryView entry, int) {
    if (is_end_of_directory(entry)) return false;
    in_use += entry_status(entry) != kStatusFree;
    ours = could_be_a_file(entry);
    return !ours;
  });
  if (in_use == 0 || ours) return {};
  return fail(DiskKindFault::kNoFileOfTheirs,
              kNotOurs + (in_use == 1 ? std::string("the one entry in its directory is no file")
                                      : "none of the " + std::to_string(in_use) +
                                            " entries in its directory is a file") +
                  " of theirs");
}
