// The fuzz target of listing and reading: a damaged image listed as ls and info list it (erased
// entries too), and every listed file read as get reads it. It aborts when a file that can be
// read has another length than the listing gives, or when the text for people holds a control
// byte other than the line feed. Nothing is changed, so the image is not copied.
#include <string>
#include <vector>

#include "commands/file_listing.h"
#include "fs/disk_info.h"
#include "fs/file_data.h"
#include "fs/file_info.h"
#include "fuzz/damaged_image.h"
#include "fuzz/property_failure.h"

namespace {

bool has_control_byte(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 32 && c != '\n') || c == 127) return true;
  return false;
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
  if (has_control_byte(info_text(info))) fail("info printed a control byte");
  return 0;
}
