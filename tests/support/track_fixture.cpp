// The track forms' test files, byte by byte as each format lays a file out.
#include "tests/support/track_fixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "image/form_hfe.h"
#include "image/form_layout.h"
#include "image/mfm_track.h"
#include "image/td0_compression.h"
#include "image/track_crc.h"

namespace {

// Writes a plain sector image out as HFE, Teledisk or ImageDisk files, with the damage asked for
// in a list of tweaks. The three builders walk cylinders, then sides, then sectors, taking a
// sector's bytes from sector_of and its tweak from tweak_of. For HFE, hfe_side encodes a side into
// MFM cells and hfe_file adds the v3 opcodes to the packed result; for Teledisk, td0_sector and
// td0_block make the records that td0_file gathers into tracks. imd_expected mirrors the record
// types of imd_file, so the same type_of must go to both.
TrackNumber track_of(int cylinder, int side) { return side == 0 ? cylinder : kSide1TrackBase + cylinder; }

std::optional<SectorTweak> tweak_of(const std::vector<TweakedSector>& tweaks, int cylinder, int side,
                                    int id) {
  // The first match wins, so a sector listed twice gets only its first tweak. No match gives
  // nullopt, which equals no tweak, so callers compare the result directly.
  for (const TweakedSector& t : tweaks)
    if (t.track == track_of(cylinder, side) && t.sector == id) return t.tweak;
  return std::nullopt;
}

std::span<const std::uint8_t> sector_of(const Bytes& image, int cylinder, int side, int id) {
  // The span looks into the image without copying, so the image must outlive it and hold all its
  // sectors.
  return std::span(image).subspan(sector_index(cylinder, side, id) * kSectorSize, kSectorSize);
}

void put_crc(MfmWriter& writer, std::uint16_t crc) {
  // The CRC goes on the track high byte first, unlike the low-first words of le16.
  std::array<std::uint8_t, 2> bytes = {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
  writer.data(bytes);
}

// One side's cells, packed; data_cells gets the first cell of each sector's data, by id.
std::vector<std::uint8_t> hfe_side(const Bytes& image, int cylinder, int side, bool flux_tool,
                                   const std::vector<TweakedSector>& tweaks,
                                   std::array<std::size_t, kSectorsPerTrack + 1>& data_cells) {
  MfmWriter w;
  // 80 + 12 + 3 + 1 = 96 bytes come before gap 1, which puts its 50 at bytes 96 to 145. hfe_file
  // inserts its opcodes at byte 100 and relies on these lengths.
  w.fill(0x4E, 80);
  w.fill(0x00, 12);
  for (int i = 0; i < 3; ++i) w.sync_c2();
  w.fill(0xFC, 1);
  w.fill(0x4E, 50);
  for (int position = 0; position < kSectorsPerTrack; ++position) {
    // Sectors lie in skewed order along the track, so data_cells is indexed by id and not by
    // position.
    int id = skewed_id(cylinder, position);
    std::optional<SectorTweak> tweak = tweak_of(tweaks, cylinder, side, id);
    // The three A1 bytes are here for the CRC, which counts them; the last byte, 2, is the size
    // code for 128 << 2 = 512 bytes.
    std::array<std::uint8_t, 8> address = {0xA1, 0xA1, 0xA1, 0xFE, static_cast<std::uint8_t>(cylinder),
                                           static_cast<std::uint8_t>(side), static_cast<std::uint8_t>(id), 2};
    w.fill(0x00, 12);
    for (int i = 0; i < 3; ++i) {
      // A zero byte replaces each sync mark, so the ID field cannot be found but what follows
      // keeps its place.
      if (tweak == SectorTweak::kNoId) w.fill(0x00, 1);
      else w.sync_a1();
    }
    // The A1 bytes are skipped, since the loop above has already written their place on the track.
    w.data(std::span(address).subspan(3));
    put_crc(w, static_cast<std::uint16_t>(crc_ccitt(address) ^ (tweak == SectorTweak::kBadIdCrc ? 1 : 0)));
    w.fill(0x4E, 22);
    if (tweak == SectorTweak::kNoData) {
      // As many gap bytes as the data field would take: 12 zeros, 3 syncs and a mark, the data and
      // 2 of CRC, 530 in all. The sector's data_cells entry stays 0.
      w.fill(0x4E, 12 + 4 + kSectorSize + 2);
    } else {
      std::uint8_t mark = tweak == SectorTweak::kDeleted ? 0xF8 : 0xFB;
      std::array<std::uint8_t, 4> head = {0xA1, 0xA1, 0xA1, mark};
      auto data = sector_of(image, cylinder, side, id);
      // HFE has no check besides the CRC on the track, so both tweaks spoil that.
      bool bad = tweak == SectorTweak::kBadCrc || tweak == SectorTweak::kWrongCheck;
      w.fill(0x00, 12);
      for (int i = 0; i < 3; ++i) w.sync_a1();
      w.fill(mark, 1);
      // Counted in cells, 16 to a byte, and taken after the mark so that it points at the first
      // data byte.
      data_cells[static_cast<std::size_t>(id)] = w.size();
      w.data(data);
      // The CRC of the syncs and mark is the start value for the data's, so the mark is covered
      // too. 0x0100 flips one bit of the byte written first.
      put_crc(w, static_cast<std::uint16_t>(crc_ccitt(data, crc_ccitt(head)) ^ (bad ? 0x0100 : 0)));
    }
    w.fill(0x4E, flux_tool ? 30 : 34);
  }
  // The lead-in is 146 bytes and a sector 44 + 530 + 30 = 604, so ten sectors end at 6186 and 64
  // bytes remain. The subtraction is unsigned: longer gaps that pass 6250 would wrap to a huge
  // fill.
  if (flux_tool) w.fill(0x4E, 6250 - w.size() / 16);  // gap 4b: what is left of 200 ms, in bytes
  return w.packed();
}

// Data that is one two-byte pattern from `from` on.
bool pattern_from(std::span<const std::uint8_t> data, std::size_t from) {
  // An odd remainder cannot be made of whole pairs.
  if ((data.size() - from) % 2 != 0) return false;
  // Starting two past `from` keeps data[i - 2] from reaching back into the bytes before the
  // pattern.
  for (std::size_t i = from + 2; i < data.size(); ++i)
    if (data[i] != data[i - 2]) return false;
  return true;
}

void le16(Bytes& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A Teledisk data block as such a writer packs one.
Bytes td0_block(std::span<const std::uint8_t> data) {
  Bytes block;
  // This test must come first, as data of one pattern throughout passes the next one too. The
  // length 5 counts the method byte, a two-byte repeat count and the pair; 512 bytes give a count
  // of 256.
  if (pattern_from(data, 0)) {
    le16(block, 5);
    block.insert(block.end(), {1});
    le16(block, data.size() / 2);
    block.insert(block.end(), {data[0], data[1]});
  } else if (pattern_from(data, 16)) {
    // The length counts the method byte, the literal run's head (0, 16), its 16 bytes, and the
    // repeat run's four (1, count, pair): 23.
    le16(block, 1 + 2 + 16 + 4);
    block.insert(block.end(), {2, 0, 16});
    block.insert(block.end(), data.begin(), data.begin() + 16);
    // This count has a single byte: a 512-byte sector gives (512 - 16) / 2 = 248, and data over
    // 526 bytes would overflow it.
    block.insert(block.end(), {1, static_cast<std::uint8_t>((data.size() - 16) / 2), data[16], data[17]});
  } else {
    le16(block, data.size() + 1);
    block.push_back(0);
    block.insert(block.end(), data.begin(), data.end());
  }
  return block;
}

std::uint8_t check_of(std::span<const std::uint8_t> bytes) {
  // Sector and track records keep only the low byte of the CRC that the file header stores whole.
  return static_cast<std::uint8_t>(teledisk_crc(bytes));
}

void td0_sector(Bytes& out, int cylinder, int side, int id, std::uint8_t flags,
                std::span<const std::uint8_t> data, bool wrong_check) {
  // The check is taken over the unpacked data, not the packed block, and is written even when no
  // data follows.
  out.insert(out.end(), {static_cast<std::uint8_t>(cylinder), static_cast<std::uint8_t>(side),
                         static_cast<std::uint8_t>(id), 2, flags,
                         static_cast<std::uint8_t>(check_of(data) ^ (wrong_check ? 0x55 : 0))});
  // Flags 0x10 (not allocated) and 0x20 (no data) mean that the record ends at its head, without
  // even a block length.
  if ((flags & 0x30) == 0) {
    Bytes block = td0_block(data);
    out.insert(out.end(), block.begin(), block.end());
  }
}

Bytes from_hex(const char* text) {
  Bytes bytes;
  // Stops at the end of the text or before an odd last digit; the digits themselves are not
  // checked.
  for (const char* p = text; p[0] != 0 && p[1] != 0; p += 2) {
    char pair[3] = {p[0], p[1], 0};
    bytes.push_back(static_cast<std::uint8_t>(std::strtoul(pair, nullptr, 16)));
  }
  return bytes;
}

const char* const kTinyTd0 =
    "54440000210003000001e748030000bc00000100004c81000000010203040506070809"
    "0a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c"
    "2d2e2f303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f"
    "505152535455565758595a5b5c5d5e5f606162636465666768696a6b6c6d6e6f707172"
    "737475767778797a7b7c7d7e7f0000020000560500014000e5000000030000df0f0002"
    "00085041545445524e21013c4e4eff000000";
const char* const kTinyAdvancedTd0 =
    "74640000210003000001df2fc7e3311230e1c6df7f6036f8c03e3b172191c964f2995c"
    "b65f3199cd66f399dcf67f41a1d168f49a5d369f51a9d56af59add76bf61b1d96cf69b"
    "5db6df71b9dd6ef79bddf6ff81c1e170f89c5e371f91c9e572f99cde773fa1d1e974fa"
    "9d5eb75eefb3daedf73bbdeeff83c3e2f1f93cbe6f3fa3d3eaf5fb3dbeef7fc3e3f2f9"
    "fd3ebf6fbfe3f3fafdff3fbfeff800081018202830384048505de6b83199ad8d80f66e"
    "edc99a48dbf1d61d0959b63d340c766a6e9a28fe24b70830c0";

}  // namespace

Bytes tiny_td0() { return from_hex(kTinyTd0); }
Bytes tiny_advanced_td0() { return from_hex(kTinyAdvancedTd0); }

Bytes tagged_image() {
  Bytes image(kImageSize, 0);
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    for (int side = 0; side < kSides; ++side) {
      for (int id = 1; id <= kSectorsPerTrack; ++id) {
        // Cylinder 1, side 0, id 3 gives 2 * 10 + 2 = 22, and 22 % 5 = 2 makes it a sector of E5.
        // As tracks step by 10, a given id has the same kind of content on each of them.
        int l = (cylinder * 2 + side) * 10 + id - 1;
        std::uint8_t* sector = &image[sector_index(cylinder, side, id) * kSectorSize];
        // The tag is 16 characters and snprintf's closing zero; only the 16 are copied to the
        // sector.
        char tag[17];
        std::snprintf(tag, sizeof tag, "C%02d H%d S%02d L%04d", cylinder, side, id, l);
        switch (l % 5) {
          case 0:
            std::copy_n(tag, 16, sector);
            for (int i = 16; i < kSectorSize; ++i) sector[i] = static_cast<std::uint8_t>((l + i) & 0xFF);
            break;
          // Left as the zeros the image was created with.
          case 1: break;
          case 2: std::fill_n(sector, kSectorSize, 0xE5); break;
          case 3:
            for (int i = 0; i < kSectorSize; i += 2) {
              sector[i] = static_cast<std::uint8_t>(cylinder);
              sector[i + 1] = static_cast<std::uint8_t>(id);
            }
            break;
          case 4:
            std::copy_n(tag, 16, sector);
            std::fill_n(sector + 16, kSectorSize - 16, 0x6D);
            break;
        }
      }
    }
  }
  return image;
}

Bytes hfe_file(const Bytes& image, bool v3, const std::vector<TweakedSector>& tweaks) {
  std::vector<HfeCylinder> cylinders(kCylinders);
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    for (int side = 0; side < kSides; ++side) {
      // Fresh for each side, as a sector without data leaves its entry unset.
      std::array<std::size_t, kSectorsPerTrack + 1> data_cells{};
      Bytes stream = hfe_side(image, cylinder, side, v3, tweaks, data_cells);
      if (v3) {
        const Bytes opcodes = {0x8F, 0x4F, 0x12};
        stream.insert(stream.begin(), opcodes.begin(), opcodes.end());
        // This has to precede the insertion in gap 1, which would move the data five bytes on.
        // 1600 cells are 100 data bytes, the division by 8 turns cells into stream bytes, and the
        // 3 steps over the opcodes just put in front.
        for (int id = 1; id <= kSectorsPerTrack; ++id)
          if (tweak_of(tweaks, cylinder, side, id) == SectorTweak::kWeak)
            stream[3 + (data_cells[static_cast<std::size_t>(id)] + 1600) / 8] = 0x2F;
        // In gap 1 (bytes 96 to 145 of the track): a no-operation, 4 cells of a byte, 8 weak.
        const Bytes inserted = {0x0F, 0xCF, 0x20, 0x55, 0x2F};
        // Past the 3 opcodes, at two stream bytes per track byte, this is byte 100. The insertion
        // adds 4 + 8 = 12 cells, which shifts the rest by half a byte.
        stream.insert(stream.begin() + 3 + 2 * 100, inserted.begin(), inserted.end());
      }
      cylinders[static_cast<std::size_t>(cylinder)][static_cast<std::size_t>(side)] = std::move(stream);
    }
  }
  return hfe_from_streams(cylinders, v3);
}

