// Every field of a directory entry and of a file's header, read and written: the one place
// that knows how each is stored (the offsets are in fs/layout.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "fs/geometry.h"
#include "fs/layout.h"
#include "fs/names.h"
#include "image/little_endian.h"

// The bytes of one directory slot.
using DirectoryEntry = std::span<std::uint8_t, kEntrySize>;

// A directory entry's 256 bytes held apart from an image. The bytes that say where the file
// lies (sector count, first sector, map) are zero when read and ignored when stored.
using EntryBytes = std::array<std::uint8_t, kEntrySize>;
using HeaderBytes = std::array<std::uint8_t, kHeaderSize>;

// A directory entry's bytes, read only: what every reader of a field takes, so that it reads
// an entry of a const image, or one held apart, as well as a slot it may change (a
// DirectoryEntry converts to it).
using EntryView = std::span<const std::uint8_t, kEntrySize>;

// Entry fields.
std::uint8_t entry_status(EntryView entry);
std::span<const std::uint8_t, kEntryNameSize> entry_name(EntryView entry);
std::span<std::uint8_t, kEntryNameSize> entry_name(DirectoryEntry entry);
bool is_end_of_directory(EntryView entry);  // status 0 and first name byte 0
int entry_sector_count(EntryView entry);
void set_entry_sector_count(DirectoryEntry entry, int count);
std::uint32_t entry_length(EntryView entry);

// The file type: the low 6 bits of the status byte, the hidden and protected flags masked off.
std::uint8_t entry_type(EntryView entry);
// The type set in the status byte, its hidden and protected flags kept.
void set_entry_type(DirectoryEntry entry, std::uint8_t type);

// Where the file's chain begins: the track of byte 13 and the sector of byte 14, as they are.
TrackNumber entry_first_track(EntryView entry);
SectorNumber entry_first_sector_number(EntryView entry);
// Bytes 11 to 209 cleared: the sector count, first sector and map, where a file lies.
void clear_entry_placement(DirectoryEntry entry);

// Byte 220, the flags (a packed screen's packing in bits 2 and 3), and the 11 bytes of type
// information after it (a SCREEN$ file's mode - 1 in the first).
std::uint8_t entry_flags(EntryView entry);
void set_entry_flags(DirectoryEntry entry, std::uint8_t flags);
std::span<const std::uint8_t, kEntryTypeInfoSize> entry_type_info(EntryView entry);
std::span<std::uint8_t, kEntryTypeInfoSize> entry_type_info(DirectoryEntry entry);
// A SCREEN$ file's mode, 1 to 4: byte 221 holds the mode less 1 in its low 2 bits.
int entry_screen_mode(EntryView entry);

// A BASIC program's entry: the 6 bytes from 230 the computer writes there, and the copy of the
// header in 211 to 219 after a 0 in 210.
void set_entry_basic_marks(DirectoryEntry entry, std::span<const std::uint8_t, 6> marks);
void set_entry_header_copy(DirectoryEntry entry, std::span<const std::uint8_t> header);

// The start address: (page & 31) x 16384 + offset - 16384. Damaged bytes can make it negative.
std::int32_t entry_start_address(EntryView entry);

// What bytes 242 to 244 say: nothing (execute page 255), a BASIC program's autorun line, or
// for every other type the address the file runs at, (page & 31) x 16384 + offset - 32768,
// which damaged bytes can make negative. The execute page counts one page more than the start
// page does: page 2 offset 36921 runs at 36921.
struct ExecuteField {
  std::optional<std::int32_t> address;
  std::optional<std::uint16_t> autorun_line;
};
ExecuteField entry_execute(EntryView entry);


void set_entry_status(DirectoryEntry entry, std::uint8_t status);
void set_entry_name(DirectoryEntry entry, const DosName& name);
// The first sector of the file's chain.
void set_entry_first_sector(DirectoryEntry entry, TrackNumber track, SectorNumber sector);
// Bytes 210 to 255, all that a file keeps besides its status, name and where it lies.
void set_entry_kept_bytes(DirectoryEntry entry, std::span<const std::uint8_t, kEntryKeptSize> kept);
std::span<const std::uint8_t, kEntryKeptSize> entry_kept_bytes(EntryView entry);

std::span<const std::uint8_t, kSectorMapSize> entry_map(EntryView entry);
std::span<std::uint8_t, kSectorMapSize> entry_map(DirectoryEntry entry);

