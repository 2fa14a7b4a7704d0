// The consistency check: the directory, each file's chain, map, sector count and header, and
// the sectors two files claim.
#include "fs/check.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <map>

#include "fs/allocation.h"
#include "fs/foreign_files.h"

namespace {

constexpr int kSectorsPerCylinder = kSides * kSectorsPerTrack;

int sector_index(TrackNumber track, SectorNumber sector) {
  return static_cast<int>(sector_position(track, sector) / kSectorSize);
}

std::pair<TrackNumber, SectorNumber> index_sector(int index) {
  int cylinder = index / kSectorsPerCylinder;
  bool side1 = index / kSectorsPerTrack % kSides == 1;
  return {side1 ? kSide1TrackBase + cylinder : cylinder, index % kSectorsPerTrack + 1};
}

std::string number(std::int64_t value) { return std::to_string(value); }

std::string plural(std::int64_t count, const char* word) {
  return number(count) + " " + word + (count == 1 ? "" : "s");
}

// The findings of one file, each carrying its slot and name.
struct FileReport {
  const FileInfo& info;
  std::vector<Finding>& out;

  void add(Severity severity, const char* code, Message message) {
    out.push_back(Finding{.severity = severity,
                          .code = code,
                          .index = info.index,
                          .slot = info.slot,
                          .name = info.name,
                          .other_index = std::nullopt,
                          .message = std::move(message)});
  }
};

// Calls visit(index) for each sector of the set in index order, taking the set 64 bits at a
// time and stopping after the last, so that the empty stretches cost a word each.
template <typename Visit>
void each_sector_in(const SectorSet& set, Visit visit) {
  static const SectorSet kLowWord(~std::uint64_t{0});
  SectorSet rest = set;
  for (int base = 0; rest.any(); base += 64, rest >>= 64) {
    for (std::uint64_t word = (rest & kLowWord).to_ullong(); word != 0; word &= word - 1)
      visit(base + std::countr_zero(word));
  }
}

SectorSet map_sectors(DirectoryEntry entry) {
  SectorSet set;
  std::span<const std::uint8_t, kSectorMapSize> map = entry_map(entry);
  // A byte at a time, passing over the empty ones: most of a map is empty.
  for (std::size_t byte = 0; byte < kSectorMapSize; ++byte) {
    if (map[byte] == 0) continue;
    for (int bit = 0; bit < 8; ++bit) {
      int position = static_cast<int>(byte) * 8 + bit;
      if (!map_test(map, position)) continue;
      auto [track, sector] = map_sector(position);
      set.set(static_cast<std::size_t>(sector_index(track, sector)));
    }
  }
  return set;
}

SectorSet chain_sectors(const SectorList& sectors) {
  SectorSet set;
  for (auto [track, sector] : sectors) set.set(static_cast<std::size_t>(sector_index(track, sector)));
  return set;
}

SectorSet directory_sectors(const DiskImage& disk) {
  SectorSet set;
  for (int index = 0; index < kImageSectors; ++index) {
    auto [track, sector] = index_sector(index);
    if (is_directory_sector(disk, track, sector)) set.set(static_cast<std::size_t>(index));
  }
  return set;
}

// The first sector of `set` in map order (side 0 before side 1), then the directory's.
std::string first_of(const SectorSet& set) {
  for (int position = 0; position < kMapPositions; ++position) {
    auto [track, sector] = map_sector(position);
    if (set.test(static_cast<std::size_t>(sector_index(track, sector))))
      return sector_text(track, sector);
  }
  for (int index = 0; index < kImageSectors; ++index)
    if (set.test(static_cast<std::size_t>(index))) {
      auto [track, sector] = index_sector(index);
      return sector_text(track, sector);
    }
  return "";
}

Finding disk_finding(Severity severity, const char* code, std::string message) {
  Finding finding;
  finding.severity = severity;
  finding.code = code;
  finding.message = {std::move(message)};
  return finding;
}

void check_directory_size(const DiskImage& disk, std::vector<Finding>& out) {
  std::uint8_t kind = disk.bytes[kEntryKind];
  if (kind == kSamdosKind || (disk.recognise_bdos && is_bdos_disk(disk))) return;
  int asked = kBaseDirectoryTracks + kind;
  if (asked <= kMostMasterDosDirectoryTracks) return;
  out.push_back(disk_finding(
      Severity::kError, "directory_too_long",
      "byte 255 of the first entry asks for " + number(asked) + " directory tracks, more than the " +
          number(kMostMasterDosDirectoryTracks) + " allowed; read as " +
          number(directory_tracks(disk))));
}

void check_free_space(DiskImage& disk, std::vector<Finding>& out) {
  int listed = listed_free_sectors(disk);
  int mapped = free_sector_count(used_sector_map(disk));
  if (listed == mapped) return;
  out.push_back(disk_finding(Severity::kWarning, "free_space_differs",
                            "the sector counts of the entries leave " + plural(listed, "sector") +
                                " free, the sector maps " + number(mapped)));
}

void check_header(DiskImage& disk, const FileInfo& info, DirectoryEntry entry, FileReport& report) {
  std::span<const std::uint8_t> first =
      sector_bytes(disk, entry[kEntryFirstTrack], entry[kEntryFirstSector]);
  HeaderFields header = read_header(first);
  std::string text;
  auto differs = [&](const char* field, std::int64_t in_header, std::int64_t in_entry) {
    if (in_header == in_entry) return;
    if (!text.empty()) text += "; ";
    text += std::string("the header's ") + field + " is " + std::to_string(in_header) +
            ", the entry's " + std::to_string(in_entry);
  };
  differs("type", header.type, info.type);
  differs("length", header.length, info.length);
  differs("start", header.start, info.start.value_or(0));
  if (!text.empty()) report.add(Severity::kWarning, "header_differs", {text});
}

// The chain against the length, the directory, the map and the sector count, as the walk
// found them.
void check_chain(const FileWalk& file, const SectorSet& directory, FileReport& report) {
  auto [stop_track, stop_sector] = file.chain_stop;
  if (file.chain_end == ChainWalk::End::kBadFirst) {
    report.add(Severity::kError, "first_sector_invalid",
               {"the first sector, track " + number(stop_track) + " sector " + number(stop_sector) +
                ", is not on the disk"});
    return;
  }
  if (file.into_directory)
    report.add(Severity::kError, "chain_in_directory",
               {"the chain runs into the directory at " +
                sector_text(file.into_directory->first, file.into_directory->second)});
  std::uint64_t needed = file.needed;
  std::uint64_t have = file.chain_length;
  auto [last_track, last_sector] = file.chain_last;
  std::string bad_link = "the link after " + sector_text(last_track, last_sector) +
                         " names no sector (track " + number(stop_track) + " sector " +
                         number(stop_sector) + ")";
  std::string loop = "the chain loops back to " + sector_text(stop_track, stop_sector);
  std::string counts = "the chain has " + plural(static_cast<std::int64_t>(have), "sector") +
                       " where the length needs " + number(static_cast<std::int64_t>(needed));
  if (have < needed) {
    switch (file.chain_end) {
      case ChainWalk::End::kBadLink:
        report.add(Severity::kError, "link_invalid", {bad_link + "; " + counts});
        break;
      case ChainWalk::End::kLoop:
        report.add(Severity::kError, "chain_loop", {loop + "; " + counts});
        break;
      default:
        report.add(Severity::kError, "chain_short",
                   {"the chain ends after " + plural(static_cast<std::int64_t>(have), "sector") +
                    " where the length needs " + number(static_cast<std::int64_t>(needed))});
    }
    return;
  }
  if (file.chain_end == ChainWalk::End::kBadLink)
    report.add(Severity::kWarning, "chain_not_ended", {"past the length, " + bad_link});
  else if (file.chain_end == ChainWalk::End::kLoop)
    report.add(Severity::kWarning, "chain_not_ended", {"past the length, " + loop});
  else if (have > needed)
    report.add(Severity::kWarning, "chain_long",
               {"the chain goes on past the length: it has " +
                plural(static_cast<std::int64_t>(have), "sector") + " where the length needs " +
                number(static_cast<std::int64_t>(needed))});

  SectorSet missing = chain_not_in_map(file, directory);
  SectorSet extra = map_not_on_chain(file);
  if (missing.any())
    report.add(Severity::kError, "map_missing",
               {plural(static_cast<std::int64_t>(missing.count()), "sector") + " of the chain, from " + first_of(missing) +
                ", not in the map, where a new file may take them"});
  if (extra.any())
    report.add(Severity::kWarning, "map_extra",
               {plural(static_cast<std::int64_t>(extra.count()), "sector") + " in the map, from " + first_of(extra) +
                ", not on the chain"});
  if (static_cast<std::uint64_t>(file.info.sectors) != have)
    report.add(Severity::kWarning, "sector_count_differs",
               {"the sector count is " + number(file.info.sectors) + ", the chain has " +
                number(static_cast<std::int64_t>(have))});
}

// A file's map and, for a type with one, its chain.
FileWalk walk_file(DiskImage& disk, FileInfo info, bool after_end, const SectorSet& directory) {
  FileWalk file;
  file.info = std::move(info);
  file.after_end = after_end;
  DirectoryEntry entry = directory_slot(disk, file.info.index);
  file.rules = file_rules(file.info.type);
  file.in_map = map_sectors(entry);
  if (file.rules.chained) {
    ChainWalk chain = walk_chain(disk, entry[kEntryFirstTrack], entry[kEntryFirstSector]);
    file.chain_end = chain.end;
    file.chain_stop = chain.stop;
    file.chain_length = chain.sectors.size();
    if (!chain.sectors.empty()) file.chain_last = chain.sectors.back();
    for (std::pair<TrackNumber, SectorNumber> sector : chain.sectors)
      if (directory.test(static_cast<std::size_t>(sector_index(sector.first, sector.second)))) {
        file.into_directory = sector;
        break;
      }
    file.needed = needed_sectors(file.rules, file.info.length);
    file.on_chain = chain_sectors(chain.sectors);
  }
  return file;
}

DosName folded(const DosName& name) {
  DosName result = name;
  for (unsigned char& c : result) c = fold_letter(c);
  return result;
}

// Each sector claimed by two files is reported once, for the later file with the first file
// that claimed it; so the work is bounded by files x sectors whatever the maps hold.
void check_cross_links(const DiskWalk& walk, std::vector<Finding>& out) {
  struct Shared {
    std::size_t count = 0;
    int first = -1;
  };
  std::map<std::pair<std::size_t, std::size_t>, Shared> pairs;
  Shared* run = nullptr;  // of the pair met last: a file's shared sectors come in runs
  std::pair<std::size_t, std::size_t> last{};
  for_each_shared_sector(walk, [&](int index, std::size_t first, std::size_t later) {
    if (run == nullptr || last != std::pair{first, later}) {
      last = {first, later};
      run = &pairs[last];
    }
    if (run->count++ == 0) run->first = index;
  });
  for (const auto& [pair, shared] : pairs) {
    const FileInfo& info = walk.files[pair.second].info;
    const FileInfo& other = walk.files[pair.first].info;
    auto [track, sector] = index_sector(shared.first);
    out.push_back(Finding{.severity = Severity::kError,
                          .code = "cross_linked",
                          .index = info.index,
                          .slot = info.slot,
                          .name = info.name,
                          .other_index = other.index,
                          .message = {"shares " + plural(static_cast<std::int64_t>(shared.count), "sector") + ", from " +
                                          sector_text(track, sector) + ", with ",
                                      other.name}});
  }
}

}  // namespace