Bytes td0_file(const Bytes& image, bool advanced, const std::string& comment,
               const std::vector<TweakedSector>& tweaks) {
  Bytes header = {static_cast<std::uint8_t>(advanced ? 't' : 'T'), static_cast<std::uint8_t>(advanced ? 'd' : 'D'),
                  0x00, 0xC6, 0x15, 0x00, 0x03, static_cast<std::uint8_t>(comment.empty() ? 0x00 : 0x80),
                  0x00, 0x02};
  // The CRC covers the ten bytes so far and is worked out before le16 appends it.
  le16(header, teledisk_crc(header));
  Bytes body;
  if (!comment.empty()) {
    // Built apart because its CRC goes in front of it and covers the length, the time and the
    // text.
    Bytes block;
    le16(block, comment.size());
    // The year is stored less 1900 and the month is counted from 0.
    block.insert(block.end(), {127, 0, 4, 16, 52, 34});
    block.insert(block.end(), comment.begin(), comment.end());
    le16(body, teledisk_crc(block));
    body.insert(body.end(), block.begin(), block.end());
  }
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    for (int side = 0; side < kSides; ++side) {
      // Gathered apart, since the track's head, written first, holds the number of records.
      Bytes sectors;
      int count = 0;
      for (int id = 1; id <= kSectorsPerTrack; ++id) {
        std::optional<SectorTweak> tweak = tweak_of(tweaks, cylinder, side, id);
        auto data = sector_of(image, cylinder, side, id);
        if (tweak == SectorTweak::kNoId) continue;
        // Tweaks without a flag of their own get 0x00: kWrongCheck acts through the last argument
        // of td0_sector, and kDuplicate and kMadeUpId add a record below.
        std::uint8_t flags = !tweak                                 ? 0x00
                             : tweak == SectorTweak::kBadCrc        ? 0x02
                             : tweak == SectorTweak::kDeleted       ? 0x04
                             : tweak == SectorTweak::kNotAllocated  ? 0x10
                             : tweak == SectorTweak::kNoData        ? 0x20
                                                                    : 0x00;
        td0_sector(sectors, cylinder, side, id, flags, data, tweak == SectorTweak::kWrongCheck);
        ++count;
        if (tweak == SectorTweak::kDuplicate) {
          Bytes other(data.begin(), data.end());
          // One byte differs, so a reader that keeps the wrong copy shows it; the copy's own check
          // byte is correct.
          other[0] ^= 0xFF;
          td0_sector(sectors, cylinder, side, id, 0x01, other, false);
          ++count;
        }
        if (tweak == SectorTweak::kMadeUpId) {
          td0_sector(sectors, cylinder, side, 100, 0x40, data, false);
          ++count;
        }
      }
      Bytes track = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(cylinder),
                     static_cast<std::uint8_t>(side)};
      // Covers the three bytes before it, not the sector records.
      track.push_back(check_of(track));
      body.insert(body.end(), track.begin(), track.end());
      body.insert(body.end(), sectors.begin(), sectors.end());
    }
  }
  // A sector count of 0xFF ends the list of tracks.
  body.insert(body.end(), {0xFF, 0xFF, 0xFF, 0x34});
  // Packed only once the end mark is in place. The header stays plain, because its signature tells
  // a reader whether to unpack the rest.
  if (advanced) body = td0_pack(body);
  header.insert(header.end(), body.begin(), body.end());
  return header;
}

