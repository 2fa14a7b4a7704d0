// Screen files built in code for tests: the data of each mode with its palette area, the two
// packed forms made from it, and the files stored on a fixture image.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

// A colour as the tests expect it.
struct Colour {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Colour&) const = default;
};

// The start-up table of entries 0 to 15 in RGB, as the colour numbers' levels give it.
inline constexpr std::array<Colour, 16> kStartupRgb = {{
    {0, 0, 0}, {0, 0, 146}, {146, 0, 0}, {146, 0, 146},
    {0, 146, 0}, {0, 146, 146}, {146, 146, 0}, {182, 182, 182},
    {0, 0, 0}, {0, 0, 219}, {219, 0, 0}, {219, 0, 219},
    {0, 219, 0}, {0, 219, 219}, {219, 219, 0}, {255, 255, 255}}};
// The colour numbers of that table, and mode 3's four-colour set in its entries 0 to 3.
inline constexpr std::array<std::uint8_t, 16> kStartupNumbers = {
    0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x78,
    0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x7F};
inline constexpr std::array<std::uint8_t, 4> kMode3Numbers = {0x00, 0x11, 0x22, 0x7F};
inline constexpr std::array<Colour, 4> kMode3Rgb = {
    {{0, 0, 0}, {0, 0, 219}, {219, 0, 0}, {255, 255, 255}}};

// The bytes of screen memory of modes 1 to 4.
std::size_t screen_memory(int mode);

// A line change: from `line` down, `entry` is colour_a in the first frame, colour_b in the
// second.
struct TestLineChange {
  std::uint8_t line, entry, colour_a, colour_b;
};

// The data of a SCREEN$ file: the screen memory, the palette area (tables A and B, each
// followed by the spare bytes 00 11 22 7F, or for mode 3 the displaced normal entries), the
// line changes and the end byte.
Bytes screen_file_data(int mode, const Bytes& screen, const std::array<std::uint8_t, 16>& table_a,
                       const std::array<std::uint8_t, 16>& table_b,
                       const std::vector<TestLineChange>& changes = {});
// With the start-up tables (mode 3's set in entries 0 to 3 for mode 3) and no changes.
Bytes screen_file_data(int mode, const Bytes& screen);
std::array<std::uint8_t, 16> startup_table(int mode);

// Mode 1's and type 7's bitmap offset of pixel row y, byte column c, made by walking memory in
// order: three thirds; in each, pixel line 0 of cell rows 0 to 7, then line 1, and so on.
std::size_t cell_layout_offset(int y, int c);

// The plain data packed as a later BASIC extension packs it: in byte blocks (an escape, runs of
// 4 bytes or more, the escape itself through follow bytes), or as runs of 4-bit units laid out
// two rows at a time, then the palette area as it is.
Bytes byte_packed(const Bytes& plain);
Bytes nibble_packed(const Bytes& plain, std::size_t screen_bytes);

// How a SCREEN$ file is stored: bits 2 and 3 of entry byte 220.
enum class StoredPacking : std::uint8_t { kPlain = 0x20, kBytes = 0x24, kNibbles = 0x2C, kFlag10 = 0x28 };

// Stores a SCREEN$ file of `mode` whose plain data is `plain` (packed as asked: the chain then
// holds the packed bytes while the entry's length stays the plain length; packed bytes that
// would take no fewer sectors are stored plain, the packing flag kept, as the BASIC saves them)
// in slot `index`, on the sectors after `skip` sectors from track 4 sector 1. Returns the
// sectors it took.
std::size_t add_screen_file(FixtureImage& image, int index, const std::string& name, int mode,
                            const Bytes& plain, StoredPacking packing = StoredPacking::kPlain,
                            std::size_t skip = 0);

// Stores the other computer's screen (type 7) with `data` in slot `index`.
std::size_t add_foreign_screen(FixtureImage& image, int index, const std::string& name,
                               const Bytes& data, std::size_t skip = 0);
