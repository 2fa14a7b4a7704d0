// Reading and writing the track blocks of CPC disk files.
#include "image/form_edsk.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "image/image_reason.h"
#include "image/little_endian.h"

namespace {

// Turns a CPC disk file into a LayoutPlan that says where each sector's data lies, and builds an
// empty disk file. edsk_plan walks the track blocks in file order with one running offset and
// checks each size against the bytes left before moving on; inside a block a second offset does
// the same for the sector data. Broken structure ends the walk with a Failure, while a track that
// is merely unusual goes into odd_tracks. new_edsk_bytes fills in the header fields that edsk_plan
// reads.
constexpr char kEdskSignature[] = "EXTENDED CPC DSK File\r\nDisk-Info\r\n";
constexpr char kDskSignature[] = "MV - CPCEMU Disk-File\r\nDisk-Info\r\n";
constexpr std::size_t kSignatureSize = 34;
constexpr std::size_t kEdskTest = 8;  // "EXTENDED": the part other readers test
constexpr std::size_t kDskTest = 8;   // "MV - CPC"
constexpr char kTrackSignature[] = "Track-Info\r\n";
constexpr std::size_t kTrackTest = 10;
constexpr char kCreator[] = "dskutil";

constexpr std::size_t kDiskHeaderSize = 0x100;
constexpr std::size_t kCreatorAt = 0x22;
constexpr std::size_t kCylindersAt = 0x30;
constexpr std::size_t kSidesAt = 0x31;
constexpr std::size_t kTrackSizeAt = 0x32;   // DSK: every block's size
constexpr std::size_t kTrackTableAt = 0x34;  // EDSK: each block's size / 256
constexpr std::uint8_t kSidesMask = 0x7F;

constexpr std::size_t kTrackHeaderSize = 0x100;
constexpr std::size_t kTrackCylinderAt = 0x10;
constexpr std::size_t kTrackSideAt = 0x11;
constexpr std::size_t kTrackRateAt = 0x12;
constexpr std::size_t kTrackSizeCodeAt = 0x14;
constexpr std::size_t kTrackSectorsAt = 0x15;
constexpr std::size_t kTrackGapAt = 0x16;
constexpr std::size_t kTrackFillerAt = 0x17;
constexpr std::size_t kSectorListAt = 0x18;
constexpr std::size_t kSectorInfoSize = 8;
constexpr std::uint8_t kSizeCode512 = 2;
constexpr std::uint8_t kMostSizeCode = 8;
constexpr std::uint8_t kSt1Errors = 0x20 | 0x04 | 0x01;  // CRC error, no data, no address mark
constexpr std::uint8_t kSt2Errors = 0x40 | 0x20 | 0x01;  // deleted data, data CRC, no data mark
constexpr std::size_t kTrackBlockSize = kTrackHeaderSize + kTrackSideSize;  // 0x1500
// The table has one byte per block from 0x34 to the end of the header: 256 - 52 = 204 blocks, or
// 102 cylinders of two sides.
constexpr std::size_t kMostTrackBlocks = (kDiskHeaderSize - kTrackTableAt);  // 204

std::string track_text(TrackNumber track) { return "track " + std::to_string(track); }

// A value that every track or sector gives: kept while each agrees with the first.
void agree(std::optional<int>& common, bool& differs, int value) {
  // After a disagreement common stays empty for good; differs is what tells that state from one
  // where no value has come yet.
  if (differs) return;
  if (!common) common = value;
  else if (*common != value) {
    differs = true;
    common.reset();
  }
}

}  // namespace

bool starts_edsk(std::span<const std::uint8_t> first_bytes) {
  return first_bytes.size() >= kEdskTest && std::memcmp(first_bytes.data(), kEdskSignature, kEdskTest) == 0;
}

bool starts_dsk(std::span<const std::uint8_t> first_bytes) {
  return first_bytes.size() >= kDskTest && std::memcmp(first_bytes.data(), kDskSignature, kDskTest) == 0;
}

