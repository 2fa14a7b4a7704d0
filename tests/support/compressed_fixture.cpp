// Compressed saves built in code for tests.
#include "tests/support/compressed_fixture.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// 5 + 250 = 255, the most that the header byte can hold.
constexpr std::size_t kMostTable = 250;  // a block's header byte counts 5 fields and its table
// The worst case is a run of one byte written as three: 21845 * 3 = 65535.
constexpr std::size_t kLargestBlock = 21845;  // 3 compressed bytes a byte still fit 16 bits
constexpr std::uint8_t kEndByte = 0xFF;
// Indexed by mode - 1. Each size is a multiple of 256, which compress_nibbles needs because it
// takes the memory in pairs of 128-byte rows.
constexpr std::size_t kScreenMemory[4] = {6912, 14336, 24576, 24576};

void append(Bytes& to, std::initializer_list<std::uint8_t> bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

void append_le16(Bytes& to, std::size_t value) {
  append(to, {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)});
}

// How many bytes from `at`, before `end`, equal the one at `at`, at most `most`.
std::size_t run_length(const Bytes& bytes, std::size_t at, std::size_t end, std::size_t most) {
  std::size_t length = 1;
  while (at + length < end && length < most && bytes[at + length] == bytes[at]) ++length;
  return length;
}

// On a tie the lowest byte value wins, so a block without any 0 gets 0 as its escape.
std::uint8_t least_seen(const Bytes& content, std::size_t from, std::size_t to) {
  std::array<std::size_t, 256> seen{};
  for (std::size_t i = from; i < to; ++i) ++seen[content[i]];
  return static_cast<std::uint8_t>(std::ranges::min_element(seen) - seen.begin());
}

// One block from `at`, at most `most` bytes of content: its bytes appended to `out`; returns
// where the next block starts.
std::size_t compress_block(const Bytes& content, std::size_t at, std::size_t most,
                           const ByteModeChoices& choices, Bytes& out) {
  const std::size_t start = at, end = std::min(content.size(), at + most);
  // The count covers the whole range the block may take, even if a full table ends the block
  // sooner.
  const std::uint8_t escape = choices.escape.value_or(least_seen(content, start, end));
  Bytes table, compressed;
  while (at < end) {
    std::uint8_t byte = content[at];
    if (byte == escape) {
      // The block ends before this escape, and the next block starts with it and an empty table. A
      // full table means that content was already taken, so the caller still moves forward.
      if (table.size() == kMostTable) break;
      // The byte after an escape goes to the table unexamined, even if it is an escape or starts a
      // run. With escape 9, the content 9 7 9 becomes 9 9 9 9 with the table 7, 0x5A; the content
      // length of 3 shows that the last table byte is not content.
      append(compressed, {escape, escape});
      // The pair gives the escape and its table byte; at the block's end only the escape.
      table.push_back(at + 1 < end ? content[at + 1] : 0x5A);
      at = std::min(at + 2, end);
      continue;
    }
    std::size_t run = run_length(content, at, end, 256);
    if (run >= choices.shortest_run) {
      // Runs are 1 to 256 long, so a count byte of 0 can only mean 256. The byte differs from the
      // escape here, which tells a run from an escape pair.
      append(compressed, {escape, byte, static_cast<std::uint8_t>(run % 256)});
      at += run;
    } else {
      compressed.push_back(byte);
      ++at;
    }
  }
  // The 5 counts the escape and the two 16-bit lengths. This byte is thus at least 5 and cannot be
  // taken for the 0 that ends the blocks.
  out.push_back(static_cast<std::uint8_t>(5 + table.size()));
  out.push_back(escape);
  append_le16(out, compressed.size());
  append_le16(out, at - start);
  out.insert(out.end(), table.begin(), table.end());
  out.insert(out.end(), compressed.begin(), compressed.end());
  return at;
}

// The units of a run of `count` (4 to 139; of the escape, 1 to 136, written 3 more): the code,
// and for 12 or more the unit after it.
void append_count(Bytes& units, std::size_t count) {
  // Codes 0 to 7 stand alone for 4 to 11, and codes 8 to 15 take a second unit. A count of 30
  // gives 8 + 18 / 16 = 9, then 18 % 16 = 2; the largest, 139, gives 15, 15.
  if (count <= 11) {
    units.push_back(static_cast<std::uint8_t>(count - 4));
  } else {
    units.push_back(static_cast<std::uint8_t>(8 + (count - 12) / 16));
    units.push_back(static_cast<std::uint8_t>((count - 12) % 16));
  }
}

}  // namespace

Bytes compress_bytes(const Bytes& content, const ByteModeChoices& choices) {
  // A block size of 0 would take no content, and the loop below would not end.
  if (choices.block_size == 0 || choices.block_size > kLargestBlock || choices.shortest_run == 0)
    fixture_misuse("no such save mode 2 choices");
  Bytes out;
  for (std::size_t at = 0; at < content.size();)
    at = compress_block(content, at, choices.block_size, choices, out);
  // Empty content is stored as this one byte.
  out.push_back(0);
  return out;
}

