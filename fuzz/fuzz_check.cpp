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

bool answers(const std::string& action, const std::string& finding) {
  static const std::map<std::string, std::set<std::string>> mends = {
      {"map_rebuilt", {"map_missing", "map_extra"}},
      {"sector_count_set", {"sector_count_differs"}},
      {"header_from_entry", {"header_differs"}},
      {"entry_from_header", {"header_differs", "chain_long", "chain_short"}},
  };
  return mends.at(action).contains(finding);
}

struct SoundFile {
  std::vector<std::uint8_t> entry;
  std::optional<std::vector<std::uint8_t>> data;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  const DiskImage& disk = decoded_case({input, size}).disk;
  static DiskImage copy;
  if (!copy.bytes && !allocate_image(copy)) std::abort();
  std::memcpy(copy.bytes.get(), disk.bytes.get(), kImageSize);
  copy.loaded = true;
  copy.unsaved = false;
  copy.recognise_bdos = true;

  std::vector<Finding> before = check_image(copy);
  std::set<int> damaged = flagged(before);
  std::map<int, SoundFile> sound;
  for (int index = 0; index < slot_count(copy); ++index) {
    if (damaged.contains(index) || is_data_sector_slot(copy, index)) continue;
    DirectoryEntry entry = directory_slot(copy, index);
    if (entry_status(entry) == kStatusFree) continue;
    sound[index] = {std::vector<std::uint8_t>(entry.begin(), entry.end()),
                    read_file_data(copy, entry)};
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
  for (const auto& [index, file] : sound) {
    DirectoryEntry entry = directory_slot(copy, index);
    if (!std::equal(entry.begin(), entry.end(), file.entry.begin()))
      fail("repair changed the entry of a sound file");
    if (read_file_data(copy, entry) != file.data) fail("repair changed a sound file's data");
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
