// Mending what the check finds where that needs no guess, and bringing erased files back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fs/check.h"

// What a change mended.
enum class RepairCode {
  kMapRebuilt,       // the map from the chain
  kSectorCountSet,   // the sector count from the chain
  kHeaderFromEntry,  // the header's differing fields from the entry
  kEntryFromHeader,  // the entry's differing fields from the header
};

// One change made to the image.
struct RepairAction {
  int index = 0;  // the file's slot index
  int slot = 0;   // counted as the listing counts it
  DosName name{};
  RepairCode code = RepairCode::kMapRebuilt;
  Message message;
};

// Mends, in memory, each file whose chain is whole (it ends at a link to track 0 sector 0,
// loops nowhere, stays out of the directory and covers the length, or holds stored bytes of a
// compressed save that decode to it) and that shares no sector with another file: where its
// header differs from its entry, each differing field is written from the side the disk shows
// to be right (plan_header_mend: never a type), or none is; then the map is rebuilt from the
// chain and the sector count set from it. Cross-linked files, broken chains and lost data are
// left as they are. Marks the image unsaved when anything changed.
std::vector<RepairAction> repair_image(DiskImage& disk);
// The same on the findings that check_image gave for the image as it is, for a caller that
// has them already.
std::vector<RepairAction> repair_image(DiskImage& disk, const std::vector<Finding>& findings);

// Why repair leaves the header of the file in slot `index` differing from its entry, for the
// finding's line: the side of some field that nothing shows right (header_mend.h), or a chain
// that shows nothing certain: one that does not end properly, or, by `findings` (check_image's
// of the image as it is), one that is shared with another file or runs into the directory.
// None where the header does not differ or repair would mend it.
std::optional<std::string> header_left_reason(const DiskImage& disk,
                                              const std::vector<Finding>& findings, int index);

// Why the erased entry in slot `index` cannot be brought back, or none when it can: its chain
// must be whole and cover its length (or hold a compressed save's stored bytes that decode to
// it), its first sector must hold a header of a native type
// with the entry's length, none of its sectors may be in the directory or held by an in-use
// file, and no in-use file may have its name.
std::optional<Message> undelete_refusal(const DiskImage& disk, int index);

// Brings the erased entry back: the type from the header, the map and the sector count from
// the chain; the flags stay clear. Only for an entry undelete_refusal accepts.
void undelete_file(DiskImage& disk, int index);

// The same for many entries at once: `owners` is what sector_owners gave, computed once, and
// undelete_file marks in it the sectors of the file it brings back.
std::optional<Message> undelete_refusal(const DiskImage& disk, int index, const std::vector<int>& owners);
void undelete_file(DiskImage& disk, int index, std::vector<int>& owners);
