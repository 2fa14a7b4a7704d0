// What unpack keeps of a disk: the disk's own bytes of the first slot and every in-use file's
// kept bytes, each with its path in a tree of folders, and what was lost of the files whose
// chains are broken. The host names of the folder are the front end's: it names the files of
// each folder, and the archive joins the names into paths.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fs/chain.h"
#include "fs/kept_file.h"
#include "fs/names.h"
#include "host/result.h"
#include "image/disk_image.h"

// A file of the archive: its path in the folder (the names of the folders of the directories
// that hold it, outermost first, then its own, '/' between them; a directory's path is its
// folder's), its kept bytes but for its data, and its slot, from which archived_data reads the
// data again when it is written, so that an archive holds no more than one file's data at a
// time, however many files it has.
struct ArchivedFile {
  std::string host_name;
  KeptFile file;  // data empty
  int slot = 0;
};

// A file whose chain has a fault: what of it the archive keeps.
struct DamagedFile {
  DosName name{};
  ChainFault fault;
  std::uint64_t length = 0;  // the bytes its entry gives
  std::uint64_t kept = 0;    // the bytes read before the break
  // The bytes kept are a compressed save's stored bytes (its length stays the content's).
  bool stored = false;
  // Why the file is not in the archive at all, where its type cannot hold what was read:
  // set_kept_data's words.
  std::string left_out;
};

// Everything of a disk that unpack keeps.
struct Archive {
  DiskArea disk_area{};
  std::vector<ArchivedFile> files;
  std::vector<DamagedFile> damaged;  // in directory order
};

// Why a disk is not archived, or a kept file cannot take the bytes it is given, as the
// reason of the failure.
enum class ArchiveFault {
  kBdosDisk = 1,     // a BDOS disk, whose directory and label are its own system's
  kZeroLength,       // types 5, 6, 9 and 11 read a length of 0 as their default
  kNotWholeSectors,  // types 8 and 12 are whole 512-byte sectors
  kNotCompressed,    // a compressed save's stored bytes as many as its length needs
};

// Names the files of one folder, given their disk names in directory order: one name each,
// told apart from the others of that folder.
using FolderNaming = std::function<std::vector<std::string>(const std::vector<DosName>&)>;

// The in-use files of the image in directory order (up to the end mark, as D lists them),
// each with its path: the files of each folder (the top one, and one for each
// directory, named in the folder of the one holding it) named by `naming`. A file lies in its
// directory's folder where that directory is archived too, otherwise at the top. A file whose
// chain has a fault is kept with the bytes read before the break, and with its length (and its
// header's, where the header agreed) set to theirs by set_kept_data, so that the archive says
// what it holds and a store of it makes a sound file; each such file is named in `damaged`.
// Refused for a BDOS disk.
Result<Archive> archive_of_image(const DiskImage& disk, const FolderNaming& naming);

// The data of an archived file of `disk` (the image archive_of_image read): all of it, or of a
// damaged file the bytes before the break, the length its kept entry gives.
std::vector<std::uint8_t> archived_data(const DiskImage& disk, const ArchivedFile& file);

// Gives a kept file `data`: where its length is not the one the kept entry bytes give, it goes
// into the entry's length field (bytes 239 to 241 for the native types, the type's own field
// for types 1 to 13, set_foreign_length) and into the header where the header agreed with the
// entry. A compressed save's data is its stored bytes, and its length stays the entry's. A
// directory keeps no data. Refused, with the file unchanged, for a length its type cannot hold
// (kZeroLength, kNotWholeSectors), and for stored bytes of a compressed save that would fill
// the sectors of its whole length, where every reader would read them as a plain save
// (kNotCompressed).
Status set_kept_data(KeptFile& file, std::vector<std::uint8_t> data);
