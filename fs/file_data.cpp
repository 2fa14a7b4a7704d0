// Copying a file out of the image: the name search and the chain walk.
#include "fs/file_data.h"

#include <algorithm>

#include "fs/foreign_files.h"

std::optional<int> find_slot_by_name(const DiskImage& disk, const DosName& name) {
  // Slots are tried from index 0 upward, so of two equal names the lower index is returned,
  // whatever the status of either.
  for (int index = 0; index < slot_count(disk); ++index)
    if (name_matches(entry_name(directory_slot(disk, index)), name)) return index;
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> read_file_data(const DiskImage& disk,
                                                        EntryView entry) {
  // The length and the header are taken where a native file has them, whatever the type byte says;
  // read_file_chain asks data_layout first.
  return read_chain_data(disk, entry, entry_length(entry), kHeaderSize);
}

std::optional<ChainWalk> file_data_chain(const DiskImage& disk, EntryView entry) {
  ChainWalk walk = walk_chain(disk, entry_first_track(entry), entry_first_sector_number(entry));
  // The header counts towards the sectors needed: a length of 501 fits one sector with its 9
  // header bytes, 502 needs a second.
  if (chain_fault(disk, walk, chain_sector_count(entry_length(entry), kHeaderSize)))
    return std::nullopt;
  return walk;
}

bool each_file_data_piece(const DiskImage& disk, EntryView entry, const ChainWalk& chain,
                          const std::function<bool(std::span<const std::uint8_t>)>& piece) {
  // The length ends the loop, not the chain, which may run on: 502 bytes are handed over as 501
  // and then 1. At length 0 piece is not called and the result is true.
  std::size_t remaining = entry_length(entry);
  for (std::size_t i = 0; i < chain.sectors.size() && remaining > 0; ++i) {
    std::span<const std::uint8_t> bytes = sector_bytes(disk, chain.sectors[i].first, chain.sectors[i].second);
    std::size_t from = i == 0 ? kHeaderSize : 0;
    std::size_t take = std::min(remaining, kSectorDataSize - from);
    if (!piece(bytes.subspan(from, take))) return false;
    remaining -= take;
  }
  return true;
}

ChainData read_file_chain(const DiskImage& disk, EntryView entry) {
  // A directory owns no sectors: it has no bytes, and no chain to be damaged.
  if (entry_type(entry) == kTypeDirectory) return {.data = {}, .fault = std::nullopt};
  DataLayout layout = data_layout(entry);
  if (!layout.chained) return {.data = *read_foreign_file_data(disk, entry), .fault = std::nullopt};
  return read_chain(disk, entry, layout.length, layout.has_header ? kHeaderSize : 0);
}

std::optional<std::vector<std::uint8_t>> read_file_contents(const DiskImage& disk,
                                                            EntryView entry) {
  ChainData read = read_file_chain(disk, entry);
  // The bytes before a break, which read_file_chain keeps for a salvage, are dropped here.
  if (read.fault) return std::nullopt;
  // data is a member of read, so without the move the whole file would be copied.
  return std::move(read.data);
}
