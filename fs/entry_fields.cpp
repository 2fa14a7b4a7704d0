// Entry and header fields: each read and written here and nowhere else.
#include "fs/entry_fields.h"

#include <algorithm>
#include <chrono>

namespace {

// These upper bounds matter because the date bytes can hold larger values: the packed hour has
// five bits and reaches 31, and the packed minute has six and reaches 63.
constexpr int kLastMonth = 12;
constexpr int kLastHour = 23;
constexpr int kLastMinute = 59;
constexpr int kLastSecond = 59;
constexpr int kYearBase = 1900;
constexpr int kCenturyYearByte = 80;  // a year byte below it is in the next century
constexpr int kCentury = 100;
// The packed form's fields in bytes 246, 248 and 249.
constexpr std::uint8_t kPackedMonthBits = 0x78;      // 246, shifted 3
constexpr std::uint8_t kPackedMinuteLowBits = 0x07;  // 248, below the hour
constexpr std::uint8_t kPackedMinuteHighBits = 0xE0; // 249, shifted 2 to minute bits 3 to 5
constexpr std::uint8_t kPackedHalfSecondBits = 0x1F; // 249

constexpr int kLongestMonth = 31;

// Whether the day is one of the calendar's: no 31 April, no 29 February outside a leap year.
bool is_calendar_day(int year, int month, int day) {
  // The calendar's month and day hold no more than a byte: out of range, they are no day.
  if (month < 1 || month > kLastMonth || day < 1 || day > kLongestMonth) return false;
  return std::chrono::year_month_day(std::chrono::year(year),
                                     std::chrono::month(static_cast<unsigned>(month)),
                                     std::chrono::day(static_cast<unsigned>(day)))
      .ok();
}

// The linear address of a page and offset: (page & 31) x 16384 + offset. Start and execute
// addresses count from it, each less its own base.
std::int32_t page_address(std::uint8_t page, std::uint16_t offset) {
  return static_cast<std::int32_t>((page & kPageMask) * kPageSize + offset);
}

// The remainder is added in full, without a mask: 2 pages and a remainder of 100 give 32868, and a
// remainder above 16383 still counts. The span must reach past the length fields, since nothing
// here checks its size.
std::uint32_t header_length_field(std::span<const std::uint8_t> header) {
  return header[kHeaderLengthPages] * kPageSize + read_le16(header, kHeaderLengthRemainder);
}

// One page is taken off because start_page_offset stores the page one lower than the address
// divided by 16384. Page 1 with offset 32768 gives 32768. Page 0 with a small offset gives a
// negative number, which is why the result is signed.
std::int32_t header_start_field(std::span<const std::uint8_t> header) {
  return page_address(header[kHeaderStartPage], read_le16(header, kHeaderStartOffset)) -
         static_cast<std::int32_t>(kPageSize);
}

}  // namespace

std::uint8_t entry_status(EntryView entry) { return entry[kEntryStatus]; }

std::span<const std::uint8_t, kEntryNameSize> entry_name(EntryView entry) {
  return entry.subspan<kEntryName, kEntryNameSize>();
}

std::span<std::uint8_t, kEntryNameSize> entry_name(DirectoryEntry entry) {
  return entry.subspan<kEntryName, kEntryNameSize>();
}

// A free status alone does not end the directory: an erased entry has it too, but still has a
// nonzero first name byte (is_erased_entry).
bool is_end_of_directory(EntryView entry) {
  return entry[kEntryStatus] == kStatusFree && entry[kEntryName] == 0;
}

// The count is kept as separate high and low bytes rather than read with read_le16: 3 and 12 give
// 780.
int entry_sector_count(EntryView entry) {
  return entry[kEntrySectorCountHigh] * 256 + entry[kEntrySectorCountLow];
}

// Only the low 16 bits of the count are kept, so 65536 would be stored as 0.
void set_entry_sector_count(DirectoryEntry entry, int count) {
  entry[kEntrySectorCountHigh] = static_cast<std::uint8_t>(count >> 8);
  entry[kEntrySectorCountLow] = static_cast<std::uint8_t>(count);
}