const char* severity_name(Severity severity) {
  switch (severity) {
    case Severity::kError: return "error";
    case Severity::kWarning: return "warning";
    case Severity::kNote: break;
  }
  return "note";
}

// Types 1 to 13 belong to another computer's disk system: their header, if any, is not this
// system's, and types 8 and 12 are whole sectors in map order with no chain. Types 1 to 4 and
// 7 start their data after a 9-byte header of their own; the others at the first byte.
FileRules file_rules(std::uint8_t type) {
  if (!is_foreign_type(type)) return {};
  DataLayout layout = stored_layout(type, 0);
  return {.chained = layout.chained,
          .data_offset = layout.has_header ? kHeaderSize : 0,
          .has_header = false};
}

std::uint64_t needed_sectors(const FileRules& rules, std::uint64_t length) {
  return std::max<std::uint64_t>(1, (length + rules.data_offset + kSectorDataSize - 1) /
                                        kSectorDataSize);
}

ChainWalk walk_chain(const DiskImage& disk, TrackNumber track, SectorNumber sector) {
  ChainWalk walk;
  if (!is_sector(track, sector)) {
    walk.end = ChainWalk::End::kBadFirst;
    walk.stop = {track, sector};
    return walk;
  }
  SectorSet seen;
  // Every pass visits a sector not seen before, so there are at most 1600.
  for (;;) {
    seen.set(static_cast<std::size_t>(sector_index(track, sector)));
    walk.sectors.emplace_back(track, sector);
    std::span<const std::uint8_t> bytes = sector_bytes(disk, track, sector);
    TrackNumber next_track = bytes[kLinkTrack];
    SectorNumber next_sector = bytes[kLinkSector];
    if (next_track == 0 && next_sector == 0) return walk;
    walk.stop = {next_track, next_sector};
    if (!is_sector(next_track, next_sector)) {
      walk.end = ChainWalk::End::kBadLink;
      return walk;
    }
    if (seen.test(static_cast<std::size_t>(sector_index(next_track, next_sector)))) {
      walk.end = ChainWalk::End::kLoop;
      return walk;
    }
    track = next_track;
    sector = next_sector;
  }
}

