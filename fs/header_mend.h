// What repair may do about a header that differs from its entry: each differing field mended
// from the side that the disk shows to be right, or all of them left, with the reason, where
// any one cannot be shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fs/chain.h"
#include "fs/directory.h"
#include "fs/entry_fields.h"
#include "fs/file_info.h"

// The side a field is written from.
enum class MendFrom { kNone, kEntry, kHeader };

// The plan for one file's header and entry. A field is shown right on one side only:
// - the length, where that side's length alone fits the chain: needs exactly its sectors, or,
//   for a file saved compressed, is what its stored bytes decode to;
// - the start, where that side's alone is an address in memory (16384 to 524287);
// - the type never: nothing on the disk shows which of two types the data is, and a type that
//   no DOS defines, on either side, is no evidence that the other is right.
// Either every differing field has its side, or nothing is mended and `left` says why.
struct HeaderPlan {
  bool differs = false;
  MendFrom length = MendFrom::kNone;
  MendFrom start = MendFrom::kNone;
  std::optional<std::string> left;  // why nothing is mended, when something differs
};

// The plan for the file whose entry is `entry`, `header` the first 9 bytes of its first sector
// and `chain` its sectors from there to a link of track 0 sector 0.
HeaderPlan plan_header_mend(const DiskImage& disk, EntryView entry, const FileInfo& info,
                            const HeaderFields& header, const SectorList& chain);
