// Copying a host file into the image: free sectors and slot, the fit test, entry, header, chain.
#include "dosfs/copy_in.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace {

// A store that has passed every check: where the file goes and what it holds.
struct StorePlan {
  int slot = 0;
  SectorList sectors;
  std::unique_ptr<std::uint8_t[]> data;  // not cleared first: the read fills it or fails
  std::size_t length = 0;
};

// A directory longer than 4 tracks goes on from track 4 sector 2 to the end of its last track:
// map positions 1 to 10 × (tracks − 4) − 1, all on side 0 since the directory stops at track 79.
void reserve_directory_sectors(const DiskImage& disk, SectorMap& used) {
  int tracks = directory_tracks(disk);
  if (tracks <= kBaseDirectoryTracks) return;
  int end = (tracks - kBaseDirectoryTracks) * kSectorsPerTrack;
  for (int position = 1; position < end; ++position) map_set(used, position);
}

void fill_entry(DirectoryEntry entry, const DosName& name, std::uint32_t length,
                const SectorList& sectors) {
  entry[kEntryStatus] = kStoredFileStatus;
  std::ranges::copy(name, entry_name(entry).begin());
  set_entry_sector_count(entry, static_cast<int>(sectors.size()));
  entry[kEntryFirstTrack] = static_cast<std::uint8_t>(sectors.front().first);
  entry[kEntryFirstSector] = static_cast<std::uint8_t>(sectors.front().second);
  entry[kEntryClearedByStore] = 0;
  entry[kEntryStartPage] = kStoredStartPage;
  write_le16(entry, kEntryStartOffset, kStoredStartOffset);
  entry[kEntryLengthPages] = static_cast<std::uint8_t>(length / kPageSize);
  write_le16(entry, kEntryLengthRemainder, static_cast<std::uint16_t>(length % kPageSize));
  entry[kEntryExecutePage] = kNoExecutePage;
  write_le16(entry, kEntryExecuteOffset, kNoExecuteOffset);
}

// Header bytes 5 and 6 are not the program's to write.
void fill_header(std::span<std::uint8_t> first_sector, std::uint32_t length) {
  first_sector[kHeaderType] = kStoredFileStatus;
  write_le16(first_sector, kHeaderLengthRemainder, static_cast<std::uint16_t>(length % kPageSize));
  write_le16(first_sector, kHeaderStartOffset, kStoredStartOffset);
  first_sector[kHeaderLengthPages] = static_cast<std::uint8_t>(length / kPageSize);
  first_sector[kHeaderStartPage] = kStoredStartPage;
}

// Fills the sectors in order, each linked to the next and the last to 0, 0, and marks them in
// the file's map.
void write_chain(DiskImage& disk, std::span<const std::uint8_t> data, const SectorList& sectors,
                 std::span<std::uint8_t, kSectorMapSize> map) {
  std::size_t done = 0;
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    std::span<std::uint8_t> bytes = sector_bytes(disk, sectors[i].first, sectors[i].second);
    std::size_t start = i == 0 ? kHeaderSize : 0;
    std::size_t take = std::min(data.size() - done, kSectorDataSize - start);
    if (take > 0) std::memcpy(&bytes[start], data.data() + done, take);
    done += take;
    bool last = i + 1 == sectors.size();
    bytes[kLinkTrack] = last ? 0 : static_cast<std::uint8_t>(sectors[i + 1].first);
    bytes[kLinkSector] = last ? 0 : static_cast<std::uint8_t>(sectors[i + 1].second);
    map_set(map, *map_position(sectors[i].first, sectors[i].second));
  }
}

// Every check a store must pass before the name is asked for, in the order the user meets
// them; prints the refusal and gives none when the file cannot be stored. The host file is
// read in full here, so that a short read stores nothing.
std::optional<StorePlan> plan_store(DiskImage& disk, Console& con, InputFile& input) {
  StorePlan plan;
  std::optional<int> slot = first_free_slot(disk);
  if (!slot) {
    write_text(con, "Sorry, Directory full on dsk\n");
    return std::nullopt;
  }
  plan.slot = *slot;
  if (!input.length) {
    write_text(con, "Sorry, there has been a disk read error\n");
    return std::nullopt;
  }
  SectorMap used = used_sector_map(disk);
  std::optional<SectorList> sectors;
  if (file_fits(*input.length, free_sector_count(used)))
    sectors = allocate_sectors(used, file_sector_count(*input.length));
  if (!sectors) {
    write_text(con, "Sorry, Not enough space on dsk\n");
    return std::nullopt;
  }
  plan.sectors = std::move(*sectors);
  // The fit test bounds the length to what the disk can hold, well under a megabyte.
  plan.length = static_cast<std::size_t>(*input.length);
  plan.data = std::make_unique_for_overwrite<std::uint8_t[]>(plan.length);
  if (!read_whole(input, std::span(plan.data.get(), plan.length))) {
    write_text(con, "Sorry, there has been a disk read error\n");
    return std::nullopt;
  }
  return plan;
}

