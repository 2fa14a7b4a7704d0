// Writes N varied, valid disk images into a folder, for timing commands over a whole archive:
// SAMDOS and MasterDos disks, empty to full, with directories of 4 to 80 tracks. The same N
// and seed give the same images. Not part of the tests.
//
//   make_images N FOLDER [SEED]
//
// Every file is stored as the store writes one (entry, header, chain, map), so a check of
// any of these images finds nothing wrong. Images are named disk00000.dsk upward.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fs/allocation.h"
#include "fs/directory.h"
#include "fs/layout.h"
#include "fs/names.h"
#include "image/disk_image.h"

namespace {

// xorshift64*: fast, and the same on every build.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 2685821657736338717ULL;
  }
  // A number from 0 to bound - 1.
  std::uint32_t below(std::uint32_t bound) {
    return bound == 0 ? 0 : static_cast<std::uint32_t>(next() % bound);
  }
};

// The kind byte: 255 for SAMDOS; for MasterDos mostly the usual 4 tracks, some longer
// directories up to the 39 tracks MasterDos allows, and a few as long as the disk.
// Image 1 always has 80 directory tracks, so that any first part of a set includes the
// longest directory and its memory.
std::uint8_t choose_kind(Random& random, int index) {
  if (index == 1) return kMaxDirectoryTracks - kBaseDirectoryTracks;
  std::uint32_t roll = random.below(100);
  if (roll < 40) return kSamdosKind;
  if (roll < 85) return 0;
  if (roll < 97) return static_cast<std::uint8_t>(1 + random.below(35));
  return static_cast<std::uint8_t>(36 + random.below(41));
}

// A MasterDos label, or none (byte 210 left 0) on one disk in four.
std::string choose_label(Random& random, int index) {
  return random.below(4) == 0 ? std::string() : "DISK" + std::to_string(index);
}

// The first slot's disk bytes, set again after the first file's entry is written there.
void set_disk_bytes(DiskImage& disk, std::uint8_t kind, const std::string& label) {
  disk.bytes[kEntryKind] = kind;
  std::memcpy(&disk.bytes[kEntryDiskName], label.data(), std::min(label.size(), kDiskNameSize));
}

void set_date(DirectoryEntry entry, Random& random) {
  entry[kEntryDate] = static_cast<std::uint8_t>(1 + random.below(28));
  entry[kEntryDate + 1] = static_cast<std::uint8_t>(1 + random.below(12));
  entry[kEntryDate + 2] = static_cast<std::uint8_t>(85 + random.below(40));
  entry[kEntryDate + 3] = static_cast<std::uint8_t>(random.below(24));
  entry[kEntryDate + 4] = static_cast<std::uint8_t>(random.below(60));
}

// Stores files until the planned count is reached, the planned share of the data sectors is
// taken, or the disk or its directory is full: one disk in ten is left empty, one in ten is
// filled up, and the others have from one file to a full directory, filling from none to all
// of their room.
void fill(DiskImage& disk, Random& random, int index) {
  int slots = slot_count(disk);
  int room = free_sector_count(used_sector_map(disk));
  std::uint32_t roll = random.below(10);
  int planned = roll == 0 ? 0 : roll == 1 ? slots : 1 + static_cast<int>(random.below(slots));
  int budget = roll == 1 ? room : static_cast<int>(random.below(static_cast<std::uint32_t>(room) + 1));
  int taken = 0;
  std::vector<std::uint8_t> data;
  for (int file = 0; file < planned; ++file) {
    std::optional<int> slot = first_free_slot(disk);
    if (!slot) break;
    SectorMap used = used_sector_map(disk);
    int free = free_sector_count(used);
    if (free == 0 || (file > 0 && taken >= budget)) break;
    // Files share what is left of the budget; one may take up to twice its share.
    std::uint32_t share = static_cast<std::uint32_t>(std::max(1, budget - taken)) /
                          static_cast<std::uint32_t>(planned - file);
    std::uint32_t sectors = 1 + random.below(std::max<std::uint32_t>(1, 2 * share));
    sectors = std::min<std::uint32_t>(sectors, static_cast<std::uint32_t>(free));
    std::uint32_t length = (sectors - 1) * 510 + 1 + random.below(501);
    if (file_sector_count(length) > static_cast<std::uint64_t>(free)) length = 501;
    data.resize(length);
    for (std::uint8_t& byte : data) byte = static_cast<std::uint8_t>(random.next() >> 56);
    if (file == 0 && length > 251 && random.below(5) == 0) std::memcpy(&data[247], "BOOT", 4);
    std::optional<SectorList> list = allocate_sectors(used, file_sector_count(length));
    std::string text = "F" + std::to_string(index % 1000) + "_" + std::to_string(file);
    std::optional<DosName> name = padded_name(text.substr(0, kEntryNameSize));
    if (!list || !name) break;
    write_new_file(disk, *slot, *name, data, *list);
    taken += static_cast<int>(list->size());
    if (random.below(2) == 0) set_date(directory_slot(disk, *slot), random);
  }
}

bool write_image(const std::string& path, const DiskImage& disk) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(disk.bytes.get(), 1, kImageSize, file) == kImageSize;
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_images N FOLDER [SEED]\n");
    return 2;
  }
  long count = std::strtol(argv[1], nullptr, 10);
  std::string folder = argv[2];
  Random random{argc > 3 ? std::strtoull(argv[3], nullptr, 10) | 1 : 0x5DEECE66DULL};
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  DiskImage disk;
  if (count < 0 || !allocate_image(disk)) return 1;
  for (int index = 0; index < count; ++index) {
    std::memset(disk.bytes.get(), 0, kImageSize);
    disk.loaded = true;
    std::uint8_t kind = choose_kind(random, index);
    std::string label = kind == kSamdosKind ? std::string() : choose_label(random, index);
    set_disk_bytes(disk, kind, label);
    fill(disk, random, index);
    set_disk_bytes(disk, kind, label);
    char name[32];
    std::snprintf(name, sizeof name, "/disk%05d.dsk", index);
    if (!write_image(folder + name, disk)) {
      std::fprintf(stderr, "make_images: cannot write %s%s\n", folder.c_str(), name);
      return 1;
    }
  }
  return 0;
}