// This uses the same split as the header's length: 1 page and a remainder of 10 give 16394.
std::uint32_t entry_length(EntryView entry) {
  return entry[kEntryLengthPages] * kPageSize + read_le16(entry, kEntryLengthRemainder);
}

std::uint8_t entry_type(EntryView entry) { return entry[kEntryStatus] & kTypeMask; }

// The hidden and protected bits survive and the other old status bits go. The type is or-ed in
// unmasked, so a type with either of those bits set would also hide or protect the file.
void set_entry_type(DirectoryEntry entry, std::uint8_t type) {
  entry[kEntryStatus] =
      static_cast<std::uint8_t>((entry[kEntryStatus] & (kStatusHidden | kStatusProtected)) | type);
}

TrackNumber entry_first_track(EntryView entry) { return entry[kEntryFirstTrack]; }

SectorNumber entry_first_sector_number(EntryView entry) { return entry[kEntryFirstSector]; }

// The range is half open and stops just before the kept bytes, which set_entry_kept_bytes writes
// separately. It depends on the order of the fields in the entry: whatever lies between the two
// offsets is zeroed.
void clear_entry_placement(DirectoryEntry entry) {
  std::fill(entry.begin() + kEntrySectorCountHigh, entry.begin() + kEntryKeptStart, 0);
}

std::uint8_t entry_flags(EntryView entry) { return entry[kEntryFlags]; }

void set_entry_flags(DirectoryEntry entry, std::uint8_t flags) { entry[kEntryFlags] = flags; }

std::span<const std::uint8_t, kEntryTypeInfoSize> entry_type_info(EntryView entry) {
  return entry.subspan<kEntryTypeInfo, kEntryTypeInfoSize>();
}

std::span<std::uint8_t, kEntryTypeInfoSize> entry_type_info(DirectoryEntry entry) {
  return entry.subspan<kEntryTypeInfo, kEntryTypeInfoSize>();
}

// The remainder keeps the result between 1 and kScreenModes whatever the byte holds.
int entry_screen_mode(EntryView entry) { return entry[kEntryTypeInfo] % kScreenModes + 1; }

void set_entry_basic_marks(DirectoryEntry entry, std::span<const std::uint8_t, 6> marks) {
  std::ranges::copy(marks, entry.begin() + kEntryBasicMarks);
}

// The copy takes kHeaderSize bytes without looking at the span's size, so the header must be at
// least that long.
void set_entry_header_copy(DirectoryEntry entry, std::span<const std::uint8_t> header) {
  entry[kEntryDiskName] = 0;
  std::copy_n(header.begin(), kHeaderSize, entry.begin() + kEntryHeaderCopy);
}

// This decodes as header_start_field does, so that the entry and the header can be compared as
// plain addresses, negative ones included.
std::int32_t entry_start_address(EntryView entry) {
  return page_address(entry[kEntryStartPage], read_le16(entry, kEntryStartOffset)) -
         static_cast<std::int32_t>(kPageSize);
}

// The same three bytes have two meanings. In a BASIC file the offset is the autorun line and the
// page only tells whether there is one; in other types they form an address.
ExecuteField entry_execute(EntryView entry) {
  std::uint8_t page = entry[kEntryExecutePage];
  // This is tested before the type because set_entry_execute and set_entry_autorun both mark
  // absence with this page.
  if (page == kNoExecutePage) return {};
  std::uint16_t offset = read_le16(entry, kEntryExecuteOffset);
  if (entry_type(entry) == kTypeBasic) return {.address = std::nullopt, .autorun_line = offset};
  // Two pages come off here, against one for a start address, because execute_page_offset stores
  // the page without lowering it: page 2 with offset 32768 gives 32768.
  return {.address = page_address(page, offset) - static_cast<std::int32_t>(2 * kPageSize),
          .autorun_line = std::nullopt};
}

