// Copying a file out of the image: the name search and the chain walk.
#include "fs/file_data.h"

#include <algorithm>

#include "fs/foreign_files.h"

std::optional<int> find_slot_by_name(DiskImage& disk, const DosName& name) {
  for (int index = 0; index < slot_count(disk); ++index)
    if (name_matches(entry_name(directory_slot(disk, index)), name)) return index;
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> read_chain_data(const DiskImage& disk,
                                                         DirectoryEntry entry,
                                                         std::size_t length, std::size_t start) {
  std::size_t remaining = length;
  std::vector<std::uint8_t> data;
  data.reserve(remaining);
  TrackNumber track = entry[kEntryFirstTrack];
  SectorNumber sector = entry[kEntryFirstSector];
  // Every pass takes at least one byte, so the loop ends even on a chain that loops.
  for (;;) {
    std::span<const std::uint8_t> bytes = sector_bytes(disk, track, sector);
    if (bytes.empty()) return std::nullopt;
    std::size_t take = std::min(remaining, kSectorDataSize - start);
    auto from = bytes.begin() + static_cast<std::ptrdiff_t>(start);
    data.insert(data.end(), from, from + static_cast<std::ptrdiff_t>(take));
    remaining -= take;
    if (remaining == 0) return data;
    track = bytes[kLinkTrack];
    sector = bytes[kLinkSector];
    start = 0;
  }
}

std::optional<std::vector<std::uint8_t>> read_file_data(const DiskImage& disk,
                                                        DirectoryEntry entry) {
  return read_chain_data(disk, entry, entry_length(entry), kHeaderSize);
}

std::optional<std::vector<std::uint8_t>> read_file_contents(const DiskImage& disk,
                                                            DirectoryEntry entry) {
  if (is_foreign_type(entry_type(entry))) return read_foreign_file_data(disk, entry);
  return read_file_data(disk, entry);
}
