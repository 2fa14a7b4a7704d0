// Compressed saves: files that MasterDos's BASIC saved compressed, whose entry gives the length
// of the data in memory while the chain holds only the compressed bytes. Which files they are,
// and their content decoded, for every reader of a file's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fs/chain.h"
#include "fs/directory.h"
#include "host/result.h"

// The save mode of bits 2 and 3 of entry byte 220.
enum class SaveMode : std::uint8_t { kPlain = 0, kBytes = 1, kUnknown = 2, kNibbles = 3 };
SaveMode entry_save_mode(EntryView entry);

// Why stored bytes do not decode: the reason of the failure that decode_compressed and
// read_compressed_save give.
enum class CompressedFault {
  kUnknownMode = 1,    // save mode bits 10, which no save writes
  kNibblesNotScreen,   // save mode 3 on a file that is not a SCREEN$ file
  kEndsEarly,          // the stored bytes end before the content does
  kBadBlockHeader,     // a block's first byte counts fewer bytes than the block's own fields
  kEscapeTableUsedUp,  // an escape pair where the block's escape table has no byte left
  kBlockShort,         // a block's compressed bytes end before it has given its bytes
  kLonger,             // the content would run past the file's length
  kShorter,            // the content ends before the file's length
  kChainBroken,        // the chain breaks off before stored bytes that decode
};

// What the decoding needs of the entry: the save mode, the type, the length (of the content
// in memory) and, for a SCREEN$ file, its mode 1 to 4.
struct CompressedFields {
  SaveMode mode = SaveMode::kPlain;
  std::uint8_t type = 0;
  std::uint32_t length = 0;
  int screen_mode = 1;
};
CompressedFields compressed_fields(EntryView entry);

// The content of a compressed save from its stored bytes (the chain's data after the 9-byte
// header, to the end of its last sector): exactly `fields.length` bytes, or a failure whose
// reason is a CompressedFault. Save mode 2 is blocks up to one whose first byte is 0, each
// giving the bytes it says; save mode 3 is the screen memory of the file's mode as runs of
// 4-bit units, then the palette area up to and including its end byte (255). The content must
// come to the length exactly; nothing is read past the stored bytes nor made past the length.
// A plain save gives the stored bytes themselves, cut at the length.
Result<std::vector<std::uint8_t>> decode_compressed(std::span<const std::uint8_t> stored,
                                                    const CompressedFields& fields);

// What a reader needs of a compressed save: its fields, the chain's sectors that hold stored
// bytes (to the link 0, 0 that ends it, or up to a break), how many stored bytes they hold, and
// the break where the chain has one (a bad link, a loop, a run into the directory).
struct CompressedSave {
  CompressedFields fields;
  std::uint64_t sectors = 0;
  std::size_t stored_bytes = 0;
  std::optional<ChainFault> fault;
};

// Whether the file that `entry` describes is a compressed save, and if so what a reader needs:
// a native file with data (types 16 to 20) whose save mode is not plain and whose chain holds
// fewer bytes than its length. A flagged file whose chain holds the whole length is read as it
// is stored, and so is every other file: none for them.
std::optional<CompressedSave> compressed_save(const DiskImage& disk, EntryView entry);

// The stored bytes of a compressed save, as compressed_save found them.
std::vector<std::uint8_t> read_stored_bytes(const DiskImage& disk, EntryView entry,
                                            const CompressedSave& save);

// The content of a compressed save, read from the disk and decoded. Stored bytes that decode
// before a break in the chain give the content whole, as a plain file's data does when its
// chain breaks only past its length; otherwise a break is the failure (kChainBroken, worded as
// chain_fault_text words it).
Result<std::vector<std::uint8_t>> read_compressed_save(const DiskImage& disk, EntryView entry,
                                                       const CompressedSave& save);