Bytes compress_nibbles(const Bytes& content, int mode, const NibbleModeChoices& choices) {
  const std::size_t screen = kScreenMemory[mode - 1];
  // The size is tested first, so that back() and the search start inside the content. The search
  // must meet its first end byte at the very last position.
  if (content.size() <= screen || content.back() != kEndByte ||
      std::find(content.begin() + static_cast<std::ptrdiff_t>(screen), content.end(), kEndByte) !=
          content.end() - 1)
    fixture_misuse("the palette area must end in its one end byte");
  // The escape must fit a 4-bit unit, and append_count cannot express a run shorter than 4.
  if (choices.escape > 15 || choices.shortest_run < 4) fixture_misuse("no such save mode 3 choices");
  // The screen memory's units in the order they are given.
  Bytes units;
  // Each column of a row pair gives both high halves, then both low halves: 0x12 above 0x34 yields
  // 1, 3, 2, 4. Equal neighbours in that order are what the runs below are made of.
  for (std::size_t pair = 0; pair < screen / 256; ++pair)
    for (std::size_t column = 0; column < 128; ++column)
      for (int half = 0; half < 2; ++half)
        for (std::size_t row = 0; row < 2; ++row) {
          std::uint8_t byte = content[pair * 256 + row * 128 + column];
          units.push_back(half == 0 ? byte >> 4 : byte & 0x0F);
        }
  const std::uint8_t escape = choices.escape;
  Bytes stream = {escape};
  for (std::size_t at = 0; at < units.size();) {
    std::uint8_t unit = units[at];
    if (unit == escape) {
      // Even a single escape is written as a run, since alone it would start a code. The limit of
      // 136 leaves room for the 3 added: one escape is counted as 4, and 136 as 139.
      std::size_t run = run_length(units, at, units.size(), 136);
      append(stream, {escape, escape});
      append_count(stream, run + 3);
      at += run;
      continue;
    }
    std::size_t run = run_length(units, at, units.size(), 139);
    if (run >= choices.shortest_run) {
      append(stream, {escape, unit});
      append_count(stream, run);
      at += run;
    } else {
      stream.push_back(unit);
      ++at;
    }
  }
  // Two units make a byte, so an odd stream needs one more unit.
  if (stream.size() % 2 != 0) stream.push_back(0);
  Bytes out;
  for (std::size_t i = 0; i < stream.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(stream[i] << 4 | stream[i + 1]));
  // The palette area follows uncompressed and brings its own end byte, so these are extra ones in
  // front of it.
  out.insert(out.end(), choices.end_bytes_before_palette, kEndByte);
  out.insert(out.end(), content.begin() + static_cast<std::ptrdiff_t>(screen), content.end());
  return out;
}

std::size_t add_compressed_file(FixtureImage& image, int index, const std::string& name,
                                std::uint8_t type, const Bytes& content, const Bytes& stored,
                                SaveMode mode, int screen_mode, std::size_t skip) {
  // Sectors are taken for the stored bytes, while the lengths set below are the content's, so a
  // file may claim more bytes than its sectors hold.
  std::size_t count = file_sector_count(stored.size());
  SectorList sectors = FixtureImage::data_sectors(count, skip);
  image.add_file(index, name, stored, sectors, type);
  DirectoryEntry entry = image.slot(index);
  entry[kEntryFlags] = static_cast<std::uint8_t>(0x20 | static_cast<int>(mode) << kSaveModeShift);
  // Only screens carry a mode, as 0 to 3 for modes 1 to 4; for other types screen_mode has no
  // effect here.
  if (type == kTypeScreen) entry[kEntryTypeInfo] = static_cast<std::uint8_t>(screen_mode - 1);
  // The length, in the entry and the header, is the content's.
  std::span<std::uint8_t> header = image.sector_data(sectors[0]);
  set_entry_length(entry, static_cast<std::uint32_t>(content.size()));
  set_header_length(header, static_cast<std::uint32_t>(content.size()));
  return count;
}

Bytes palette_area(std::size_t changes, std::uint32_t seed) {
  Bytes area = pattern_bytes(40 + 4 * changes, seed);
  // Clearing the top bit keeps 0xFF out of the body, so the byte added below is the only end byte,
  // as compress_nibbles demands. Two changes give 40 + 8 + 1 = 49 bytes.
  for (std::uint8_t& byte : area) byte &= 0x7F;
  area.push_back(0xFF);
  return area;
}

Bytes random_content(std::size_t size, std::mt19937& random) {
  Bytes content;
  std::uniform_int_distribution<int> byte(0, 255), kind(0, 3), length(1, 700);
  while (content.size() < size) {
    // Each stretch is cut to what is still wanted, so the result has exactly the size asked for.
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length(random)), size - content.size());
    switch (kind(random)) {
      case 0:
        for (std::size_t i = 0; i < n; ++i) content.push_back(static_cast<std::uint8_t>(byte(random)));
        break;
      case 1: content.insert(content.end(), n, static_cast<std::uint8_t>(byte(random))); break;
      // Up to 3 equal bytes, about the length where a three-byte run code stops paying.
      case 2: content.insert(content.end(), std::min<std::size_t>(n, 3), static_cast<std::uint8_t>(byte(random))); break;
      default: {
        std::uint8_t a = static_cast<std::uint8_t>(byte(random)), b = static_cast<std::uint8_t>(byte(random));
        // The pattern a b b repeats, giving many runs of two.
        for (std::size_t i = 0; i < n; ++i) content.push_back(i % 3 == 0 ? a : b);
      }
    }
  }
  return content;
}