std::uint8_t entry_directory_number(EntryView entry) { return entry[kEntryDirectoryNumber]; }

void set_entry_directory_number(DirectoryEntry entry, std::uint8_t number) {
  entry[kEntryDirectoryNumber] = number;
}

std::uint8_t entry_parent_directory(EntryView entry) { return entry[kEntryParentDirectory]; }

void set_entry_parent_directory(DirectoryEntry entry, std::uint8_t number) {
  entry[kEntryParentDirectory] = number;
}

std::span<const std::uint8_t, kSectorMapSize> entry_map(EntryView entry) {
  return entry.subspan<kEntrySectorMap, kSectorMapSize>();
}

std::span<std::uint8_t, kSectorMapSize> entry_map(DirectoryEntry entry) {
  return entry.subspan<kEntrySectorMap, kSectorMapSize>();
}

void set_entry_status(DirectoryEntry entry, std::uint8_t status) { entry[kEntryStatus] = status; }

void set_entry_name(DirectoryEntry entry, const DosName& name) {
  std::ranges::copy(name, entry_name(entry).begin());
}

// Track and sector are each cut to one byte.
void set_entry_first_sector(DirectoryEntry entry, TrackNumber track, SectorNumber sector) {
  entry[kEntryFirstTrack] = static_cast<std::uint8_t>(track);
  entry[kEntryFirstSector] = static_cast<std::uint8_t>(sector);
}

void set_entry_kept_bytes(DirectoryEntry entry, std::span<const std::uint8_t, kEntryKeptSize> kept) {
  std::ranges::copy(kept, entry.begin() + kEntryKeptStart);
}

bool is_erased_entry(EntryView entry) {
  return entry_status(entry) == kStatusFree && entry[kEntryName] != 0;
}

// A missing second is valid, since the plain form has none. The packed form counts in twos up to
// 62, so its last two values are refused here.
bool is_valid_date(const FileDate& date) {
  return date.year >= kFirstDateYear && date.year <= kLastDateYear &&
         is_calendar_day(date.year, date.month, date.day) && date.hour >= 0 &&
         date.hour <= kLastHour && date.minute >= 0 && date.minute <= kLastMinute &&
         (!date.second || (*date.second >= 0 && *date.second <= kLastSecond));
}

// The five bytes are read in one of two forms, chosen by a mark bit in the month byte. Both have
// the day first and the year third, and both pass through is_valid_date, so damaged bytes give no
// date rather than an impossible one.
std::optional<FileDate> entry_date(EntryView entry) {
  const std::uint8_t* bytes = entry.data() + kEntryDate;
  if (bytes[0] == 0 || bytes[0] == kNoDate) return std::nullopt;
  int year_byte = bytes[2];
  // Year byte 79 gives 2079 and 80 gives 1980. Bytes of 100 and above simply count on from 1900,
  // so 100 is 2000, as byte 0 is.
  FileDate date{.year = kYearBase + year_byte + (year_byte < kCenturyYearByte ? kCentury : 0),
                .day = bytes[0]};
  if ((bytes[1] & kPackedDateMark) != 0) {
    date.month = (bytes[1] & kPackedMonthBits) >> 3;
    date.hour = bytes[3] >> 3;
    // The minute is split over two bytes. With 0x6D and 0x6F, the first gives hour 13 and low
    // minute bits 5, and the second gives 24 for the high bits and 15 half-seconds: 13:29:30.
    date.minute = ((bytes[4] & kPackedMinuteHighBits) >> 2) | (bytes[3] & kPackedMinuteLowBits);
    date.second = (bytes[4] & kPackedHalfSecondBits) * 2;
  } else {
    date.month = bytes[1];
    date.hour = bytes[3];
    date.minute = bytes[4];
  }
  if (!is_valid_date(date)) return std::nullopt;
  return date;
}