bool is_directory_sector(const DiskImage& disk, TrackNumber track, SectorNumber sector) {
  if (track < kBaseDirectoryTracks) return true;
  int tracks = directory_tracks(disk);
  if (tracks <= kBaseDirectoryTracks) return false;
  std::optional<int> position = map_position(track, sector);
  return position && *position >= 1 && *position < (tracks - kBaseDirectoryTracks) * kSectorsPerTrack;
}

int listed_free_sectors(DiskImage& disk) {
  int tracks = directory_tracks(disk);
  // Track 4 sector 1 holds data, not directory, on a directory longer than 4 tracks.
  int free_sectors =
      (kCylinders * kSides - tracks) * kSectorsPerTrack + (tracks > kBaseDirectoryTracks);
  each_directory_slot(disk, [&](DirectoryEntry entry, int) {
    if (entry_status(entry) != kStatusFree)
      free_sectors -= entry_sector_count(entry);
    else if (is_end_of_directory(entry))
      return false;
    return true;
  });
  return free_sectors;
}

DiskWalk walk_disk(DiskImage& disk) {
  DiskWalk walk;
  walk.directory = directory_sectors(disk);
  std::size_t in_use = 0;  // counted first, so that the list is made once at its size
  each_directory_slot(disk, [&](DirectoryEntry entry, int) {
    in_use += entry_status(entry) != kStatusFree;
    return true;
  });
  walk.files.reserve(in_use);
  bool ended = false;
  int slot = 0;
  each_directory_slot(disk, [&](DirectoryEntry entry, int index) {
    if (entry_status(entry) != kStatusFree)
      walk.files.push_back(walk_file(disk, file_info(disk, index, slot), ended, walk.directory));
    else if (is_end_of_directory(entry))
      ended = true;
    ++slot;
    return true;
  });
  return walk;
}

