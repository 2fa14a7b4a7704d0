// The fuzz target of listing and reading: a damaged image listed as ls and info list it (erased
// entries too), and every listed file read as get reads it. It aborts when a file that can be
// read has another length than the listing gives, or when the text for people holds a control
// byte other than the line feed, or when a file's path as the listing gives it (DIR/NAME) does
// not find that file again. Nothing is changed, so the image is not copied.
#include <string>
#include <vector>

#include "commands/file_listing.h"
#include "fs/disk_info.h"
#include "fs/file_data.h"
#include "fs/file_info.h"
#include "fs/names.h"
#include "fuzz/damaged_image.h"
#include "fuzz/property_failure.h"

namespace {

bool has_control_byte(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 32 && c != '\n') || c == 127) return true;
  return false;
}

// The path of a file as typed: its directories' names and its own, trimmed, joined by '/'.
// None when a part could not be typed back as one part (it holds '/', '*' or '?', or is
// empty).
std::optional<std::string> typed_path(const FileInfo& file) {
  std::string path;
  std::vector<DosName> parts = file.directories;
  parts.push_back(file.name);
  for (const DosName& part : parts) {
    std::span<const std::uint8_t> name = trimmed_name(std::span<const std::uint8_t, kDosNameSize>(part));
    if (name.empty()) return std::nullopt;
    for (std::uint8_t byte : name)
      if (byte == '/' || byte == '*' || byte == '?') return std::nullopt;
    if (!path.empty()) path.push_back('/');
    path.append(name.begin(), name.end());
  }
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DiskImage& disk = decoded_case({data, size}).disk;
  disk.recognise_bdos = true;  // as the one-shot commands read an image
  DiskInfo info = disk_info(disk);
  std::vector<FileInfo> files = list_files(disk, true);
  for (const FileInfo& file : files) {
    if (file.erased) continue;
    auto contents = read_file_contents(disk, directory_slot(disk, file.index));
    if (contents && contents->size() != file.length) fail("get gave another length than ls lists");
  }
  if (has_control_byte(listing_text(info, files, true))) fail("ls printed a control byte");
  // Each listed file is found again by its path (the first few, which bounds the time).
  std::size_t looked = 0;
  for (const FileInfo& file : files) {
    if (file.erased) continue;
    if (looked++ == 8) break;
    std::optional<std::string> path = typed_path(file);
    if (!path) continue;
    bool found = false;
    for (const FileInfo& match : find_files(disk, *path)) found = found || match.index == file.index;
    if (!found) fail("a file's path as ls gives it does not find it");
  }
  if (has_control_byte(info_text(info))) fail("info printed a control byte");
  return 0;
}
