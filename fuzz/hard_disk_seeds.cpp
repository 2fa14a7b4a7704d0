// New hard-disk images of every form, and drives whose signature lies where only one rule of
// recognition finds it, as seeds of fuzz_hard_disk: each its first sectors, then zero sectors.
#include "fuzz/hard_disk_seeds.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_hard_disk.h"
#include "image/hard_disk.h"
#include "tests/support/test_support.h"

namespace {

// The seed of a new image: its first `kept` bytes as the new image has them, then zeros.
void write_seed(const std::filesystem::path& dir, const std::string& name, const NewHardDisk& disk,
                std::size_t kept, void (*patch)(Bytes&, const HardDiskLayout&) = nullptr) {
  Bytes start(kept, 0);
  for (const ByteChange& change : disk.bytes)
    for (std::size_t i = 0; i < change.bytes.size(); ++i)
      if (change.offset + i < kept) start[change.offset + i] = change.bytes[i];
  if (patch != nullptr) patch(start, disk.layout);
  std::uint64_t zeros = (disk.file_size - kept) / kHardSectorSize;
  Bytes seed = {kFuzzZerosAfter};
  for (int i = 0; i < 4; ++i) seed.push_back(static_cast<std::uint8_t>(zeros >> (8 * i)));
  seed.insert(seed.end(), start.begin(), start.end());
  write_file((dir / name).string(), seed);
}

// Room for the header, the list and record 1's first sector.
std::size_t start_of(const NewHardDisk& disk) {
  return static_cast<std::size_t>(disk.layout.record_offset(1) + kHardSectorSize);
}

}  // namespace

void write_hard_disk_seeds(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  struct Form {
    const char* name;
    NewHardDiskOptions options;
  } forms[] = {
      {"raw-3262", {3262, HardDiskContainer::kRaw, 0, false}},
      {"raw-swapped", {8192, HardDiskContainer::kRaw, 0, true}},
      {"hdf10", {8192, HardDiskContainer::kHdf, kHdfRevision10, false}},
      {"hdf10-swapped", {8192, HardDiskContainer::kHdf, kHdfRevision10, true}},
      {"hdf11", {8192, HardDiskContainer::kHdf, kHdfRevision11, false}},
      {"hdf11-swapped", {8192, HardDiskContainer::kHdf, kHdfRevision11, true}},
      {"hdf11-partial", {3262, HardDiskContainer::kHdf, kHdfRevision11, false}},
      {"hdf11-512mib", {std::uint64_t{1} << 20, HardDiskContainer::kHdf, kHdfRevision11, false}},
  };
  for (const Form& form : forms) {
    Result<NewHardDisk> disk = new_hard_disk(form.options);
    if (disk) write_seed(dir, form.name, *disk, start_of(*disk));
  }
  // The whole first record of a small drive, named in the list.
  Result<NewHardDisk> small = new_hard_disk({3262, HardDiskContainer::kHdf, kHdfRevision11, false});
  if (small)
    write_seed(dir, "hdf11-named", *small, start_of(*small) + 4096, [](Bytes& start, const HardDiskLayout& layout) {
      std::memcpy(&start[layout.sector_offset(1)], "GAMES           MUSIC", 21);
    });
  // Sized by the sector count: the identify block says 51000 sectors, the drive has 52000, and
  // the signature lies after a list of 2 sectors.
  Result<NewHardDisk> lba = new_hard_disk({52000, HardDiskContainer::kHdf, kHdfRevision11, false, false});
  if (lba)
    write_seed(dir, "sized-by-count", *lba, start_of(*lba) + kHardSectorSize, [](Bytes& start, const HardDiskLayout& layout) {
      std::size_t words = 0x16;
      start[words + 2] = 51000 & 0xFF;
      start[words + 3] = 51000 >> 8;
      start[words + 6] = 1;
      start[words + 7] = 0;
      start[words + 12] = 1;
      start[words + 13] = 0;
      std::memcpy(&start[layout.sector_offset(3) + 232], "BDOS", 4);
    });
  // Known by the boot sector alone, plain and swapped.
  for (bool swapped : {false, true}) {
    Result<NewHardDisk> boot = new_hard_disk({8192, HardDiskContainer::kHdf, kHdfRevision11, swapped, false});
    if (boot)
      write_seed(dir, swapped ? "boot-swapped" : "boot-plain", *boot, start_of(*boot),
                 swapped ? [](Bytes& start, const HardDiskLayout& layout) {
                   std::memcpy(&start[layout.data_offset], "OBTO", 4);
                 }
                         : [](Bytes& start, const HardDiskLayout& layout) {
                             std::memcpy(&start[layout.data_offset + 0x100], "BOOT", 4);
                           });
  }
}
