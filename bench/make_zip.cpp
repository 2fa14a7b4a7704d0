// Writes a zip of N image members, for timing the commands over a zip of many images: each
// member is the same MasterDos image of a few files, deflated once and stored under its own
// local header (no two members share their data). Not part of the tests.
//
//   make_zip N FILE
//
// Members are named disk00000.dsk upward; N is at most 65,534, the most a zip without its
// zip64 records holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fs/allocation.h"
#include "fs/names.h"
#include "image/disk_image.h"
#include "image/inflate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// An image of three small files, as the store writes them.
Bytes small_image() {
  DiskImage disk;
  if (!allocate_image(disk)) std::exit(1);
  disk.loaded = true;
  for (int i = 0; i < 3; ++i) {
    Bytes data(2000 + 1000 * static_cast<std::size_t>(i), static_cast<std::uint8_t>(i + 1));
    std::optional<DosName> name = padded_name("FILE" + std::to_string(i));
    SectorMap used = used_sector_map(disk);
    std::optional<SectorList> sectors = allocate_sectors(used, file_sector_count(data.size()));
    std::optional<int> slot = first_free_slot(disk);
    if (!name || !sectors || !slot) std::exit(1);
    write_new_file(disk, *slot, *name, data, *sectors);
  }
  std::span<const std::uint8_t, kImageSize> bytes = image_bytes(disk);
  return Bytes(bytes.begin(), bytes.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_zip N FILE\n");
    return 2;
  }
  long count = std::strtol(argv[1], nullptr, 10);
  if (count < 1 || count > 65534) return 2;
  Bytes image = small_image();
  Bytes data = deflate_raw(image);
  std::uint32_t crc = crc32_of(image);
  Bytes out, central;
  for (long i = 0; i < count; ++i) {
    char name[32];
    int length = std::snprintf(name, sizeof name, "disk%05ld.dsk", i);
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    for (Bytes* record : {&out, &central}) {
      bool local = record == &out;
      put32(*record, local ? 0x04034B50 : 0x02014B50);
      if (!local) put16(*record, 20);
      put16(*record, 20);
      put16(*record, 0);
      put16(*record, 8);
      put32(*record, 0);
      put32(*record, crc);
      put32(*record, static_cast<std::uint32_t>(data.size()));
      put32(*record, static_cast<std::uint32_t>(image.size()));
      put16(*record, static_cast<std::uint32_t>(length));
      put16(*record, 0);
      if (!local) {
        put16(*record, 0);
        put16(*record, 0);
        put16(*record, 0);
        put32(*record, 0);
        put32(*record, offset);
      }
      record->insert(record->end(), name, name + length);
      if (local) record->insert(record->end(), data.begin(), data.end());
    }
  }
  std::uint32_t central_start = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  put32(out, 0x06054B50);
  put32(out, 0);
  put16(out, static_cast<std::uint32_t>(count));
  put16(out, static_cast<std::uint32_t>(count));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_start);
  put16(out, 0);
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() ||
      std::fclose(file) != 0)
    return 1;
  return 0;
}
