// The other computer's files on the same disks (types 1 to 13): their fields and their data,
// and how any file's data lies on the disk.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fs/directory.h"

// Whether a file type is one of the other computer's, 1 to 13.
bool is_foreign_type(std::uint8_t type);

// What bytes 210 to 219 say of a file of types 1 to 13: its real length (with the defaults of
// types 5, 6, 9 and 11 for a length of 0), its start, and its execute address or autorun line;
// none of them where the type has none.
struct ForeignFields {
  std::uint32_t length = 0;
  std::optional<std::int32_t> start;
  ExecuteField execute;
};
ForeignFields foreign_fields(EntryView entry);

// How the data of a file lies on the disk, for an entry of any type: `length` data bytes,
// either along a chain of sectors from the entry's first sector (after a 9-byte header in the
// first one when `has_header`), or as whole 512-byte sectors, one for each bit of the map in
// map order, with no links (types 8 and 12).
struct DataLayout {
  std::uint32_t length = 0;
  bool has_header = true;
  bool chained = true;
};
DataLayout data_layout(EntryView entry);

// The layout of a file of `type` (the low 6 bits of its status) when `length` data bytes of it
// are stored: for a whole-sector type, as many sectors as those bytes fill or begin.
DataLayout stored_layout(std::uint8_t type, std::uint32_t length);

// Makes the length field of a file of types 1 to 13 (bytes 210 and 212 to 213) give `length`
// once the file is stored with that many bytes, where it does not already: a field of 0 that
// gives the length by its type's default is left so. Where the file's own header (`header`, the
// first 9 bytes of its first sector, for the types that have one) held the same length bytes as
// the entry, it is changed with them. False, with nothing changed, when no field can give that
// length: a whole-sector type needs a multiple of 512 bytes, and types 5, 6, 9 and 11 cannot
// hold 0 bytes, since their field of 0 stands for their default.
bool set_foreign_length(DirectoryEntry entry, std::span<std::uint8_t, kHeaderSize> header,
                        std::uint32_t length);

// The sectors that data of that layout takes: along a chain, 501 bytes in the first sector
// (510 without a header) and 510 in each other, and always at least the first sector; in
// whole sectors, as many as the length fills or begins (the map's count, for a file read).
std::uint64_t layout_sector_count(const DataLayout& layout);

// The positions set in an entry's map, out of 1560.
int map_sector_count(EntryView entry);

// The data bytes of a file of types 1 to 13, laid out as data_layout says. None when the chain
// has a fault (chain_fault), as for the native types; whole-sector files cannot fail.
std::optional<std::vector<std::uint8_t>> read_foreign_file_data(const DiskImage& disk,
                                                                EntryView entry);
