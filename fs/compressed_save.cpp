// Compressed saves found by their flags and their chain, and decoded from either save mode.
#include "fs/compressed_save.h"

#include <algorithm>
#include <string>

namespace {

// A block of save mode 2: its header byte counts the fields after it (the escape byte, the
// compressed length, the length it gives) and its escape table.
constexpr std::size_t kBlockFields = 5;
constexpr std::size_t kBlockEscape = 1;
constexpr std::size_t kBlockCompressedLength = 2;  // 2 bytes, little-endian
constexpr std::size_t kBlockGivenLength = 4;       // 2 bytes, little-endian
constexpr std::size_t kBlockTable = 6;
constexpr std::uint8_t kEndOfBlocks = 0;
constexpr int kRunOf256 = 256;  // a run's count byte of 0

// Save mode 3: the palette area after the screen memory ends at its end byte.
constexpr std::uint8_t kPaletteEnd = 0xFF;

std::string count_text(std::size_t count) { return std::to_string(count); }

Failure fault(CompressedFault reason, std::string message) {
  return fail(reason, std::move(message));
}
Failure ends_early() {
  return fault(CompressedFault::kEndsEarly, "the compressed data ends before the file does");
}
Failure longer(std::uint32_t length) {
  return fault(CompressedFault::kLonger, "the compressed data gives more than the file's length of " +
                                             count_text(length) + " bytes");
}

// The bytes of one block's compressed part, decoded onto `content` until it has given `given`
// bytes: a byte other than the escape is itself; escape, escape is the escape and the next
// byte of the escape table; escape, b, n is n bytes b (n of 0 is 256). What a pair or a run
// gives past the block's bytes is left out.
Status decode_block(std::span<const std::uint8_t> compressed, std::uint8_t escape,
                    std::span<const std::uint8_t> table, std::size_t given,
                    std::vector<std::uint8_t>& content) {
  const std::size_t end = content.size() + given;
  std::size_t next_table = 0;
  auto block_short = [&] {
    return fault(CompressedFault::kBlockShort,
                 "the compressed data is damaged: a block's " + count_text(compressed.size()) +
                     " compressed bytes give fewer than its " + count_text(given) + " bytes");
  };
  for (std::size_t at = 0; content.size() < end;) {
    if (at >= compressed.size()) return block_short();
    std::uint8_t byte = compressed[at++];
    if (byte != escape) {
      content.push_back(byte);
      continue;
    }
    if (at >= compressed.size()) return block_short();
    if (compressed[at] == escape) {
      ++at;
      if (next_table >= table.size())
        return fault(CompressedFault::kEscapeTableUsedUp,
                     "the compressed data is damaged: a block runs out of escape-table bytes");
      content.push_back(escape);
      std::uint8_t follow = table[next_table++];
      if (content.size() < end) content.push_back(follow);
      continue;
    }
    if (compressed.size() - at < 2) return block_short();
    std::uint8_t value = compressed[at];
    std::size_t count = compressed[at + 1] == 0 ? kRunOf256 : compressed[at + 1];
    at += 2;
    content.insert(content.end(), std::min(count, end - content.size()), value);
  }
  return {};
}

// Save mode 2: blocks, each after the one before, up to the block whose first byte is 0. A
// block that would give more than is left of the length is refused before it is decoded.
Result<std::vector<std::uint8_t>> decode_blocks(std::span<const std::uint8_t> stored,
                                                std::uint32_t length) {
  std::vector<std::uint8_t> content;
  content.reserve(std::min<std::size_t>(length, stored.size() * kRunOf256));
  std::size_t at = 0;
  for (;;) {
    if (at >= stored.size()) return ends_early();
    std::size_t header = stored[at];
    if (header == kEndOfBlocks) break;
    if (header < kBlockFields)
      return fault(CompressedFault::kBadBlockHeader,
                   "the compressed data is damaged: a block header of " + count_text(header) +
                       " bytes");
    if (stored.size() - at - 1 < header) return ends_early();
    std::uint8_t escape = stored[at + kBlockEscape];
    std::size_t compressed_length = read_le16(stored, at + kBlockCompressedLength);
    std::size_t given = read_le16(stored, at + kBlockGivenLength);
    std::span<const std::uint8_t> table = stored.subspan(at + kBlockTable, header - kBlockFields);
    at += 1 + header;
    if (stored.size() - at < compressed_length) return ends_early();
    if (given > length - content.size()) return longer(length);
    if (Status block = decode_block(stored.subspan(at, compressed_length), escape, table, given,
                                    content);
        !block)
      return std::move(block).failure();
    at += compressed_length;
  }
  if (content.size() < length)
    return fault(CompressedFault::kShorter, "the compressed data gives " + count_text(content.size()) +
                                                " bytes, fewer than the file's length of " +
                                                count_text(length));
  return content;
}

// Reads 4-bit units, the high half of each byte first.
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

// Where unit n of the screen memory goes: two rows of 128 bytes are given together, column by
// column, units n and n + 1 the high halves of a byte of the upper and the lower row, n + 2 and
// n + 3 their low halves.
void put_unit(std::vector<std::uint8_t>& screen, std::size_t n, std::uint8_t unit) {
  constexpr std::size_t kRow = 128;
  std::size_t byte = n / 512 * 256 + n / 4 % kRow + kRow * (n % 2);
  if ((n & 2) == 0)
    screen[byte] = static_cast<std::uint8_t>(screen[byte] | unit << 4);
  else
    screen[byte] = static_cast<std::uint8_t>(screen[byte] | unit);
}

// The screen memory of save mode 3: after the escape unit, a unit other than the escape is one
// unit; the escape, a value and a code are a run: codes 0 to 7 give 4 to 11 units, 8 to 15 take
// one more unit for 12 to 139, and a run of the escape itself is 3 shorter. A run past the
// last unit ends there.
bool decode_units(NibbleReader& reader, std::vector<std::uint8_t>& screen) {
  const std::size_t units = 2 * screen.size();
  std::uint8_t escape = 0;
  if (!reader.next(escape)) return false;
  for (std::size_t made = 0; made < units;) {
    std::uint8_t unit = 0;
    if (!reader.next(unit)) return false;
    if (unit != escape) {
      put_unit(screen, made++, unit);
      continue;
    }
    std::uint8_t value = 0, code = 0, extra = 0;
    if (!reader.next(value) || !reader.next(code)) return false;
    std::size_t count = (code & 7) + 4;
    if (code >= 8) {
      if (!reader.next(extra)) return false;
      count = (code & 7) * 16 + extra + 12;
    }
    if (value == escape) count -= 3;
    for (std::size_t k = 0; k < count && made < units; ++k) put_unit(screen, made++, value);
  }
  return true;
}

// Save mode 3: the screen memory, then the palette area: the stored bytes after the last unit,
// passing over any end bytes, up to and including the next end byte.
Result<std::vector<std::uint8_t>> decode_nibbles(std::span<const std::uint8_t> stored,
                                                 std::uint32_t length, int screen_mode) {
  const std::size_t screen = kScreenMemorySizes[screen_mode - 1];
  if (screen > length)
    return fault(CompressedFault::kLonger,
                 "the file's length of " + count_text(length) + " bytes is less than the " +
                     count_text(screen) + " bytes of screen memory of a mode " +
                     std::to_string(screen_mode) + " screen");
  std::vector<std::uint8_t> content(screen, 0);
  NibbleReader reader(stored);
  if (!decode_units(reader, content)) return ends_early();
  std::size_t at = reader.next_byte();
  while (at < stored.size() && stored[at] == kPaletteEnd) ++at;
  std::span<const std::uint8_t> rest = stored.subspan(at);
  auto end = std::ranges::find(rest, kPaletteEnd);
  if (end == rest.end()) return ends_early();
  auto palette = static_cast<std::size_t>(end - rest.begin()) + 1;
  if (palette > length - screen) return longer(length);
  if (palette < length - screen)
    return fault(CompressedFault::kShorter,
                 "the compressed screen and its palette area give " +
                     count_text(screen + palette) + " bytes, fewer than the file's length of " +
                     count_text(length));
  content.insert(content.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(palette));
  return content;
}

// The native types that hold data; the others keep other things in byte 220 (the other
// computer's registers, other systems' own bytes) or have no data (a directory).
bool may_be_compressed(std::uint8_t type) { return type >= kTypeBasic && type <= kTypeScreen; }

}  // namespace

