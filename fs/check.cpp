// The consistency check: the directory, each file's chain, map, sector count and header, and
// the sectors two files claim.
#include "fs/check.h"

#include <algorithm>
#include <map>

#include "fs/allocation.h"
#include "fs/disk_info.h"
#include "fs/tree_check.h"

namespace {

// Gathers what is inconsistent on a disk into one list of findings. The disk is walked once, and
// the judgements on chains, maps, the directory tree and shared sectors all draw on that walk
// instead of following the links again. Findings are appended as they are made, so the order of
// the calls in check_image is the order the caller sees: the disk as a whole, each file in turn,
// then the sectors shared between files. Small helpers stamp each finding with its file and build
// its wording.
std::string number(std::int64_t value) { return std::to_string(value); }

// Adds a plain "s" for every count but 1: "1 sector", "0 sectors", "2 sectors". It suits only
// words that form their plural that way.
std::string plural(std::int64_t count, const char* word) {
  return number(count) + " " + word + (count == 1 ? "" : "s");
}

// The findings of one file, each carrying its slot and name.
struct FileReport {
  // Both members are references, so a report must not outlive the file's info or the list. The
  // list may still grow, since no reference to one of its elements is held.
  const FileInfo& info;
  std::vector<Finding>& out;

  void add(Severity severity, FindingCode code, Message message) {
    out.push_back(Finding{.severity = severity,
                          .code = code,
                          .index = info.index,
                          .slot = info.slot,
                          .name = info.name,
                          .other_index = std::nullopt,
                          .message = std::move(message)});
  }
};

// The first sector of `set` in map order (side 0 before side 1), then the directory's.
std::string first_of(const SectorSet& set) {
  // Sectors with a map position are tried first. The second pass is reached only when the set
  // holds none of them, so what it finds is a sector the map has no place for.
  for (int position = 0; position < kMapPositions; ++position) {
    auto [track, sector] = map_position_sector(position);
    if (set.test(static_cast<std::size_t>(sector_number(track, sector))))
      return sector_text(track, sector);
  }
  for (int index = 0; index < kImageSectors; ++index)
    if (set.test(static_cast<std::size_t>(index))) {
      auto [track, sector] = numbered_sector(index);
      return sector_text(track, sector);
    }
  // Reached only for an empty set; check_chain tests any() before it asks.
  return "";
}

// The index, slot and name stay unset, which marks the finding as one about the disk and not about
// a file.
Finding disk_finding(Severity severity, FindingCode code, std::string message) {
  Finding finding;
  finding.severity = severity;
  finding.code = code;
  finding.message = {std::move(message)};
  return finding;
}

void check_directory_size(const DiskImage& disk, std::vector<Finding>& out) {
  std::uint8_t kind = entry_kind(first_directory_slot(disk));
  if (kind == kSamdosKind || (disk.recognise_bdos && is_bdos_disk(disk))) return;
  // The byte counts the tracks beyond the base ones. The sum is an int, so a byte of 255 cannot
  // wrap round to a small number.
  int asked = kBaseDirectoryTracks + kind;
  if (asked <= kMostMasterDosDirectoryTracks) return;
  out.push_back(disk_finding(
      Severity::kError, FindingCode::kDirectoryTooLong,
      "byte 255 of the first entry asks for " + number(asked) + " directory tracks, more than the " +
          number(kMostMasterDosDirectoryTracks) + " allowed; read as " +
          number(directory_tracks(disk))));
}

void check_free_space(const DiskImage& disk, std::vector<Finding>& out) {
  // The two totals come from separate records, the sector counts and the maps. Raising one entry's
  // count by 1 leaves its map alone, so it shows up here as well as in that file's own findings.
  int listed = listed_free_sectors(disk);
  int mapped = free_sector_count(used_sector_map(disk));
  if (listed == mapped) return;
  out.push_back(disk_finding(Severity::kWarning, FindingCode::kFreeSpaceDiffers,
                            "the sector counts of the entries leave " + plural(listed, "sector") +
                                " free, the sector maps " + number(mapped)));
}

// The caller must have made sure that the entry's first sector is on the disk, because its bytes
// are fetched here without a test.
void check_header(const DiskImage& disk, const FileInfo& info, EntryView entry, FileReport& report) {
  std::span<const std::uint8_t> first =
      sector_bytes(disk, entry_first_track(entry), entry_first_sector_number(entry));
  HeaderFields header = read_header(first);
  std::string text;
  // Collects every difference into one text, parted by semicolons, so a file whose type and length
  // both differ gets one finding and not two. The 64-bit parameters let fields of different widths
  // share the lambda.
  auto differs = [&](const char* field, std::int64_t in_header, std::int64_t in_entry) {
    if (in_header == in_entry) return;
    if (!text.empty()) text += "; ";
    text += std::string("the header's ") + field + " is " + std::to_string(in_header) +
            ", the entry's " + std::to_string(in_entry);
  };
  differs("type", header.type, info.type);
  differs("length", header.length, info.length);
  differs("start", header.start, entry_start_address(entry));
  if (!text.empty()) report.add(Severity::kWarning, FindingCode::kHeaderDiffers, {text});
}

// The chain against the length, the directory, the map and the sector count, as the walk
// found them.
FindingCode fault_code(ChainFault::Kind kind) {
  // kShort leaves the switch for the return behind it, so every path gives a code.
  switch (kind) {
    case ChainFault::Kind::kBadFirst: return FindingCode::kFirstSectorInvalid;
    case ChainFault::Kind::kBadLink: return FindingCode::kLinkInvalid;
    case ChainFault::Kind::kLoop: return FindingCode::kChainLoop;
    case ChainFault::Kind::kIntoDirectory: return FindingCode::kChainInDirectory;
    case ChainFault::Kind::kShort: break;
  }
  return FindingCode::kChainShort;
}

// Works from the worst to the mildest: first what keeps the data from being read, then an odd
// ending past the length, then the map and the sector count. The last two are compared only when
// the chain has at least the sectors the length needs.
void check_chain(const FileWalk& file, const SectorSet& directory, FileReport& report) {
  // A fault that keeps the data from reading whole, in the words every reader gives it.
  if (file.fault) {
    report.add(Severity::kError, fault_code(file.fault->kind), {chain_fault_text(*file.fault)});
    // Without a first sector there is no chain to compare with the length, the map or the count.
    if (file.fault->kind == ChainFault::Kind::kBadFirst) return;
  }
  // Tells whether the run into the directory is the fault just reported, so that it is not
  // reported a second time below.
  bool into_directory_first = file.fault && file.fault->kind == ChainFault::Kind::kIntoDirectory;
  // Past the length, a run into the directory still claims the directory's sectors.
  if (file.into_directory && !into_directory_first)
    report.add(Severity::kError, FindingCode::kChainInDirectory,
               {chain_fault_text({.kind = ChainFault::Kind::kIntoDirectory, .at = *file.into_directory})});
  std::uint64_t needed = file.needed;
  // Counts the whole chain, including what lies past the length.
  std::uint64_t have = file.chain_length;
  // A chain cut short would make its lost sectors look like extra ones in the map, so the
  // comparisons below are left out.
  if (have < needed) {
    // Behind a run into the directory, the chain's end is a fault of its own.
    if (into_directory_first) {
      // If the length needs 5 sectors, the 2nd lies in the directory and the 3rd has a link off
      // the disk, the file gets both kChainInDirectory and kLinkInvalid.
      ChainFault end = chain_end_fault(file.chain_end, file.chain_stop, file.chain_last, have, needed);
      report.add(Severity::kError, fault_code(end.kind), {chain_fault_text(end)});
    }
    // When the run into the directory was not the fault, the short chain has already been reported
    // at the top.
    return;
  }
  auto [stop_track, stop_sector] = file.chain_stop;
  auto [last_track, last_sector] = file.chain_last;
  // The chain now covers the length, so its ending costs no data and is a warning. The bad link
  // and the loop are tested before the count, so a looping chain with sectors to spare gets one
  // finding; kChainLong is left for a chain that ends properly but late.
  if (file.chain_end == ChainWalk::End::kBadLink)
    report.add(Severity::kWarning, FindingCode::kChainNotEnded,
               {"past the length, the link after " + sector_text(last_track, last_sector) +
                " names no sector (track " + number(stop_track) + " sector " + number(stop_sector) + ")"});
  else if (file.chain_end == ChainWalk::End::kLoop)
    report.add(Severity::kWarning, FindingCode::kChainNotEnded,
               {"past the length, the chain loops back to " + sector_text(stop_track, stop_sector)});
  else if (have > needed)
    report.add(Severity::kWarning, FindingCode::kChainLong,
               {"the chain goes on past the length: it has " +
                plural(static_cast<std::int64_t>(have), "sector") + " where the length needs " +
                number(static_cast<std::int64_t>(needed))});

  // The two sets are the differences each way and can both hold sectors. A chain of sectors 1 and
  // 2 against a map of 2 and 3 gives 1 as missing and 3 as extra.
  SectorSet missing = chain_not_in_map(file, directory);
  SectorSet extra = map_not_on_chain(file);
  if (missing.any())
    report.add(Severity::kError, FindingCode::kMapMissing,
               {plural(static_cast<std::int64_t>(missing.count()), "sector") + " of the chain, from " + first_of(missing) +
                ", not in the map, where a new file may take them"});
  // Sectors marked needlessly are withheld from new files but endanger no data, hence a warning
  // where a missing one is an error.
  if (extra.any())
    report.add(Severity::kWarning, FindingCode::kMapExtra,
               {plural(static_cast<std::int64_t>(extra.count()), "sector") + " in the map, from " + first_of(extra) +
                ", not on the chain"});
  // Compared with the whole chain and not with the length: a chain of 6 sectors with a count of 6
  // and a length needing 5 is reported as too long, but its count agrees.
  if (static_cast<std::uint64_t>(file.info.sectors) != have)
    report.add(Severity::kWarning, FindingCode::kSectorCountDiffers,
               {"the sector count is " + number(file.info.sectors) + ", the chain has " +
                number(static_cast<std::int64_t>(have))});
}

// Works on a copy, so the finding still shows the name as the entry spells it.
DosName folded(const DosName& name) {
  DosName result = name;
  for (unsigned char& c : result) c = fold_letter(c);
  return result;
}

// The sectors a file shares with each file that claimed them first are reported once, for the
// later file, with their count and the lowest of them: the work is a set operation for each
// such pair, and none on a disk where no sector is shared.
void check_cross_links(const DiskWalk& walk, std::vector<Finding>& out) {
  // Here first and later are positions in walk.files, not slots, and lowest is a sector number
  // that numbered_sector turns back into a track and sector.
  struct Shared {
    std::size_t first, later, count;
    int lowest;
  };
  std::vector<Shared> pairs;
  for_each_shared_pair(walk, [&](std::size_t first, std::size_t later, std::size_t count, int lowest) {
    pairs.push_back({first, later, count, lowest});
  });
  // By the first file, then the later one.
  std::ranges::sort(pairs, [](const Shared& a, const Shared& b) {
    // With files A to E, the pairs A-D, A-E, B-D and C-E come out in that order, so a later file's
    // findings need not stand together.
    return std::pair(a.first, a.later) < std::pair(b.first, b.later);
  });
  for (const Shared& shared : pairs) {
    const FileInfo& info = walk.files[shared.later].info;
    const FileInfo& other = walk.files[shared.first].info;
    auto [track, sector] = numbered_sector(shared.lowest);
    // The finding belongs to the later file, and the earlier one appears only as other_index and
    // in the message.
    out.push_back(Finding{.severity = Severity::kError,
                          .code = FindingCode::kCrossLinked,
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

// The names are string literals, so the caller frees nothing. A code added without a case here
// comes out as "unknown", which the test over kFindingCodes rejects.
const char* finding_code_name(FindingCode code) {
  // The one table of the names, a case for every code: scripts read them, so each stays as it
  // is once given.
  switch (code) {
    case FindingCode::kDirectoryTooLong: return "directory_too_long";
    case FindingCode::kFreeSpaceDiffers: return "free_space_differs";
    case FindingCode::kOddTrack: return "odd_track";
    case FindingCode::kTrackMissing: return "track_missing";
    case FindingCode::kSectorMissing: return "sector_missing";
    case FindingCode::kSectorNoData: return "sector_no_data";
    case FindingCode::kSectorCrcError: return "sector_crc_error";
    case FindingCode::kSectorDeleted: return "sector_deleted";
    case FindingCode::kAfterEndMark: return "after_end_mark";
    case FindingCode::kDuplicateName: return "duplicate_name";
    case FindingCode::kFirstSectorInvalid: return "first_sector_invalid";
    case FindingCode::kLinkInvalid: return "link_invalid";
    case FindingCode::kChainLoop: return "chain_loop";
    case FindingCode::kChainInDirectory: return "chain_in_directory";
    case FindingCode::kChainShort: return "chain_short";
    case FindingCode::kChainNotEnded: return "chain_not_ended";
    case FindingCode::kChainLong: return "chain_long";
    case FindingCode::kMapMissing: return "map_missing";
    case FindingCode::kMapExtra: return "map_extra";
    case FindingCode::kSectorCountDiffers: return "sector_count_differs";
    case FindingCode::kHeaderDiffers: return "header_differs";
    case FindingCode::kCompressedDamaged: return "compressed_damaged";
    case FindingCode::kCrossLinked: return "cross_linked";
    case FindingCode::kDirectoryNumberInvalid: return "directory_number_invalid";
    case FindingCode::kDirectoryNumberTwice: return "directory_number_twice";
    case FindingCode::kDirectoryMissing: return "directory_missing";
    case FindingCode::kDirectoryLoop: return "directory_loop";
    case FindingCode::kDirectoryClaimsSectors: return "directory_claims_sectors";
  }
  return "unknown";  // no code of the enumeration
}

const char* severity_name(Severity severity) {
  switch (severity) {
    case Severity::kError: return "error";
    case Severity::kWarning: return "warning";
    case Severity::kNote: break;
  }
  return "note";
}

std::vector<Finding> check_image(const DiskImage& disk) {
  std::vector<Finding> findings;
  check_directory_size(disk, findings);
  check_free_space(disk, findings);
  DiskWalk walk = walk_disk(disk);
  DirectoryTree tree = read_directory_tree(disk);
  // Keyed by the file's index, so that the loop can put each file's tree findings among its other
  // ones.
  std::map<int, std::vector<Finding>> in_tree = tree_findings(disk, tree, walk);
  // (the directory that holds it, folded name) -> the slot of the first file so named there
  std::map<std::pair<int, DosName>, int> first_named;
  for (const FileWalk& file : walk.files) {
    const FileInfo& info = file.info;
    EntryView entry = directory_slot(disk, info.index);
    FileReport report{info, findings};
    if (file.after_end)
      report.add(Severity::kWarning, FindingCode::kAfterEndMark,
                 {"in use behind the end of the directory (slot " + number(info.slot) +
                  "), where the listing does not show it"});
    // Looked up with find, since a file the tree has nothing to say about may have no key.
    if (auto tree_found = in_tree.find(info.index); tree_found != in_tree.end())
      findings.insert(findings.end(), tree_found->second.begin(), tree_found->second.end());
    // The key holds the parent directory, so equal names in different directories do not clash.
    // try_emplace keeps the slot already stored: with one name in slots 2, 5 and 9, both 5 and 9
    // are reported against 2.
    auto [named, first] = first_named.try_emplace(
        std::pair{tree.parent[static_cast<std::size_t>(info.index)], folded(info.name)}, info.slot);
    if (!first)
      report.add(Severity::kWarning, FindingCode::kDuplicateName,
                 {"has the same name as the file in slot " + number(named->second) +
                  ", which is the one found by name"});
    // For a file type without a chain the first sector and links mean nothing, so neither they nor
    // a header are judged.
    if (file.rules.chained) {
      check_chain(file, walk.directory, report);
      if (file.undecoded) report.add(Severity::kError, FindingCode::kCompressedDamaged, {*file.undecoded});
      // check_chain returns early on a bad first sector but does not end this pass, so the sector
      // is tested again before the header is read from it.
      if (file.rules.has_header && is_sector(entry_first_track(entry), entry_first_sector_number(entry)))
        check_header(disk, info, entry, report);
    }
  }
  // Covers unchained files too, because their maps also claim sectors.
  check_cross_links(walk, findings);
  return findings;
}



bool has_problems(const std::vector<Finding>& findings) {
  // An empty list, or one of notes alone, gives false.
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.severity != Severity::kNote; });
}

std::string sector_text(TrackNumber track, SectorNumber sector) {
  return "track " + std::to_string(track) + " sector " + std::to_string(sector);
}
