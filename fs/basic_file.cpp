// The shape of a stored BASIC program.
#include "fs/basic_file.h"

#include <algorithm>
#include <array>

namespace {

// The numeric variables of a program saved before it has made any of its own: 46 bytes of 255
// and then these.
constexpr std::size_t kDefaultVariablesSize = 92;
// The length of this table is subtracted from kDefaultVariablesSize to get the number of 0xFF
// bytes before it: 92 - 46 = 46. The two together must stay 92 bytes, because the ends written
// into the entry count on that size.
constexpr std::array<std::uint8_t, 46> kDefaultVariablesTail = {
    0x19, 0x00, 0x03, 0x00, 0xFF, 0xFF, 0x02, 0x08, 0x00, 0x6F, 0x73, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x02, 0xFF, 0xFF, 0x72, 0x67, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x02, 0x08, 0x00, 0x6F, 0x73, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0x72, 0x67, 0x00, 0x00, 0x00, 0x01, 0x00};
constexpr std::size_t kGapSize = 512;

// Where a program starts in memory: page 0, offset 0x9CD5, which is address 0x5CD5.
constexpr std::uint32_t kBasicStartAddress = 0x5CD5;
constexpr std::uint8_t kBasicEntryFlags = 0x20;
constexpr std::array<std::uint8_t, 6> kBasicMarks = {0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

// Each end is an offset from the start of the file's data, not the length of one part. The entry's
// type is not checked here; basic_lengths does that before it calls.
BasicParts basic_parts(EntryView entry) {
  return {entry_page_form(entry, kEntryBasicProgramEnd), entry_page_form(entry, kEntryBasicNumbersEnd),
          entry_page_form(entry, kEntryBasicGapEnd)};
}

// The variables stay unset when the program end lies past the file's length, since the unsigned
// subtraction would wrap. With a program of 7 bytes in a file of 611, variables is 604.
std::optional<BasicLengths> basic_lengths(EntryView entry) {
  if (entry_type(entry) != kTypeBasic) return std::nullopt;
  BasicLengths lengths;
  lengths.program = basic_parts(entry).program_end;
  std::uint32_t length = entry_length(entry);
  if (lengths.program <= length) lengths.variables = length - lengths.program;
  return lengths;
}

// A program of 7 bytes gives 7 + 46 + 46 + 512 = 611 bytes.
std::vector<std::uint8_t> basic_file_data(std::span<const std::uint8_t> program) {
  std::vector<std::uint8_t> data(program.begin(), program.end());
  data.insert(data.end(), kDefaultVariablesSize - kDefaultVariablesTail.size(), 0xFF);
  data.insert(data.end(), kDefaultVariablesTail.begin(), kDefaultVariablesTail.end());
  data.insert(data.end(), kGapSize, 0);
  return data;
}

Status store_basic_program(DiskImage& disk, const DosName& name,
                                  std::span<const std::uint8_t> program,
                                  const BasicStoreOptions& options) {
  std::vector<std::uint8_t> data = basic_file_data(program);
  StoreOptions store{.type = kTypeBasic,
                     .start = kBasicStartAddress,
                     .replace = options.replace,
                     .date = options.date,
                     .directory = options.directory};
  Result<int> stored = store_new_file(disk, name, data, store);
  if (!stored) return std::move(stored).failure();
  int index = *stored;
  DirectoryEntry entry = directory_slot(disk, index);
  // The span points into the image, so changes through it are written to the sector itself. The
  // entry's first sector is known only once the store has succeeded.
  std::span<std::uint8_t> header = sector_bytes(disk, entry_first_track(entry), entry_first_sector_number(entry));
  // This comes before the header is copied into the entry below, so that both hold the same bytes.
  set_header_no_execute(header);
  auto program_end = static_cast<std::uint32_t>(program.size());
  set_entry_page_form(entry, kEntryBasicProgramEnd, program_end);
  set_entry_page_form(entry, kEntryBasicNumbersEnd, program_end + kDefaultVariablesSize);
  // The gap's end equals the size of the data, because no string or array variables follow it.
  set_entry_page_form(entry, kEntryBasicGapEnd, program_end + kDefaultVariablesSize + kGapSize);
  set_entry_flags(entry, kBasicEntryFlags);
  set_entry_basic_marks(entry, kBasicMarks);
  // The first slot's bytes 210 to 219 are the disk's label, never a file's.
  if (index != 0) set_entry_header_copy(entry, header);
  set_entry_autorun(entry, options.autorun);
  return {};
}
