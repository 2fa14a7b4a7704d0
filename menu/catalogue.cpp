// D: the menu's catalogue of the directory.
#include "menu/catalogue.h"

#include <string>

#include "fs/disk_info.h"
#include "fs/directory.h"

namespace {

// Names come from the image: bytes that a terminal would act on are shown as '?'.
char printable_char(std::uint8_t byte) { return byte < 32 || byte > 126 ? '?' : char(byte); }

std::string printable(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) text.push_back(printable_char(byte));
  return text;
}

// The header names the disk by the rule every command names it by (fs/disk_info.h); the menu
// reads no BDOS disk as one.
void print_header(DiskImage& disk, Console& con) {
  FileSystem system = file_system(disk);
  if (system == FileSystem::kSamdos || system == FileSystem::kSamdosOrMasterDos) {
    print_format(con, "*** %s directory:\n", file_system_name(system));
    return;
  }
  std::optional<std::vector<std::uint8_t>> label = disk_label(disk, system);
  print_format(con, "*** MasterDos directory: %s\n",
               printable(label ? std::span<const std::uint8_t>(*label) : std::span<const std::uint8_t>())
                   .c_str());
}

// The longest text of one entry: name, space, two flags, the length, space.
constexpr std::size_t kMostPerEntry = kEntryNameSize + 4 + kDecimalDigitsMax;

// One entry as "%s %c%c%6.0f ": its name, a space, the two flags, the length right-aligned
// in six places and a space. Built by hand: the length is a whole number, and a printf
// conversion for every entry costs more than the rest of a long listing.
void append_entry(EntryView entry, std::string& listing) {
  constexpr std::size_t kLengthWidth = 6;
  char line[kMostPerEntry];
  std::size_t size = 0;
  for (std::uint8_t byte : entry_name(entry)) line[size++] = printable_char(byte);
  std::uint8_t status = entry_status(entry);
  line[size++] = ' ';
  line[size++] = (status & kStatusHidden) != 0 ? 'H' : '.';
  line[size++] = (status & kStatusProtected) != 0 ? 'P' : '.';
  size += decimal_text(entry_length(entry), kLengthWidth, line + size);
  line[size++] = ' ';
  listing.append(line, size);
}

}  // namespace

void cmd_catalogue(DiskImage& disk, Console& con) {
  if (!disk.loaded) {
    write_text(con, "No loaded .DSK file\n");
    return;
  }
  print_header(disk, con);
  int free_sectors = listed_free_sectors(disk);
  int files = 0;
  // The entries are printed together, as one piece of output.
  std::string listing;
  listing.reserve(static_cast<std::size_t>(slot_count(disk)) * kMostPerEntry);
  for (int index = 0; index < slot_count(disk); ++index) {
    if (is_data_sector_slot(disk, index)) continue;
    DirectoryEntry entry = directory_slot(disk, index);
    if (entry_status(entry) != kStatusFree) {
      append_entry(entry, listing);
      ++files;
    } else if (is_end_of_directory(entry)) {
      break;
    }
  }
  write_text(con, listing);
  print_format(con, "\n%d files, %d K free\n", files, free_sectors / 2);
}