// This reading adds no century, knows no packed form and does not consult the calendar: year byte
// 24 gives 1924, and 31 February passes. The bytes are unsigned, so hour and minute need no lower
// bound.
std::optional<FileDate> entry_date_as_first_read(EntryView entry) {
  const std::uint8_t* bytes = entry.data() + kEntryDate;
  FileDate date{.year = kYearBase + bytes[2], .month = bytes[1], .day = bytes[0],
                .hour = bytes[3], .minute = bytes[4]};
  if (date.day < 1 || date.day > 31 || date.month < 1 || date.month > 12 || date.hour > 23 ||
      date.minute > 59)
    return std::nullopt;
  return date;
}

// A date with seconds is refused because set_entry_date writes the plain form, which has no place
// for them and would lose them silently.
bool is_writable_date(const FileDate& date) {
  return is_valid_date(date) && date.year <= kLastWrittenDateYear && !date.second;
}

// Address 40000 is 2 pages and 7232 bytes, so the stored page is 1 and the offset is 7232 plus
// kPageOffsetBase. The address must be at least 16384: below that the page would wrap to 255.
PageOffset start_page_offset(std::uint32_t address) {
  return {static_cast<std::uint8_t>(address / kPageSize - 1),
          static_cast<std::uint16_t>(address % kPageSize + kPageOffsetBase)};
}

// The page is not lowered here: 40000 gives page 2, with the same offset as for a start address.
// Mixing up the two functions shifts an address by one page.
PageOffset execute_page_offset(std::uint32_t address) {
  return {static_cast<std::uint8_t>(address / kPageSize),
          static_cast<std::uint16_t>(address % kPageSize + kPageOffsetBase)};
}

// The page count is one byte, so the length must stay below 256 x 16384 = 4194304 to read back
// unchanged.
void set_entry_length(DirectoryEntry entry, std::uint32_t length) {
  entry[kEntryLengthPages] = static_cast<std::uint8_t>(length / kPageSize);
  write_le16(entry, kEntryLengthRemainder, static_cast<std::uint16_t>(length % kPageSize));
}

void set_entry_start(DirectoryEntry entry, std::uint32_t address) {
  PageOffset start = start_page_offset(address);
  entry[kEntryStartPage] = start.page;
  write_le16(entry, kEntryStartOffset, start.offset);
}

// Absence is written to both fields, although entry_execute decides by the page alone.
void set_entry_execute(DirectoryEntry entry, std::optional<std::uint32_t> address) {
  if (!address) {
    entry[kEntryExecutePage] = kNoExecutePage;
    write_le16(entry, kEntryExecuteOffset, kNoExecuteOffset);
    return;
  }
  PageOffset execute = execute_page_offset(*address);
  entry[kEntryExecutePage] = execute.page;
  write_le16(entry, kEntryExecuteOffset, execute.offset);
}

// Set the type to BASIC as well: for other types entry_execute would read the line number as part
// of an address.
void set_entry_autorun(DirectoryEntry entry, std::optional<std::uint16_t> line) {
  entry[kEntryExecutePage] = line ? kAutorunPage : kNoExecutePage;
  write_le16(entry, kEntryExecuteOffset, line ? *line : kNoExecuteOffset);
}

void set_entry_date(DirectoryEntry entry, std::optional<FileDate> date) {
  if (!date) {
    // The first byte alone is enough to mark a missing date, since entry_date stops there. The
    // other four keep their old values.
    entry[kEntryDate] = kNoDate;
    return;
  }
  entry[kEntryDate] = static_cast<std::uint8_t>(date->day);
  entry[kEntryDate + 1] = static_cast<std::uint8_t>(date->month);
  // Two digits are stored and entry_date restores the century: 2024 becomes 24 and reads as 2024,
  // and 1995 becomes 95 and reads as 1995.
  entry[kEntryDate + 2] = static_cast<std::uint8_t>(date->year % kCentury);
  entry[kEntryDate + 3] = static_cast<std::uint8_t>(date->hour);
  entry[kEntryDate + 4] = static_cast<std::uint8_t>(date->minute);
}

