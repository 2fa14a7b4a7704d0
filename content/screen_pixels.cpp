// Screen files drawn as pixels: the layouts of the four modes and of type 7, and the colour
// table with its line changes.
#include "content/screen_pixels.h"

#include <algorithm>
#include <array>
#include <utility>

#include "fs/chain.h"
#include "fs/compressed_save.h"
#include "fs/file_data.h"
#include "fs/file_info.h"

namespace sl = screen_layout;

namespace {

using Palette = std::array<Rgb, sl::kEntries>;
// The colour-table entry of each pixel of one row.
using RowEntries = std::array<std::uint8_t, sl::kMode3Width>;

// The start-up colour numbers of entries 0 to 15, and the four-colour set of mode 3.
constexpr std::array<std::uint8_t, sl::kEntries> kStartupColours = {
    0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x78,
    0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x7F};
constexpr std::array<std::uint8_t, sl::kMode3Entries> kMode3StartupColours = {0x00, 0x11, 0x22,
                                                                              0x7F};

// A level 0 to 7 as 0 to 255: round(level x 255 / 7), which is the level's bits repeated.
std::uint8_t level_value(int level) {
  return static_cast<std::uint8_t>(level << 5 | level << 2 | level >> 1);
}

// A channel's level: its high bit (at `shift` above the high-bit base) weighs 4, its low bit 2,
// and the shared half-step bit 1.
int channel_level(std::uint8_t number, int shift) {
  int high = (number >> (sl::kHighBitShift + shift)) & 1;
  int low = (number >> (sl::kLowBitShift + shift)) & 1;
  int half = (number & sl::kHalfStepBit) != 0 ? 1 : 0;
  return 4 * high + 2 * low + half;
}

constexpr int kBlueShift = 0;
constexpr int kRedShift = 1;
constexpr int kGreenShift = 2;

std::string mode_text(int mode) { return "mode " + std::to_string(mode); }

Failure too_short(std::size_t have, std::size_t need, const std::string& what) {
  return fail("the file has " + std::to_string(have) + " bytes, fewer than the " +
          std::to_string(need) + " bytes of screen memory of a " + what + " screen");
}

// One line change: from row `line` down, entry `entry` has colour number `colour`.
struct LineChange {
  int line = 0;
  int entry = 0;
  std::uint8_t colour = 0;
};

// The colours of a type-20 file for one frame: the table at the top, and the line changes in
// the order they apply (by line, and in file order on one line).
struct ScreenColours {
  std::array<std::uint8_t, sl::kEntries> table{};
  std::vector<LineChange> changes;
};

ScreenColours screen_colours(int mode, std::span<const std::uint8_t> data, FlashFrame frame) {
  const std::size_t screen = sl::kScreenBytes[mode - 1];
  std::span<const std::uint8_t> area = data.subspan(screen);
  ScreenColours colours;
  std::vector<std::uint8_t> startup = startup_colours(mode);
  // Entries the area does not reach keep their start-up colours.
  for (int entry = 0; entry < sl::kEntries; ++entry) {
    std::size_t at = sl::kTableA + static_cast<std::size_t>(entry);
    colours.table[static_cast<std::size_t>(entry)] =
        at < area.size() ? area[at] : startup[static_cast<std::size_t>(entry)];
  }
  // Without the whole of table B both frames have table A, and there are no line changes.
  if (area.size() < sl::kTableBEnd) return colours;
  const bool second = frame == FlashFrame::kSecond;
  if (second)
    for (int entry = 0; entry < sl::kEntries; ++entry)
      colours.table[static_cast<std::size_t>(entry)] =
          area[sl::kTableB + static_cast<std::size_t>(entry)];
  for (std::size_t at = sl::kLineChanges;
       at + sl::kLineChangeSize <= area.size() && area[at] != sl::kEndByte;
       at += sl::kLineChangeSize) {
    int line = area[at];
    int entry = area[at + 1];
    if (line >= sl::kHeight || entry >= sl::kEntries) continue;
    colours.changes.push_back({line, entry, area[at + (second ? 3 : 2)]});
  }
  std::ranges::stable_sort(colours.changes, {}, &LineChange::line);
  return colours;
}

// The bitmap byte of row y, byte column c, in the layout of mode 1 and type 7: three thirds of
// 64 rows; in a third, pixel line y % 8 of every cell row comes as one block, and the cell row
// picks 32 bytes in it.
std::size_t cell_bitmap_offset(int y, int c) {
  auto row = static_cast<std::size_t>(y);
  return row / 64 * sl::kThirdSize + row % sl::kCellRows * sl::kCellLineSize +
         row / sl::kCellRows % 8 * sl::kByteColumns + static_cast<std::size_t>(c);
}

std::size_t cell_attribute_offset(int y, int c) {
  return sl::kCellAttributes + static_cast<std::size_t>(y / sl::kCellRows * sl::kByteColumns + c);
}

std::size_t linear_offset(int y, int c) {
  return static_cast<std::size_t>(y * sl::kByteColumns + c);
}

// Eight pixels of one bitmap byte under an attribute: a set bit (bit 7 leftmost) shows ink,
// a clear one paper; bright picks the upper half of the table; in the second frame a flashing
// attribute swaps ink and paper.
void attribute_pixels(std::uint8_t pixels, std::uint8_t attribute, FlashFrame frame,
                      std::uint8_t* out) {
  int half = (attribute & sl::kBrightBit) != 0 ? sl::kBrightEntries : 0;
  auto ink = static_cast<std::uint8_t>((attribute & sl::kInkMask) + half);
  auto paper = static_cast<std::uint8_t>(((attribute >> sl::kPaperShift) & sl::kInkMask) + half);
  if ((attribute & sl::kFlashBit) != 0 && frame == FlashFrame::kSecond) std::swap(ink, paper);
  for (int bit = 0; bit < 8; ++bit) out[bit] = (pixels << bit & 0x80) != 0 ? ink : paper;
}

// The entries of row y of a screen of `mode` (the other computer's screen is laid out as mode
// 1); the row is as wide as the mode's picture.
void row_entries(int mode, std::span<const std::uint8_t> data, int y, FlashFrame frame,
                 RowEntries& out) {
  auto row = static_cast<std::size_t>(y) * sl::kRowSize;
  switch (mode) {
    case 1:
      for (int c = 0; c < sl::kByteColumns; ++c)
        attribute_pixels(data[cell_bitmap_offset(y, c)], data[cell_attribute_offset(y, c)], frame,
                         &out[static_cast<std::size_t>(c) * 8]);
      break;
    case 2:
      for (int c = 0; c < sl::kByteColumns; ++c)
        attribute_pixels(data[linear_offset(y, c)],
                         data[sl::kLineAttributes + linear_offset(y, c)], frame,
                         &out[static_cast<std::size_t>(c) * 8]);
      break;
    case 3:
      for (std::size_t x = 0; x < sl::kMode3Width; ++x)
        out[x] = static_cast<std::uint8_t>(data[row + x / 4] >> (6 - 2 * (x % 4)) & 3);
      break;
    default:
      for (std::size_t x = 0; x < sl::kWidth; ++x)
        out[x] = static_cast<std::uint8_t>(data[row + x / 2] >> (x % 2 == 0 ? 4 : 0) & 0x0F);
  }
}

// A picture of `width` x 192 pixels, each row `repeat` times, from the entries of each row in
// the colours that palette_of gives for that row.
template <typename PaletteOf>
Picture paint(int mode, std::span<const std::uint8_t> data, FlashFrame frame, int width,
              int repeat, PaletteOf palette_of) {
  Picture picture{width, sl::kHeight * repeat, {}};
  const auto row_bytes = static_cast<std::size_t>(width) * 3;
  picture.rgb.resize(row_bytes * static_cast<std::size_t>(picture.height));
  RowEntries entries{};
  std::uint8_t* out = picture.rgb.data();
  for (int y = 0; y < sl::kHeight; ++y) {
    row_entries(mode, data, y, frame, entries);
    const Palette& palette = palette_of(y);
    std::uint8_t* row = out;
    for (int x = 0; x < width; ++x) {
      Rgb colour = palette[entries[static_cast<std::size_t>(x)]];
      *out++ = colour.red;
      *out++ = colour.green;
      *out++ = colour.blue;
    }
    for (int again = 1; again < repeat; ++again) out = std::copy_n(row, row_bytes, out);
  }
  return picture;
}

Palette palette_of_numbers(const std::array<std::uint8_t, sl::kEntries>& numbers) {
  Palette palette;
  for (std::size_t entry = 0; entry < palette.size(); ++entry)
    palette[entry] = colour_of(numbers[entry]);
  return palette;
}

// The fixed colours of the other computer: entry = bright x 8 + colour, colour bits 0 blue,
// 1 red, 2 green; black in both halves.
Palette foreign_palette() {
  Palette palette;
  for (int entry = 0; entry < sl::kEntries; ++entry) {
    std::uint8_t on = entry >= sl::kBrightEntries ? sl::kForeignBright : sl::kForeignNormal;
    auto channel = [&](int bit) { return (entry >> bit & 1) != 0 ? on : std::uint8_t{0}; };
    palette[static_cast<std::size_t>(entry)] = {channel(1), channel(2), channel(0)};
  }
  return palette;
}

}  // namespace