Bytes screen_content(int mode, std::mt19937& random) {
  const std::size_t size = kScreenMemorySizes[mode - 1];
  // Both halves of a colour byte are equal, 5 giving 0x55, so a filled stretch makes runs of bytes
  // and of units alike.
  auto colour = [&] { return static_cast<std::uint8_t>(random() % 16 * 0x11); };
  Bytes content(size, colour());
  for (int stretch = 0; stretch < 30; ++stretch) {
    std::size_t at = random() % size, n = std::min<std::size_t>(1 + random() % 300, size - at);
    std::uint8_t fill = colour();
    bool noise = random() % 2 == 0;
    // Stretches may overlap, and the later one wins.
    for (std::size_t i = at; i < at + n; ++i) content[i] = noise ? static_cast<std::uint8_t>(random()) : fill;
  }
  Bytes area = palette_area(random() % 128, static_cast<std::uint32_t>(random()));
  content.insert(content.end(), area.begin(), area.end());
  return content;
}

ByteModeChoices random_byte_choices(const Bytes& content, std::mt19937& random, bool shorter) {
  ByteModeChoices choices;
  // Half of the time the escape is a byte the content holds, so that escape pairs are many
  // (which makes the stored bytes longer too: then it is any byte).
  if (random() % 2 == 0 && !content.empty())
    choices.escape = shorter ? static_cast<std::uint8_t>(random()) : content[random() % content.size()];
  const std::size_t sizes[] = {300, 4096, 16384, 21845, 1, 7};
  // With shorter set, the last two sizes are left out: six header bytes for every 1 or 7 bytes of
  // content would make the save grow.
  choices.block_size = sizes[random() % (std::size(sizes) - (shorter ? 2 : 0))];
  // A run costs three bytes, so with shorter set it starts at 3 to 6 and cannot add bytes;
  // otherwise 1 to 4 also allows runs that do.
  choices.shortest_run = (shorter ? 3 : 1) + random() % 4;
  return choices;
}

NibbleModeChoices random_nibble_choices(std::mt19937& random) {
  return {.escape = static_cast<std::uint8_t>(random() % 16),
          .shortest_run = 4 + random() % 5,
          .end_bytes_before_palette = random() % 3};
}

// The files take directory slots from 0 in the order they are added, and the returned list keeps
// that order.
std::vector<StoredSave> store_every_kind(FixtureImage& image, std::mt19937& random) {
  std::vector<StoredSave> saves;
  auto add = [&](std::string name, std::uint8_t type, SaveMode mode, int screen_mode, Bytes content) {
    Bytes stored = mode == SaveMode::kNibbles
                       ? compress_nibbles(content, screen_mode, random_nibble_choices(random))
                       : compress_bytes(content, random_byte_choices(content, random, true));
    std::size_t used = 0;
    // The sectors used by earlier saves are skipped, so the files lie end to end without
    // overlapping.
    for (const StoredSave& save : saves) used += save.sectors;
    std::size_t sectors = add_compressed_file(image, static_cast<int>(saves.size()), name, type,
                                              content, stored, mode, screen_mode, used);
    // Each sector gives 510 bytes and the file header takes 9 of them: 1000 stored bytes in two
    // sectors are padded to 1011.
    stored.resize(sectors * 510 - 9, 0);  // the fixture's sectors are zero past the bytes written
    saves.push_back({std::move(name), type, mode, screen_mode, std::move(content), sectors, std::move(stored)});
  };
  // A long run in each, so that it takes fewer sectors than its length whatever the random
  // stretches are (the standard libraries draw them differently).
  auto with_run = [](Bytes content) {
    // The run is inserted, not written over, so 30000 bytes of content become 32000.
    content.insert(content.begin() + static_cast<std::ptrdiff_t>(content.size() / 2), 2000, 0x20);
    return content;
  };
  add("CODE", kTypeCode, SaveMode::kBytes, 1, with_run(random_content(30000, random)));
  add("NUMBERS", kTypeNumberArray, SaveMode::kBytes, 1, with_run(random_content(5000, random)));
  add("STRINGS", kTypeStringArray, SaveMode::kBytes, 1, with_run(random_content(2000, random)));
  // Screens are stored in both save modes; unit mode needs the screen layout, so the types above
  // use byte mode only.
  for (int mode = 1; mode <= 4; ++mode) {
    add("BYTES" + std::to_string(mode), kTypeScreen, SaveMode::kBytes, mode, screen_content(mode, random));
    add("UNITS" + std::to_string(mode), kTypeScreen, SaveMode::kNibbles, mode, screen_content(mode, random));
  }
  return saves;
}
