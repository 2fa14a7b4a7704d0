// manifest.json of an unpacked disk: built from an image, read back and checked, and turned into
// the bytes of the new image's files and first slot.
//
// Each field of the manifest that describes a value (type, flags, addresses, date, label,
// serial, directory tracks) wins over the hex bytes beside it; the hex keeps the exact form of
// every byte, so a value left as unpack wrote it leaves its bytes exactly as they were. A header
// follows a changed value where it agreed with the entry; for the type, whose entry byte the
// hex does not hold, the manifest names the entry's type where the header said another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/name_text.h"
#include "fs/disk_info.h"
#include "fs/kept_file.h"

inline constexpr const char* kManifestName = "manifest.json";
inline constexpr int kManifestVersion = 1;

// What went wrong, for `dskutil: WHERE: NAME: message`; name is the disk file's name as shown,
// or empty when the fault is not about one file.
struct ManifestError {
  std::string name;
  std::string message;
};

// A file of the folder: its host file name, its kept bytes but for its data, and its slot, from
// which archived_data reads the data again when it is written, so that an archive holds no
// more than one file's data at a time, however many files it has.
struct ArchivedFile {
  std::string host_name;
  KeptFile file;  // data empty
  int slot = 0;
};

// A file whose chain has a fault: what of it the archive keeps.
struct DamagedFile {
  std::string name;  // as shown
  ChainFault fault;
  std::uint64_t length = 0;  // the bytes its entry gives
  std::uint64_t kept = 0;    // the bytes read before the break
  // Why the file is not in the archive at all, where its type cannot hold what was read.
  std::string left_out;
};

// Everything of a disk that unpack keeps: the disk's bytes of the first slot and its files.
struct Archive {
  DiskArea disk_area{};
  std::vector<ArchivedFile> files;
  std::vector<DamagedFile> damaged;  // in directory order
};

// The in-use files of the image in directory order (up to the end mark, as D lists them),
// each with a host name told apart from the others. A file whose chain has a fault is kept
// with its length (and its header's, where the header agreed) set to that of the bytes read
// before the break, so that the manifest says what the folder holds and pack makes a sound
// file of it; each such file is named in `damaged`. None when the disk is not one that can be
// unpacked.
std::optional<Archive> archive_of_image(DiskImage& disk, ManifestError& error);

// The data of an archived file of `disk` (the image archive_of_image read): all of it, or of a
// damaged file the bytes before the break, the length its kept entry gives.
std::vector<std::uint8_t> archived_data(DiskImage& disk, const ArchivedFile& file);

// Host names for disk names, in order: safe_host_name, and where that name (with a to z folded)
// is taken already, by an earlier file or by the manifest, "~2", "~3" and so on after it.
std::vector<std::string> distinct_host_names(const std::vector<DosName>& names);

// The manifest of an archive made from `disk`, pretty-printed one field a line.
std::string manifest_text(DiskImage& disk, const Archive& archive);

// A file as the manifest names it, its kept bytes ready but for its data.
struct ManifestFile {
  std::string host_name;
  std::string shown_name;  // the disk name as the manifest writes it
  KeptFile file;           // data empty
};

struct Manifest {
  FileSystem system = FileSystem::kSamdos;
  std::optional<std::string> label;  // the label's bytes
  std::optional<std::uint16_t> serial;
  int directory_tracks = 0;
  DiskArea disk_area{};
  std::vector<ManifestFile> files;
};

// Reads and checks a manifest. None, with the reason, when it is not valid.
std::optional<Manifest> parse_manifest(std::string_view text, ManifestError& error);

// Gives an all-zero image the disk's bytes of the first slot, with the fields of the manifest.
// False, with the reason, when the fields describe no disk that reads back as they say.
bool apply_disk_fields(const Manifest& manifest, DiskImage& disk, ManifestError& error);

// The data of a manifest's file: where its length is not the one the kept entry bytes give, it
// goes into the entry's length field (bytes 239 to 241 for the native types, the type's own
// field for types 1 to 13, set_foreign_length) and into the header where the header agreed
// with the entry. False, with the reason, for a length that the file's type cannot hold.
bool set_file_data(ManifestFile& file, std::vector<std::uint8_t> data, ManifestError& error);
