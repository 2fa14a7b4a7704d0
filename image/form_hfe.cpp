// Reading HFE tracks into sectors, writing changed sectors back into their cells, and new files.
#include "image/form_hfe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "image/mfm_track.h"
#include "image/track_crc.h"

namespace {

// Reads the MFM cells of an HFE file into sectors, writes changed sectors back into those same
// cells, and builds new files. side_cells joins a side's half-blocks and records in CellRuns where
// each cell came from; scan_mfm_track finds the fields, and track_of and place_tracks turn them
// into sectors. encode follows the runs back into a copy of the file, then reads each written
// track again before accepting the result. It depends on a successful read, which fills the state
// it uses. New files go from lay_out_track through hfe_track_stream to hfe_from_streams.
constexpr char kSignatureV1[] = "HXCPICFE";
constexpr char kSignatureV3[] = "HXCHFEV3";
constexpr std::size_t kSignatureSize = 8;
constexpr std::size_t kBlock = 512;
constexpr std::size_t kHalfBlock = 256;

constexpr std::size_t kRevisionAt = 0x08;
constexpr std::size_t kTracksAt = 0x09;
constexpr std::size_t kSidesAt = 0x0A;
constexpr std::size_t kEncodingAt = 0x0B;
constexpr std::size_t kBitRateAt = 0x0C;
constexpr std::size_t kInterfaceAt = 0x10;
constexpr std::size_t kReservedAt = 0x11;
constexpr std::size_t kTrackListAt = 0x12;
constexpr std::size_t kWriteAllowedAt = 0x14;
constexpr std::size_t kStepAt = 0x15;
constexpr std::size_t kAlternativesAt = 0x16;
constexpr std::size_t kHeaderFilledTo = 0x100;  // 0xFF from the last field to here, 0 after
constexpr std::uint8_t kMostRevision = 1;
constexpr std::size_t kTrackEntrySize = 4;
constexpr std::size_t kTrackListEntries = 128;  // one block, unused entries 0
// The most stream bytes read over all the tracks: 84 cylinders of a high-density disk hold 4.2
// MB. The track list may point many cylinders at the same blocks, so the file's size alone
// does not bound the work.
constexpr std::size_t kMostStreamBytes = std::size_t{6} << 20;

constexpr std::uint16_t kBitRate = 250;     // kbit/s of data: a cell of 2 µs
constexpr std::uint8_t kIsoMfm = 0x00;
constexpr std::uint8_t kShugartDoubleDensity = 0x07;
constexpr std::uint8_t kPadV1 = 0x55;  // MFM cells of zero bits
constexpr std::uint8_t kPadV3 = 0x0F;  // the no-operation opcode

// v3 opcodes as they stand in the file (bit-reversed); an opcode's low nibble is all ones.
constexpr std::uint8_t kOpcodeMask = 0x0F;
// MFM never puts two 1 cells side by side, so a byte of proper MFM cells cannot have the four 1s
// in its low nibble that mark an opcode.
constexpr std::uint8_t kOpNop = 0x0F;
constexpr std::uint8_t kOpIndex = 0x8F;
constexpr std::uint8_t kOpBitRate = 0x4F;
constexpr std::uint8_t kOpSkip = 0xCF;
constexpr std::uint8_t kOpRandom = 0x2F;
constexpr std::uint8_t kBitRateOperand = 0x12;  // 72 units of 1/36 µs, bit-reversed: 2 µs

// The track as this format lays it out (bytes).
constexpr std::size_t kGap4a = 80;
constexpr std::size_t kSyncZeros = 12;
constexpr std::size_t kGap1 = 50;
constexpr std::size_t kGap2 = 22;
constexpr std::size_t kGap3 = 34;
constexpr std::uint8_t kGapByte = 0x4E;
constexpr std::uint8_t kIndexMark = 0xFC;
constexpr std::uint8_t kIdMark = 0xFE;
constexpr std::uint8_t kDataMark = 0xFB;
constexpr std::uint8_t kSizeCode512 = 2;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void put_le16(std::uint8_t* p, std::size_t value) {
  p[0] = static_cast<std::uint8_t>(value & 0xFF);
  p[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Reverses the bit order: 0x12 (0001 0010) becomes 0x48, which is the 72 that kBitRateOperand
// stands for.
std::uint8_t reversed(std::uint8_t byte) {
  std::uint8_t value = 0;
  for (int i = 0; i < 8; ++i) value = static_cast<std::uint8_t>(value << 1 | ((byte >> i) & 1));
  return value;
}

// Cells from `cell` on come from stream byte `byte`, bit `bit` on, byte after byte, until the
// next run; weak cells have no bits in the file.
struct CellRun {
  // A run stores no length: it ends where the next run's cell begins, or at the side's last cell.
  // Bit 0 is the least significant bit and comes first, so a run that starts at bit 3 leaves out
  // the three low bits of its first byte.
  std::size_t cell = 0;
  std::size_t byte = 0;
  int bit = 0;
  bool weak = false;
};

// Where one side of one cylinder lies in the file.
struct SidePlace {
  std::size_t base = 0;     // the cylinder's first byte
  std::size_t length = 0;   // bytes of this side's stream
  int side = 0;
  std::size_t file_offset(std::size_t i) const {
    // The two sides alternate in halves of 256 bytes, side 0 first. Stream byte 300 of side 1 is
    // byte 44 of its second half, at base + 512 + 256 + 44 = base + 812.
    return base + (i / kHalfBlock) * kBlock + static_cast<std::size_t>(side) * kHalfBlock + i % kHalfBlock;
  }
};

// The cells are what the scan reads; the runs lead from a cell number back to the stream, which
// writing needs once v3 opcodes have been taken out.
struct SideCells {
  PackedCells cells;
  std::vector<CellRun> runs;
};

// The cells of a side's stream; in v3 with its opcodes taken out. A Failure for an opcode
// this does not know.
Result<SideCells> side_cells(std::span<const std::uint8_t> file, const SidePlace& place, bool v3) {
  // The caller must have checked that the side's last stream byte lies within the file, because
  // the copying here does not test it.
  SideCells out;
  // The side's bytes joined from its half-blocks.
  std::vector<std::uint8_t> joined(place.length);
  for (std::size_t i = 0; i < place.length; i += kHalfBlock)
    std::memcpy(&joined[i], &file[place.file_offset(i)], std::min(kHalfBlock, place.length - i));
  if (!v3) {
    // Only cells, packed as they are: one run of them.
    out.cells.bits = std::move(joined);
    out.cells.count = place.length * 8;
    out.runs.push_back({0, 0, 0, false});
    return out;
  }
  auto stream = [&](std::size_t i) { return joined[i]; };
  out.cells.bits.reserve(place.length);
  auto add_byte = [&](std::size_t i, int from_bit, bool weak) {
    std::size_t count = out.cells.count;
    // The last run is extended only if byte i is exactly where its next cell would come from.
    // After a skip of 3 at byte 10, that run holds 5 cells; (3 + 5) / 8 = 1 with no remainder, so
    // byte 11 continues it. An opcode in between breaks the match and starts a new run. Each weak
    // byte gets a run of its own.
    bool continues = !out.runs.empty() && !weak && !out.runs.back().weak && from_bit == 0 &&
                     out.runs.back().byte + (out.runs.back().bit + (count - out.runs.back().cell)) / 8 == i &&
                     (out.runs.back().bit + (count - out.runs.back().cell)) % 8 == 0;
    if (!continues) out.runs.push_back({count, i, from_bit, weak});
    std::uint8_t byte = weak ? 0 : stream(i);
    out.cells.append(static_cast<std::uint32_t>(byte >> from_bit), 8 - from_bit, weak);
  };
  for (std::size_t i = 0; i < place.length;) {
    std::uint8_t byte = stream(i);
    if ((byte & kOpcodeMask) != kOpcodeMask) {
      // A run of cell bytes: copied whole where the cells so far end on a byte boundary.
      std::size_t end = i + 1;
      while (end < place.length && (joined[end] & kOpcodeMask) != kOpcodeMask) ++end;
      // Copying whole bytes works only while the packed cells end on a byte boundary. After a skip
      // has shifted them, or once weak cells are recorded, each byte goes through append instead.
      if (out.cells.count % 8 != 0 || !out.cells.weak.empty()) {
        while (i < end) add_byte(i++, 0, false);
        continue;
      }
      // The first byte goes through add_byte so that a run is opened or continued for it. The
      // bytes copied after it follow directly in the stream and belong to that same run, so only
      // the count has to grow.
      add_byte(i++, 0, false);
      out.cells.bits.insert(out.cells.bits.end(), joined.begin() + static_cast<std::ptrdiff_t>(i),
                            joined.begin() + static_cast<std::ptrdiff_t>(end));
      out.cells.count += (end - i) * 8;
      i = end;
      continue;
    }
    switch (byte) {
      case kOpNop:
      case kOpIndex: i += 1; break;
      // Steps over the operand as well, which would otherwise be taken for cells or for another
      // opcode.
      case kOpBitRate: i += 2; break;
      // A weak byte still takes up eight cells, so the cells after it keep their distance on the
      // track.
      case kOpRandom: add_byte(i++, 0, true); break;
      case kOpSkip: {
        // A skip needs its operand and the byte it applies to; when the stream ends before them,
        // the cells gathered so far are the track.
        if (i + 2 >= place.length) return out;
        int skip = reversed(stream(i + 1));
        std::uint8_t next = stream(i + 2);
        bool weak = next == kOpRandom;
        // A skip must leave at least one cell of the next byte, hence at most 7, and that byte
        // must hold cells or be the random opcode.
        if (skip > 7 || (!weak && (next & kOpcodeMask) == kOpcodeMask))
          return fail("an HFE v3 track holds a skip opcode that skips " + std::to_string(skip) +
                      " cells of " + (weak ? "a weak byte" : "an opcode"));
        add_byte(i + 2, skip, weak);
        i += 3;
        break;
      }
      default:
        return fail("an HFE v3 track holds an opcode this does not know (" + std::to_string(byte) + ")");
    }
  }
  return out;
}

// Where cell k of a side lies: the stream byte and bit; none for a weak cell.
std::optional<std::pair<std::size_t, int>> cell_place(const std::vector<CellRun>& runs, std::size_t k) {
  // upper_bound gives the first run that starts after k, so the run holding k is the one before
  // it.
  auto run = std::upper_bound(runs.begin(), runs.end(), k,
                              [](std::size_t cell, const CellRun& r) { return cell < r.cell; });
  if (run == runs.begin()) return std::nullopt;
  --run;
  if (run->weak) return std::nullopt;
  // With a run at cell 16, byte 5, bit 3, cell 20 has offset 3 + 4 = 7 and lies in byte 5, bit 7;
  // cell 21 has offset 8 and lies in byte 6, bit 0.
  std::size_t offset = static_cast<std::size_t>(run->bit) + (k - run->cell);
  return std::pair{run->byte + offset / 8, static_cast<int>(offset % 8)};
}

TrackSector sector_of(const MfmSector& found) {
  TrackSector sector;
  sector.cylinder = found.cylinder;
  sector.head = found.head;
  sector.id = found.id;
  // Codes 0 to 6 give 128 to 8192 bytes; a higher code is kept as size 0.
  sector.size = found.size_code <= 6 ? std::size_t{128} << found.size_code : 0;
  sector.has_data = found.has_data;
  sector.data = found.data;
  // A sector without a data field is not reported as a CRC error; has_data alone tells that case.
  sector.bad_crc = found.has_data && !found.data_good;
  sector.deleted = found.deleted;
  return sector;
}

// A side's sectors; the track is odd where an ID field fails its CRC, or where the fields that
// run over the index reach the first (writing one would spoil the other).
FileTrack track_of(int cylinder, int side, const std::vector<MfmSector>& found, std::size_t cells,
                   std::vector<std::size_t>& data_cells) {
  FileTrack track;
  track.cylinder = cylinder;
  track.side = side;
  std::size_t last = 0;
  for (const MfmSector& one : found) last = std::max(last, one.end_cell + 1);  // and the clock after
  // Cells past the index are numbered on from the track's cell count. With 100000 cells and the
  // first ID at cell 1000, a field may run up to cell 101000 before it touches that ID.
  track.odd = !found.empty() && last > cells + found.front().id_cell;
  for (const MfmSector& one : found) {
    if (!one.id_good) {
      track.odd = true;
      continue;
    }
    track.sectors.push_back(sector_of(one));
    // Pushed together with the sector, and skipped together with it above, so both lists share one
    // index. encode relies on that to find the cells of a sector.
    data_cells.push_back(one.data_cell);
  }
  return track;
}

// Keeps what is needed to put a sector back where it was read from. The tracks and sides are
// filled in step, and placed_ names the track and sector that each image sector came from, as
// indexes into them.
class HfeFile : public TrackFile {
 public:
  Status read(std::span<const std::uint8_t> bytes);
  Result<std::vector<std::uint8_t>> encode(std::span<const std::uint8_t, kImageSize> image) const override;

 private:
  struct Side {
    SidePlace place;
    std::vector<CellRun> runs;
    std::size_t cells = 0;
    std::vector<std::size_t> data_cells;  // by sector of its FileTrack
  };
  Status write_sector(std::vector<std::uint8_t>& file, const Side& side, std::size_t data_cell,
                      std::span<const std::uint8_t> data) const;
  // A view, not a copy: the caller's bytes must stay alive and unchanged until the last encode,
  // which starts from them.
  std::span<const std::uint8_t> bytes_;
  bool v3_ = false;
  std::vector<FileTrack> tracks_;
  std::vector<Side> sides_;  // by track of tracks_
};

Status HfeFile::read(std::span<const std::uint8_t> bytes) {
  bytes_ = bytes;
  if (bytes.size() < kBlock) return fail("the HFE header is cut short");
  // Any signature other than the v3 one is read as v1, so the form should have been recognised by
  // hfe_form_of beforehand.
  v3_ = std::memcmp(bytes.data(), kSignatureV3, kSignatureSize) == 0;
  if (bytes[kRevisionAt] > kMostRevision)
    return fail("an HFE image of format revision " + std::to_string(bytes[kRevisionAt]) +
                ", where this reads 0 and 1");
  int cylinders = bytes[kTracksAt];
  int sides = bytes[kSidesAt];
  if (sides < 1 || sides > kSides)
    return fail("an HFE image of " + std::to_string(sides) + " sides, where a disk has 1 or 2");
  std::size_t list = std::size_t{le16(&bytes[kTrackListAt])} * kBlock;
  // Dividing the bytes left by the entry size tests the whole list at once, so the entries can
  // then be read without a check for each.
  if (list > bytes.size() || (bytes.size() - list) / kTrackEntrySize < static_cast<std::size_t>(cylinders))
    return fail("the HFE track list lies past the end of the file");
  // The lengths are added up before any stream is decoded, so an oversized list is refused before
  // the work begins.
  std::size_t streams = 0;
  for (int cylinder = 0; cylinder < cylinders; ++cylinder)
    streams += std::size_t{le16(&bytes[list + static_cast<std::size_t>(cylinder) * kTrackEntrySize + 2])};
  if (streams > kMostStreamBytes)
    return fail("the HFE track list gives " + std::to_string(streams) +
                " bytes of tracks, more than any disk holds");
  for (int cylinder = 0; cylinder < cylinders; ++cylinder) {
    const std::uint8_t* entry = &bytes[list + static_cast<std::size_t>(cylinder) * kTrackEntrySize];
    std::size_t base = std::size_t{le16(entry)} * kBlock;
    // The list gives one length for both sides together; half of it belongs to each.
    std::size_t length = le16(entry + 2) / 2;
    for (int side = 0; side < sides; ++side) {
      Side place{{base, length, side}, {}, 0, {}};
      // Offsets within a side only increase, so testing the last byte covers the whole side. A
      // length of 0 has no last byte and gives a side without cells.
      if (length > 0 && place.place.file_offset(length - 1) >= bytes.size())
        return fail("the HFE track list points past the end of the file (cylinder " +
                    std::to_string(cylinder) + ")");
      Result<SideCells> cells = side_cells(bytes, place.place, v3_);
      if (!cells) return std::move(cells).failure();
      std::vector<MfmSector> found = scan_mfm_track(cells->cells);
      tracks_.push_back(track_of(cylinder, side, found, cells->cells.count, place.data_cells));
      place.runs = std::move(cells->runs);
      place.cells = cells->cells.count;
      sides_.push_back(std::move(place));
    }
  }
  Result<PlacedTracks> placed = place_tracks(tracks_, "HFE");
  if (!placed) return std::move(placed).failure();
  placed_ = std::move(*placed);
  return {};
}

// Replaces a sector's data and CRC in the file's existing cells and leaves its sync bytes and data
// mark alone. On failure the file may already be partly changed, so the caller must discard it.
Status HfeFile::write_sector(std::vector<std::uint8_t>& file, const Side& side,
                             std::size_t data_cell, std::span<const std::uint8_t> data) const {
  std::vector<std::uint8_t> field(data.begin(), data.end());
  std::array<std::uint8_t, 4> head = {0xA1, 0xA1, 0xA1, kDataMark};
  // The CRC covers the three A1 sync bytes and the data mark before the data, and is stored high
  // byte first. With 512 bytes of data the field is 514 bytes, or 8224 cells at 16 per byte.
  std::uint16_t crc = crc_ccitt(data, crc_ccitt(head));
  field.push_back(static_cast<std::uint8_t>(crc >> 8));
  field.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  // The data mark's last bit is 1.
  std::vector<std::uint8_t> cells = mfm_cells(field, true);
  auto set = [&](std::size_t k, std::uint8_t value) -> bool {
    // A field may run over the index, so cell numbers wrap to the start of the track. side.cells
    // is not 0 here, since a sector was found on this side.
    std::optional<std::pair<std::size_t, int>> at = cell_place(side.runs, k % side.cells);
    if (!at) return false;
    std::uint8_t& byte = file[side.place.file_offset(at->first)];
    byte = static_cast<std::uint8_t>(value ? byte | (1 << at->second) : byte & ~(1 << at->second));
    return true;
  };
  auto get = [&](std::size_t k) -> int {
    std::optional<std::pair<std::size_t, int>> at = cell_place(side.runs, k % side.cells);
    // A weak cell has no bit in the file and reads as 0.
    return at ? (file[side.place.file_offset(at->first)] >> at->second) & 1 : 0;
  };
  // Only cells with a bit in the file can be set, so a single weak cell within the field makes the
  // write fail.
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (!set(data_cell + i, cells[i])) return fail("weak");
  // The clock cell of the bit after the CRC depends on the CRC's last bit.
  std::size_t after = data_cell + cells.size();
  // MFM sets a clock cell only between two 0 bits. The cell at after is that clock and the one at
  // after + 1 is the next data bit, so the clock becomes 1 only if both the CRC's last bit and
  // that data bit are 0.
  bool last = (field.back() & 1) != 0;
  set(after, !last && get(after + 1) == 0 ? 1 : 0);
  return {};
}

Result<std::vector<std::uint8_t>> HfeFile::encode(std::span<const std::uint8_t, kImageSize> image) const {
  // Changes go into this copy, so an error on the way leaves the bytes that were read untouched.
  // With no changed sectors the file comes back byte for byte.
  std::vector<std::uint8_t> file(bytes_.begin(), bytes_.end());
  std::vector<std::size_t> changed = changed_sectors(placed_, image);
  std::vector<int> touched;
  for (std::size_t index : changed) {
    PlacedTracks::Source source = placed_.sources[index];
    const Side& side = sides_[static_cast<std::size_t>(source.track)];
    std::size_t data_cell = side.data_cells[static_cast<std::size_t>(source.sector)];
    auto data = image.subspan(index * kSectorSize, kSectorSize);
    if (!write_sector(file, side, data_cell, data))
      return fail("the change would write track " + std::to_string(track_of_index(index)) +
                  ", whose cells in this file are partly weak, and is kept as it is");
    // A track goes in once however many of its sectors changed, because the check below reads a
    // whole track.
    if (std::ranges::count(touched, source.track) == 0) touched.push_back(source.track);
  }
  // Each track written must read as the image: no other field of it moved or spoiled.
  for (int t : touched) {
    const Side& side = sides_[static_cast<std::size_t>(t)];
    const FileTrack& before = tracks_[static_cast<std::size_t>(t)];
    // Decoding starts afresh from the changed file, so a v3 stream in which a written byte had
    // turned into an opcode would show up here.
    Result<SideCells> cells = side_cells(file, side.place, v3_);
    std::vector<std::size_t> data_cells;
    FileTrack after = cells ? track_of(before.cylinder, before.side, scan_mfm_track(cells->cells),
                                       cells->cells.count, data_cells)
                            : FileTrack{};
    // Comparing data_cells catches a field that moved, even if its contents still read well.
    bool same = cells && after.odd == before.odd && after.sectors.size() == before.sectors.size() &&
                data_cells == side.data_cells;
    // The loop must test same first: only when the sector counts match is i a valid index into
    // before.sectors as well.
    for (std::size_t i = 0; same && i < after.sectors.size(); ++i) {
      const TrackSector& a = after.sectors[i];
      const TrackSector& b = before.sectors[i];
      // Sectors of the track that were not written must match the image too, so damage to a
      // neighbouring field is found.
      same = a.id == b.id && a.cylinder == b.cylinder && a.size == b.size && !a.bad_crc &&
             a.has_data && !a.deleted &&
             std::equal(a.data.begin(), a.data.end(),
                        image.begin() + static_cast<std::ptrdiff_t>(sector_index(b.cylinder, before.side, b.id) * kSectorSize));
    }
    if (!same)
      return fail("the change would write track " +
                  std::to_string(before.side == 0 ? before.cylinder : kSide1TrackBase + before.cylinder) +
                  ", whose fields overlap in this file, and is kept as it is");
  }
  return file;
}

// The bytes of a track as this format lays it out.
void lay_out_track(MfmWriter& writer, int cylinder, int side, std::span<const std::uint8_t> track_data) {
  // A track comes to 146 bytes before the first sector and 608 for each of the ten, 6226 in all,
  // counting each sync as one byte. At 16 cells per byte that makes 12452 stream bytes for a side.
  writer.fill(kGapByte, kGap4a);
  writer.fill(0x00, kSyncZeros);
  for (int i = 0; i < 3; ++i) writer.sync_c2();
  writer.fill(kIndexMark, 1);
  writer.fill(kGapByte, kGap1);
  for (int position = 0; position < kSectorsPerTrack; ++position) {
    int id = skewed_id(cylinder, position);
    // The A1 bytes stand in this array only for the CRC. On the track they are written by sync_a1,
    // whose clock pattern ordinary data never has, so the data call below starts at index 3.
    std::array<std::uint8_t, 8> address = {0xA1, 0xA1, 0xA1, kIdMark, static_cast<std::uint8_t>(cylinder),
                                           static_cast<std::uint8_t>(side), static_cast<std::uint8_t>(id),
                                           kSizeCode512};
    std::uint16_t id_crc = crc_ccitt(address);
    writer.fill(0x00, kSyncZeros);
    for (int i = 0; i < 3; ++i) writer.sync_a1();
    writer.data(std::span(address).subspan(3));
    std::array<std::uint8_t, 2> id_check = {static_cast<std::uint8_t>(id_crc >> 8),
                                            static_cast<std::uint8_t>(id_crc & 0xFF)};
    writer.data(id_check);
    writer.fill(kGapByte, kGap2);
    writer.fill(0x00, kSyncZeros);
    for (int i = 0; i < 3; ++i) writer.sync_a1();
    writer.fill(kDataMark, 1);
    // track_data is in order of sector number while the loop goes by position on the track, so the
    // id, not the position, picks the data.
    auto data = track_data.subspan(static_cast<std::size_t>(id - 1) * kSectorSize, kSectorSize);
    std::array<std::uint8_t, 4> head = {0xA1, 0xA1, 0xA1, kDataMark};
    std::uint16_t data_crc = crc_ccitt(data, crc_ccitt(head));
    writer.data(data);
    std::array<std::uint8_t, 2> data_check = {static_cast<std::uint8_t>(data_crc >> 8),
                                              static_cast<std::uint8_t>(data_crc & 0xFF)};
    writer.data(data_check);
    writer.fill(kGapByte, kGap3);
  }
}

}  // namespace

// Fewer than eight bytes match neither signature; the size test also keeps memcmp within the span.
std::optional<ImageLayout> hfe_form_of(std::span<const std::uint8_t> first_bytes) {
  if (first_bytes.size() < kSignatureSize) return std::nullopt;
  if (std::memcmp(first_bytes.data(), kSignatureV1, kSignatureSize) == 0) return ImageLayout::kHfe;
  if (std::memcmp(first_bytes.data(), kSignatureV3, kSignatureSize) == 0) return ImageLayout::kHfeV3;
  return std::nullopt;
}

// The returned file refers to bytes without copying them, so they must outlive it.
Result<std::unique_ptr<TrackFile>> read_hfe(std::span<const std::uint8_t> bytes) {
  auto file = std::make_unique<HfeFile>();
  if (Status read = file->read(bytes); !read) return std::move(read).failure();
  return std::unique_ptr<TrackFile>(std::move(file));
}

// Shares lay_out_track with hfe_track_stream, so both describe the same track; no v3 opcodes are
// added here.
std::vector<std::uint8_t> hfe_track_cells(int cylinder, int side, std::span<const std::uint8_t> track_data) {
  MfmWriter writer;
  lay_out_track(writer, cylinder, side, track_data);
  return writer.cells();
}

std::vector<std::uint8_t> hfe_track_stream(int cylinder, int side,
                                           std::span<const std::uint8_t> track_data, bool v3) {
  MfmWriter writer;
  lay_out_track(writer, cylinder, side, track_data);
  // v3: the index pulse and the cell period first.
  if (!v3) return writer.packed();
  // side_cells passes over these three bytes when the file is read, so they add no cells to the
  // track.
  std::vector<std::uint8_t> stream = {kOpIndex, kOpBitRate, kBitRateOperand};
  stream.insert(stream.end(), writer.packed().begin(), writer.packed().end());
  return stream;
}

namespace {

// The track list has one length for both sides, so the longer stream sets it.
std::size_t side_bytes_of(const HfeCylinder& cylinder) {
  return std::max(cylinder[0].size(), cylinder[1].size());
}

// Whole blocks, and one more when the two sides fill the last exactly, as emulators expect.
std::size_t blocks_of(std::size_t side_bytes) { return side_bytes * 2 / kBlock + 1; }

}  // namespace

std::vector<std::uint8_t> hfe_from_streams(const std::vector<HfeCylinder>& cylinders, bool v3) {
  std::size_t cylinders_held = std::min(cylinders.size(), kTrackListEntries);
  // The file's size is known before it is filled: one block of it, not one for each growing
  // step (a new disk's file is 2 MB).
  std::size_t total_blocks = 2;
  // Uses the same block count as the loop that fills the file, so the reserved room is exactly
  // what that loop needs.
  for (std::size_t cylinder = 0; cylinder < cylinders_held; ++cylinder)
    total_blocks += blocks_of(side_bytes_of(cylinders[cylinder]));
  std::vector<std::uint8_t> file;
  file.reserve(total_blocks * kBlock);
  // Block 0 is the header and block 1 the track list, so the first cylinder starts at block 2. The
  // zeros also serve as the unused list entries.
  file.resize(2 * kBlock, 0);
  std::memcpy(file.data(), v3 ? kSignatureV3 : kSignatureV1, kSignatureSize);
  file[kRevisionAt] = 0;
  file[kTracksAt] = static_cast<std::uint8_t>(cylinders.size());
  file[kSidesAt] = kSides;
  file[kEncodingAt] = kIsoMfm;
  put_le16(&file[kBitRateAt], kBitRate);
  file[kInterfaceAt] = kShugartDoubleDensity;
  file[kReservedAt] = 0x01;
  put_le16(&file[kTrackListAt], 1);
  file[kWriteAllowedAt] = 0xFF;
  file[kStepAt] = 0xFF;
  std::fill(file.begin() + kAlternativesAt, file.begin() + kHeaderFilledTo, 0xFF);
  static_assert(kTrackListEntries * kTrackEntrySize == kBlock);
  for (std::size_t cylinder = 0; cylinder < cylinders_held; ++cylinder) {
    std::size_t side_bytes = side_bytes_of(cylinders[cylinder]);
    // A side of 12452 bytes gives 24904 / 512 + 1 = 49 blocks; one of 256 bytes gives 2, the
    // second being all padding.
    std::size_t blocks = blocks_of(side_bytes);
    std::size_t first_block = file.size() / kBlock;
    std::uint8_t* entry = &file[kBlock + cylinder * kTrackEntrySize];
    // The entry is filled in before the resize below, since it points into the vector that is
    // about to grow.
    put_le16(entry, first_block);
    put_le16(entry + 2, side_bytes * 2);
    file.resize(file.size() + blocks * kBlock);
    for (int side = 0; side < kSides; ++side) {
      const std::vector<std::uint8_t>& stream = cylinders[cylinder][static_cast<std::size_t>(side)];
      // The length covers every half-block of this side, so the loop below also writes the padding
      // after the stream.
      SidePlace place{first_block * kBlock, blocks * kHalfBlock, side};
      // Where one side is shorter than the other, its padding falls within the listed length and
      // is read back: as further cells in v1, as no cells at all in v3.
      std::uint8_t pad = v3 ? kPadV3 : kPadV1;
      for (std::size_t i = 0; i < place.length; ++i)
        file[place.file_offset(i)] = i < stream.size() ? stream[i] : pad;
    }
  }
  return file;
}

std::vector<std::uint8_t> new_hfe(std::span<const std::uint8_t, kImageSize> image, bool v3) {
  std::vector<HfeCylinder> cylinders(kCylinders);
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    for (int side = 0; side < kSides; ++side) {
      // A track side is 5120 bytes in a row from its sector 1, so one span serves: cylinder 5,
      // side 1 starts at 5 * 10240 + 5120 = 56320.
      auto data = image.subspan(sector_position(side == 0 ? cylinder : kSide1TrackBase + cylinder, 1),
                                kTrackSideSize);
      cylinders[static_cast<std::size_t>(cylinder)][static_cast<std::size_t>(side)] =
          hfe_track_stream(cylinder, side, data, v3);
    }
  }
  return hfe_from_streams(cylinders, v3);
}