SaveMode entry_save_mode(EntryView entry) {
  return static_cast<SaveMode>((entry_flags(entry) & kSaveModeMask) >> kSaveModeShift);
}

CompressedFields compressed_fields(EntryView entry) {
  return {.mode = entry_save_mode(entry),
          .type = entry_type(entry),
          .length = entry_length(entry),
          .screen_mode = entry_screen_mode(entry)};
}

Result<std::vector<std::uint8_t>> decode_compressed(std::span<const std::uint8_t> stored,
                                                    const CompressedFields& fields) {
  switch (fields.mode) {
    case SaveMode::kPlain:
      if (stored.size() < fields.length) return ends_early();
      return std::vector<std::uint8_t>(stored.begin(),
                                       stored.begin() + static_cast<std::ptrdiff_t>(fields.length));
    case SaveMode::kBytes: return decode_blocks(stored, fields.length);
    case SaveMode::kNibbles:
      if (fields.type != kTypeScreen)
        return fault(CompressedFault::kNibblesNotScreen,
                     "the file is saved in save mode 3, which only a screen can be");
      return decode_nibbles(stored, fields.length, std::clamp(fields.screen_mode, 1, kScreenModes));
    case SaveMode::kUnknown: break;
  }
  return fault(CompressedFault::kUnknownMode,
               "the file is saved in a way not known (save mode bits 10)");
}