// A DIR entry's own number (byte 250), and the number of the directory that holds a native
// entry (byte 254; 0 and 255 the top level).
std::uint8_t entry_directory_number(EntryView entry);
void set_entry_directory_number(DirectoryEntry entry, std::uint8_t number);
std::uint8_t entry_parent_directory(EntryView entry);
void set_entry_parent_directory(DirectoryEntry entry, std::uint8_t number);

// An erased entry: status 0 with a name, so that its chain may still be followed.
bool is_erased_entry(EntryView entry);

// A date and time of saving, only when every field is in range.
struct FileDate {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  std::optional<int> second = std::nullopt;  // only the packed form holds seconds (even ones)
};

// The date of bytes 245 to 249, in whichever form the entry holds it. Byte 245 is the day;
// 0 and 255 there mean no date. The plain form (MasterDos, and BDOS before its packed dates)
// has month, year, hour and minute in 246 to 249; the packed form, marked by bit 7 of 246,
// has the month in bits 3 to 6 of 246, the year in 247, the hour in the top 5 bits of 248,
// the minute in the top 3 bits of 249 and the low 3 of 248, and the seconds / 2 in the low 5
// bits of 249. The year byte reads as 1900 + byte, 100 more below 80 (MasterDos writes the
// year % 100, BDOS the year - 1900). None unless the day is a day of that month (no 31
// February, no 29 February outside a leap year), the hour 0-23, the minute and second 0-59.
std::optional<FileDate> entry_date(EntryView entry);

// The date that the first releases of this program read in the same bytes, which folders they
// unpacked still carry: the plain form only, the year 1900 + the year byte, any day 1-31 with
// month 1-12, hour 0-23 and minute 0-59. Only for knowing such a date as the bytes' own.
std::optional<FileDate> entry_date_as_first_read(EntryView entry);

// The years entry_date gives, and those a date written in MasterDos form reads back as.
inline constexpr int kFirstDateYear = 1980;
inline constexpr int kLastDateYear = 2155;
inline constexpr int kLastWrittenDateYear = 2079;

// Whether a date is one entry_date can give: a day of the calendar from 1980 to 2155, hour
// 0-23, minute 0-59 and second, where given, 0-59.
bool is_valid_date(const FileDate& date);

// Whether set_entry_date can write `date` so that it reads back the same: a real day from
// 1980 to 2079, hour 0-23, minute 0-59, and no seconds (the MasterDos form has none).
bool is_writable_date(const FileDate& date);

// The lowest and highest linear address a start or execute address may have.
inline constexpr std::uint32_t kLowestAddress = 16384;
inline constexpr std::uint32_t kHighestAddress = 524287;

// The page and offset a linear start address is stored as, and the execute address likewise.
struct PageOffset {
  std::uint8_t page;
  std::uint16_t offset;
};
PageOffset start_page_offset(std::uint32_t address);
PageOffset execute_page_offset(std::uint32_t address);

// Field encoders. Addresses must be valid: start 16384 to 524287 (kLowestAddress to
// kHighestAddress), execute 0 to 524287.
void set_entry_length(DirectoryEntry entry, std::uint32_t length);
void set_entry_start(DirectoryEntry entry, std::uint32_t address);
void set_entry_execute(DirectoryEntry entry, std::optional<std::uint32_t> address);  // none: 255
void set_entry_autorun(DirectoryEntry entry, std::optional<std::uint16_t> line);
// A date in MasterDos form (year % 100), which is_writable_date must accept; none writes 255
// in the day byte and leaves the other four bytes.
void set_entry_date(DirectoryEntry entry, std::optional<FileDate> date);


// A value in page form at `offset`: byte 0 the value div 16384, bytes 1 and 2 the rest + 32768,
// low byte first (the ends of a BASIC program's parts).
std::uint32_t entry_page_form(EntryView entry, std::size_t offset);
void set_entry_page_form(DirectoryEntry entry, std::size_t offset, std::uint32_t value);

// The entry and the header of a file as the menu's S stores it: status 19 (CODE), the name,
// the sector count and first sector of `sectors`, byte 220 cleared, start page 1 offset 32768,
// the length, and no execute address. Header bytes 5 and 6 are not the program's to write.
void fill_stored_entry(DirectoryEntry entry, const DosName& name, std::uint32_t length,
                       const SectorList& sectors);
void fill_stored_header(std::span<std::uint8_t> first_sector, std::uint32_t length);

