// The fuzz target of check and repair: a damaged image checked, then repaired on a copy, as the
// before and the after are both needed. It aborts when repair changed a file that the check
// found sound, left a finding it said it mended, changed a clean image, or found more to do on
// a second pass.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fs/chain.h"
#include "fs/file_data.h"
#include "fs/repair.h"
#include "fuzz/damaged_image.h"
#include "fuzz/property_failure.h"

namespace {

// The slots that a finding names, as its file or as the other file of a cross-link.
std::set<int> flagged(const std::vector<Finding>& findings) {
  std::set<int> slots;
  for (const Finding& finding : findings) {
    if (finding.index) slots.insert(*finding.index);
    if (finding.other_index) slots.insert(*finding.other_index);
  }
  return slots;
}

bool answers(RepairCode action, FindingCode finding) {
  static const std::map<RepairCode, std::set<FindingCode>> mends = {
      {RepairCode::kMapRebuilt, {FindingCode::kMapMissing, FindingCode::kMapExtra}},
      {RepairCode::kSectorCountSet, {FindingCode::kSectorCountDiffers}},
      {RepairCode::kHeaderFromEntry, {FindingCode::kHeaderDiffers}},
      {RepairCode::kEntryFromHeader,
       {FindingCode::kHeaderDiffers, FindingCode::kChainLong, FindingCode::kChainShort}},
  };
  return mends.at(action).contains(finding);
}

// Whether two files' data read alike (or both cannot be read, as read_file_data gives none for
// each), compared along their sectors without copying either out. Entries of one length lay
// their data out in pieces of the same sizes.
bool same_data(const DiskImage& a, EntryView entry_a, const DiskImage& b, EntryView entry_b) {
  std::optional<ChainWalk> chain_a = file_data_chain(a, entry_a);
  std::optional<ChainWalk> chain_b = file_data_chain(b, entry_b);
  if (!chain_a || !chain_b) return chain_a.has_value() == chain_b.has_value();
  static std::vector<std::span<const std::uint8_t>> pieces;
  pieces.clear();
  each_file_data_piece(b, entry_b, *chain_b, [](std::span<const std::uint8_t> piece) {
    pieces.push_back(piece);
    return true;
  });
  std::size_t next = 0;
  bool same = each_file_data_piece(a, entry_a, *chain_a, [&](std::span<const std::uint8_t> piece) {
    if (next == pieces.size() || pieces[next].size() != piece.size()) return false;
    return std::memcmp(piece.data(), pieces[next++].data(), piece.size()) == 0;
  });
  return same && next == pieces.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  // The image as decoded stays as it is: it is the before of every comparison, and the sound
  // files' entries and data are read from it only when repair changed something.
  DiskImage& disk = decoded_case({input, size}).disk;
  disk.recognise_bdos = true;
  static DiskImage copy;
  if (!copy.bytes && !allocate_image(copy)) std::abort();
  std::memcpy(copy.bytes.get(), disk.bytes.get(), kImageSize);
  copy.loaded = true;
  copy.unsaved = false;
  copy.recognise_bdos = true;

  std::vector<Finding> before = check_image(copy);
  std::set<int> damaged = flagged(before);
  static std::vector<int> sound;  // the slots of the files the check found sound
  sound.clear();
  for (int index = 0; index < slot_count(copy); ++index) {
    if (damaged.contains(index) || is_data_sector_slot(copy, index)) continue;
    if (entry_status(directory_slot(copy, index)) != kStatusFree) sound.push_back(index);
  }

  std::vector<RepairAction> actions = repair_image(copy, before);  // as repair_image(copy)
  if (before.empty() && (!actions.empty() ||
                         std::memcmp(copy.bytes.get(), disk.bytes.get(), kImageSize) != 0))
    fail("repair changed a clean image");
  // A repair that did nothing leaves the image that was checked, which has nothing more to show.
  if (actions.empty() && std::memcmp(copy.bytes.get(), disk.bytes.get(), kImageSize) == 0)
    return 0;
  std::vector<Finding> after = check_image(copy);
  std::set<int> flagged_after = flagged(after);
  for (int index : sound) {
    DirectoryEntry was = directory_slot(disk, index);
    DirectoryEntry entry = directory_slot(copy, index);
    if (!std::ranges::equal(entry, was)) fail("repair changed the entry of a sound file");
    if (!same_data(copy, entry, disk, was)) fail("repair changed a sound file's data");
    if (flagged_after.contains(index)) fail("repair made a sound file damaged");
  }
  for (const Finding& finding : after)
    for (const RepairAction& action : actions)
      if (action.index == finding.index && answers(action.code, finding.code))
        fail("repair left a finding it said it mended");
  copy.unsaved = false;
  if (!repair_image(copy, after).empty()) fail("a second repair found more to do");
  return 0;
}
