// The one walk of the directory, the sector maps and the chains, which check, map, repair and
// undelete share.
#include "fs/disk_walk.h"

#include <algorithm>
#include <array>
#include <bit>

#include "fs/file_content.h"
#include "fs/foreign_files.h"

namespace {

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

// The lowest sector of a set that is not empty.
int lowest_sector_in(const SectorSet& set) {
  static const SectorSet kLowWord(~std::uint64_t{0});
  SectorSet rest = set;
  for (int base = 0;; base += 64, rest >>= 64)
    if (std::uint64_t word = (rest & kLowWord).to_ullong(); word != 0) return base + std::countr_zero(word);
}

SectorSet map_sectors(EntryView entry) {
  // The sector number of every map position, worked out once.
  static const std::array<std::uint16_t, kSectorMapSize * 8> kNumberAt = [] {
    std::array<std::uint16_t, kSectorMapSize * 8> numbers{};
    for (std::size_t position = 0; position < numbers.size(); ++position) {
      auto [track, sector] = map_position_sector(static_cast<int>(position));
      numbers[position] = static_cast<std::uint16_t>(sector_number(track, sector));
    }
    return numbers;
  }();
  SectorSet set;
  std::span<const std::uint8_t, kSectorMapSize> map = entry_map(entry);
  // A byte at a time, passing over the empty ones: most of a map is empty.
  for (std::size_t byte = 0; byte < kSectorMapSize; ++byte) {
    for (unsigned bits = map[byte]; bits != 0; bits &= bits - 1) {
      std::size_t position = byte * 8 + static_cast<std::size_t>(std::countr_zero(bits));
      set.set(kNumberAt[position]);
    }
  }
  return set;
}

SectorSet chain_sectors(const SectorList& sectors) {
  SectorSet set;
  for (auto [track, sector] : sectors) set.set(static_cast<std::size_t>(sector_number(track, sector)));
  return set;
}

SectorSet directory_sectors(const DiskImage& disk) {
  SectorSet set;
  for (int index = 0; index < kImageSectors; ++index) {
    auto [track, sector] = numbered_sector(index);
    if (is_directory_sector(disk, track, sector)) set.set(static_cast<std::size_t>(index));
  }
  return set;
}

// A compressed save's chain needs only the sectors of its stored bytes when they decode; a
// break before stored bytes that decode is its fault, as every reader meets it.
void take_compressed_save(FileWalk& file, const CompressedJudgement& judged) {
  file.compressed = true;
  if (std::optional<ChainFault> broken = judged.chain_break()) {
    file.needed = broken->needed;
    return;
  }
  file.needed = judged.save.sectors;
  if (std::optional<Failure> undecoded = judged.undecoded()) file.undecoded = undecoded->message;
}

// A file's map and, for a type with one, its chain.
FileWalk walk_file(const DiskImage& disk, FileInfo info, bool after_end, const SectorSet& directory) {
  FileWalk file;
  file.info = std::move(info);
  file.after_end = after_end;
  EntryView entry = directory_slot(disk, file.info.index);
  file.rules = file_rules(file.info.type);
  file.in_map = map_sectors(entry);
  if (file.rules.chained) {
    ChainWalk chain = walk_chain(disk, entry_first_track(entry), entry_first_sector_number(entry));
    file.chain_end = chain.end;
    file.chain_stop = chain.stop;
    file.chain_length = chain.sectors.size();
    if (!chain.sectors.empty()) file.chain_last = chain.sectors.back();
    for (std::pair<TrackNumber, SectorNumber> sector : chain.sectors)
      if (directory.test(static_cast<std::size_t>(sector_number(sector.first, sector.second)))) {
        file.into_directory = sector;
        break;
      }
    file.needed = needed_sectors(file.rules, file.info.length);
    if (std::optional<CompressedJudgement> judged = judge_compressed_save(disk, entry))
      take_compressed_save(file, *judged);
    file.fault = chain_fault(disk, chain, file.needed);
    file.on_chain = chain_sectors(chain.sectors);
  }
  return file;
}

}  // namespace