ScreenPacking screen_packing(EntryView entry) {
  return static_cast<ScreenPacking>((entry_flags(entry) & kScreenPackingMask) >>
                                    kScreenPackingShift);
}

int screen_mode(EntryView entry) { return entry_screen_mode(entry); }

Rgb colour_of(std::uint8_t number) {
  number &= sl::kColourMask;
  return {level_value(channel_level(number, kRedShift)),
          level_value(channel_level(number, kGreenShift)),
          level_value(channel_level(number, kBlueShift))};
}

std::vector<std::uint8_t> startup_colours(int mode) {
  std::vector<std::uint8_t> colours(kStartupColours.begin(), kStartupColours.end());
  if (mode == 3) std::ranges::copy(kMode3StartupColours, colours.begin());
  return colours;
}

Result<Picture> draw_screen(int mode, std::span<const std::uint8_t> data, FlashFrame frame) {
  const std::size_t screen = sl::kScreenBytes[mode - 1];
  if (data.size() < screen) return too_short(data.size(), screen, mode_text(mode));
  ScreenColours colours = screen_colours(mode, data, frame);
  std::array<std::uint8_t, sl::kEntries> numbers = colours.table;
  Palette palette = palette_of_numbers(numbers);
  auto next_change = colours.changes.begin();
  auto palette_of = [&](int y) -> const Palette& {
    bool changed = false;
    for (; next_change != colours.changes.end() && next_change->line <= y; ++next_change) {
      numbers[static_cast<std::size_t>(next_change->entry)] = next_change->colour;
      changed = true;
    }
    if (changed) palette = palette_of_numbers(numbers);
    return palette;
  };
  if (mode == 3) return paint(mode, data, frame, sl::kMode3Width, 2, palette_of);
  return paint(mode, data, frame, sl::kWidth, 1, palette_of);
}

