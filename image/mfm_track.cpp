// MFM cells: writing a track's fields and finding them again.
#include "image/mfm_track.h"

#include <algorithm>
#include <array>
#include <optional>

#include "image/track_crc.h"

namespace {

constexpr std::uint16_t kSyncA1 = 0x4489;
constexpr std::uint16_t kSyncC2 = 0x5224;
constexpr std::uint8_t kIdMark = 0xFE;
constexpr std::uint8_t kDataMark = 0xFB;
constexpr std::uint8_t kDeletedMark = 0xF8;
constexpr int kSyncsBeforeMark = 3;
constexpr int kMostSyncs = 16;
// The most cells between the end of an ID field and the sync of its data field: gap 2 and the
// zeros before the sync are 34 bytes in this format, and the next ID is hundreds away.
constexpr std::size_t kMostIdToData = 64 * 16;
constexpr int kMostSizeCode = 6;

// The data bits of 16 cells, packed first in time in bit 0, MSB first: cells 1, 3, ..., 15.
struct OddBits {
  std::array<std::uint8_t, 256> of{};
  OddBits() {
    for (unsigned byte = 0; byte < 256; ++byte)
      for (int i = 1; i < 8; i += 2) of[byte] = static_cast<std::uint8_t>(of[byte] << 1 | ((byte >> i) & 1));
  }
};
const OddBits kOddBits;

// The cells of a track side, read as a disk turns: past the end, from the start again.
class Cells {
 public:
  explicit Cells(const PackedCells& cells) : cells_(cells) {}
  std::size_t size() const { return cells_.count; }
  int cell(std::size_t k) const {
    if (k >= cells_.count) k %= cells_.count;
    return (cells_.bits[k >> 3] >> (k & 7)) & 1;
  }
  // 16 cells from k, the first in bit 0.
  std::uint32_t window(std::size_t k) const {
    if (k + 16 <= cells_.count && (k >> 3) + 2 < cells_.bits.size()) {
      const std::uint8_t* p = &cells_.bits[k >> 3];
      std::uint32_t w = p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16;
      return (w >> (k & 7)) & 0xFFFF;
    }
    std::uint32_t w = 0;
    for (std::size_t i = 0; i < 16; ++i) w |= static_cast<std::uint32_t>(cell(k + i)) << i;
    return w;
  }
  // The 16 cells from k, the first in the top bit.
  std::uint16_t word(std::size_t k) const {
    std::uint32_t w = window(k);
    std::uint16_t value = 0;
    for (int i = 0; i < 16; ++i) value = static_cast<std::uint16_t>(value << 1 | ((w >> i) & 1));
    return value;
  }
  // The data bits of the 16 cells from k.
  std::uint8_t byte(std::size_t k) const {
    std::uint32_t w = window(k);
    return static_cast<std::uint8_t>(kOddBits.of[w & 0xFF] << 4 | kOddBits.of[(w >> 8) & 0xFF]);
  }
  bool weak(std::size_t from, std::size_t count) const {
    if (cells_.weak.empty()) return false;
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t k = (from + i) % cells_.count;
      if ((cells_.weak[k >> 3] >> (k & 7)) & 1) return true;
    }
    return false;
  }

 private:
  const PackedCells& cells_;
};

// Reads count bytes from cell k on.
std::vector<std::uint8_t> read_bytes(const Cells& cells, std::size_t k, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = cells.byte(k + 16 * i);
  return bytes;
}

std::uint16_t stored_crc(const Cells& cells, std::size_t k) {
  return static_cast<std::uint16_t>(cells.byte(k) << 8 | cells.byte(k + 16));
}

}  // namespace

void PackedCells::append(std::uint32_t value, int cells, bool is_weak) {
  if (is_weak) {
    for (int i = 0; i < cells; ++i) push(0, true);
    return;
  }
  // Whole bytes while the cells end on a byte and none is weak, as every field of a track
  // laid out does: a track side is some 12,500 of them.
  if (weak.empty()) {
    while (cells >= 8 && (count & 7) == 0) {
      bits.push_back(static_cast<std::uint8_t>(value & 0xFF));
      value >>= 8;
      cells -= 8;
      count += 8;
    }
  }
  while (cells > 0) {
    int used = static_cast<int>(count & 7);
    if (used == 0) {
      bits.push_back(0);
      if (!weak.empty()) weak.push_back(0);
    }
    int take = std::min(8 - used, cells);
    bits.back() = static_cast<std::uint8_t>(bits.back() | (value & ((1u << take) - 1)) << used);
    value >>= take;
    cells -= take;
    count += static_cast<std::size_t>(take);
  }
}

void PackedCells::push(int cell, bool is_weak) {
  if (count % 8 == 0) {
    bits.push_back(0);
    if (!weak.empty() || is_weak) weak.resize(bits.size(), 0);
  }
  if (is_weak) {
    weak.resize(bits.size(), 0);
    weak[count >> 3] = static_cast<std::uint8_t>(weak[count >> 3] | 1 << (count & 7));
  } else if (cell) {
    bits[count >> 3] = static_cast<std::uint8_t>(bits[count >> 3] | 1 << (count & 7));
  }
  ++count;
}

void MfmWriter::word(std::uint16_t cells, bool last_bit) {
  std::uint32_t in_time = 0;  // the first cell in bit 0
  for (int i = 0; i < 16; ++i) in_time |= static_cast<std::uint32_t>((cells >> (15 - i)) & 1) << i;
  cells_.append(in_time, 16);
  previous_ = last_bit;
}