std::uint32_t header_length(const HeaderBytes& header) { return header_length_field(header); }

std::int32_t header_start_address(const HeaderBytes& header) { return header_start_field(header); }

void set_header_length(std::span<std::uint8_t> header, std::uint32_t length) {
  header[kHeaderLengthPages] = static_cast<std::uint8_t>(length / kPageSize);
  write_le16(header, kHeaderLengthRemainder, static_cast<std::uint16_t>(length % kPageSize));
}

void set_header_start(std::span<std::uint8_t> header, std::uint32_t address) {
  PageOffset start = start_page_offset(address);
  header[kHeaderStartPage] = start.page;
  write_le16(header, kHeaderStartOffset, start.offset);
}

// Unlike page_address, this masks the offset to its place within the page, which drops any base
// added to it: page 3 with offset 32868 gives 49152 + 100 = 49252.
std::uint32_t entry_page_form(EntryView entry, std::size_t offset) {
  return entry[offset] * kPageSize + (read_le16(entry, offset + 1) & (kPageSize - 1));
}

// The page is stored as it is, not lowered by one, which matches how entry_page_form reads it.
void set_entry_page_form(DirectoryEntry entry, std::size_t offset, std::uint32_t value) {
  entry[offset] = static_cast<std::uint8_t>(value / kPageSize);
  write_le16(entry, offset + 1, static_cast<std::uint16_t>(value % kPageSize + kPageOffsetBase));
}

// The sector list must not be empty, because its front gives the first sector. Only the fields
// named here are written; the sector map, the date and the rest of the entry are left to the
// caller.
void fill_stored_entry(DirectoryEntry entry, const DosName& name, std::uint32_t length,
                       const SectorList& sectors) {
  entry[kEntryStatus] = kStoredFileStatus;
  std::ranges::copy(name, entry_name(entry).begin());
  set_entry_sector_count(entry, static_cast<int>(sectors.size()));
  entry[kEntryFirstTrack] = static_cast<std::uint8_t>(sectors.front().first);
  entry[kEntryFirstSector] = static_cast<std::uint8_t>(sectors.front().second);
  entry[kEntryClearedByStore] = 0;
  entry[kEntryStartPage] = kStoredStartPage;
  write_le16(entry, kEntryStartOffset, kStoredStartOffset);
  entry[kEntryLengthPages] = static_cast<std::uint8_t>(length / kPageSize);
  write_le16(entry, kEntryLengthRemainder, static_cast<std::uint16_t>(length % kPageSize));
  entry[kEntryExecutePage] = kNoExecutePage;
  write_le16(entry, kEntryExecuteOffset, kNoExecuteOffset);
}

// The type, length and start written here match those of fill_stored_entry for the same length, so
// the header agrees with its entry. The header's execute bytes are not touched.
void fill_stored_header(std::span<std::uint8_t> first_sector, std::uint32_t length) {
  first_sector[kHeaderType] = kStoredFileStatus;
  write_le16(first_sector, kHeaderLengthRemainder, static_cast<std::uint16_t>(length % kPageSize));
  write_le16(first_sector, kHeaderStartOffset, kStoredStartOffset);
  first_sector[kHeaderLengthPages] = static_cast<std::uint8_t>(length / kPageSize);
  first_sector[kHeaderStartPage] = kStoredStartPage;
}

void set_entry_kind(DirectoryEntry first, std::uint8_t kind) { first[kEntryKind] = kind; }

void set_entry_disk_name(DirectoryEntry first, std::span<const std::uint8_t> label) {
  // Zeroing the whole field first keeps the tail of a longer old name from showing after a shorter
  // one. A label that is too long is cut to the field's size.
  std::fill_n(first.begin() + kEntryDiskName, kDiskNameSize, 0);
  std::ranges::copy(label.first(std::min(label.size(), kDiskNameSize)), first.begin() + kEntryDiskName);
}

