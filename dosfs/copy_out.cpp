// Copying a file out of the image: the name search, the chain walk and the L command.
#include "dosfs/copy_out.h"

#include <algorithm>

#include "image/host_file.h"

namespace {

unsigned char fold_letter(unsigned char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

bool name_matches(std::span<const std::uint8_t, kEntryNameSize> stored, const DosName& typed) {
  return std::ranges::equal(stored, typed, {}, fold_letter, fold_letter);
}

void print_report(Console& con, const DosName& name, DirectoryEntry entry) {
  write_text(con, "Filename ");
  write_text(con, dos_name_text(name));
  // The start address is a signed figure: page 0 with a small offset lies below zero.
  print_format(con, " Length %d Start %d Execute %d \n", static_cast<int>(entry_length(entry)),
               static_cast<int>(entry_start_address(entry)),
               static_cast<int>(entry_execute_address(entry)));
}

}  // namespace

std::optional<int> find_slot_by_name(DiskImage& disk, const DosName& name) {
  for (int index = 0; index < slot_count(disk); ++index)
    if (name_matches(entry_name(directory_slot(disk, index)), name)) return index;
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> read_file_data(const DiskImage& disk,
                                                        DirectoryEntry entry) {
  std::size_t remaining = entry_length(entry);
  std::vector<std::uint8_t> data;
  data.reserve(remaining);
  TrackNumber track = entry[kEntryFirstTrack];
  SectorNumber sector = entry[kEntryFirstSector];
  std::size_t start = kHeaderSize;
  // Every pass takes at least one byte, so the loop ends even on a chain that loops.
  for (;;) {
    std::span<const std::uint8_t> bytes = sector_bytes(disk, track, sector);
    if (bytes.empty()) return std::nullopt;
    std::size_t take = std::min(remaining, kSectorDataSize - start);
    auto from = bytes.begin() + static_cast<std::ptrdiff_t>(start);
    data.insert(data.end(), from, from + static_cast<std::ptrdiff_t>(take));
    remaining -= take;
    if (remaining == 0) return data;
    track = bytes[kLinkTrack];
    sector = bytes[kLinkSector];
    start = 0;
  }
}

void cmd_load_from_image(DiskImage& disk, Console& con) {
  if (!disk.loaded) return;
  write_text(con, "Filename: ");
  std::optional<DosName> name = read_dos_name(con);
  if (!name) return;
  std::optional<int> slot = find_slot_by_name(disk, *name);
  if (!slot) {
    write_text(con, "\nFile ");
    write_text(con, dos_name_text(*name));
    write_text(con, " not found\n");
    return;
  }
  DirectoryEntry entry = directory_slot(disk, *slot);
  std::optional<std::vector<std::uint8_t>> data = read_file_data(disk, entry);
  if (!data) {
    // The host file is asked for but not opened: opening a file in place would already
    // empty it, and nothing is to be written.
    if (prompt_word(con, kSaveFilePrompt))
      write_text(con, "Sorry, the file's sector chain is damaged\n");
    return;
  }
  std::optional<OutputFile> output = open_for_writing(con);
  if (!output) return;
  if (!commit_output_file(*output, *data)) {
    write_text(con, "Sorry, there has been a disk write error\n");
    return;
  }
  print_report(con, *name, entry);
}
