// Following, reading and writing sector chains.
#include "fs/chain.h"

#include <algorithm>
#include <bitset>
#include <cstring>

ChainWalk walk_chain(const DiskImage& disk, TrackNumber track, SectorNumber sector) {
  ChainWalk walk;
  if (!is_sector(track, sector)) {
    walk.end = ChainWalk::End::kBadFirst;
    walk.stop = {track, sector};
    return walk;
  }
  std::bitset<kImageSectors> seen;
  // Every pass visits a sector not seen before, so there are at most 1600.
  for (;;) {
    seen.set(static_cast<std::size_t>(sector_number(track, sector)));
    walk.sectors.emplace_back(track, sector);
    std::span<const std::uint8_t> bytes = sector_bytes(disk, track, sector);
    TrackNumber next_track = bytes[kLinkTrack];
    SectorNumber next_sector = bytes[kLinkSector];
    if (next_track == 0 && next_sector == 0) return walk;
    walk.stop = {next_track, next_sector};
    if (!is_sector(next_track, next_sector)) {
      walk.end = ChainWalk::End::kBadLink;
      return walk;
    }
    if (seen.test(static_cast<std::size_t>(sector_number(next_track, next_sector)))) {
      walk.end = ChainWalk::End::kLoop;
      return walk;
    }
    track = next_track;
    sector = next_sector;
  }
}

std::optional<std::vector<std::uint8_t>> read_chain_data(const DiskImage& disk,
                                                         DirectoryEntry entry,
                                                         std::size_t length, std::size_t start) {
  std::size_t remaining = length;
  std::vector<std::uint8_t> data;
  data.reserve(remaining);
  TrackNumber track = entry_first_track(entry);
  SectorNumber sector = entry_first_sector_number(entry);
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

void write_chain(DiskImage& disk, std::span<const std::uint8_t> data, const SectorList& sectors,
                 std::size_t first_offset, std::span<std::uint8_t, kSectorMapSize> map) {
  std::size_t done = 0;
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    std::span<std::uint8_t> bytes = sector_bytes(disk, sectors[i].first, sectors[i].second);
    std::size_t start = i == 0 ? first_offset : 0;
    std::size_t take = std::min(data.size() - done, kSectorDataSize - start);
    if (take > 0) std::memcpy(&bytes[start], data.data() + done, take);
    done += take;
    bool last = i + 1 == sectors.size();
    bytes[kLinkTrack] = last ? 0 : static_cast<std::uint8_t>(sectors[i + 1].first);
    bytes[kLinkSector] = last ? 0 : static_cast<std::uint8_t>(sectors[i + 1].second);
    map_set(map, *map_position(sectors[i].first, sectors[i].second));
  }
}
