// Screen files built in code for tests.
#include "tests/support/screen_fixture.h"

#include <algorithm>

namespace {

constexpr std::size_t kScreenMemory[4] = {6912, 14336, 24576, 24576};
constexpr std::uint8_t kEndByte = 0xFF;

void append(Bytes& to, std::initializer_list<std::uint8_t> bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// How many bytes from `at` equal plain[at], at most `most`.
std::size_t run_length(const Bytes& plain, std::size_t at, std::size_t most) {
  std::size_t length = 1;
  while (at + length < plain.size() && length < most && plain[at + length] == plain[at]) ++length;
  return length;
}

}  // namespace

std::size_t screen_memory(int mode) { return kScreenMemory[mode - 1]; }

std::array<std::uint8_t, 16> startup_table(int mode) {
  std::array<std::uint8_t, 16> table = kStartupNumbers;
  if (mode == 3) std::ranges::copy(kMode3Numbers, table.begin());
  return table;
}

Bytes screen_file_data(int mode, const Bytes& screen, const std::array<std::uint8_t, 16>& table_a,
                       const std::array<std::uint8_t, 16>& table_b,
                       const std::vector<TestLineChange>& changes) {
  if (screen.size() != screen_memory(mode)) fixture_misuse("not the mode's screen");
  // The spare numbers: the four-colour set, or in mode 3 the normal entries 0 to 3 it displaced.
  Bytes spare = mode == 3 ? Bytes{0x00, 0x10, 0x20, 0x30} : Bytes{0x00, 0x11, 0x22, 0x7F};
  Bytes data = screen;
  data.insert(data.end(), table_a.begin(), table_a.end());
  data.insert(data.end(), spare.begin(), spare.end());
  data.insert(data.end(), table_b.begin(), table_b.end());
  data.insert(data.end(), spare.begin(), spare.end());
  for (const TestLineChange& change : changes)
    append(data, {change.line, change.entry, change.colour_a, change.colour_b});
  data.push_back(kEndByte);
  return data;
}

Bytes screen_file_data(int mode, const Bytes& screen) {
  return screen_file_data(mode, screen, startup_table(mode), startup_table(mode));
}

std::size_t cell_layout_offset(int y, int c) {
  std::size_t offset = 0;
  for (int third = 0; third < 3; ++third)
    for (int line = 0; line < 8; ++line)
      for (int cell_row = 0; cell_row < 8; ++cell_row, offset += 32)
        if (third * 64 + cell_row * 8 + line == y) return offset + static_cast<std::size_t>(c);
  fixture_misuse("no such row");
}

Bytes byte_packed(const Bytes& plain) {
  constexpr std::uint8_t kEscape = 0xAA;
  constexpr std::size_t kMostFollow = 250;
  constexpr std::size_t kBlockTarget = 4000;
  Bytes packed;
  std::size_t at = 0;
  while (at < plain.size()) {
    std::size_t start = at;
    Bytes follow, block;
    while (at < plain.size() && at - start < kBlockTarget) {
      std::uint8_t byte = plain[at];
      if (byte == kEscape) {
        // The escape itself is written twice, and the byte after it goes to the follow bytes.
        if (follow.size() == kMostFollow) break;
        if (at + 1 == plain.size()) fixture_misuse("the escape byte ends the data");
        append(block, {kEscape, kEscape});
        follow.push_back(plain[at + 1]);
        at += 2;
        continue;
      }
      std::size_t run = run_length(plain, at, 256);
      if (run >= 4) {
        append(block, {kEscape, byte, static_cast<std::uint8_t>(run % 256)});
        at += run;
      } else {
        block.push_back(byte);
        ++at;
      }
    }
    std::size_t unpacked = at - start;
    append(packed, {static_cast<std::uint8_t>(5 + follow.size()), kEscape,
                    static_cast<std::uint8_t>(block.size() & 0xFF),
                    static_cast<std::uint8_t>(block.size() >> 8),
                    static_cast<std::uint8_t>(unpacked & 0xFF),
                    static_cast<std::uint8_t>(unpacked >> 8)});
    packed.insert(packed.end(), follow.begin(), follow.end());
    packed.insert(packed.end(), block.begin(), block.end());
  }
  packed.push_back(0);
  return packed;
}

Bytes nibble_packed(const Bytes& plain, std::size_t screen_bytes) {
  constexpr std::uint8_t kEscape = 5;
  // The screen memory as units in the order they are unpacked: for each pair of rows, each
  // column: the high halves of the upper and the lower row's byte, then their low halves.
  Bytes units;
  for (std::size_t pair = 0; pair < screen_bytes / 256; ++pair)
    for (std::size_t column = 0; column < 128; ++column)
      for (int half = 0; half < 2; ++half)
        for (std::size_t row = 0; row < 2; ++row) {
          std::uint8_t byte = plain[pair * 256 + row * 128 + column];
          units.push_back(half == 0 ? byte >> 4 : byte & 0x0F);
        }
  auto count_code = [](std::size_t count, Bytes& out) {
    if (count <= 11) {
      out.push_back(static_cast<std::uint8_t>(count - 4));
    } else {
      out.push_back(static_cast<std::uint8_t>(8 + (count - 12) / 16));
      out.push_back(static_cast<std::uint8_t>((count - 12) % 16));
    }
  };
  Bytes stream = {kEscape};
  for (std::size_t at = 0; at < units.size();) {
    std::uint8_t unit = units[at];
    if (unit == kEscape) {  // a run of the escape counts 3 less than its code says
      std::size_t run = run_length(units, at, 136);
      append(stream, {kEscape, kEscape});
      count_code(run + 3, stream);
      at += run;
      continue;
    }
    std::size_t run = run_length(units, at, 139);
    if (run >= 4) {
      append(stream, {kEscape, unit});
      count_code(run, stream);
      at += run;
    } else {
      stream.push_back(unit);
      ++at;
    }
  }
  if (stream.size() % 2 != 0) stream.push_back(0);
  Bytes packed;
  for (std::size_t i = 0; i < stream.size(); i += 2)
    packed.push_back(static_cast<std::uint8_t>(stream[i] << 4 | stream[i + 1]));
  packed.insert(packed.end(), plain.begin() + static_cast<std::ptrdiff_t>(screen_bytes), plain.end());
  return packed;
}

std::size_t add_screen_file(FixtureImage& image, int index, const std::string& name, int mode,
                            const Bytes& plain, StoredPacking packing, std::size_t skip) {
  Bytes stored = packing == StoredPacking::kBytes     ? byte_packed(plain)
                 : packing == StoredPacking::kNibbles ? nibble_packed(plain, screen_memory(mode))
                                                      : plain;
  // Packed bytes that take no fewer sectors are stored plain, the flag kept, as the BASIC saves
  // a file that does not pack smaller; a reader reads such a file as it is stored.
  if (file_sector_count(stored.size()) >= file_sector_count(plain.size())) stored = plain;
  std::size_t count = file_sector_count(stored.size());
  SectorList sectors = FixtureImage::data_sectors(count, skip);
  image.add_file(index, name, stored, sectors, kTypeScreen);
  DirectoryEntry entry = image.slot(index);
  entry[kEntryFlags] = static_cast<std::uint8_t>(packing);
  entry[kEntryTypeInfo] = static_cast<std::uint8_t>(mode - 1);
  // The length, in the entry and the header, is the plain data's.
  std::span<std::uint8_t> header = image.sector_data(sectors[0]);
  entry[kEntryLengthPages] = header[kHeaderLengthPages] =
      static_cast<std::uint8_t>(plain.size() / kPageSize);
  write_le16(entry, kEntryLengthRemainder, static_cast<std::uint16_t>(plain.size() % kPageSize));
  write_le16(header, kHeaderLengthRemainder, static_cast<std::uint16_t>(plain.size() % kPageSize));
  return count;
}

std::size_t add_foreign_screen(FixtureImage& image, int index, const std::string& name,
                               const Bytes& data, std::size_t skip) {
  std::size_t count = (kHeaderSize + data.size() + kSectorDataSize - 1) / kSectorDataSize;
  add_foreign_file(image, index, kForeignScreen, name, data, FixtureImage::data_sectors(count, skip),
                   {.length = static_cast<std::uint32_t>(data.size()), .start = 16384});
  return count;
}