// "t %d s %d, " for every sector but the last, as the chain moves on from it. Built by hand in
// one piece and printed at once: a long file has a pair for each of its sectors.
void print_progress(Console& con, const SectorList& sectors) {
  constexpr std::size_t kMostPerPair = 2 + 3 + 3 + 2 + 2;  // "t 207 s 10, "
  // One pair more than is written: room for decimal_text's widest number at the end.
  std::size_t room = sectors.size() * kMostPerPair + kDecimalDigitsMax;
  std::unique_ptr<char[]> text = std::make_unique_for_overwrite<char[]>(room);
  char* out = text.get();
  for (std::size_t i = 0; i + 1 < sectors.size(); ++i) {
    *out++ = 't';
    *out++ = ' ';
    out += decimal_text(static_cast<std::uint32_t>(sectors[i].first), 0, out);
    *out++ = ' ';
    *out++ = 's';
    *out++ = ' ';
    out += decimal_text(static_cast<std::uint32_t>(sectors[i].second), 0, out);
    *out++ = ',';
    *out++ = ' ';
  }
  write_text(con, std::string_view(text.get(), static_cast<std::size_t>(out - text.get())));
}

}  // namespace

SectorMap used_sector_map(DiskImage& disk) {
  SectorMap used{};
  for (int index = 0; index < slot_count(disk); ++index) {
    if (is_data_sector_slot(disk, index)) continue;
    std::span<const std::uint8_t, kSectorMapSize> map = entry_map(directory_slot(disk, index));
    for (std::size_t i = 0; i < used.size(); ++i) used[i] |= map[i];
  }
  reserve_directory_sectors(disk, used);
  return used;
}

std::optional<int> first_free_slot(DiskImage& disk) {
  for (int index = 0; index < slot_count(disk); ++index) {
    if (is_data_sector_slot(disk, index)) continue;
    if (entry_status(directory_slot(disk, index)) == kStatusFree) return index;
  }
  return std::nullopt;
}

int free_sector_count(std::span<const std::uint8_t, kSectorMapSize> map) {
  int used = 0;
  for (std::uint8_t byte : map) used += std::popcount(byte);
  return kMapPositions - used;
}

bool file_fits(std::uint64_t length, int free_sectors) {
  std::uint64_t room = static_cast<std::uint64_t>(std::max(free_sectors, 0)) * kSectorDataSize;
  return room >= kHeaderSize && length <= room - kHeaderSize;
}

std::optional<SectorList> allocate_sectors(std::span<const std::uint8_t, kSectorMapSize> used,
                                           std::size_t count) {
  SectorList sectors;
  // Bounded by the map's last position, whatever the maps on the disk hold.
  for (MapWalk walk; sectors.size() < count && walk_position(walk) < kMapPositions;
       map_walk(walk)) {
    if (!map_test(used, walk_position(walk))) sectors.emplace_back(walk.track, walk.sector);
  }
  if (sectors.size() < count) return std::nullopt;
  return sectors;
}

void write_new_file(DiskImage& disk, int slot, const DosName& name,
                    std::span<const std::uint8_t> data, const SectorList& sectors) {
  std::uint32_t length = static_cast<std::uint32_t>(data.size());
  DirectoryEntry entry = directory_slot(disk, slot);
  fill_entry(entry, name, length, sectors);
  fill_header(sector_bytes(disk, sectors.front().first, sectors.front().second), length);
  SectorMap map{};
  write_chain(disk, data, sectors, map);
  std::ranges::copy(map, entry_map(entry).begin());
}

void save_host_file(DiskImage& disk, Console& con, InputFile& input) {
  std::optional<StorePlan> plan = plan_store(disk, con, input);
  if (!plan) return;
  write_text(con, "Save Filename:");
  std::optional<DosName> name = read_dos_name(con);
  if (!name) return;  // the input ended: nothing is stored
  write_new_file(disk, plan->slot, *name, std::span(plan->data.get(), plan->length),
                 plan->sectors);
  print_progress(con, plan->sectors);
  disk.unsaved = true;
  write_text(con, "OK\n");
}

void cmd_save_into_image(DiskImage& disk, Console& con) {
  if (!disk.loaded) return;
  std::optional<InputFile> input = open_for_reading(con);
  if (!input) return;
  save_host_file(disk, con, *input);
}
