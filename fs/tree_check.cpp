// What is wrong with the tree of subdirectories, as findings.
#include "fs/tree_check.h"

namespace {

std::string number(std::int64_t value) { return std::to_string(value); }

// Copies the bytes into a DosName, so that the message carries the other directory's name as a
// part of its own and not as finished text.
DosName name_at(const DiskImage& disk, int index) {
  DosName name;
  std::ranges::copy(entry_name(directory_slot(disk, index)), name.begin());
  return name;
}

}  // namespace

// Goes through the tree's faults first and the walked files second, so a directory with both kinds
// of finding lists its tree fault before its claim on sectors. A slot without findings has no key
// in the result.
std::map<int, std::vector<Finding>> tree_findings(const DiskImage& disk, const DirectoryTree& tree,
                                                  const DiskWalk& walk) {
  std::map<int, std::vector<Finding>> found;
  // Holds pointers into walk.files, so the walk must stay unchanged while they are in use.
  std::map<int, const FileInfo*> infos;
  for (const FileWalk& file : walk.files) infos[file.info.index] = &file.info;
  auto add = [&](int index, FindingCode code, Message message) {
    // A fault in a slot that the walk did not list is dropped here, before found[index] could
    // create an empty list for it.
    auto info = infos.find(index);
    if (info == infos.end()) return;
    found[index].push_back(Finding{.severity = Severity::kWarning,
                                   .code = code,
                                   .index = index,
                                   .slot = info->second->slot,
                                   .name = info->second->name,
                                   .other_index = std::nullopt,
                                   .message = std::move(message)});
  };
  for (const TreeFault& fault : tree.faults) {
    switch (fault.kind) {
      case TreeFaultKind::kNumberOutOfRange:
        add(fault.index, FindingCode::kDirectoryNumberInvalid,
            {"a directory numbered " + number(fault.number) +
             " (byte 250), which is not from 1 to 254, so that no file can lie in it"});
        break;
      // The finding goes to the later directory and names the earlier one. other_index is
      // dereferenced unchecked, so the tree must set it for this kind.
      case TreeFaultKind::kDuplicateNumber:
        add(fault.index, FindingCode::kDirectoryNumberTwice,
            {"a directory numbered " + number(fault.number) + " (byte 250), as is the directory ",
             name_at(disk, *fault.other_index),
             ", which holds the files of that number; this one is read as empty"});
        break;
      case TreeFaultKind::kMissingDirectory:
        add(fault.index, FindingCode::kDirectoryMissing,
            {"lies in directory number " + number(fault.number) +
             " (byte 254), which no directory has; listed at the top level"});
        break;
      // The number here is that of the directory holding this one, not its own: if 4 and 5 hold
      // each other, the finding on 4 names 5.
      case TreeFaultKind::kLoop:
        add(fault.index, FindingCode::kDirectoryLoop,
            {"a directory held by itself through others (byte 254 names directory " +
             number(fault.number) + "); listed at the top level"});
        break;
    }
  }
  for (const FileWalk& file : walk.files) {
    if (!is_directory_type(file.info.type)) continue;
    std::size_t mapped = file.in_map.count();
    // Either sign is enough: one map bit with a sector count of 0 is still reported.
    if (mapped == 0 && file.info.sectors == 0) continue;
    add(file.info.index, FindingCode::kDirectoryClaimsSectors,
        {"a directory owns no sectors, yet its entry gives a sector count of " +
         number(file.info.sectors) + " and its map holds " + number(static_cast<std::int64_t>(mapped)) +
         (mapped == 1 ? " sector" : " sectors") +
         ", which no new file will take while it does"});
  }
  return found;
}
