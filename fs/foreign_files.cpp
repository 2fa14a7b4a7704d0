// The other computer's files: their own fields in bytes 210 to 219, and their data read by
// their own layout.
#include "fs/foreign_files.h"

#include <algorithm>

#include "fs/allocation.h"
#include "fs/chain.h"

namespace {

// Works out the length, start and execute fields of the other computer's file types, and reads or
// resizes their data. Two groupings steer it: whether the data follows a 9-byte header, and
// whether the sectors are linked or taken whole from the entry's map. data_layout turns an entry
// into a length and such a layout, and read_foreign_file_data then goes down one of two paths, the
// map walk or the chain. set_foreign_length works the other way and edits the caller's entry and
// header in place.
bool has_header(std::uint8_t type) {
  switch (type) {
    case kForeignBasic:
    case kForeignNumberArray:
    case kForeignStringArray:
    case kForeignCode:
    case kForeignScreen: return true;
    default: return false;
  }
}

bool is_whole_sector_type(std::uint8_t type) {
  return type == kForeignSpecial || type == kForeignDirectory;
}

// The length as most of the types store it: byte 210 counts 65536 bytes, 212 to 213 the rest.
std::uint32_t stored_length(EntryView entry) { return foreign_stored_length(entry); }

// Types 5, 6, 9 and 11 take a length of 0 to mean a default of their own.
bool has_default_length(std::uint8_t type) {
  return type == kForeignSnapshot48 || type == kForeignMicrodrive ||
         type == kForeignSnapshot128 || type == kForeignExecute;
}

// That default, for a file of `sectors` sectors.
std::uint32_t default_length(std::uint8_t type, std::uint64_t sectors) {
  switch (type) {
    case kForeignSnapshot48: return kSnapshot48Length;
    // Type 6 has no header, so each sector counts for its full 510 data bytes: 3 sectors give
    // 1530.
    case kForeignMicrodrive: return static_cast<std::uint32_t>(sectors * kSectorDataSize);
    case kForeignSnapshot128: return kSnapshot128Length;
    case kForeignExecute: return kExecuteFileLength;
    default: return 0;
  }
}

std::uint32_t foreign_length(EntryView entry) {
  std::uint8_t type = entry_type(entry);
  // The stored field is ignored here: a type 8 file with 77 in it and 3 sectors in its map is 1536
  // bytes long.
  if (is_whole_sector_type(type))
    return static_cast<std::uint32_t>(map_sector_count(entry)) * kSectorSize;
  std::uint32_t length = stored_length(entry);
  if (length != 0 || !has_default_length(type)) return length;
  return default_length(type, static_cast<std::uint64_t>(map_sector_count(entry)));
}

std::optional<std::int32_t> foreign_start(EntryView entry) {
  switch (entry_type(entry)) {
    case kForeignBasic:
    case kForeignNumberArray:
    case kForeignStringArray:
    case kForeignCode:
    case kForeignScreen: return foreign_start_field(entry);
    case kForeignExecute: return kExecuteFileStart;
    default: return std::nullopt;
  }
}

ExecuteField foreign_execute(EntryView entry) {
  std::uint16_t field = foreign_execute_field(entry);
  std::uint8_t high = foreign_execute_high(entry);
  switch (entry_type(entry)) {
    case kForeignBasic:
      if (high == kForeignNoAutorun) return {};
      return {.address = std::nullopt, .autorun_line = field};
    case kForeignCode:
      if (high == kForeignNoExecute) return {};
      return {.address = field, .autorun_line = std::nullopt};
    default: return {};
  }
}

// Every sector of the map in map order, whole; every position of the map names a sector.
std::vector<std::uint8_t> read_whole_sectors(const DiskImage& disk, EntryView entry) {
  std::vector<std::uint8_t> data;
  MapWalk walk;
  // The walk advances in the loop header, so the continue for a clear bit still moves it on, and
  // position, track and sector stay in step.
  for (int position = 0; position < kMapPositions; ++position, map_walk(walk)) {
    if (!map_test(entry_map(entry), position)) continue;
    std::span<const std::uint8_t> bytes = sector_bytes(disk, walk.track, walk.sector);
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  return data;
}

}  // namespace

bool is_foreign_type(std::uint8_t type) {
  return type >= kFirstForeignType && type <= kLastForeignType;
}

ForeignFields foreign_fields(EntryView entry) {
  return {.length = foreign_length(entry),
          .start = foreign_start(entry),
          .execute = foreign_execute(entry)};
}

DataLayout data_layout(EntryView entry) {
  std::uint8_t type = entry_type(entry);
  std::uint32_t length = is_foreign_type(type) ? foreign_length(entry) : entry_length(entry);
  return stored_layout(type, length);
}

DataLayout stored_layout(std::uint8_t type, std::uint32_t length) {
  if (!is_foreign_type(type)) return {.length = length};
  return {.length = length, .has_header = has_header(type), .chained = !is_whole_sector_type(type)};
}

bool set_foreign_length(DirectoryEntry entry, std::span<std::uint8_t, kHeaderSize> header,
                        std::uint32_t length) {
  std::uint8_t type = entry_type(entry);
  // No field is written for these types, because their length comes from the map.
  if (is_whole_sector_type(type)) return length % kSectorSize == 0;
  bool has_default = has_default_length(type);
  std::uint32_t field = stored_length(entry);
  // What the field reads as once the file is stored over the sectors that length takes.
  std::uint32_t reads_as =
      field != 0 || !has_default
          ? field
          : default_length(type, layout_sector_count(stored_layout(type, length)));
  // With a type 6 field of 0, a length of 1020 leaves here, since its 2 sectors default to 1020. A
  // length of 1000 also takes 2 sectors but does not match, so 1000 is written below.
  if (reads_as == length) return true;
  if (length == 0 && has_default) return false;
  if (length / kForeignLengthHighUnit > UINT8_MAX) return false;
  auto low = static_cast<std::uint16_t>(length % kForeignLengthHighUnit);
  // This comparison needs the entry's old length, so it has to come before
  // set_foreign_stored_length overwrites it.
  if (has_header(type) && foreign_header_length_low(header) == foreign_length_low(entry))
    set_foreign_header_length_low(header, low);
  set_foreign_stored_length(entry, length);
  return true;
}

std::uint64_t layout_sector_count(const DataLayout& layout) {
  // Rounds up: 1025 bytes give (1025 + 511) / 512 = 3 sectors. 0 bytes give 0, unlike a chain,
  // which takes at least one.
  if (!layout.chained) return (layout.length + kSectorSize - 1) / kSectorSize;
  return chain_sector_count(layout.length, layout.has_header ? kHeaderSize : 0);
}

int map_sector_count(EntryView entry) {
  return kMapPositions - free_sector_count(entry_map(entry));
}

std::optional<std::vector<std::uint8_t>> read_foreign_file_data(const DiskImage& disk,
                                                                EntryView entry) {
  DataLayout layout = data_layout(entry);
  if (!layout.chained) return read_whole_sectors(disk, entry);
  return read_chain_data(disk, entry, layout.length, layout.has_header ? kHeaderSize : 0);
}