SectorSet claimed_sectors(const FileWalk& file, const SectorSet& directory) {
  return (file.in_map | file.on_chain) & ~directory;
}

bool chain_covers_length(const FileWalk& file) {
  return file.rules.chained && file.chain_end != ChainWalk::End::kBadFirst &&
         file.chain_length >= file.needed;
}

bool chain_broken(const FileWalk& file) {
  return file.rules.chained && (!chain_covers_length(file) || file.into_directory);
}

SectorSet chain_not_in_map(const FileWalk& file, const SectorSet& directory) {
  if (!chain_covers_length(file)) return {};
  return file.on_chain & ~file.in_map & ~directory;
}

SectorSet map_not_on_chain(const FileWalk& file) {
  if (!chain_covers_length(file)) return {};
  return file.in_map & ~file.on_chain;
}

void for_each_shared_sector(const DiskWalk& walk,
                            const std::function<void(int, std::size_t, std::size_t)>& visit) {
  // Until the first shared sector, a word at a time: most disks have none. From there on,
  // sector by sector, with the first owner of each sector.
  std::vector<int> owner;
  SectorSet claimed_before;
  for (std::size_t file = 0; file < walk.files.size(); ++file) {
    SectorSet claimed = claimed_sectors(walk.files[file], walk.directory);
    if (owner.empty()) {
      if ((claimed & claimed_before).none()) {
        claimed_before |= claimed;
        continue;
      }
      owner.assign(kImageSectors, -1);
      for (std::size_t earlier = 0; earlier < file; ++earlier)
        each_sector_in(claimed_sectors(walk.files[earlier], walk.directory), [&](int index) {
          owner[static_cast<std::size_t>(index)] = static_cast<int>(earlier);
        });
    }
    each_sector_in(claimed, [&](int index) {
      int& first_owner = owner[static_cast<std::size_t>(index)];
      if (first_owner < 0)
        first_owner = static_cast<int>(file);
      else
        visit(index, static_cast<std::size_t>(first_owner), file);
    });
  }
}