Bytes imd_file(const Bytes& image, const std::function<int(TrackNumber, SectorNumber)>& type_of,
               bool maps, const std::vector<TweakedSector>& tweaks) {
  const std::string line = "IMD 1.18: 04/01/2027 16:52:34\r\n";
  Bytes file(line.begin(), line.end());
  file.push_back(0x1A);
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    for (int side = 0; side < kSides; ++side) {
      // Listed first because the track's head needs their number and the id map comes before any
      // data.
      std::vector<int> ids;
      for (int id = 1; id <= kSectorsPerTrack; ++id)
        if (tweak_of(tweaks, cylinder, side, id) != SectorTweak::kNoId) ids.push_back(id);
      bool with_maps = maps && cylinder == 0 && side == 0;
      // In the head byte, 0x80 announces a cylinder map and 0x40 a head map; the side stays in the
      // low bit.
      file.insert(file.end(), {5, static_cast<std::uint8_t>(cylinder),
                               static_cast<std::uint8_t>(side | (with_maps ? 0xC0 : 0)),
                               static_cast<std::uint8_t>(ids.size()), 2});
      for (int id : ids) file.push_back(static_cast<std::uint8_t>(id));
      if (with_maps) {
        // Each map has one byte per sector, and the cylinder map comes before the head map.
        file.insert(file.end(), ids.size(), static_cast<std::uint8_t>(cylinder));
        file.insert(file.end(), ids.size(), static_cast<std::uint8_t>(side));
      }
      for (int id : ids) {
        auto data = sector_of(image, cylinder, side, id);
        int type = type_of ? type_of(track_of(cylinder, side), id) : -1;
        // A negative type, or no type_of at all, lets the data decide: a sector of zeros gets type
        // 2 and a tagged one type 1.
        if (type < 0) type = std::all_of(data.begin(), data.end(), [&](std::uint8_t b) { return b == data[0]; }) ? 2 : 1;
        file.push_back(static_cast<std::uint8_t>(type));
        // Type 0 says the data could not be read, so nothing follows the type byte.
        if (type == 0) continue;
        // Even types are the compressed ones: 2, 4, 6 and 8 store one byte, while 1, 3, 5 and 7
        // store the whole sector.
        if ((type - 1) & 1) file.push_back(data[0]);
        else file.insert(file.end(), data.begin(), data.end());
      }
    }
  }
  return file;
}

Bytes imd_expected(const Bytes& image, const std::function<int(TrackNumber, SectorNumber)>& type_of) {
  // Sectors of the usual type stay as copied, since imd_file compresses those only when all their
  // bytes are equal. Tweaks are not known here, so a sector left out by kNoId keeps its bytes too.
  Bytes expected = image;
  for (std::size_t index = 0; index < kImageSectors; ++index) {
    // Turns an index back into a track and an id from 1: index 13 gives 13 % 10 + 1 = 4.
    int type = type_of ? type_of(track_of_index(index), static_cast<int>(index % kSectorsPerTrack) + 1) : -1;
    std::uint8_t* sector = &expected[index * kSectorSize];
    if (type == 0) std::fill_n(sector, kSectorSize, 0);
    else if (type > 0 && ((type - 1) & 1)) std::fill_n(sector, kSectorSize, sector[0]);
  }
  return expected;
}