std::optional<CompressedSave> compressed_save(const DiskImage& disk, EntryView entry) {
  if (!may_be_compressed(entry_type(entry)) || entry_save_mode(entry) == SaveMode::kPlain)
    return std::nullopt;
  // The sectors up to the chain's end, or up to a break: only a chain that ends (or breaks)
  // before the length is a compressed save; one that holds the length is read as stored.
  ChainWalk walk = walk_chain(disk, entry_first_track(entry), entry_first_sector_number(entry));
  std::uint64_t reached = walk.sectors.size();
  bool ended = walk.end == ChainWalk::End::kTerminated;
  CompressedSave save{.fields = compressed_fields(entry),
                      .sectors = 0,
                      .stored_bytes = 0,
                      .fault = chain_fault(disk, walk, reached + (ended ? 0 : 1))};
  save.sectors = save.fault ? save.fault->readable : reached;
  if (save.sectors >= chain_sector_count(save.fields.length, kHeaderSize)) return std::nullopt;
  if (save.sectors > 0)
    save.stored_bytes = static_cast<std::size_t>(save.sectors) * kSectorDataSize - kHeaderSize;
  return save;
}

std::vector<std::uint8_t> read_stored_bytes(const DiskImage& disk, EntryView entry,
                                            const CompressedSave& save) {
  return read_chain(disk, entry, save.stored_bytes, kHeaderSize).data;
}

Result<std::vector<std::uint8_t>> read_compressed_save(const DiskImage& disk, EntryView entry,
                                                       const CompressedSave& save) {
  auto broken = [&] { return fault(CompressedFault::kChainBroken, chain_fault_text(*save.fault)); };
  if (save.sectors == 0 && save.fault) return broken();
  Result<std::vector<std::uint8_t>> content =
      decode_compressed(read_stored_bytes(disk, entry, save), save.fields);
  // Stored bytes that end before the content does end there because the chain breaks.
  if (!content && save.fault &&
      content.failure().reason_as<CompressedFault>() == CompressedFault::kEndsEarly)
    return broken();
  return content;
}