std::vector<std::uint8_t> MfmWriter::cells() const {
  std::vector<std::uint8_t> cells(cells_.count);
  for (std::size_t k = 0; k < cells_.count; ++k) cells[k] = (cells_.bits[k >> 3] >> (k & 7)) & 1;
  return cells;
}

void MfmWriter::fill(std::uint8_t byte, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) data(std::span(&byte, 1));
}

void MfmWriter::data(std::span<const std::uint8_t> bytes) {
  // The 16 cells of each byte after each previous bit, the first in bit 0.
  static const std::array<std::uint16_t, 512> kCells = [] {
    std::array<std::uint16_t, 512> table{};
    for (unsigned entry = 0; entry < 512; ++entry) {
      bool previous = entry >= 256;
      std::uint16_t cells = 0;
      for (int i = 7, t = 0; i >= 0; --i, t += 2) {
        bool bit = ((entry >> i) & 1) != 0;
        if (!previous && !bit) cells = static_cast<std::uint16_t>(cells | 1 << t);
        if (bit) cells = static_cast<std::uint16_t>(cells | 1 << (t + 1));
        previous = bit;
      }
      table[entry] = cells;
    }
    return table;
  }();
  for (std::uint8_t byte : bytes) {
    cells_.append(kCells[(previous_ ? 256u : 0u) + byte], 16);
    previous_ = (byte & 1) != 0;
  }
}

void MfmWriter::sync_a1() { word(kSyncA1, true); }
void MfmWriter::sync_c2() { word(kSyncC2, false); }

std::vector<std::uint8_t> mfm_cells(std::span<const std::uint8_t> bytes, bool previous) {
  std::vector<std::uint8_t> cells;
  cells.reserve(bytes.size() * 16);
  for (std::uint8_t byte : bytes) {
    for (int i = 7; i >= 0; --i) {
      bool bit = ((byte >> i) & 1) != 0;
      cells.push_back(!previous && !bit ? 1 : 0);
      cells.push_back(bit ? 1 : 0);
      previous = bit;
    }
  }
  return cells;
}

std::vector<std::uint8_t> pack_cells(std::span<const std::uint8_t> cells) {
  std::vector<std::uint8_t> bytes((cells.size() + 7) / 8, 0);
  for (std::size_t k = 0; k < cells.size(); ++k)
    if (cells[k] == 1) bytes[k / 8] = static_cast<std::uint8_t>(bytes[k / 8] | 1 << (k % 8));
  return bytes;
}

std::vector<MfmSector> scan_mfm_track(std::span<const std::uint8_t> cells) {
  PackedCells packed;
  for (std::uint8_t cell : cells) packed.push(cell & 1, cell == kWeakCell);
  return scan_mfm_track(packed);
}

std::vector<MfmSector> scan_mfm_track(const PackedCells& packed) {
  std::vector<MfmSector> sectors;
  if (packed.count < 16) return sectors;
  Cells cells(packed);
  const std::size_t n = cells.size();
  // The ID field waiting for its data: its index, and the cell after its CRC.
  std::optional<std::size_t> waiting;
  std::size_t id_end = 0;
  std::uint16_t reg = 0;
  std::size_t k = 0;  // the next cell into reg
  std::size_t filled = 0;  // cells in reg since it was last emptied
  while (k < n + 15) {
    reg = static_cast<std::uint16_t>(reg << 1 | cells.cell(k));
    ++k;
    if (++filled < 16 || reg != kSyncA1) continue;
    std::size_t start = k - 16;  // the sync's first cell
    if (start >= n) break;
    int syncs = 1;
    std::size_t at = k;
    while (syncs < kMostSyncs && cells.word(at) == kSyncA1) {
      ++syncs;
      at += 16;
    }
    if (syncs < kSyncsBeforeMark) continue;
    std::uint8_t mark = cells.byte(at);
    std::size_t field = at + 16;  // the first cell after the mark
    std::array<std::uint8_t, 4> head = {0xA1, 0xA1, 0xA1, mark};
    std::uint16_t crc = crc_ccitt(head);
    if (mark == kIdMark) {
      std::vector<std::uint8_t> id = read_bytes(cells, field, 4);
      MfmSector sector;
      sector.cylinder = id[0];
      sector.head = id[1];
      sector.id = id[2];
      sector.size_code = id[3];
      sector.id_cell = start;
      sector.end_cell = field + 96;
      sector.id_good = crc_ccitt(id, crc) == stored_crc(cells, field + 64);
      if (waiting) waiting.reset();
      sectors.push_back(std::move(sector));
      if (sectors.back().id_good) {
        waiting = sectors.size() - 1;
        id_end = field + 96;
      }
      k = field + 96;
    } else if ((mark == kDataMark || mark == kDeletedMark) && waiting && start >= id_end &&
               start - id_end <= kMostIdToData) {
      MfmSector& sector = sectors[*waiting];
      waiting.reset();
      if (sector.size_code > kMostSizeCode) continue;
      std::size_t size = std::size_t{128} << sector.size_code;
      sector.has_data = true;
      sector.deleted = mark == kDeletedMark;
      sector.data_cell = field;
      sector.data = read_bytes(cells, field, size);
      std::size_t crc_at = field + 16 * size;
      sector.data_good = crc_ccitt(sector.data, crc) == stored_crc(cells, crc_at) &&
                         !cells.weak(start, crc_at + 32 - start);
      sector.end_cell = crc_at + 32;
      k = crc_at + 32;
    } else {
      continue;
    }
    reg = 0;
    filled = 0;
  }
  return sectors;
}
