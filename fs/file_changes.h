// Changes to the files of an image, made in memory: storing a file with its type and
// addresses, erasing, renaming, the hidden and protected flags, and a new empty disk.
//
// Each function either makes the whole change or returns what stopped it and leaves the image
// as it was. Nothing here prints or touches a host file; the image is written back by the
// caller. These are the operations behind put, rm, mv, attr and new, and are meant for any
// other front end that stores or erases files (pack, undelete): store_file with default
// StoreOptions stores exactly as the menu's S does.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fs/directory.h"
#include "fs/names.h"
#include "host/result.h"

enum class ChangeFault {
  kNameTaken,      // another in-use file has the name
  kDirectoryFull,  // no free slot
  kNoRoom,         // not enough free sectors
  kProtected,      // the file is protected and force was not given
  kBadAddress,     // a start or execute address outside 16384 to 524287
  kBadType,        // a type outside 1 to 63, or a screen mode outside 1 to 4
  kBadLabel,       // a label longer than 10 bytes or one that reads as none
  kBadDirectory,   // directory tracks outside 4 to 39, or a disk that has no directories
  kBadDate,        // a date the entry cannot hold (is_writable_date)
  kNotEmpty,       // a directory that holds files
  kNoSuchDirectory,  // a directory to store into that is not there
  kIsDirectory,    // a directory given to erase_file, which erases files only
};

// A change that is refused fails with one of these as its reason, and a message for people
// without the image or file name.

// How a file is stored. The defaults are the menu's S: CODE at 32768 with no execute address,
// and a name already on the disk refused.
struct StoreOptions {
  std::uint8_t type = kTypeCode;
  std::optional<std::uint32_t> start = std::nullopt;    // linear; none: 32768
  std::optional<std::uint32_t> execute = std::nullopt;  // linear; none: no execute address
  int screen_mode = 4;                   // SCREEN$ only: 1 to 4
  bool replace = false;  // erase an in-use file of the same name first (not a protected one)
  // A date of saving written in MasterDos form; none leaves bytes 245 to 249 as S leaves them.
  std::optional<FileDate> date = std::nullopt;
  // The directory to store into: the slot index of its DIR entry, or -1 for the top level.
  // Names are then compared within it alone, and byte 254 of the entry says where the file
  // lies. None: as S stores, every in-use name on the disk compared, byte 254 as it is.
  std::optional<int> directory = std::nullopt;
};

// The first in-use file whose name is `name` with a to z folded, passing over `except` and
// over track 4 sector 1 on a long directory (data there, not entries). None when there is none.
std::optional<int> find_in_use_name(const DiskImage& disk, const DosName& name,
                                    std::optional<int> except = std::nullopt);

// Why a file of this type cannot be stored from bytes alone, or none when it can: the other
// computer's types 1 to 13 keep their length and addresses elsewhere and lay out their data
// otherwise, and a directory (type 21) owns no data.
std::optional<std::string> type_refused_for_store(std::uint8_t type);

// Stores data as a new file. With default options the image is byte for byte what S makes:
// same slot, sectors, entry and header bytes. Another type clears the entry's type
// information (bytes 221 to 231; a SCREEN$ file gets its mode there); addresses go into both
// the entry and the header. Refused, with the image unchanged, when the name is taken (and
// replace is not set), the file to be replaced is protected, the directory is full or the
// data does not fit (counting the space a replaced file frees).
Status store_file(DiskImage& disk, const DosName& name, std::span<const std::uint8_t> data,
                  const StoreOptions& options = {});
// The same, giving the slot index the new file took.
Result<int> store_new_file(DiskImage& disk, const DosName& name,
                           std::span<const std::uint8_t> data, const StoreOptions& options = {});

// Byte 254 of a file copied from another disk into slot `slot`, for it to lie in the directory
// at slot `directory` (-1 the top level): that directory's number, as a store into it writes.
// At the top level the byte stays where it reads as the top level there (0 or 255, or any byte
// on a disk that has no directories) and is 0 otherwise, so that a number that placed the file
// on its own disk places it nowhere here. The other computer's files keep their byte.
void place_copied_file(DiskImage& disk, int slot, int directory);

// Erases the file in slot `index`: status byte 0 and its map cleared, so that its sectors can
// be stored over; its name, first sector, length and every other byte stay for undelete.
// A protected file needs force. A directory is refused (kIsDirectory): erasing its entry would
// leave the files it holds naming a directory that is gone, and remove_directory removes one
// once it is empty.
Status erase_file(DiskImage& disk, int index, bool force);

// Renames the file in slot `index`; refused when another in-use file of the same directory has
// the new name (the file itself may take its own name in another case).
Status rename_file(DiskImage& disk, int index, const DosName& new_name);

// Sets or clears bits 7 (hidden) and 6 (protected) of the status byte; none leaves a bit alone.
void set_file_flags(DiskImage& disk, int index, std::optional<bool> hidden,
                    std::optional<bool> is_protected);

// What a new disk's first entry says. With nothing set the image is all zero, as N makes it.
struct NewDiskOptions {
  bool samdos = false;                          // byte 255 = 255
  std::optional<int> directory_tracks = std::nullopt;  // MasterDos, 4 to 39: byte 255 = tracks - 4
  std::optional<std::vector<std::uint8_t>> label = std::nullopt;  // MasterDos: bytes 210 on, at most 10
  // MasterDos, with no label: bytes 210 to 219 hold its mark of none, '*' and nine spaces, so
  // that a disk of 4 directory tracks reads as MasterDos's rather than either system's.
  bool masterdos = false;
};

// Fills the image with a new empty disk. Refused, with the image unchanged, for directory
// tracks outside 4 to 39 or a label that is too long or starts with 0, 255 or '*' (which read
// as no label).
Status make_new_disk(DiskImage& disk, const NewDiskOptions& options);

// Makes an empty directory named `name` inside the directory at slot `parent` (-1 the top
// level), in the first free slot, with the number free_directory_number gives. Refused, with the image unchanged, where directories_refused or holding_refused says
// so, when the name is taken in that directory, the directory is full or every number is used. Returns its slot.
Result<int> make_directory(DiskImage& disk, const DosName& name, int parent);

// Removes the empty directory in slot `index` as a file is erased. Refused, with the image
// unchanged, where directories_refused says so, when an in-use entry lies in it (kNotEmpty), or
// when it is protected and force is not set.
Status remove_directory(DiskImage& disk, int index, bool force);