Result<LayoutPlan> edsk_plan(std::span<const std::uint8_t> bytes) {
  bool extended = starts_edsk(bytes);
  const char* form = extended ? "EDSK" : "DSK";
  // As the name is said: "an EDSK", "a DSK".
  std::string a_form = std::string(extended ? "an " : "a ") + form;
  if (bytes.size() < kDiskHeaderSize)
    return fail(ImageReason::kCutShort, std::string("the ") + form + " header is cut short");
  int cylinders = bytes[kCylindersAt];
  int sides = bytes[kSidesAt] & kSidesMask;
  // More than 80 cylinders may pass this test; the loop then accepts the extra ones only if they
  // are empty.
  if (sides != kSides || cylinders < kCylinders ||
      static_cast<std::size_t>(cylinders * sides) > kMostTrackBlocks) {
    return fail(a_form + " image of " + std::to_string(cylinders) +
                " cylinders and " + std::to_string(sides) + " sides, where this disk has 80 and 2");
  }
  LayoutPlan plan;
  plan.layout = extended ? ImageLayout::kEdsk : ImageLayout::kDsk;
  plan.sectors.assign(kImageSectors, SectorPlace{});
  TrackShapes shapes;
  bool counts_differ = false, sizes_differ = false;
  std::size_t at = kDiskHeaderSize;
  // Blocks alternate between the sides: block 7 is cylinder 3, side 1, which is track 131.
  for (int block = 0; block < cylinders * sides; ++block) {
    int cylinder = block / sides;
    int side = block % sides;
    TrackNumber track = side == 0 ? cylinder : kSide1TrackBase + cylinder;
    std::size_t size = extended ? std::size_t{bytes[kTrackTableAt + static_cast<std::size_t>(block)]} * 256
                                : read_le16(bytes, kTrackSizeAt);
    // The offset starts at 256, within the file, and grows only by sizes that passed this test, so
    // the subtraction cannot wrap.
    if (size > bytes.size() - at) {
      return fail(std::string("the ") + form + " track table points past the end of the file (" +
                  (cylinder < kCylinders ? track_text(track) : "cylinder " + std::to_string(cylinder)) + ")");
    }
    if (cylinder >= kCylinders) {
      // EDSK shows an empty extra cylinder by a block size of 0. DSK gives all blocks one size, so
      // there the sector count in the block's own header must be 0, and a block too short to hold
      // that count is refused.
      if (size != 0 && (extended || size <= kTrackSectorsAt || bytes[at + kTrackSectorsAt] != 0)) {
        return fail(a_form + " image with data on cylinder " +
                    std::to_string(cylinder) + ", where this disk has 80");
      }
      at += size;
      continue;
    }
    if (size == 0) {  // unformatted: no sectors at all
      plan.odd_tracks.push_back(track);
      continue;
    }
    const std::uint8_t* header = &bytes[at];
    if (size < kTrackHeaderSize || std::memcmp(header, kTrackSignature, kTrackTest) != 0)
      return fail(std::string("the ") + form + " header of " + track_text(track) + " is missing");
    std::size_t count = header[kTrackSectorsAt];
    // The header grows in steps of 256 bytes when the sector list needs it: 29 sectors end at 24 +
    // 232 = 256 and fit the usual header, while 30 end at 264 and push the data to 512.
    std::size_t header_size =
        std::max(kTrackHeaderSize, (kSectorListAt + count * kSectorInfoSize + 255) / 256 * 256);
    if (header_size > size) {
      return fail(std::string("the sector list of ") + track_text(track) +
                  " points past its block");
    }
    std::uint8_t track_code = header[kTrackSizeCodeAt];
    if (count > 0) {
      ++shapes.formatted;
      agree(shapes.sectors, counts_differ, static_cast<int>(count));
    }
    bool odd = header[kTrackCylinderAt] != cylinder || header[kTrackSideAt] != side ||
               count != static_cast<std::size_t>(kSectorsPerTrack);
    // Indexed by sector id, so slot 0 stays unused.
    std::array<bool, kSectorsPerTrack + 1> seen{};
    std::size_t data = at + header_size;
    std::size_t block_end = at + size;
    for (std::size_t i = 0; i < count; ++i) {
      std::span<const std::uint8_t> info =
          bytes.subspan(at + kSectorListAt + i * kSectorInfoSize, kSectorInfoSize);
      std::uint8_t c = info[0], r = info[2], n = info[3];
      // EDSK stores a length for each sector. DSK has one length per track, 128 << code, so code 2
      // gives 512; the cap on the code holds the result to 32768 bytes.
      std::size_t length = extended ? read_le16(info, 6)
                                    : std::size_t{128} << std::min(track_code, kMostSizeCode);
      // data never passes block_end, because header_size was checked against the block and each
      // length is checked here before it is added.
      if (length > block_end - data) {
        return fail(std::string("the sector sizes of ") + track_text(track) +
                    " point past its block");
      }
      agree(shapes.sector_size, sizes_differ, 128 << std::min(n, kMostSizeCode));
      bool fits = r >= 1 && r <= kSectorsPerTrack && c == cylinder;
      // Error flags only mark the track as odd; a sector that carries them is still placed below
      // when its id fits.
      odd = odd || !fits || n != kSizeCode512 || (fits && seen[r]) ||
            (info[4] & kSt1Errors) != 0 || (info[5] & kSt2Errors) != 0 || length != kSectorSize;
      // The first sector with a given id wins, and a repeat only makes the track odd. A 1024-byte
      // sector is placed as its first 512 bytes; a 256-byte one is placed with size 256, which
      // keeps the track from counting as whole.
      if (fits && !seen[r]) {
        seen[r] = true;
        plan.sectors[sector_index(cylinder, side, r)] =
            SectorPlace{data, static_cast<std::uint32_t>(std::min<std::size_t>(length, kSectorSize))};
      }
      // Sectors that were not placed must be stepped over too, since the next sector's data
      // follows directly.
      data += length;
    }
    // Whole and odd are separate judgements: a track with full sectors 1 to 10 and an eleventh
    // besides is whole, yet odd by its count.
    bool whole = true;
    for (int r = 1; r <= kSectorsPerTrack; ++r)
      whole = whole && seen[static_cast<std::size_t>(r)] &&
              plan.sectors[sector_index(cylinder, side, r)].size == kSectorSize;
    shapes.whole += whole;
    odd = odd || !whole;
    if (odd) plan.odd_tracks.push_back(track);
    at += size;
  }
  // The walk meets tracks as 0, 128, 1, 129 and so on; sorting puts those of side 0 before those
  // of side 1.
  std::ranges::sort(plan.odd_tracks);
  plan.shapes = shapes;
  return plan;
}