// Types 1 to 13 belong to another computer's disk system: their header, if any, is not this
// system's, and types 8 and 12 are whole sectors in map order with no chain. Types 1 to 4 and
// 7 start their data after a 9-byte header of their own; the others at the first byte.
FileRules file_rules(std::uint8_t type) {
  // A directory owns no sectors: its first sector is a placeholder, never read.
  if (type == kTypeDirectory) return {.chained = false, .data_offset = 0, .has_header = false};
  if (!is_foreign_type(type)) return {};
  DataLayout layout = stored_layout(type, 0);
  return {.chained = layout.chained,
          .data_offset = layout.has_header ? kHeaderSize : 0,
          .has_header = false};
}

std::uint64_t needed_sectors(const FileRules& rules, std::uint64_t length) {
  return chain_sector_count(length, rules.data_offset);
}

DiskWalk walk_disk(const DiskImage& disk) {
  DiskWalk walk;
  walk.directory = directory_sectors(disk);
  std::size_t in_use = 0;  // counted first, so that the list is made once at its size
  each_directory_slot(disk, [&](EntryView entry, int) {
    in_use += entry_status(entry) != kStatusFree;
    return true;
  });
  walk.files.reserve(in_use);
  bool ended = false;
  int slot = 0;
  each_directory_slot(disk, [&](EntryView entry, int index) {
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
  return file.rules.chained && (file.fault || file.into_directory);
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
  // Until the first shared sector, a word at a time: most disks have none. From there on, the
  // first owner of each sector, set once for each sector, and a visit for each shared one.
  std::vector<int> owner;
  SectorSet claimed_before;
  auto own = [&](const SectorSet& fresh, std::size_t file) {
    each_sector_in(fresh, [&](int index) { owner[static_cast<std::size_t>(index)] = static_cast<int>(file); });
  };
  for (std::size_t file = 0; file < walk.files.size(); ++file) {
    SectorSet claimed = claimed_sectors(walk.files[file], walk.directory);
    SectorSet shared = claimed & claimed_before;
    if (owner.empty()) {
      if (shared.none()) {
        claimed_before |= claimed;
        continue;
      }
      owner.assign(kImageSectors, -1);
      SectorSet before;
      for (std::size_t earlier = 0; earlier < file; ++earlier) {
        SectorSet theirs = claimed_sectors(walk.files[earlier], walk.directory);
        own(theirs & ~before, earlier);
        before |= theirs;
      }
    }
    each_sector_in(shared, [&](int index) {
      visit(index, static_cast<std::size_t>(owner[static_cast<std::size_t>(index)]), file);
    });
    own(claimed & ~claimed_before, file);
    claimed_before |= claimed;
  }
}

void for_each_shared_pair(
    const DiskWalk& walk,
    const std::function<void(std::size_t, std::size_t, std::size_t, int)>& visit) {
  // The sectors each file claimed first, kept from the first shared sector on; each later
  // file's shared sectors are taken from the first owners in turn until none is left.
  std::vector<SectorSet> first_claimed;
  SectorSet claimed_before;
  for (std::size_t file = 0; file < walk.files.size(); ++file) {
    SectorSet claimed = claimed_sectors(walk.files[file], walk.directory);
    SectorSet shared = claimed & claimed_before;
    if (first_claimed.empty()) {
      if (shared.none()) {
        claimed_before |= claimed;
        continue;
      }
      first_claimed.resize(walk.files.size());
      SectorSet before;
      for (std::size_t earlier = 0; earlier < file; ++earlier) {
        SectorSet theirs = claimed_sectors(walk.files[earlier], walk.directory);
        first_claimed[earlier] = theirs & ~before;
        before |= theirs;
      }
    }
    for (std::size_t first = 0; first < file && shared.any(); ++first) {
      SectorSet common = shared & first_claimed[first];
      if (common.none()) continue;
      visit(first, file, common.count(), lowest_sector_in(common));
      shared &= ~common;
    }
    first_claimed[file] = claimed & ~claimed_before;
    claimed_before |= claimed;
  }
}

std::vector<int> sector_owners(const DiskImage& disk) {
  std::vector<int> owners(kImageSectors, -1);
  for (const FileWalk& file : walk_disk(disk).files) {
    SectorSet held = file.in_map | file.on_chain;
    for (int index = 0; index < kImageSectors; ++index)
      if (held.test(static_cast<std::size_t>(index)) && owners[static_cast<std::size_t>(index)] < 0)
        owners[static_cast<std::size_t>(index)] = file.info.index;
  }
  return owners;
}
