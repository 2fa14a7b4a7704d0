// Compressed saves built in code for tests: any content compressed in save mode 2 or 3 as
// MasterDos's BASIC lays them out, and files stored so on a fixture image.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fs/compressed_save.h"
#include "tests/support/fixture_image.h"

// The choices a save mode 2 encoder has: the escape byte of every block (none: the byte the
// block holds least often), the most bytes one block gives (up to 21845, so that its
// compressed bytes always fit their 16-bit length), and the shortest run written as a run
// (from 1; shorter runs are written byte by byte).
struct ByteModeChoices {
  std::optional<std::uint8_t> escape;
  std::size_t block_size = 16384;
  std::size_t shortest_run = 4;
};
// Content in save mode 2: blocks, each its header (length of what follows it before the
// compressed bytes, escape byte, compressed length, length given), its escape table and its
// compressed bytes, then a block of first byte 0. The escape itself is written as an escape
// pair with the byte after it in the escape table; a block ends early when its table is full.
Bytes compress_bytes(const Bytes& content, const ByteModeChoices& choices = {});

// The choices of a save mode 3 encoder: the escape unit, the shortest run of another unit
// written as a run (4 at least), and how many end bytes (255) go before the palette area.
struct NibbleModeChoices {
  std::uint8_t escape = 15;
  std::size_t shortest_run = 4;
  std::size_t end_bytes_before_palette = 0;
};
// A SCREEN$ file's content of `mode` in save mode 3: its screen memory as 4-bit units (two
// rows at a time, column by column, high halves first), padded to a whole byte, then the
// palette area as it is. The palette area must end in its one end byte (255).
Bytes compress_nibbles(const Bytes& content, int mode, const NibbleModeChoices& choices = {});

// Stores in slot `index`, on the sectors after `skip` sectors from track 4 sector 1, a file of
// `type` whose chain holds `stored` and whose entry and header give the length of `content`,
// with the save mode in bits 2 and 3 of byte 220 (over 0x20, as real saves have it) and, for a
// SCREEN$ file, its mode in byte 221. Returns the sectors it took.
std::size_t add_compressed_file(FixtureImage& image, int index, const std::string& name,
                                std::uint8_t type, const Bytes& content, const Bytes& stored,
                                SaveMode mode, int screen_mode = 1, std::size_t skip = 0);

// Random content for the tests, as files have it. A palette area: `changes` line changes
// after the 40 bytes before them, bytes below 128, then its end byte.
Bytes palette_area(std::size_t changes, std::uint32_t seed);
// Content as programs and pictures have it: stretches of random bytes, runs of one byte short
// and long, and stretches of a few bytes repeated.
Bytes random_content(std::size_t size, std::mt19937& random);
// A SCREEN$ file's content as pictures have it: a background of one colour (a byte whose two
// halves are alike), stretches of other colours and of random bytes, then the palette area.
Bytes screen_content(int mode, std::mt19937& random);
// Random choices of the encoders. Unless `shorter`, blocks of 1 and 7 bytes and runs of 1 and
// 2 written as runs too, which make the stored bytes longer than the content.
ByteModeChoices random_byte_choices(const Bytes& content, std::mt19937& random, bool shorter = false);
NibbleModeChoices random_nibble_choices(std::mt19937& random);

// Every kind of compressed save the BASIC writes, stored in slots 0 on, one after another from
// track 4 sector 1: save mode 2 of CODE, number and string arrays and screens of modes 1 to 4,
// save mode 3 of screens of modes 1 to 4, each from random content.
struct StoredSave {
  std::string name;
  std::uint8_t type;
  SaveMode mode;
  int screen_mode;
  Bytes content;
  std::size_t sectors;
  Bytes stored;  // the chain's bytes after the header, to the end of the last sector
};
std::vector<StoredSave> store_every_kind(FixtureImage& image, std::mt19937& random);
