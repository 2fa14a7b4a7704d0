// The fuzz target of unpack and pack, in memory: the archive of a damaged image (its files and
// the manifest unpack writes, a file with a damaged chain salvaged up to the break, as unpack
// --salvage writes it) packed into a new image, as pack makes it from the folder. It
// aborts when the manifest unpack wrote is not one that pack reads, when pack refuses it for
// anything but the room on the disk or a first file of types 1 to 13 that the disk's label
// would cut, or, where pack made an image, when unpacking that image gives other file data or
// a manifest that says anything else (so that packing that folder again makes the same image).
// One difference is allowed, as pack makes it: the first file takes the first slot, whose
// bytes 210 to 219 and 250 to 255 stay the disk's, but for where the file lies in the tree of
// directories (a native file's byte 254, a directory's byte 250).
// Besides, the input itself is read as a manifest, as pack reads one that a person edited, and
// packed with empty files: that only has to run without a sanitizer report.
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/manifest.h"
#include "fs/foreign_files.h"
#include "fs/kept_file.h"
#include "fuzz/damaged_image.h"
#include "fuzz/property_failure.h"

namespace {

DiskImage& empty_image(DiskImage& disk) {
  if (!disk.bytes && !allocate_image(disk)) std::abort();
  std::memset(disk.bytes.get(), 0, kImageSize);
  disk.loaded = true;
  disk.unsaved = false;
  disk.recognise_bdos = true;  // as the commands read every image
  return disk;
}

enum class Packed { kMade, kNotStored, kRefused };

// pack's steps on a manifest and its files' data, into an empty image.
Packed pack(Manifest& manifest, const std::vector<std::vector<std::uint8_t>>& data,
            DiskImage& disk) {
  ManifestError error;
  if (!apply_disk_fields(manifest, empty_image(disk), error)) return Packed::kRefused;
  for (std::size_t i = 0; i < manifest.files.size(); ++i) {
    ManifestFile& file = manifest.files[i];
    if (!set_file_data(file, i < data.size() ? data[i] : std::vector<std::uint8_t>{}, error))
      return Packed::kRefused;
    if (!store_kept_file(disk, file.file)) return Packed::kNotStored;
  }
  return Packed::kMade;
}

struct Unpacked {
  std::string text;
  std::vector<std::vector<std::uint8_t>> data;  // in the manifest's order
  // The first slot's file was left out (damaged past keeping), and with it what its bytes 210
  // to 219 were: pack cannot give them back where they would read as a label.
  bool first_left_out = false;
};

std::optional<Unpacked> unpack(DiskImage& disk) {
  Result<Archive> archive = archive_of_image(disk, distinct_host_names);
  if (!archive) return std::nullopt;
  Unpacked unpacked{manifest_text(disk, *archive), {}};
  for (const ArchivedFile& file : archive->files) unpacked.data.push_back(archived_data(disk, file));
  unpacked.first_left_out =
      entry_status(directory_slot(disk, 0)) != kStatusFree &&
      std::ranges::none_of(archive->files, [](const ArchivedFile& file) { return file.slot == 0; });
  return unpacked;
}

Manifest parsed(const std::string& text) {
  ManifestError error;
  std::optional<Manifest> manifest = parse_manifest(text, error);
  if (!manifest) fail("pack does not read the manifest that unpack wrote");
  return std::move(*manifest);
}

// Whether two manifests, as pack reads them, say the same of the disk and of every file.
bool same_manifest(const Manifest& one, const Manifest& two) {
  if (one.system != two.system || one.label != two.label || one.serial != two.serial ||
      one.directory_tracks != two.directory_tracks || one.disk_area != two.disk_area ||
      one.files.size() != two.files.size())
    return false;
  for (std::size_t i = 0; i < one.files.size(); ++i) {
    const ManifestFile& a = one.files[i];
    const ManifestFile& b = two.files[i];
    if (a.host_name != b.host_name || a.shown_name != b.shown_name ||
        a.file.entry != b.file.entry || a.file.header != b.file.header)
      return false;
  }
  return true;
}

void check_round_trip(DiskImage& disk) {
  static DiskImage packed;
  std::optional<Unpacked> first = unpack(disk);
  if (!first) return;
  Manifest manifest = parsed(first->text);
  Manifest as_read = manifest;
  Packed made = pack(manifest, first->data, packed);
  if (made == Packed::kRefused) fail("pack refused the folder that unpack wrote");
  // A damaged disk's files may share sectors, or its first file be another than the first slot's.
  if (made == Packed::kNotStored) return;
  std::optional<Unpacked> second = unpack(packed);
  if (!second) fail("the packed image cannot be unpacked");
  if (second->data != first->data) fail("unpack of the packed image wrote other file data");
  Manifest manifest_again = parsed(second->text);
  if (!as_read.files.empty()) {
    DirectoryEntry first_slot = directory_slot(packed, 0);
    EntryBytes& entry = as_read.files.front().file.entry;
    for (std::size_t offset = 0; offset < kEntrySize; ++offset)
      if (is_disk_area_byte(offset)) entry[offset] = first_slot[offset];
    // Where the first file lies in the tree (a native file's byte 254, a directory's 250) is
    // the file's, in the first slot too, and so the disk's bytes there follow it.
    for (std::size_t offset : {kEntryDirectoryNumber, kEntryParentDirectory})
      as_read.disk_area[kDiskNameSize + offset - kEntrySystemArea] = first_slot[offset];
  }
  // Bytes 210 to 219 are the disk's only where the first slot holds none of the other
  // computer's files, whose length and addresses the store writes there from the file; and a
  // first file left out takes what they were with it.
  bool foreign_first = entry_status(directory_slot(packed, 0)) != kStatusFree &&
                       is_foreign_type(entry_type(directory_slot(packed, 0)));
  if (first->first_left_out || foreign_first)
    std::copy_n(manifest_again.disk_area.begin(), kDiskNameSize, as_read.disk_area.begin());
  // With the same manifest and data, packing that folder again makes this image again.
  if (!same_manifest(as_read, manifest_again))
    fail("unpack of the packed image wrote a manifest that says otherwise");
}

void pack_input_as_manifest(std::span<const std::uint8_t> input) {
  static DiskImage disk;
  ManifestError error;
  std::optional<Manifest> manifest = parse_manifest(
      std::string_view(reinterpret_cast<const char*>(input.data()), input.size()), error);
  if (manifest) pack(*manifest, {}, disk);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DiskImage& disk = decoded_case({data, size}).disk;
  disk.recognise_bdos = true;
  check_round_trip(disk);
  pack_input_as_manifest({data, size});
  return 0;
}
