// repair and undelete: changes to the image in memory, each one said.
#include "fs/repair.h"

#include <algorithm>
#include <set>

#include "fs/file_changes.h"
#include "fs/file_content.h"
#include "fs/header_mend.h"
#include "fs/subdirectories.h"

namespace {

// One 64-bit parameter serves counts, lengths and single-byte fields alike, so a track byte is
// printed as digits and not as a character.
std::string number(std::uint64_t value) { return std::to_string(value); }

// The map a chain gives; none when a sector of the chain has no map position.
std::optional<SectorMap> chain_map(const SectorList& sectors) {
  // The map starts with no bits set, so at the end it shows the chain's sectors and no others.
  SectorMap map{};
  for (auto [track, sector] : sectors) {
    std::optional<int> position = map_position(track, sector);
    // One sector without a position gives up the whole map: a partial one would look like a full
    // account of the file. repair_file then returns before it has written anything, the header
    // included.
    if (!position) return std::nullopt;
    map_set(map, *position);
  }
  return map;
}

// What the steps of one file's repair share. The disk and the action list belong to the caller;
// `info` is a copy, which goes stale when the entry is written, so mend_header reads it again
// after such a change.
struct FileRepair {
  DiskImage& disk;
  FileInfo info;
  std::vector<RepairAction>& actions;

  void say(RepairCode code, std::string text) {
    actions.push_back({info.index, info.slot, info.name, code, {std::move(text)}});
  }
};

// The fields a mend writes on one side, named for the message: "length, start".
std::string mended_fields(const HeaderPlan& plan, MendFrom from) {
  std::string fields;
  // The length is tried before the start, so when both come from the same side the text is
  // "length, start"; it stays empty when neither does, and mend_header uses that to skip the
  // message.
  for (auto [side, name] : {std::pair{plan.length, "length"}, std::pair{plan.start, "start"}}) {
    if (side != from) continue;
    if (!fields.empty()) fields += ", ";
    fields += name;
  }
  return fields;
}

// Why a side is right, for the message.
std::string evidence(const HeaderPlan& plan, MendFrom from) {
  const std::string other = from == MendFrom::kEntry ? "header" : "entry";
  // With both fields from the entry the two clauses are joined by ", and ", both speaking of the
  // header as the wrong side. With neither field the text is empty, but mend_header asks only for
  // a side that gave at least one.
  std::string why;
  if (plan.length == from) why = "whose length agrees with the chain where the " + other + "'s does not";
  if (plan.start == from) {
    if (!why.empty()) why += ", and ";
    why += "whose start is an address in memory where the " + other + "'s is not";
  }
  return why;
}

// Needs a chain that was walked to a proper end, because the first sector is read without another
// test. The entry and the sector bytes are both written in place, so the changes are in the image
// as soon as the copies return.
void mend_header(FileRepair& file, DirectoryEntry entry, const SectorList& chain) {
  std::span<std::uint8_t> first = sector_bytes(file.disk, entry_first_track(entry),
                                               entry_first_sector_number(entry));
  HeaderFields header = read_header(first);
  HeaderPlan plan = plan_header_mend(file.disk, entry, file.info, header, chain);
  // A plan with a reason in `left` stops the whole mend, even if one of the two fields could be
  // settled, so a header is not left half mended.
  if (!plan.differs || plan.left) return;
  std::string to_header = mended_fields(plan, MendFrom::kEntry);
  std::string to_entry = mended_fields(plan, MendFrom::kHeader);
  // Each field has its own direction: the length can go to the header while the start goes to the
  // entry in the same mend. That then gives two actions, one for each side written.
  if (plan.length == MendFrom::kEntry) copy_length_to_header(entry, first);
  if (plan.start == MendFrom::kEntry) copy_start_to_header(entry, first);
  if (plan.length == MendFrom::kHeader) copy_length_to_entry(first, entry);
  if (plan.start == MendFrom::kHeader) copy_start_to_entry(first, entry);
  if (!to_header.empty())
    file.say(RepairCode::kHeaderFromEntry,
             "header's " + to_header + " rewritten from the entry, " + evidence(plan, MendFrom::kEntry));
  if (!to_entry.empty()) {
    file.say(RepairCode::kEntryFromHeader,
             "entry's " + to_entry + " set from the header, " + evidence(plan, MendFrom::kHeader));
    // repair_file goes on to judge the chain by this length; with the old info it would test the
    // chain against a length the entry no longer has.
    file.info = file_info(file.disk, file.info.index, file.info.slot);
  }
}

// Whether the chain holds the file whole: the sectors its length needs, or the stored bytes
// of a compressed save that decode to its length.
bool chain_holds_file(const DiskImage& disk, EntryView entry, const FileInfo& info,
                      std::uint64_t have) {
  // A chain longer than needed also passes: 3 sectors needed and 4 in the chain is enough, while 2
  // goes on to the compressed test.
  if (needed_sectors(file_rules(info.type), info.length) <= have) return true;
  std::optional<CompressedJudgement> judged = judge_compressed_save(disk, entry);
  // The save must decode and account for exactly the sectors walked, so a chain with sectors left
  // over does not pass by this way.
  return judged && judged->content.ok() && judged->save.sectors == have;
}

// The early returns come before any write, so a file without a chain, or with a broken one, keeps
// its bytes. The header is mended before the chain is measured, since the mend may correct the
// length that decides how many sectors are needed. The map and the count come last, once the chain
// is known to hold the file.
void repair_file(DiskImage& disk, int index, int slot, std::vector<RepairAction>& actions) {
  FileRepair file{disk, file_info(disk, index, slot), actions};
  FileRules rules = file_rules(file.info.type);
  if (!rules.chained) return;
  DirectoryEntry entry = directory_slot(disk, index);
  ChainWalk chain = walk_chain(disk, entry_first_track(entry), entry_first_sector_number(entry));
  // A chain that loops or has a bad link shows only part of the file, and a map made from it would
  // give up the sectors beyond the break.
  if (chain.end != ChainWalk::End::kTerminated) return;
  std::optional<SectorMap> map = chain_map(chain.sectors);
  if (!map) return;
  std::uint64_t have = chain.sectors.size();
  if (rules.has_header) mend_header(file, entry, chain.sectors);
  if (!chain_holds_file(disk, entry, file.info, have)) return;
  std::span<std::uint8_t, kSectorMapSize> stored = entry_map(entry);
  // Comparing first means an action is recorded only for a real change; this is what lets a second
  // repair return an empty list.
  if (!std::ranges::equal(*map, stored)) {
    std::ranges::copy(*map, stored.begin());
    file.say(RepairCode::kMapRebuilt,
             "map rebuilt from the chain: " + number(have) + " sector" + (have == 1 ? "" : "s"));
  }
  // `info` still holds the count read from the entry, which the message gives as the old value: a
  // chain of 3 under a stored count of 7 says "3 (was 7)".
  if (static_cast<std::uint64_t>(file.info.sectors) != have) {
    set_entry_sector_count(entry, static_cast<int>(have));
    file.say(RepairCode::kSectorCountSet, "sector count set from the chain: " + number(have) + " (was " +
                                               number(static_cast<std::uint64_t>(file.info.sectors)) + ")");
  }
}

// Whether an erased entry's chain, too short for its length, holds a compressed save whose
// stored bytes decode to it: its type is the header's, the entry's type byte being cleared.
bool erased_compressed_save(const DiskImage& disk, EntryView entry, std::uint8_t type,
                            const SectorList& chain) {
  // The remaining fields are taken from the entry, but its type was cleared when it was erased, so
  // the caller's type from the header replaces it before decoding.
  CompressedFields fields = compressed_fields(entry);
  fields.type = type;
  if (type < kTypeBasic || type > kTypeScreen) return false;
  // Only these two modes go on to be decoded; with another mode the short chain simply counts as
  // too short.
  if (fields.mode != SaveMode::kBytes && fields.mode != SaveMode::kNibbles) return false;
  return stored_sectors_decode(disk, chain, fields);
}

}  // namespace

