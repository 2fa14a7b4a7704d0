// Writes the images that the memory of the commands over many files is measured on (bench/run.sh
// memory): a directory of 80 tracks whose slots are all CODE files whose chain runs through
// every sector of side 1 and back to its first, with a length the loop cannot hold, so that
// each file salvages the loop's 800 sectors. With --ending the chain ends at side 1's last
// sector and each file's length is all the chain holds, so that every file reads whole (they
// share their sectors, which only check minds) and cat and get copy 407,991 bytes of each.
// --files N fills only the first N slots (all 1,598 by default). Not part of the tests.
//
//   make_looped_image [--ending] [--files N] FILE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fs/directory.h"
#include "fs/geometry.h"
#include "fs/layout.h"
#include "image/disk_image.h"

int main(int argc, char** argv) {
  bool ending = false;
  int wanted = -1;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ending") == 0) ending = true;
    else if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) wanted = std::atoi(argv[++i]);
    else if (path == nullptr) path = argv[i];
    else path = "";
  }
  if (path == nullptr || *path == '\0') {
    std::fprintf(stderr, "usage: make_looped_image [--ending] [--files N] FILE\n");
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
    bool last = ending && next == 0;
    sector[kLinkTrack] = last ? 0 : static_cast<std::uint8_t>(kFirstTrack + next / kSectors);
    sector[kLinkTrack + 1] = last ? 0 : static_cast<std::uint8_t>(1 + next % kSectors);
  }
  int files = 0;
  // All the chain holds: 800 sectors of 510 bytes, less the header's 9.
  constexpr std::uint32_t kWhole = kTracks * kSectors * 510 - 9;
  int count = wanted < 0 || wanted > slot_count(disk) ? slot_count(disk) : wanted;
  for (int index = 0; index < count; ++index) {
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
    if (ending) {
      entry[kEntryLengthPages] = kWhole / 16384;
      entry[kEntryLengthRemainder] = kWhole % 16384 & 0xFF;
      entry[kEntryLengthRemainder + 1] = kWhole % 16384 >> 8;
      // The header in the first sector agrees, as a stored file's does.
      std::span<std::uint8_t> first = sector_bytes(disk, kFirstTrack, 1);
      first[kHeaderType] = kTypeCode;
      first[kHeaderLengthRemainder] = kWhole % 16384 & 0xFF;
      first[kHeaderLengthRemainder + 1] = kWhole % 16384 >> 8;
      first[kHeaderStartOffset + 1] = 0x80;
      first[kHeaderExecute] = first[kHeaderExecute + 1] = 0xFF;
      first[kHeaderLengthPages] = kWhole / 16384;
      first[kHeaderStartPage] = 1;
    } else {
      entry[kEntryLengthPages] = 30;  // 30 pages of 16384 bytes: past what the loop holds
    }
    ++files;
  }
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr || std::fwrite(disk.bytes.get(), 1, kImageSize, out) != kImageSize ||
      std::fclose(out) != 0)
    return 1;
  std::printf("%d files\n", files);
  return 0;
}