Result<Picture> draw_foreign_screen(std::span<const std::uint8_t> data, FlashFrame frame) {
  if (data.size() < sl::kForeignScreenBytes)
    return too_short(data.size(), sl::kForeignScreenBytes, type_name(kForeignScreen));
  const Palette palette = foreign_palette();
  return paint(1, data, frame, sl::kWidth, 1, [&](int) -> const Palette& { return palette; });
}

bool is_screen_type(std::uint8_t type) { return type == kTypeScreen || type == kForeignScreen; }

Result<Picture> draw_screen_file(const DiskImage& disk, EntryView entry,
                                    FlashFrame frame) {
  const std::uint8_t type = entry_type(entry);
  if (!is_screen_type(type))
    return fail("not a screen file: its type is " + type_name(type));
  if (type == kForeignScreen) {
    ChainData read = read_file_chain(disk, entry);
    if (read.fault) return fail(chain_fault_text(*read.fault));
    return draw_foreign_screen(read.data, frame);
  }
  if (screen_packing(entry) == ScreenPacking::kUnknown)
    return fail("the screen is packed in a way not known (flag bits 10)");
  // A packed screen's chain holds the packed bytes alone, the length staying the plain one.
  if (std::optional<CompressedSave> save = compressed_save(disk, entry)) {
    Result<std::vector<std::uint8_t>> plain = read_compressed_save(disk, entry, *save);
    if (!plain) return std::move(plain).failure();
    return draw_screen(screen_mode(entry), *plain, frame);
  }
  ChainData read = read_file_chain(disk, entry);
  if (read.fault) return fail(chain_fault_text(*read.fault));
  return draw_screen(screen_mode(entry), read.data, frame);
}
