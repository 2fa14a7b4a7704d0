// The file-system invariants that every change made by the program keeps.
#include "tests/support/image_invariants.h"

#include <string>

#include "fs/allocation.h"
#include "fs/directory.h"
#include "fs/foreign_files.h"
#include "fs/names.h"

namespace {

// Goes through the directory in slot order and gathers a line of text for each broken rule, so one
// pass can report several. A shared sector map starts with the directory's extra sectors and grows
// by the map of each in-use entry, so an overlap is reported against the later slot. Each of those
// entries then has its chain followed link by link and compared with its own map, count and
// length.
std::string name_of(EntryView entry) {
  std::span<const std::uint8_t> name = trimmed_name(entry_name(entry));
  return std::string(name.begin(), name.end());
}

// The chain of one file, against its map, sector count and length.
void check_chain(DiskImage& disk, DirectoryEntry entry, std::vector<std::string>& faults) {
  std::string name = name_of(entry);
  int count = entry_sector_count(entry);
  std::uint64_t needed = file_sector_count(entry_length(entry));
  if (static_cast<std::uint64_t>(count) != needed)
    faults.push_back(name + ": sector count " + std::to_string(count) + ", length needs " +
                     std::to_string(needed));
  if (map_sector_count(entry) != count)
    faults.push_back(name + ": map has " + std::to_string(map_sector_count(entry)) +
                     " sectors, count says " + std::to_string(count));
  // Positions already visited, so a chain that loops ends at its first repeat.
  SectorMap seen{};
  TrackNumber track = entry[kEntryFirstTrack];
  SectorNumber sector = entry[kEntryFirstSector];
  for (int i = 0; i < count; ++i) {
    std::optional<int> position = map_position(track, sector);
    std::span<std::uint8_t> bytes = sector_bytes(disk, track, sector);
    // Tested first, because the map tests below dereference the position.
    if (!position || bytes.empty()) {
      faults.push_back(name + ": chain leaves the data sectors");
      return;
    }
    // With the count equal to the map's, visiting that many different mapped sectors means the
    // chain covers the map exactly.
    if (!map_test(entry_map(entry), *position) || map_test(seen, *position)) {
      faults.push_back(name + ": chain visits a sector outside its map or twice");
      return;
    }
    map_set(seen, *position);
    // Only the first sector of a chain carries the file header.
    if (i == 0 && (bytes[kHeaderType] != entry_type(entry) ||
                   read_le16(bytes, kHeaderLengthRemainder) !=
                       read_le16(entry, kEntryLengthRemainder) ||
                   bytes[kHeaderLengthPages] != entry[kEntryLengthPages]))
      faults.push_back(name + ": header and entry disagree");
    track = bytes[kLinkTrack];
    sector = bytes[kLinkSector];
  }
  // With a count of 0 the loop never runs, and this tests the entry's own first sector address.
  if (track != 0 || sector != 0) faults.push_back(name + ": last sector links on");
}

}  // namespace

std::vector<std::string> invariant_faults(DiskImage& disk) {
  std::vector<std::string> faults;
  // A directory longer than 4 tracks goes on from track 4 sector 2 to the end of its last
  // track; those sectors belong to no file.
  SectorMap taken{};
  // With 5 directory tracks the end is 1 * 10, so positions 1 to 9 are taken; with 4 it is 0 and
  // nothing is.
  int directory_end = (directory_tracks(disk) - kBaseDirectoryTracks) * kSectorsPerTrack;
  for (int position = 1; position < directory_end; ++position) map_set(taken, position);
  for (int index = 0; index < slot_count(disk); ++index) {
    if (is_data_sector_slot(disk, index)) continue;
    DirectoryEntry entry = directory_slot(disk, index);
    if (entry_status(entry) == kStatusFree) continue;
    std::span<const std::uint8_t, kSectorMapSize> map = entry_map(entry);
    for (std::size_t i = 0; i < kSectorMapSize; ++i) {
      if ((taken[i] & map[i]) != 0) {
        faults.push_back(name_of(entry) + ": map overlaps another file or the directory");
        break;
      }
    }
    // Merged only after the comparison, or the entry would overlap itself.
    for (std::size_t i = 0; i < kSectorMapSize; ++i) taken[i] |= map[i];
    check_chain(disk, entry, faults);
  }
  return faults;
}
