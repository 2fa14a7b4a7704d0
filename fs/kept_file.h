// Every byte of a file that does not say where it lies: read from an image, and stored back into
// a new one as the store allocates. Also the disk's own bytes of the first slot.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fs/chain.h"
#include "fs/directory.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"
#include "fs/foreign_files.h"
#include "fs/names.h"
#include "host/result.h"
#include "image/disk_image.h"

struct KeptFile {
  EntryBytes entry{};
  // The first 9 bytes of the first sector for a file with a header (data_layout); zero for the
  // types of the other computer that have none, whose data starts at the first byte.
  HeaderBytes header{};
  std::vector<std::uint8_t> data;
  // The save mode, 2 or 3, of a compressed save: then `data` is its stored bytes and the
  // entry's length the content's, which no count of the data sets. 0 for every other file.
  int compressed = 0;
};

// The file in slot `index`: its entry without positions, its header and its data as
// read_file_contents reads them, by the file's own layout, and of a compressed save its stored
// bytes (read_stored_content: whole whether or not they decode). None when its chain has a fault
// (chain_fault), unless `fault` is given: then it is set, and the file has the bytes before the
// break, its fields as they were, and, where not even its first sector can be read (off the
// disk or in the directory), a native file's header made of the entry's type, length and start.
// A directory keeps its entry alone, no header and no data.
std::optional<KeptFile> read_kept_file(const DiskImage& disk, int index,
                                       std::optional<ChainFault>* fault = nullptr);

// The disk's bytes in the first slot: 210 to 219, then 250 to 255.
using DiskArea = std::array<std::uint8_t, kDiskAreaSize>;
DiskArea read_disk_area(const DiskImage& disk);
void write_disk_area(DiskImage& disk, const DiskArea& area);

// Why a kept file is not stored, as the reason of the failure. kDiskNameTaken: a file of types
// 1 to 13 would take the first slot, whose bytes 210 to 219 are the disk's, and they are not
// the length and addresses it keeps there.
enum class StoreFault { kDirectoryFull = 1, kDiskFull, kDiskNameTaken };

// Stores `file` in the first free slot over the first free sectors from track 4 sector 1 on, in
// map order, as the store allocates, laid out as stored_layout gives for its type and data:
// after its header or from the first byte along a chain, or for the two whole-sector types in
// whole 512-byte sectors with no links. The entry takes every kept byte as it is (status,
// name, bytes 210 to 255) and only its positions from the store; the header, where the layout
// has one, is the kept one. In the first slot the disk's own bytes stay as they are, but for
// where the file lies (a native file's byte 254, a directory's byte 250). Marks the
// image unsaved. Nothing is changed unless the file is stored. A file of types 1 to 13 whose bytes
// 210 to 219 differ from the disk's is not stored in the first slot (kDiskNameTaken), since
// either its length or the disk's label would be lost. A directory takes a slot and no sector:
// its first sector is the placeholder track 0 sector 1.
Status store_kept_file(DiskImage& disk, const KeptFile& file);
