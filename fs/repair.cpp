// repair and undelete: changes to the image in memory, each one said.
#include "fs/repair.h"

#include <algorithm>
#include <set>

#include "fs/file_changes.h"
#include "fs/subdirectories.h"

namespace {

std::string number(std::uint64_t value) { return std::to_string(value); }

// The map a chain gives; none when a sector of the chain has no map position.
std::optional<SectorMap> chain_map(const SectorList& sectors) {
  SectorMap map{};
  for (auto [track, sector] : sectors) {
    std::optional<int> position = map_position(track, sector);
    if (!position) return std::nullopt;
    map_set(map, *position);
  }
  return map;
}

struct FileRepair {
  DiskImage& disk;
  FileInfo info;
  std::vector<RepairAction>& actions;

  void say(RepairCode code, std::string text) {
    actions.push_back({info.index, info.slot, info.name, code, {std::move(text)}});
  }
};

// The fields that differ, named for the message: "type, length".
std::string differing_fields(const HeaderFields& header, const FileInfo& info,
                             std::int32_t entry_start) {
  std::string fields;
  auto add = [&](bool differs, const char* name) {
    if (!differs) return;
    if (!fields.empty()) fields += ", ";
    fields += name;
  };
  add(header.type != info.type, "type");
  add(header.length != info.length, "length");
  add(header.start != entry_start, "start");
  return fields;
}

void mend_header(FileRepair& file, DirectoryEntry entry, const FileRules& rules,
                 std::uint64_t chain_length) {
  std::span<std::uint8_t> first = sector_bytes(file.disk, entry_first_track(entry),
                                               entry_first_sector_number(entry));
  HeaderFields header = read_header(first);
  const FileInfo& info = file.info;
  std::int32_t entry_start = entry_start_address(entry);
  std::string fields = differing_fields(header, info, entry_start);
  if (fields.empty()) return;
  bool entry_agrees = needed_sectors(rules, info.length) == chain_length;
  bool header_agrees = needed_sectors(rules, header.length) == chain_length;
  if (entry_agrees) {
    if (header.type != info.type) set_header_type(first, info.type);
    if (header.length != info.length) copy_length_to_header(entry, first);
    if (header.start != entry_start) copy_start_to_header(entry, first);
    file.say(RepairCode::kHeaderFromEntry,
             "header's " + fields + " rewritten from the entry, whose length agrees with the chain");
  } else if (header_agrees && header.type >= kTypeBasic) {
    if (header.type != info.type) set_entry_type(entry, header.type);
    if (header.length != info.length) copy_length_to_entry(first, entry);
    if (header.start != entry_start) copy_start_to_entry(first, entry);
    file.say(RepairCode::kEntryFromHeader,
             "entry's " + fields +
                 " set from the header, whose length agrees with the chain where the entry's "
                 "does not");
    file.info = file_info(file.disk, info.index, info.slot);
  }
}

void repair_file(DiskImage& disk, int index, int slot, std::vector<RepairAction>& actions) {
  FileRepair file{disk, file_info(disk, index, slot), actions};
  FileRules rules = file_rules(file.info.type);
  if (!rules.chained) return;
  DirectoryEntry entry = directory_slot(disk, index);
  ChainWalk chain = walk_chain(disk, entry_first_track(entry), entry_first_sector_number(entry));
  if (chain.end != ChainWalk::End::kTerminated) return;
  std::optional<SectorMap> map = chain_map(chain.sectors);
  if (!map) return;
  std::uint64_t have = chain.sectors.size();
  if (rules.has_header) mend_header(file, entry, rules, have);
  if (needed_sectors(file_rules(file.info.type), file.info.length) > have) return;
  std::span<std::uint8_t, kSectorMapSize> stored = entry_map(entry);
  if (!std::ranges::equal(*map, stored)) {
    std::ranges::copy(*map, stored.begin());
    file.say(RepairCode::kMapRebuilt,
             "map rebuilt from the chain: " + number(have) + " sector" + (have == 1 ? "" : "s"));
  }
  if (static_cast<std::uint64_t>(file.info.sectors) != have) {
    set_entry_sector_count(entry, static_cast<int>(have));
    file.say(RepairCode::kSectorCountSet, "sector count set from the chain: " + number(have) + " (was " +
                                               number(static_cast<std::uint64_t>(file.info.sectors)) + ")");
  }
}

}  // namespace

std::vector<RepairAction> repair_image(DiskImage& disk) {
  return repair_image(disk, check_image(disk));
}

std::vector<RepairAction> repair_image(DiskImage& disk, const std::vector<Finding>& findings) {
  std::set<std::pair<int, int>> flagged;  // slot index, slot
  std::set<int> left_alone;
  for (const Finding& finding : findings) {
    if (!finding.index) continue;
    flagged.insert({*finding.index, *finding.slot});
    if (finding.code == FindingCode::kCrossLinked || finding.code == FindingCode::kChainInDirectory) {
      left_alone.insert(*finding.index);
      if (finding.other_index) left_alone.insert(*finding.other_index);
    }
  }
  std::vector<RepairAction> actions;
  for (auto [index, slot] : flagged)
    if (!left_alone.contains(index)) repair_file(disk, index, slot, actions);
  if (!actions.empty()) disk.unsaved = true;
  return actions;
}