// The check is run here, on the image as it stands, so the findings cannot be out of date when the
// repair begins.
std::vector<RepairAction> repair_image(DiskImage& disk) {
  return repair_image(disk, check_image(disk));
}

// Works in two passes, because the finding that rules a file out may come later in the list than
// the one that flags it. The sets also join repeated findings: a file with three of them is
// repaired once, and files are taken in order of slot index.
std::vector<RepairAction> repair_image(DiskImage& disk, const std::vector<Finding>& findings) {
  std::set<std::pair<int, int>> flagged;  // slot index, slot
  std::set<int> left_alone;
  for (const Finding& finding : findings) {
    // A finding without a slot index names no single file to mend. One that has an index must have
    // its slot too, as that is read on the next line.
    if (!finding.index) continue;
    flagged.insert({*finding.index, *finding.slot});
    if (finding.code == FindingCode::kCrossLinked || finding.code == FindingCode::kChainInDirectory) {
      left_alone.insert(*finding.index);
      // Both files of a cross-link are left alone: the shared sector cannot be given to one
      // without a guess, and the other may be flagged for a reason of its own.
      if (finding.other_index) left_alone.insert(*finding.other_index);
    }
  }
  std::vector<RepairAction> actions;
  for (auto [index, slot] : flagged)
    if (!left_alone.contains(index)) repair_file(disk, index, slot, actions);
  // The flag is only ever set here, so changes waiting from before stay marked when this repair
  // does nothing.
  if (!actions.empty()) disk.unsaved = true;
  return actions;
}

