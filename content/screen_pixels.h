// Screen files drawn as pixels: SCREEN$ files (type 20) in their four modes, plain or packed,
// and the other computer's screens (type 7). Nothing is printed; a screen that cannot be drawn
// comes back as the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fs/directory.h"
#include "host/result.h"

// The layout of a screen file's data (the bytes after its 9-byte header).
namespace screen_layout {
// The picture of every mode but mode 3, and of type 7: 32 bytes of 8 pixels a row.
inline constexpr int kWidth = 256;
inline constexpr int kHeight = 192;
inline constexpr int kByteColumns = 32;
inline constexpr int kCellRows = 8;  // pixel rows of a character cell (modes 1 and type 7)
// Mode 1 and type 7: three thirds of 2048 bitmap bytes, then one attribute per 8 x 8 cell.
inline constexpr std::size_t kThirdSize = 2048;
inline constexpr std::size_t kCellLineSize = 256;  // one pixel line of every cell row of a third
inline constexpr std::size_t kCellAttributes = 6144;
// Mode 2: a linear bitmap, then (after 2048 unused bytes) one attribute per 8 x 1 pixels.
inline constexpr std::size_t kLineAttributes = 8192;
// Modes 3 and 4: 128 bytes a row, 2 or 4 bits a pixel, the leftmost pixel in the high bits.
inline constexpr std::size_t kRowSize = 128;
inline constexpr int kMode3Width = 512;
// The bytes of screen memory of modes 1 to 4, and of a type-7 screen.
inline constexpr const std::size_t (&kScreenBytes)[kScreenModes] = kScreenMemorySizes;
inline constexpr std::size_t kForeignScreenBytes = 6912;

// Attribute bytes (modes 1 and 2, type 7).
inline constexpr std::uint8_t kInkMask = 0x07;
inline constexpr int kPaperShift = 3;
inline constexpr std::uint8_t kBrightBit = 0x40;
inline constexpr std::uint8_t kFlashBit = 0x80;
inline constexpr int kBrightEntries = 8;  // bright picks entries 8 to 15

// The palette area after the screen memory of a type-20 file: table A, four spare numbers,
// table B, four spare numbers, then line changes of 4 bytes (line, entry, colour for A,
// colour for B) up to a group that starts with the end byte.
inline constexpr int kEntries = 16;
inline constexpr std::size_t kTableA = 0;
inline constexpr std::size_t kTableB = 20;
inline constexpr std::size_t kTableBEnd = 36;
inline constexpr std::size_t kLineChanges = 40;
inline constexpr std::size_t kLineChangeSize = 4;
inline constexpr std::uint8_t kEndByte = 0xFF;
inline constexpr int kMode3Entries = 4;

// A colour number: 7 bits, for each channel a high bit and a low bit, and a half-step bit
// shared by all three. A channel's level is 4 x high + 2 x low + half, 0 to 7.
inline constexpr std::uint8_t kColourMask = 0x7F;
inline constexpr std::uint8_t kHalfStepBit = 0x08;
inline constexpr int kHighBitShift = 4;  // green 6, red 5, blue 4
inline constexpr int kLowBitShift = 0;   // green 2, red 1, blue 0
inline constexpr int kLevels = 8;

// A type-7 screen's fixed colours: a channel that is on is kForeignNormal, or kForeignBright
// in the bright half; colour bits: 0 blue, 1 red, 2 green.
inline constexpr std::uint8_t kForeignNormal = 215;
inline constexpr std::uint8_t kForeignBright = 255;
}  // namespace screen_layout

// Which of the two frames that flashing colours alternate between is drawn: the first (table
// A, flash cells as stored) or the second (table B, flash cells with ink and paper swapped).
enum class FlashFrame { kFirst, kSecond };

// Pixels row by row from the top, three bytes (red, green, blue) each.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// A screen that cannot be drawn fails with a message for people, without the image or file
// name.

// How a SCREEN$ file's data is stored: bits 2 and 3 of entry byte 220.
enum class ScreenPacking { kPlain = 0, kBytes = 1, kUnknown = 2, kNibbles = 3 };
ScreenPacking screen_packing(EntryView entry);

// A SCREEN$ file's mode, 1 to 4, from byte 221 (the mode less 1, in its low 2 bits).
int screen_mode(EntryView entry);

// The colour of a colour number (bit 7 ignored): each channel's level 0 to 7 as
// round(level x 255 / 7).
struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};
Rgb colour_of(std::uint8_t number);

// The colour numbers of entries 0 to 15 that a file with no palette of its own has: the
// start-up table, with the four-colour set in entries 0 to 3 for mode 3.
std::vector<std::uint8_t> startup_colours(int mode);

// The plain data of a SCREEN$ file of `mode` (1 to 4) drawn: modes 1, 2 and 4 as 256 x 192,
// mode 3 as 512 x 384 (each row twice). Refused when the data is shorter than the mode's
// screen memory; a palette area cut short falls back to the start-up colours (table B to
// table A, no line changes).
Result<Picture> draw_screen(int mode, std::span<const std::uint8_t> data, FlashFrame frame);

// A type-7 screen's data drawn, 256 x 192 in its fixed colours; refused when shorter than
// 6912 bytes.
Result<Picture> draw_foreign_screen(std::span<const std::uint8_t> data, FlashFrame frame);

// Whether a file of the type can be drawn: SCREEN$ (20) or the other computer's screen (7).
bool is_screen_type(std::uint8_t type);

// The screen file that `entry` describes, read from the disk and drawn; a packed one (a
// compressed save) decoded as compressed_save and read_compressed_save find and decode it.
// Refused for a file of another type, a damaged chain, an unknown packing, packed bytes that
// do not decode (the failure's reason then a CompressedFault), and data the drawing refuses.
Result<Picture> draw_screen_file(const DiskImage& disk, EntryView entry,
                                    FlashFrame frame);