void set_entry_serial(DirectoryEntry first, std::uint16_t serial) {
  write_le16(first, kEntrySerial, serial);
}

// The type is masked here, so it compares directly with entry_type, while header_type returns the
// raw byte.
HeaderFields read_header(std::span<const std::uint8_t> first_sector) {
  return {.type = static_cast<std::uint8_t>(first_sector[kHeaderType] & kTypeMask),
          .length = header_length_field(first_sector),
          .start = header_start_field(first_sector)};
}

std::uint8_t header_type(std::span<const std::uint8_t> header) { return header[kHeaderType]; }

void set_header_type(std::span<std::uint8_t> header, std::uint8_t type) { header[kHeaderType] = type; }

void set_header_no_execute(std::span<std::uint8_t> header) {
  header[kHeaderExecute] = header[kHeaderExecute + 1] = 0xFF;
}

// The result is a copy, so it stays valid when the sector's buffer changes. The sector must hold
// at least kHeaderSize bytes.
HeaderBytes header_bytes(std::span<const std::uint8_t> first_sector) {
  HeaderBytes header{};
  std::copy_n(first_sector.begin(), kHeaderSize, header.begin());
  return header;
}

namespace {

// Neither span is checked against the count, so the caller must pass offsets that leave enough
// room in both.
void copy_bytes(std::span<const std::uint8_t> from, std::size_t from_offset,
                std::span<std::uint8_t> to, std::size_t to_offset, std::size_t count) {
  std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(from_offset), count,
              to.begin() + static_cast<std::ptrdiff_t>(to_offset));
}

}  // namespace

// The raw bytes are copied rather than decoded and encoded again, which could change them: 0 pages
// with a remainder of 16394 would come back as 1 page and 10.
void copy_length_to_header(EntryView entry, std::span<std::uint8_t> header) {
  header[kHeaderLengthPages] = entry[kEntryLengthPages];
  copy_bytes(entry, kEntryLengthRemainder, header, kHeaderLengthRemainder, 2);
}

// Copying raw also keeps the page bits that page_address masks off, so the two fields match byte
// for byte.
void copy_start_to_header(EntryView entry, std::span<std::uint8_t> header) {
  header[kHeaderStartPage] = entry[kEntryStartPage];
  copy_bytes(entry, kEntryStartOffset, header, kHeaderStartOffset, 2);
}

void copy_length_to_entry(std::span<const std::uint8_t> header, DirectoryEntry entry) {
  entry[kEntryLengthPages] = header[kHeaderLengthPages];
  copy_bytes(header, kHeaderLengthRemainder, entry, kEntryLengthRemainder, 2);
}

void copy_start_to_entry(std::span<const std::uint8_t> header, DirectoryEntry entry) {
  entry[kEntryStartPage] = header[kHeaderStartPage];
  copy_bytes(header, kHeaderStartOffset, entry, kEntryStartOffset, 2);
}

std::uint8_t entry_kind(EntryView first) { return first[kEntryKind]; }

std::span<const std::uint8_t, kDiskNameSize> entry_disk_name(EntryView first) {
  return first.subspan<kEntryDiskName, kDiskNameSize>();
}

std::uint16_t entry_serial(EntryView first) { return read_le16(first, kEntrySerial); }

bool has_bdos_mark(EntryView first) {
  // The cast makes a mark character above 127 compare equal to its byte even where char is signed.
  return std::equal(std::begin(kBdosMark), std::end(kBdosMark), first.begin() + kEntryBdosMark,
                    [](char mark, std::uint8_t byte) { return static_cast<std::uint8_t>(mark) == byte; });
}

std::span<const std::uint8_t, kBdosLabelMoreSize> entry_bdos_label_more(EntryView first) {
  return first.subspan<kEntryBdosLabelMore, kBdosLabelMoreSize>();
}

