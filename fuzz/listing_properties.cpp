/*
 * Compares the length each unerased entry is listed with to the bytes read back through its
 * directory slot, then scans both rendered texts, erased entries included; the first mismatch
 * aborts.
 */
#include "fuzz/listing_properties.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/file_listing.h"
#include "fs/disk_info.h"
#include "fs/file_data.h"
#include "fs/file_info.h"
#include "fuzz/property_failure.h"

namespace {

bool has_control_byte(const std::string& text) {
  // Unsigned, because where char is signed a byte such as 0xE9 would be negative and pass for one
  // below 32.
  for (unsigned char c : text)
    if ((c < 32 && c != '\n') || c == 127) return true;
  return false;
}

}  // namespace

void check_listing_properties(DiskImage& disk) {
  bool recognise_bdos = disk.recognise_bdos;
  disk.recognise_bdos = true;  // as the one-shot commands read an image
  DiskInfo info = disk_info(disk);
  std::vector<FileInfo> files = list_files(disk, true);
  for (const FileInfo& file : files) {
    if (file.erased) continue;
    auto data = read_file_contents(disk, directory_slot(disk, file.index));
    if (data && data->size() != file.length) fail("get gave another length than ls lists");
  }
  if (has_control_byte(listing_text(info, files, true))) fail("ls printed a control byte");
  if (has_control_byte(info_text(info))) fail("info printed a control byte");
  // The caller's image was switched in place, so its own setting goes back.
  disk.recognise_bdos = recognise_bdos;
}
