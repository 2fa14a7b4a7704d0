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
    if (in.byte() % 2 == kSlotTag) {
      in.bytes(directory_slot(fuzz.disk, in.le16() % kRegionSlots));
    } else {
      TrackNumber track = in.byte();
      SectorNumber sector = in.byte();
      std::uint8_t bytes[kSectorSize];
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
  for (auto [track, sector] : sectors) {
    out.push_back(kSectorTag);
    out.push_back(static_cast<std::uint8_t>(track));
    out.push_back(static_cast<std::uint8_t>(sector));
    put(out, sector_bytes(disk, track, sector));
  }
  return out;
}
