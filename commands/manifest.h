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
#include "fs/archive.h"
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

// Host names for disk names, in order: safe_host_name, and where that name (with a to z folded)
// is taken already, by an earlier file or by the manifest, "~2", "~3" and so on after it. The
// naming of each folder of an archive (archive_of_image).
std::vector<std::string> distinct_host_names(const std::vector<DosName>& names);

// The manifest of an archive made from `disk`, pretty-printed one field a line.
std::string manifest_text(const DiskImage& disk, const Archive& archive);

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

// The data of a manifest's file, as set_kept_data gives a kept file its data. False, with the
// reason, for a length that the file's type cannot hold.
bool set_file_data(ManifestFile& file, std::vector<std::uint8_t> data, ManifestError& error);
