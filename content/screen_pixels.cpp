// Screen files drawn as pixels: the layouts of the four modes and of type 7, the colour table
// with its line changes, and the two packed forms.
#include "content/screen_pixels.h"

#include <algorithm>
#include <array>
#include <utility>

#include "fs/chain.h"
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

// Reads 4-bit units from packed bytes, the high half of each byte first.
class NibbleReader {
 public:
  explicit NibbleReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // False, with nothing read, at the end of the bytes.
  bool next(std::uint8_t& unit) {
    if (position_ / 2 >= bytes_.size()) return false;
    std::uint8_t byte = bytes_[position_ / 2];
    unit = position_ % 2 == 0 ? byte >> 4 : byte & 0x0F;
    ++position_;
    return true;
  }
  // The byte after the last unit read, passing over the low half of a byte half read.
  std::size_t next_byte() const { return (position_ + 1) / 2; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Where the n-th unpacked unit goes: two rows of 128 bytes are filled together, column by
// column, each byte's high half first: units n and n + 1 are the high halves of a byte of
// the upper and the lower row, n + 2 and n + 3 their low halves.
void put_unit(std::vector<std::uint8_t>& screen, std::size_t n, std::uint8_t unit) {
  std::size_t byte = n / 512 * 256 + n / 4 % sl::kRowSize + sl::kRowSize * (n % 2);
  if ((n & 2) == 0)
    screen[byte] = static_cast<std::uint8_t>(screen[byte] | unit << 4);
  else
    screen[byte] = static_cast<std::uint8_t>(screen[byte] | unit);
}

Failure packed_ends_early() { return fail("the packed data ends before the screen does"); }

}  // namespace

ScreenPacking screen_packing(EntryView entry) {
  return static_cast<ScreenPacking>((entry_flags(entry) & kScreenPackingMask) >>
                                    kScreenPackingShift);
}

int screen_mode(EntryView entry) { return entry_type_info(entry)[0] % kScreenModes + 1; }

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

Result<std::vector<std::uint8_t>> unpack_byte_screen(std::span<const std::uint8_t> packed,
                                                        std::size_t limit) {
  // A block: its header's length n (0 ends the blocks), the escape byte, the packed and the
  // unpacked size, n - 5 follow bytes, then the packed bytes.
  constexpr std::size_t kBlockFields = 5;
  std::vector<std::uint8_t> plain;
  std::size_t at = 0;
  for (;;) {
    if (at >= packed.size()) return packed_ends_early();
    std::size_t header = packed[at];
    if (header == 0) return plain;
    if (header < kBlockFields)
      return fail("the packed data is damaged: a block header of " +
                           std::to_string(header) + " bytes");
    if (packed.size() - at - 1 < header) return packed_ends_early();
    std::uint8_t escape = packed[at + 1];
    std::size_t packed_size = read_le16(packed, at + 2);
    std::size_t unpacked_size = read_le16(packed, at + 4);
    std::span<const std::uint8_t> follow = packed.subspan(at + 1 + kBlockFields, header - kBlockFields);
    at += 1 + header;
    if (packed.size() - at < packed_size) return packed_ends_early();
    std::span<const std::uint8_t> block = packed.subspan(at, packed_size);
    at += packed_size;

    // Bytes are copied up to an escape; escape, escape stands for the escape and the next
    // follow byte; escape, value, count for a run (a count of 0 is 256).
    std::size_t end = plain.size() + unpacked_size;
    std::size_t next_follow = 0;
    auto put = [&](std::uint8_t byte) {
      if (plain.size() < end && plain.size() < limit) plain.push_back(byte);
    };
    for (std::size_t i = 0; i < block.size() && plain.size() < end && plain.size() < limit;) {
      std::uint8_t byte = block[i++];
      if (byte != escape) {
        put(byte);
      } else if (i < block.size() && block[i] == escape) {
        ++i;
        if (next_follow >= follow.size())
          return fail("the packed data is damaged: a block runs out of follow bytes");
        put(escape);
        put(follow[next_follow++]);
      } else if (i + 1 < block.size()) {
        std::uint8_t value = block[i];
        int count = block[i + 1] == 0 ? 256 : block[i + 1];
        i += 2;
        for (int k = 0; k < count; ++k) put(value);
      } else {
        break;  // an escape with no run after it: the block's packed bytes have run out
      }
    }
    if (plain.size() >= limit) return plain;
  }
}

Result<std::vector<std::uint8_t>> unpack_nibble_screen(std::span<const std::uint8_t> packed,
                                                          std::size_t screen_bytes) {
  NibbleReader reader(packed);
  std::vector<std::uint8_t> plain(screen_bytes, 0);
  const std::size_t units = 2 * screen_bytes;
  std::uint8_t escape = 0;
  if (!reader.next(escape)) return packed_ends_early();
  std::size_t made = 0;
  while (made < units) {
    std::uint8_t unit = 0;
    if (!reader.next(unit)) return packed_ends_early();
    if (unit != escape) {
      put_unit(plain, made++, unit);
      continue;
    }
    // A run: the value, then a code: 0 to 7 give 4 to 11 units; 8 to 15 take one more unit
    // for 12 to 139. A run of the escape itself is 3 shorter.
    std::uint8_t value = 0, code = 0, extra = 0;
    if (!reader.next(value) || !reader.next(code)) return packed_ends_early();
    std::size_t count = (code & 7) + 4;
    if (code >= 8) {
      if (!reader.next(extra)) return packed_ends_early();
      count = (code & 7) * 16 + extra + 12;
    }
    if (value == escape) count -= 3;
    for (std::size_t k = 0; k < count && made < units; ++k) put_unit(plain, made++, value);
  }
  // Then the palette area and the line changes, after any end bytes, up to and including the
  // first end byte.
  std::size_t at = reader.next_byte();
  while (at < packed.size() && packed[at] == sl::kEndByte) ++at;
  auto rest = packed.subspan(at);
  auto end = std::ranges::find(rest, sl::kEndByte);
  plain.insert(plain.end(), rest.begin(), end == rest.end() ? end : end + 1);
  return plain;
}

bool is_screen_type(std::uint8_t type) { return type == kTypeScreen || type == kForeignScreen; }

Result<Picture> draw_screen_file(const DiskImage& disk, EntryView entry,
                                    FlashFrame frame) {
  const std::uint8_t type = entry_type(entry);
  if (!is_screen_type(type))
    return fail("not a screen file: its type is " + type_name(type));
  if (type == kForeignScreen || screen_packing(entry) == ScreenPacking::kPlain) {
    ChainData read = read_file_chain(disk, entry);
    if (read.fault) return fail(chain_fault_text(*read.fault));
    if (type == kForeignScreen) return draw_foreign_screen(read.data, frame);
    return draw_screen(screen_mode(entry), read.data, frame);
  }
  const int mode = screen_mode(entry);
  const ScreenPacking packing = screen_packing(entry);
  if (packing == ScreenPacking::kUnknown)
    return fail("the screen is packed in a way not known (flag bits 10)");

  // A packed screen is everything on its chain after the header: the length stays the
  // unpacked one, so the chain's own end is the data's. A chain that breaks off gives the
  // sectors before the break, and is damaged only where the packed bytes stop short there.
  ChainWalk chain = walk_chain(disk, entry_first_track(entry), entry_first_sector_number(entry));
  std::uint64_t reached = chain.sectors.size();
  std::optional<ChainFault> fault =
      chain_fault(disk, chain, reached + (chain.end == ChainWalk::End::kTerminated ? 0 : 1));
  std::uint64_t readable = fault ? fault->readable : reached;
  if (readable == 0) return fail(chain_fault_text(*fault));
  ChainData packed = read_chain(disk, entry, readable * kSectorDataSize - kHeaderSize, kHeaderSize);
  Result<std::vector<std::uint8_t>> plain =
      packing == ScreenPacking::kBytes
          ? unpack_byte_screen(packed.data, entry_length(entry))
          : unpack_nibble_screen(packed.data, sl::kScreenBytes[mode - 1]);
  if (!plain) {
    if (fault) return fail(chain_fault_text(*fault));
    return std::move(plain).failure();
  }
  return draw_screen(mode, *plain, frame);
}
