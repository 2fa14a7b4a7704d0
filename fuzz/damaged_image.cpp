// Decoding fuzz input into a damaged image, and encoding an image as fuzz input.
#include "fuzz/damaged_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "fs/directory.h"

namespace {

constexpr int kRegionSlots = kMaxDirectoryTracks * kSectorsPerTrack * kEntriesPerSector;
constexpr std::uint8_t kSlotTag = 0;
constexpr std::uint8_t kSectorTag = 1;
constexpr std::uint8_t kRunTag = 3;
constexpr std::size_t kShortestRun = 2;  // a run of one costs more than the sector's record

using SectorPlace = std::pair<TrackNumber, SectorNumber>;

// The sector after `place` in the order of the disk; past the last one it names no sector.
SectorPlace next_place(SectorPlace place) {
  auto [track, sector] = place;
  if (++sector <= kSectorsPerTrack) return {track, sector};
  return {track + 1 == kCylinders ? kSide1TrackBase : track + 1, 1};
}

// Whether the sector at `place` links to the next one in order and holds `data`.
bool continues_run(DiskImage& disk, SectorPlace place, std::span<const std::uint8_t> data) {
  std::span<const std::uint8_t> bytes = sector_bytes(disk, place.first, place.second);
  SectorPlace next = next_place(place);
  return bytes[kLinkTrack] == next.first && bytes[kLinkSector] == next.second &&
         std::equal(data.begin(), data.end(), bytes.begin());
}

// Reads the input front to back; past its end every byte is 0.
struct Reader {
  std::span<const std::uint8_t> input;
  std::size_t at = 0;

  bool done() const { return at >= input.size(); }
  std::uint8_t byte() { return at < input.size() ? input[at++] : 0; }
  std::uint16_t le16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
  void bytes(std::span<std::uint8_t> into) {
    std::size_t take = std::min(into.size(), input.size() - std::min(at, input.size()));
    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(at), take, into.begin());
    at += take;
  }
};

// A typed name cannot hold a line end, so those bytes become '?'.
DosName read_name(Reader& in) {
  DosName name{};
  for (auto& byte : name) {
    byte = in.byte();
    if (byte == '\n' || byte == '\r') byte = '?';
  }
  return name;
}

void put(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The sectors an entry points at: its first sector and the links from there, as far as its
// length needs, stopping at a pair that names no sector or one already met.
void chain_sectors(DiskImage& disk, DirectoryEntry entry,
                   std::set<std::pair<TrackNumber, SectorNumber>>& sectors) {
  TrackNumber track = entry[kEntryFirstTrack];
  SectorNumber sector = entry[kEntryFirstSector];
  for (std::uint64_t left = file_sector_count(entry_length(entry)); left > 0; --left) {
    if (!is_sector(track, sector) || !sectors.emplace(track, sector).second) return;
    std::span<const std::uint8_t> bytes = sector_bytes(disk, track, sector);
    track = bytes[kLinkTrack];
    sector = bytes[kLinkSector];
  }
}

}  // namespace

std::vector<std::uint8_t> host_file_bytes(std::uint16_t length, std::uint8_t seed) {
  // Every 256-byte block differs from the others, so a sector copied to the wrong place shows.
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(seed + i + (i >> 8) * 31);
  return bytes;
}