std::vector<std::uint8_t> new_edsk_bytes(bool extended) {
  constexpr std::size_t kBlocks = static_cast<std::size_t>(kCylinders) * kSides;
  // 256 + 160 * 5376 = 860416 bytes. The zero fill is also the sectors' content, so only headers
  // are written below.
  std::vector<std::uint8_t> bytes(kDiskHeaderSize + kBlocks * kTrackBlockSize, 0);
  std::memcpy(bytes.data(), extended ? kEdskSignature : kDskSignature, kSignatureSize);
  std::memcpy(&bytes[kCreatorAt], kCreator, sizeof kCreator - 1);
  bytes[kCylindersAt] = kCylinders;
  bytes[kSidesAt] = kSides;
  if (extended) {
    // The table counts in units of 256 bytes, so each entry is 0x1500 / 256 = 21.
    std::fill_n(bytes.begin() + kTrackTableAt, kBlocks, static_cast<std::uint8_t>(kTrackBlockSize / 256));
  } else {
    write_le16(bytes, kTrackSizeAt, kTrackBlockSize);
  }
  for (std::size_t block = 0; block < kBlocks; ++block) {
    std::uint8_t* header = &bytes[kDiskHeaderSize + block * kTrackBlockSize];
    int cylinder = static_cast<int>(block / kSides);
    std::memcpy(header, kTrackSignature, sizeof kTrackSignature);  // with its terminating zero
    header[kTrackCylinderAt] = static_cast<std::uint8_t>(cylinder);
    header[kTrackSideAt] = static_cast<std::uint8_t>(block % kSides);
    header[kTrackRateAt] = 1;
    header[kTrackSizeCodeAt] = kSizeCode512;
    header[kTrackSectorsAt] = kSectorsPerTrack;
    header[kTrackGapAt] = 0x18;
    header[kTrackFillerAt] = 0xE5;
    for (int position = 0; position < kSectorsPerTrack; ++position) {
      std::span<std::uint8_t> info(
          header + kSectorListAt + static_cast<std::size_t>(position) * kSectorInfoSize, kSectorInfoSize);
      info[0] = static_cast<std::uint8_t>(cylinder);
      info[1] = static_cast<std::uint8_t>(block % kSides);
      // The ids shift by one position per cylinder: cylinder 3 starts with id 8 and reaches id 1
      // at position 3. Adding kSectorsPerTrack keeps the left side of the remainder from going
      // negative.
      info[2] = static_cast<std::uint8_t>((position - cylinder % kSectorsPerTrack + kSectorsPerTrack) %
                                              kSectorsPerTrack + 1);
      info[3] = kSizeCode512;
      // In DSK the length comes from the track's size code, as edsk_plan reads it, so these two
      // bytes stay zero.
      if (extended) write_le16(info, 6, kSectorSize);
    }
  }
  return bytes;
}