std::vector<Finding> check_image(DiskImage& disk) {
  std::vector<Finding> findings;
  check_directory_size(disk, findings);
  check_free_space(disk, findings);
  DiskWalk walk = walk_disk(disk);
  std::map<DosName, int> first_named;  // folded name -> the slot of the first file so named
  for (const FileWalk& file : walk.files) {
    const FileInfo& info = file.info;
    DirectoryEntry entry = directory_slot(disk, info.index);
    FileReport report{info, findings};
    if (file.after_end)
      report.add(Severity::kWarning, "after_end_mark",
                 {"in use behind the end of the directory (slot " + number(info.slot) +
                  "), where the listing does not show it"});
    auto [named, first] = first_named.try_emplace(folded(info.name), info.slot);
    if (!first)
      report.add(Severity::kWarning, "duplicate_name",
                 {"has the same name as the file in slot " + number(named->second) +
                  ", which is the one found by name"});
    if (file.rules.chained) {
      check_chain(file, walk.directory, report);
      if (file.rules.has_header && is_sector(entry[kEntryFirstTrack], entry[kEntryFirstSector]))
        check_header(disk, info, entry, report);
    }
  }
  check_cross_links(walk, findings);
  return findings;
}

std::vector<int> sector_owners(DiskImage& disk) {
  std::vector<int> owners(kImageSectors, -1);
  for (const FileWalk& file : walk_disk(disk).files) {
    SectorSet held = file.in_map | file.on_chain;
    for (int index = 0; index < kImageSectors; ++index)
      if (held.test(static_cast<std::size_t>(index)) && owners[static_cast<std::size_t>(index)] < 0)
        owners[static_cast<std::size_t>(index)] = file.info.index;
  }
  return owners;
}

std::pair<TrackNumber, SectorNumber> numbered_sector(int number) { return index_sector(number); }

int sector_number(TrackNumber track, SectorNumber sector) { return sector_index(track, sector); }

bool has_problems(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.severity != Severity::kNote; });
}

std::string sector_text(TrackNumber track, SectorNumber sector) {
  return "track " + std::to_string(track) + " sector " + std::to_string(sector);
}

HeaderFields read_header(std::span<const std::uint8_t> first_sector) {
  return {.type = static_cast<std::uint8_t>(first_sector[kHeaderType] & kTypeMask),
          .length = first_sector[kHeaderLengthPages] * kPageSize +
                    read_le16(first_sector, kHeaderLengthRemainder),
          .start = static_cast<std::int32_t>((first_sector[kHeaderStartPage] & kPageMask) * kPageSize +
                                             read_le16(first_sector, kHeaderStartOffset)) -
                   static_cast<std::int32_t>(kPageSize)};
}

std::pair<TrackNumber, SectorNumber> map_sector(int position) {
  if (position < kSide0MapPositions)
    return {kMapFirstTrack + position / kSectorsPerTrack, position % kSectorsPerTrack + 1};
  position -= kSide0MapPositions;
  return {kSide1TrackBase + position / kSectorsPerTrack, position % kSectorsPerTrack + 1};
}