void decode_fuzz_case(std::span<const std::uint8_t> input, FuzzCase& fuzz, bool host_file) {
  // memset, not a loop of byte stores, which the fuzzer's coverage hooks would make slow.
  std::memset(fuzz.disk.bytes.get(), 0, kImageSize);
  fuzz.disk.loaded = true;
  fuzz.disk.unsaved = false;
  Reader in{input};
  std::uint8_t kind = in.byte();
  std::uint8_t disk_name[kDiskNameSize];
  in.bytes(disk_name);
  std::uint16_t host_length = in.le16();
  std::uint8_t host_seed = in.byte();
  if (host_file) fuzz.host_file = host_file_bytes(host_length, host_seed);
  else fuzz.host_file.clear();
  fuzz.load_name = read_name(in);
  fuzz.store_name = read_name(in);
  while (!in.done()) {
    std::uint8_t tag = in.byte();
    if (tag % 2 == kSlotTag) {
      in.bytes(directory_slot(fuzz.disk, in.le16() % kRegionSlots));
    } else if (tag % 4 == kRunTag) {
      SectorPlace place{in.byte(), in.byte()};
      std::uint16_t count = in.le16();
      std::uint8_t data[kSectorDataSize] = {};
      in.bytes(data);
      for (; count > 0 && is_sector(place.first, place.second); --count) {
        std::span<std::uint8_t> bytes = sector_bytes(fuzz.disk, place.first, place.second);
        std::ranges::copy(data, bytes.begin());
        place = next_place(place);
        bytes[kLinkTrack] = static_cast<std::uint8_t>(place.first);
        bytes[kLinkSector] = static_cast<std::uint8_t>(place.second);
      }
    } else {
      TrackNumber track = in.byte();
      SectorNumber sector = in.byte();
      std::uint8_t bytes[kSectorSize] = {};
      in.bytes(bytes);
      if (is_sector(track, sector))
        std::ranges::copy(bytes, sector_bytes(fuzz.disk, track, sector).begin());
    }
  }
  fuzz.disk.bytes[kEntryKind] = kind;
  std::ranges::copy(disk_name, &fuzz.disk.bytes[kEntryDiskName]);
}

FuzzCase& decoded_case(std::span<const std::uint8_t> input, bool host_file) {
  static FuzzCase fuzz;
  if (!fuzz.disk.bytes && !allocate_image(fuzz.disk)) std::abort();
  decode_fuzz_case(input, fuzz, host_file);
  fuzz.disk.recognise_bdos = false;  // as the menu reads an image; a target may set it
  return fuzz;
}

std::vector<std::uint8_t> encode_fuzz_case(DiskImage& disk, std::uint16_t host_length,
                                           std::uint8_t host_seed, const DosName& load_name,
                                           const DosName& store_name) {
  std::vector<std::uint8_t> out;
  out.reserve(kSectorSize);
  out.push_back(disk.bytes[kEntryKind]);
  put(out, {&disk.bytes[kEntryDiskName], kDiskNameSize});
  out.push_back(static_cast<std::uint8_t>(host_length));
  out.push_back(static_cast<std::uint8_t>(host_length >> 8));
  out.push_back(host_seed);
  put(out, load_name);
  put(out, store_name);
  std::set<std::pair<TrackNumber, SectorNumber>> sectors;
  for (int index = 0; index < slot_count(disk); ++index) {
    DirectoryEntry entry = directory_slot(disk, index);
    if (std::ranges::all_of(entry, [](std::uint8_t byte) { return byte == 0; })) continue;
    out.push_back(kSlotTag);
    out.push_back(static_cast<std::uint8_t>(index));
    out.push_back(static_cast<std::uint8_t>(index >> 8));
    put(out, entry);
    chain_sectors(disk, entry, sectors);
  }
  // A stretch of sectors in order, each linked to the next and holding the same data, is one
  // run; every other sector is a record of its own.
  for (auto at = sectors.begin(); at != sectors.end();) {
    auto [track, sector] = *at;
    std::span<const std::uint8_t> data = sector_bytes(disk, track, sector).first(kSectorDataSize);
    std::size_t count = 0;
    SectorPlace expected = *at;
    for (auto run = at; run != sectors.end() && *run == expected && continues_run(disk, *run, data);
         ++run) {
      ++count;
      expected = next_place(*run);
    }
    if (count >= kShortestRun) {
      out.push_back(kRunTag);
      out.push_back(static_cast<std::uint8_t>(track));
      out.push_back(static_cast<std::uint8_t>(sector));
      out.push_back(static_cast<std::uint8_t>(count));
      out.push_back(static_cast<std::uint8_t>(count >> 8));
      put(out, data);
      std::advance(at, static_cast<std::ptrdiff_t>(count));
      continue;
    }
    ++at;
    out.push_back(kSectorTag);
    out.push_back(static_cast<std::uint8_t>(track));
    out.push_back(static_cast<std::uint8_t>(sector));
    put(out, sector_bytes(disk, track, sector));
  }
  return out;
}