std::optional<Message> undelete_refusal(const DiskImage& disk, int index) {
  return undelete_refusal(disk, index, sector_owners(disk));
}

void undelete_file(DiskImage& disk, int index) {
  std::vector<int> owners = sector_owners(disk);
  undelete_file(disk, index, owners);
}

std::optional<Message> undelete_refusal(const DiskImage& disk, int index,
                                        const std::vector<int>& owners) {
  EntryView entry = directory_slot(disk, index);
  if (!is_erased_entry(entry)) return Message{"is not an erased entry"};
  DosName name;
  std::ranges::copy(entry_name(entry), name.begin());
  // Names are told apart within the directory that holds the entry.
  DirectoryTree tree = read_directory_tree(disk);
  if (find_name_in_directory(disk, tree, tree.parent[static_cast<std::size_t>(index)], name, index))
    return Message{"a file of the same name is in use"};
  if (is_erased_directory(entry)) {
    std::uint8_t number = entry_directory_number(entry);
    if (number < kFirstDirectoryNumber || number > kLastDirectoryNumber)
      return Message{"it was a directory, and its number " + std::to_string(number) +
                     " is not from 1 to 254"};
    if (tree.by_number[number] >= 0) {
      DosName other;
      std::ranges::copy(entry_name(directory_slot(disk, tree.by_number[number])), other.begin());
      return Message{"it was directory number " + std::to_string(number) +
                         ", which is now the directory ",
                     other};
    }
    return std::nullopt;
  }
  ChainWalk chain = walk_chain(disk, entry_first_track(entry), entry_first_sector_number(entry));
  auto [stop_track, stop_sector] = chain.stop;
  switch (chain.end) {
    case ChainWalk::End::kBadFirst:
      return Message{"its first sector, track " + number(stop_track) + " sector " +
                     number(stop_sector) + ", is not on the disk"};
    case ChainWalk::End::kBadLink:
      return Message{"its chain is broken: the link after " +
                     sector_text(chain.sectors.back().first, chain.sectors.back().second) +
                     " names no sector"};
    case ChainWalk::End::kLoop:
      return Message{"its chain is broken: it loops back to " +
                     sector_text(stop_track, stop_sector)};
    case ChainWalk::End::kTerminated: break;
  }
  std::span<const std::uint8_t> first =
      sector_bytes(disk, entry_first_track(entry), entry_first_sector_number(entry));
  HeaderFields header = read_header(first);
  if (header.type < kTypeBasic)
    return Message{"its first sector holds no header of a file (type byte " +
                   number(header_type(first)) + ")"};
  FileInfo info = file_info(disk, index, 0);
  if (header.length != info.length)
    return Message{"its header gives length " + number(header.length) + " where the entry gives " +
                   number(info.length) + ": the first sector has been used again"};
  std::uint64_t needed = needed_sectors(file_rules(header.type), info.length);
  if (chain.sectors.size() < needed)
    return Message{"its chain ends after " + number(chain.sectors.size()) +
                   " sectors where the length needs " + number(needed)};
  for (auto [track, sector] : chain.sectors) {
    if (is_directory_sector(disk, track, sector))
      return Message{"its chain runs into the directory at " + sector_text(track, sector)};
    int owner = owners[static_cast<std::size_t>(sector_number(track, sector))];
    if (owner >= 0) {
      DosName owner_name;
      std::ranges::copy(entry_name(directory_slot(disk, owner)), owner_name.begin());
      return Message{sector_text(track, sector) + " of its chain is now used by ", owner_name};
    }
  }
  return std::nullopt;
}

void undelete_file(DiskImage& disk, int index, std::vector<int>& owners) {
  DirectoryEntry entry = directory_slot(disk, index);
  if (is_erased_directory(entry)) {
    // A directory owns no sectors: its type is all there is to bring back.
    set_entry_status(entry, kTypeDirectory);
    disk.unsaved = true;
    return;
  }
  ChainWalk chain = walk_chain(disk, entry_first_track(entry), entry_first_sector_number(entry));
  std::span<const std::uint8_t> first =
      sector_bytes(disk, entry_first_track(entry), entry_first_sector_number(entry));
  set_entry_status(entry, read_header(first).type);
  std::span<std::uint8_t, kSectorMapSize> map = entry_map(entry);
  std::ranges::fill(map, 0);
  for (auto [track, sector] : chain.sectors) {
    map_set(map, *map_position(track, sector));
    int& owner = owners[static_cast<std::size_t>(sector_number(track, sector))];
    if (owner < 0) owner = index;
  }
  set_entry_sector_count(entry, static_cast<int>(chain.sectors.size()));
  disk.unsaved = true;
}