// The disk's own fields of the first slot: the kind byte (255 SAMDOS, else MasterDos's
// directory tracks less 4), the label (10 bytes, zero after its end) and MasterDos's serial.
void set_entry_kind(DirectoryEntry first, std::uint8_t kind);
void set_entry_disk_name(DirectoryEntry first, std::span<const std::uint8_t> label);
void set_entry_serial(DirectoryEntry first, std::uint16_t serial);
std::uint8_t entry_kind(EntryView first);
std::span<const std::uint8_t, kDiskNameSize> entry_disk_name(EntryView first);
std::uint16_t entry_serial(EntryView first);
// A BDOS disk: "BDOS" at byte 232 of the first slot, its label going on in 250 to 255.
bool has_bdos_mark(EntryView first);
std::span<const std::uint8_t, kBdosLabelMoreSize> entry_bdos_label_more(EntryView first);
// The disk's own bytes of the first slot (the label area and the system area), read and
// written as one block of kDiskAreaSize bytes.
void read_entry_disk_area(EntryView first, std::span<std::uint8_t, kDiskAreaSize> area);
void write_entry_disk_area(DirectoryEntry first, std::span<const std::uint8_t, kDiskAreaSize> area);
// Whether entry byte `offset` belongs to the disk when the entry is the first slot.
bool is_disk_area_byte(std::size_t offset);
// Every byte of `from` copied into the first slot but the disk's own (and a BDOS disk's mark).
void copy_entry_but_disk_area(DirectoryEntry first, EntryView from);

// The other computer's fields, bytes 210 to 219: the length as most of its types store it
// (byte 210 counting 65536 bytes, 212 and 213 the rest), the start (214 and 215) and the
// execute address or autorun line (218 and 219, the high byte in 219).
std::uint32_t foreign_stored_length(EntryView entry);
void set_foreign_stored_length(DirectoryEntry entry, std::uint32_t length);
std::uint16_t foreign_length_low(EntryView entry);  // bytes 212 and 213
std::uint16_t foreign_start_field(EntryView entry);
std::uint16_t foreign_execute_field(EntryView entry);
std::uint8_t foreign_execute_high(EntryView entry);
// The low 16 bits of the length in the 9-byte header of types 1 to 4 and 7, where the entry's
// bytes 212 and 213 are copied.
std::uint16_t foreign_header_length_low(std::span<const std::uint8_t> header);
void set_foreign_header_length_low(std::span<std::uint8_t> header, std::uint16_t low);
// Bytes 5 and 6 of a type 1 file's header: the length of its program part, the lines before
// the variables.
std::uint16_t foreign_header_program_length(std::span<const std::uint8_t> header);

// The registers that a snapshot file (types 5 and 9) keeps in bytes 220 to 241.
std::span<const std::uint8_t, kForeignSnapshotRegistersSize> foreign_snapshot_registers(EntryView entry);

// The fields of a file's header, read as the entry's are.
struct HeaderFields {
  std::uint8_t type = 0;     // the low 6 bits of byte 0
  std::uint32_t length = 0;  // pages x 16384 + the 16-bit remainder
  std::int32_t start = 0;    // (page & 31) x 16384 + offset - 16384
};
HeaderFields read_header(std::span<const std::uint8_t> first_sector);

// The header's type, length and start address, read and written as the entry's are.
std::uint8_t header_type(std::span<const std::uint8_t> header);  // byte 0 as it is
void set_header_type(std::span<std::uint8_t> header, std::uint8_t type);
std::uint32_t header_length(const HeaderBytes& header);
std::int32_t header_start_address(const HeaderBytes& header);
void set_header_length(std::span<std::uint8_t> header, std::uint32_t length);
void set_header_start(std::span<std::uint8_t> header, std::uint32_t address);
// No execute address in the header: bytes 5 and 6 both 255.
void set_header_no_execute(std::span<std::uint8_t> header);
// The header's 9 bytes at the start of a first sector.
HeaderBytes header_bytes(std::span<const std::uint8_t> first_sector);

// The length and the start address copied byte for byte, as stored (damaged bytes too),
// from the entry to the header and back.
void copy_length_to_header(EntryView entry, std::span<std::uint8_t> header);
void copy_start_to_header(EntryView entry, std::span<std::uint8_t> header);
void copy_length_to_entry(std::span<const std::uint8_t> header, DirectoryEntry entry);
void copy_start_to_entry(std::span<const std::uint8_t> header, DirectoryEntry entry);

