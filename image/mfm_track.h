// A track side as MFM cells, the bit cells a drive's head reads: each data bit is a clock cell
// and a data cell, the clock 1 only between two 0 bits, and the sync bytes of the address marks
// written with one clock left out, which no data can spell. Written as this disk's format lays
// a track out, and read back for the ID and data fields it holds, wherever they lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// A cell is 0 or 1; kWeakCell is one whose value the file leaves to chance (it reads as 0).
inline constexpr std::uint8_t kWeakCell = 2;

// A track side's cells packed 8 to a byte, the first in time in bit 0 (as HFE stores them), and
// the weak ones marked in the same packing; weak is empty when none is.
struct PackedCells {
  std::vector<std::uint8_t> bits;
  std::size_t count = 0;
  std::vector<std::uint8_t> weak;
  void push(int cell, bool is_weak);
  // count cells (up to 24), the first in bit 0 of value; all weak when is_weak.
  void append(std::uint32_t value, int count, bool is_weak = false);
};

// Cells written one field after another; the clock of each bit depends on the bit before,
// which carries over between fields (a track starts as if after a 0).
class MfmWriter {
 public:
  void fill(std::uint8_t byte, std::size_t count);
  void data(std::span<const std::uint8_t> bytes);
  void sync_a1();  // 0x4489: before ID and data marks
  void sync_c2();  // 0x5224: before the index mark
  std::size_t size() const { return cells_.count; }
  // The cells packed, and one to a byte.
  const std::vector<std::uint8_t>& packed() const { return cells_.bits; }
  std::vector<std::uint8_t> cells() const;

 private:
  void word(std::uint16_t cells, bool last_bit);
  PackedCells cells_;
  bool previous_ = false;
};

// The cells of bytes written after a bit `previous`, 16 a byte.
std::vector<std::uint8_t> mfm_cells(std::span<const std::uint8_t> bytes, bool previous);

// Cells packed 8 to a byte, the first in time in bit 0 (a last byte short of 8 padded with 0s).
std::vector<std::uint8_t> pack_cells(std::span<const std::uint8_t> cells);

// The fields of an ID read from a track, with the data field that follows it if one does.
struct MfmSector {
  int cylinder = 0, head = 0, id = 0, size_code = 0;
  bool id_good = false;    // the ID field's CRC matches
  bool has_data = false;   // a data field follows (a size code above 6 has none)
  bool data_good = false;  // its CRC matches and no cell of it is weak
  bool deleted = false;    // its mark is F8, not FB
  // Cells counted on past the end of the track where a field runs over the index:
  std::size_t id_cell = 0;    // the first cell of the ID field's first sync
  std::size_t data_cell = 0;  // the first cell of the data's first byte
  std::size_t end_cell = 0;   // the cell after its last field's CRC
  std::vector<std::uint8_t> data;  // 128 << size_code bytes
};

// Every ID field whose sync begins on the track, in order, each with its data. A field that
// runs over the end of the track goes on at its start, as the disk turns.
std::vector<MfmSector> scan_mfm_track(const PackedCells& cells);
// The same for cells one to a byte.
std::vector<MfmSector> scan_mfm_track(std::span<const std::uint8_t> cells);
