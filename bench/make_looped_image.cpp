// Writes the image that unpack --salvage's memory is measured on (bench/run.sh memory): a
// directory of 80 tracks whose 1,598 slots are all CODE files whose chain runs through every
// sector of side 1 and back to its first, with a length the loop cannot hold, so that each
// file salvages the loop's 800 sectors. Not part of the tests.
//
//   make_looped_image FILE
#include <cstdio>
#include <string>

#include "fs/directory.h"
#include "fs/geometry.h"
#include "fs/layout.h"
#include "image/disk_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_looped_image FILE\n");
    return 2;
  }
  DiskImage disk;
  if (!allocate_image(disk)) return 1;
  disk.loaded = true;
  directory_slot(disk, 0)[kEntryKind] = kMaxDirectoryTracks - kBaseDirectoryTracks;
  // Side 1's tracks in order, each sector linking to the next, the last back to the first.
  constexpr int kFirstTrack = 128, kTracks = 80, kSectors = 10;
  for (int at = 0; at < kTracks * kSectors; ++at) {
    int next = (at + 1) % (kTracks * kSectors);
    std::span<std::uint8_t> sector =
        sector_bytes(disk, static_cast<TrackNumber>(kFirstTrack + at / kSectors),
                     static_cast<SectorNumber>(1 + at % kSectors));
    sector[kLinkTrack] = static_cast<std::uint8_t>(kFirstTrack + next / kSectors);
    sector[kLinkTrack + 1] = static_cast<std::uint8_t>(1 + next % kSectors);
  }
  int files = 0;
  for (int index = 0; index < slot_count(disk); ++index) {
    DirectoryEntry entry = directory_slot(disk, index);
    std::string name = "F" + std::to_string(index);
    entry[kEntryStatus] = kTypeCode;
    for (std::size_t i = 0; i < kEntryNameSize; ++i)
      entry[kEntryName + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
    entry[kEntrySectorCountHigh] = 0x03;
    entry[kEntrySectorCountLow] = 0x20;  // 800
    entry[kEntryFirstTrack] = kFirstTrack;
    entry[kEntryFirstSector] = 1;
    entry[kEntryStartPage] = 1;
    entry[kEntryStartOffset + 1] = 0x80;
    entry[kEntryLengthPages] = 30;  // 30 pages of 16384 bytes: past what the loop holds
    ++files;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(disk.bytes.get(), 1, kImageSize, out) != kImageSize ||
      std::fclose(out) != 0)
    return 1;
  std::printf("%d files\n", files);
  return 0;
}