std::optional<std::string> header_left_reason(const DiskImage& disk,
                                              const std::vector<Finding>& findings, int index) {
  // A file counts as involved from either side of a finding. An absent index equals no number, so
  // findings without a slot pass by.
  for (const Finding& finding : findings)
    if ((finding.index == index || finding.other_index == index) &&
        (finding.code == FindingCode::kCrossLinked || finding.code == FindingCode::kChainInDirectory))
      return "its chain is shared with another file or runs into the directory, so it shows "
             "nothing certain";
  EntryView entry = directory_slot(disk, index);
  FileInfo info = file_info(disk, index, 0);
  if (!file_rules(info.type).has_header) return std::nullopt;
  ChainWalk chain = walk_chain(disk, entry_first_track(entry), entry_first_sector_number(entry));
  // Without a first sector on the disk there is no header to differ from the entry, so there is
  // nothing to explain. This must come before the header is read.
  if (chain.end == ChainWalk::End::kBadFirst) return std::nullopt;
  if (chain.end != ChainWalk::End::kTerminated)
    return "its chain does not end properly, so it shows nothing certain";
  HeaderFields header =
      read_header(sector_bytes(disk, entry_first_track(entry), entry_first_sector_number(entry)));
  // The same plan that mend_header follows is asked here, so the reason given is the one that
  // stops the repair.
  return plan_header_mend(disk, entry, info, header, chain.sectors).left;
}

std::optional<Message> undelete_refusal(const DiskImage& disk, int index) {
  return undelete_refusal(disk, index, sector_owners(disk));
}

// The owners are built for this one call and then dropped; for several entries in a row the
// overload that keeps them up to date saves building them each time.
void undelete_file(DiskImage& disk, int index) {
  std::vector<int> owners = sector_owners(disk);
  undelete_file(disk, index, owners);
}

// The tests run from cheap to costly, and later ones lean on earlier ones: the first sector is
// read only once the chain has been walked to its end, and the header's length is trusted for the
// sector count only after it agrees with the entry's.
std::optional<Message> undelete_refusal(const DiskImage& disk, int index,
                                        const std::vector<int>& owners) {
  EntryView entry = directory_slot(disk, index);
  if (!is_erased_entry(entry)) return Message{"is not an erased entry"};
  DosName name;
  std::ranges::copy(entry_name(entry), name.begin());
  // Names are told apart within the directory that holds the entry.
  DirectoryTree tree = read_directory_tree(disk);
  // The entry itself is passed as the exception. Its parent is -1 when it lay at the top level, or
  // when the directory that held it is gone.
  if (find_name_in_directory(disk, tree, tree.parent[static_cast<std::size_t>(index)], name, index))
    return Message{"a file of the same name is in use"};
  if (is_erased_directory(entry)) {
    std::uint8_t number = entry_directory_number(entry);
    if (number < kFirstDirectoryNumber || number > kLastDirectoryNumber)
      return Message{"it was a directory, and its number " + std::to_string(number) +
                     " is not from 1 to 254"};
    // Two directories with one number could not be told apart by the entries inside them, so a
    // number taken since the erasure refuses the return.
    if (tree.by_number[number] >= 0) {
      DosName other;
      std::ranges::copy(entry_name(directory_slot(disk, tree.by_number[number])), other.begin());
      return Message{"it was directory number " + std::to_string(number) +
                         ", which is now the directory ",
                     other};
    }
    // A directory is settled here because its first track and sector are placeholders, and walking
    // them as a chain would mean nothing.
    return std::nullopt;
  }
  ChainWalk chain = walk_chain(disk, entry_first_track(entry), entry_first_sector_number(entry));
  auto [stop_track, stop_sector] = chain.stop;
  switch (chain.end) {
    case ChainWalk::End::kBadFirst:
      return Message{"its first sector, track " + number(stop_track) + " sector " +
                     number(stop_sector) + ", is not on the disk"};
    case ChainWalk::End::kBadLink:
      // The last sector reached exists, since a first sector off the disk was already answered by
      // the case above.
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
  // Erasing leaves the length in the entry, so it can be compared with the header. When a new file
  // has taken the first sector, its own header stands there, most likely with another length.
  if (header.length != info.length)
    return Message{"its header gives length " + number(header.length) + " where the entry gives " +
                   number(info.length) + ": the first sector has been used again"};
  // The rules come from the header's type because the entry no longer has one; the length may be
  // read from either, being equal by now.
  std::uint64_t needed = needed_sectors(file_rules(header.type), info.length);
  if (chain.sectors.size() < needed && !erased_compressed_save(disk, entry, header.type, chain.sectors))
    return Message{"its chain ends after " + number(chain.sectors.size()) +
                   " sectors where the length needs " + number(needed)};
  // Even a whole chain may run through sectors given out since the erasure. `owners` holds the
  // slot index of the file using a sector, or a negative number when none does, and the first
  // sector taken ends the search.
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

// Makes no tests of its own: undelete_refusal must have accepted the entry on the same image, with
// nothing changed in between. Otherwise it could bring back a file over sectors that another one
// uses.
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
  // Old bits are cleared first, or sectors the chain no longer passes through would stay claimed
  // by the file.
  std::ranges::fill(map, 0);
  for (auto [track, sector] : chain.sectors) {
    map_set(map, *map_position(track, sector));
    int& owner = owners[static_cast<std::size_t>(sector_number(track, sector))];
    // A sector that already has an owner keeps it. Marking the others at once lets the next
    // undelete_refusal with the same list see this file's sectors as taken.
    if (owner < 0) owner = index;
  }
  set_entry_sector_count(entry, static_cast<int>(chain.sectors.size()));
  disk.unsaved = true;
}
