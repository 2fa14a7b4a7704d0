// Setting the disk's label.
#include "fs/disk_label.h"

#include <algorithm>

#include "fs/directory.h"
#include "fs/foreign_files.h"

bool is_valid_label(std::span<const std::uint8_t> label) {
  // The empty test has to come first: front() on an empty span is undefined, and the short circuit
  // keeps it from being reached.
  return !label.empty() && label.size() <= kDiskNameSize && label.front() != 255 &&
         label.front() != kNoLabelMark && std::ranges::find(label, std::uint8_t{0}) == label.end();
}

Status set_disk_label(DiskImage& disk, std::optional<std::span<const std::uint8_t>> label) {
  // No label skips this test and goes on to clear the field, while a label given with zero bytes
  // is refused here. The refusals below hold for clearing too.
  if (label && !is_valid_label(*label))
    return fail(LabelFault::kBadLabel,
                "a label has 1 to 10 bytes, no \\x00, and does not start with \\xFF or * (which "
                "read as none)");
  if (is_bdos_disk(disk))
    return fail(LabelFault::kBdosDisk,
                "a BDOS disk's label goes on in bytes 250 to 255; it is not set here");
  DirectoryEntry first = directory_slot(disk, 0);
  if (entry_kind(first) == kSamdosKind)
    return fail(LabelFault::kSamdosDisk,
                "a SAMDOS disk (byte 255 of the first entry is 255) has no label");
  // Only a file in use blocks the label; a free first slot passes whatever type it holds.
  if (entry_status(first) != kStatusFree && is_foreign_type(entry_type(first)))
    return fail(LabelFault::kForeignFirstFile,
                "the first file is of the other computer's types 1 to 13 and keeps its length "
                "and addresses in bytes 210 to 219, where the label goes");
  set_entry_disk_name(first, label.value_or(std::span<const std::uint8_t>()));
  disk.unsaved = true;
  return {};
}