// The two separate pieces are packed together, the disk name first and the system area behind it.
// write_entry_disk_area unpacks them in the same order, so the two must change together.
void read_entry_disk_area(EntryView first, std::span<std::uint8_t, kDiskAreaSize> area) {
  std::copy_n(first.begin() + kEntryDiskName, kDiskNameSize, area.begin());
  std::copy_n(first.begin() + kEntrySystemArea, kSystemAreaSize, area.begin() + kDiskNameSize);
}

void write_entry_disk_area(DirectoryEntry first, std::span<const std::uint8_t, kDiskAreaSize> area) {
  std::copy_n(area.begin(), kDiskNameSize, first.begin() + kEntryDiskName);
  std::copy_n(area.begin() + kDiskNameSize, kSystemAreaSize, first.begin() + kEntrySystemArea);
}

// The high byte counts in units of kForeignLengthHighUnit, not in the 16384-byte pages of native
// lengths. set_foreign_stored_length splits by the same unit, and its quotient must fit in one
// byte.
std::uint32_t foreign_stored_length(EntryView entry) {
  return entry[kForeignLengthHigh] * kForeignLengthHighUnit + read_le16(entry, kForeignLength);
}

void set_foreign_stored_length(DirectoryEntry entry, std::uint32_t length) {
  entry[kForeignLengthHigh] = static_cast<std::uint8_t>(length / kForeignLengthHighUnit);
  write_le16(entry, kForeignLength, static_cast<std::uint16_t>(length % kForeignLengthHighUnit));
}

std::uint16_t foreign_length_low(EntryView entry) { return read_le16(entry, kForeignLength); }

std::span<const std::uint8_t, kForeignSnapshotRegistersSize> foreign_snapshot_registers(EntryView entry) {
  return entry.subspan<kForeignSnapshotRegisters, kForeignSnapshotRegistersSize>();
}

std::uint16_t foreign_start_field(EntryView entry) { return read_le16(entry, kForeignStart); }

std::uint16_t foreign_execute_field(EntryView entry) {
  return read_le16(entry, kForeignExecuteField);
}

std::uint8_t foreign_execute_high(EntryView entry) { return entry[kForeignExecuteHigh]; }

namespace {

// The entry holds a copy of the foreign header, so subtracting the start of that copy turns an
// offset in the entry into one in the header itself.
constexpr std::size_t kForeignHeaderLength = kForeignLength - kForeignHeaderCopyStart;

}  // namespace

std::uint16_t foreign_header_length_low(std::span<const std::uint8_t> header) {
  return read_le16(header, kForeignHeaderLength);
}

void set_foreign_header_length_low(std::span<std::uint8_t> header, std::uint16_t low) {
  write_le16(header, kForeignHeaderLength, low);
}

std::uint16_t foreign_header_program_length(std::span<const std::uint8_t> header) {
  return read_le16(header, kForeignHeaderProgramLength);
}

// The second part has no upper bound: each offset from kEntrySystemArea on counts as the disk's,
// so callers keep to offsets within the entry.
bool is_disk_area_byte(std::size_t offset) {
  return (offset >= kEntryDiskName && offset < kEntryDiskName + kDiskNameSize) ||
         offset >= kEntrySystemArea;
}

void copy_entry_but_disk_area(DirectoryEntry first, EntryView from) {
  // On a BDOS disk the mark is the disk's too: without it the disk would be read as another
  // system's, its directory and label with it.
  bool bdos = has_bdos_mark(first);
  // Whether the disk has the mark is settled before the loop, because on other disks the loop
  // overwrites the very bytes that has_bdos_mark reads.
  for (std::size_t offset = 0; offset < kEntrySize; ++offset) {
    bool mark = offset >= kEntryBdosMark && offset < kEntryBdosMark + std::size(kBdosMark);
    if (!is_disk_area_byte(offset) && !(bdos && mark)) first[offset] = from[offset];
  }
}

std::span<const std::uint8_t, kEntryKeptSize> entry_kept_bytes(EntryView entry) {
  return entry.subspan<kEntryKeptStart, kEntryKeptSize>();
}
