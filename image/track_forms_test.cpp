// The track forms (HFE, Teledisk, ImageDisk): files built byte by byte as each format lays one
// out read back as the image they hold, and small known files as their known bytes; damaged and missing sectors
// named by track and sector, read for what they hold and their tracks never written; changes
// written back into the sectors they change; bad files refused with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "image/form_hfe.h"
#include "image/form_imd.h"
#include "image/form_td0.h"
#include "image/image_forms.h"
#include "image/mfm_track.h"
#include "image/td0_compression.h"
#include "image/track_crc.h"
#include "tests/support/track_fixture.h"

namespace {

using ImageSpan = std::span<const std::uint8_t, kImageSize>;
// The span has a fixed extent, so image must hold exactly kImageSize bytes; any other length is
// undefined behaviour. It is a view, not a copy, and the vector must outlive its use.
ImageSpan whole(const Bytes& image) { return ImageSpan(image.data(), kImageSize); }

// Takes two digits at a time, so "0a0000" gives the bytes 0A 00 00. An odd digit at the end is
// dropped without a word, and a pair that does not start as a number makes std::stoi throw, which
// fails the test.
Bytes hex(const std::string& text) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A file read through the reader as a command reads it.
struct Read {
  // True only when the file both opened and read to its end. When opening fails, error is set
  // while image stays empty and form keeps its defaults, so a test asserts ok before it indexes
  // image.
  bool ok = false;
  std::string error;
  Bytes image;
  ImageForm form;
};

// Failures are kept in the result instead of asserted here, so the same helper serves the tests
// that expect a refusal and look for words in its reason.
Read read_form(const Bytes& file, const std::string& name) {
  Read read;
  ImageReader reader;
  if (Status opened = reader.open_bytes(file, name, std::nullopt); !opened) {
    read.error = opened.failure().message;
    return read;
  }
  read.image.resize(kImageSize);
  Status all = reader.read_whole(std::span<std::uint8_t, kImageSize>(read.image.data(), kImageSize));
  // A failed read still falls through to the form, so form is filled whenever the file could be
  // opened, even with ok false.
  read.ok = all.ok();
  if (!all) read.error = all.failure().message;
  read.form = reader.form();
  return read;
}

// The file written back after the image is changed to `changed`, or the reason it is not.
Result<Bytes> written_back(const Bytes& file, const std::string& name, const Bytes& changed) {
  // Opens and reads the file in full before encoding, and a failure of any of the three steps
  // comes back through the same Result. The image read here is not used further: the reader itself
  // compares what it holds with `changed`, which must be kImageSize bytes long.
  ImageReader reader;
  if (Status opened = reader.open_bytes(file, name, std::nullopt); !opened) return std::move(opened).failure();
  Bytes image(kImageSize);
  if (Status all = reader.read_whole(std::span<std::uint8_t, kImageSize>(image.data(), kImageSize)); !all)
    return std::move(all).failure();
  return reader.encode(whole(changed));
}

// The image with a byte changed in sector `sector` of `track`.
Bytes changed_at(Bytes image, TrackNumber track, SectorNumber sector, std::size_t offset = 100) {
  // XOR with a value other than zero is sure to alter the byte, whatever it held, and doing it
  // twice at one place restores it. The image comes in by value, so the caller's copy is
  // untouched. Sectors count from 1, and an offset of kSectorSize or more would land in a later
  // sector.
  image[sector_position(track, sector) + offset] ^= 0x5A;
  return image;
}

// Gives a braced list a type, and keeps its commas inside parentheses, where the EXPECT_EQ macro
// does not take them for argument separators.
std::vector<SectorDamage> damage(std::initializer_list<SectorDamage> list) { return list; }

// Every sector of the tracks given missing, as a file without them reads.
void add_missing_tracks(std::vector<SectorDamage>& list, TrackNumber from, TrackNumber to) {
  // Both ends are included. Entries are appended by track, then sector, the order in which damage
  // is reported, so callers must add their ranges in rising order: 1 to 79 for the rest of side 0,
  // then 128 to 207 for side 1.
  for (TrackNumber track = from; track <= to; ++track)
    for (SectorNumber sector = 1; sector <= kSectorsPerTrack; ++sector)
      list.push_back({track, sector, SectorFault::kMissing});
}

// --- The checks every track form shares -------------------------------------------------------

TEST(TrackCrcs, GiveTheValuesTheFormatsStore) {
  const Bytes tagged = tagged_image();
  // The CRC of an MFM field starts at its three A1 sync bytes and takes in the mark (FB for data),
  // not just the 512 bytes. Leaving those four bytes out would give another value.
  Bytes first_sector = concat({{0xA1, 0xA1, 0xA1, 0xFB}, Bytes(tagged.begin(), tagged.begin() + kSectorSize)});
  const std::pair<Bytes, std::uint16_t> ccitt[] = {
      {{0xA1, 0xA1, 0xA1}, 0xCDB4},
      {{0xA1, 0xA1, 0xA1, 0xFE, 0x00, 0x00, 0x01, 0x02}, 0xCA6F},
      {{0xA1, 0xA1, 0xA1, 0xFE, 0x01, 0x00, 0x0A, 0x02}, 0x6021},
      {concat({{0xA1, 0xA1, 0xA1, 0xFB}, Bytes(kSectorSize, 0)}), 0xDA6E},
      {first_sector, 0x3B29},
  };
  for (const auto& [bytes, crc] : ccitt) EXPECT_EQ(crc_ccitt(bytes), crc) << bytes.size();
  // These are the first ten bytes of a Teledisk header. The result, 0x0478, is stored low byte
  // first, which is why the header checked in AFileOfTheDiskReadsBackTheImageInEachForm ends in 78
  // 04.
  EXPECT_EQ(teledisk_crc(hex("544400c6150003000002")), 0x0478);
  // Track headers store only the low byte of the check, hence the mask: ten sectors on cylinder 0
  // head 0 give 88, and the FF FF FF that ends a file gives 34.
  EXPECT_EQ(teledisk_crc(hex("0a0000")) & 0xFF, 0x88);
  EXPECT_EQ(teledisk_crc(hex("ffffff")) & 0xFF, 0x34);
}

TEST(MfmCells, SpellThePatternsOfTheFile) {
  struct Case {
    const char* what;
    std::function<void(MfmWriter&)> write;
    Bytes file;  // the last two bytes written, packed first cell in bit 0
  };
  // Each data bit becomes a clock cell and a data cell, the clock being 1 only between two 0 bits.
  // 4E after a 0 bit gives the cells 10010010 01010100, or 92 54; packed with the first cell in
  // bit 0 that is 49 2A. The sync patterns leave out a clock that the rule asks for, so ordinary
  // data cannot spell them: A1 becomes 44 89, packed 22 91.
  const Case cases[] = {
      {"4E after a 0 bit", [](MfmWriter& w) { w.fill(0x4E, 1); }, {0x49, 0x2A}},
      {"00 after 00", [](MfmWriter& w) { w.fill(0x00, 2); }, {0x55, 0x55}},
      {"A1 sync", [](MfmWriter& w) { w.sync_a1(); }, {0x22, 0x91}},
      {"C2 sync", [](MfmWriter& w) { w.sync_c2(); }, {0x4A, 0x24}},
      {"FE after A1", [](MfmWriter& w) { w.sync_a1(); w.fill(0xFE, 1); }, {0xAA, 0x2A}},
      {"FC after C2", [](MfmWriter& w) { w.sync_c2(); w.fill(0xFC, 1); }, {0xAA, 0x4A}},
  };
  for (const Case& c : cases) {
    // A new writer for each case, so that no bit from the case before decides the first clock
    // cell.
    MfmWriter writer;
    c.write(writer);
    Bytes packed = pack_cells(writer.cells());
    // Only the last two packed bytes, one data byte's 16 cells, are compared. What a case writes
    // before them is there to set the bit that the first clock depends on.
    EXPECT_EQ(Bytes(packed.end() - 2, packed.end()), c.file) << c.what;
  }
}

// --- HFE ------------------------------------------------------------------------------------

TEST(HfeForm, ANewV1FileIsLaidOutAsTheEmulatorsTakeIt) {
  const Bytes image = tagged_image();
  const Bytes file = new_hfe(whole(image), false);
  // A header block and a track list block, then 49 blocks for each of 80 cylinders: (2 + 80 * 49)
  // * 512 = 2008064.
  ASSERT_EQ(file.size(), 2008064u);
  // After the 8-byte signature come revision 0, 0x50 = 80 cylinders and 2 sides. The word at 0x12
  // is 1, the block where the track list begins, so the list is looked for at 0x200 below.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 26),
            hex("4858435049434645005002" "00fa0000000701" "0100ffffffffffff"));
  EXPECT_TRUE(std::all_of(file.begin() + 0x1A, file.begin() + 0x100, [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_TRUE(std::all_of(file.begin() + 0x100, file.begin() + 0x200, [](std::uint8_t b) { return b == 0x00; }));
  // Each entry is a start block and a byte length, both low byte first. Cylinder 0 starts at block
  // 2 and cylinder 1 at 0x33 = 51, which is 49 blocks on; the length 0x6148 = 24904 is two sides
  // of 12452 bytes.
  EXPECT_EQ(Bytes(file.begin() + 0x200, file.begin() + 0x208), hex("0200486133004861"));
  std::size_t last = 2 + 49 * 79;
  EXPECT_EQ(Bytes(file.begin() + 0x200 + 4 * 79, file.begin() + 0x200 + 4 * 80),
            (Bytes{static_cast<std::uint8_t>(last), static_cast<std::uint8_t>(last >> 8), 0x48, 0x61}));
  EXPECT_TRUE(std::all_of(file.begin() + 0x200 + 4 * 80, file.begin() + 0x400, [](std::uint8_t b) { return b == 0; }));
  // The track opens with 80 bytes of 4E. 4E ends in a 0 bit, so the next one is coded exactly like
  // the first, and the pair 49 2A repeats without change.
  for (std::size_t i = 0; i < 80; ++i) EXPECT_EQ(Bytes(file.begin() + 0x400 + 2 * i, file.begin() + 0x402 + 2 * i), hex("492a"));
  // 80 bytes of 4E and 12 of 00 come first, 92 bytes or 184 = 0xB8 bytes of cells. Here the index
  // mark follows: three C2 syncs and FC.
  EXPECT_EQ(Bytes(file.begin() + 0x4B8, file.begin() + 0x4C0), hex("4a244a244a24aa4a"));
  // The first ID mark, three A1 syncs and FE, lies 158 data bytes into the track, at byte 316 of
  // side 0's cells. A block gives its first 256 bytes to side 0 and the rest to side 1, so byte
  // 316 is 60 = 0x3C bytes into the next block, at 0x600 + 0x3C and not at 0x53C.
  EXPECT_EQ(Bytes(file.begin() + 0x63C, file.begin() + 0x644), hex("229122912291aa2a"));

  // Each side is 6226 bytes of track, 12452 bytes of cells, then 0x55 to the end of its 49
  // half-blocks; the ids run in the skew of the cylinder.
  for (int cylinder : {0, 1, 2, 79}) {
    for (int side = 0; side < 2; ++side) {
      // Tracks of side 1 are numbered from 128, so cylinder 79 of side 1 is track 207; a plain
      // cylinder number would take side 0's data.
      std::vector<std::uint8_t> cells =
          hfe_track_cells(cylinder, side, std::span(image).subspan(sector_position(side ? 128 + cylinder : cylinder, 1), kTrackSideSize));
      // 16 cells for each of the 6226 bytes of the track.
      EXPECT_EQ(cells.size(), 99616u);
      std::vector<MfmSector> sectors = scan_mfm_track(cells);
      ASSERT_EQ(sectors.size(), 10u);
      for (int p = 0; p < 10; ++p) {
        const MfmSector& s = sectors[static_cast<std::size_t>(p)];
        // The formula is spelled out here instead of calling skewed_id, so that an error there
        // cannot hide itself. On cylinder 79 the first sector is (0 - 9 + 10) % 10 + 1 = 2, and id
        // 1 comes last.
        EXPECT_EQ(s.id, (p - cylinder % 10 + 10) % 10 + 1) << cylinder << " " << p;
        EXPECT_EQ(s.cylinder, cylinder);
        EXPECT_EQ(s.head, side);
        EXPECT_TRUE(s.id_good && s.has_data && s.data_good && !s.deleted);
        EXPECT_TRUE(std::equal(s.data.begin(), s.data.end(),
                               image.begin() + static_cast<std::ptrdiff_t>(sector_index(cylinder, side, s.id) * kSectorSize)));
      }
    }
  }
  // Cylinder 1 starts at block 2 + 49 = 51.
  std::size_t cylinder_1 = 0x200 * 51;
  for (std::size_t i = 12452; i < 12544; ++i) {
    // Byte i of a side's stream lies in block i / 256 of the cylinder. The first padding byte,
    // 12452, is 48 * 256 + 164, so it is at 48 * 512 + 164 for side 0 and 256 bytes further for
    // side 1.
    EXPECT_EQ(file[cylinder_1 + (i / 256) * 512 + i % 256], 0x55) << i;
    EXPECT_EQ(file[cylinder_1 + (i / 256) * 512 + 256 + i % 256], 0x55) << i;
  }
  // The first sector's data CRC, 3B 29, follows its 512 bytes' cells.
  std::vector<std::uint8_t> cells = hfe_track_cells(0, 0, std::span(image).first(kTrackSideSize));
  std::vector<MfmSector> track_0 = scan_mfm_track(cells);
  Bytes crc_cells(cells.begin() + static_cast<std::ptrdiff_t>(track_0[0].data_cell + 512 * 16),
                  cells.begin() + static_cast<std::ptrdiff_t>(track_0[0].data_cell + 514 * 16));
  // The first clock cell of the CRC depends on the bit before it, the lowest bit of the sector's
  // last byte, so that bit has to be passed in for the cells to match.
  EXPECT_EQ(crc_cells, mfm_cells(Bytes{0x3B, 0x29}, (image[511] & 1) != 0));
}


TEST(HfeForm, V1AndV3FilesReadBackTheImageAndTakeAChangeInTheirCells) {
  const Bytes image = tagged_image();
  struct Case {
    const char* what;
    Bytes file;
    ImageLayout layout;
  };
  const Case cases[] = {
      {"v1 as written here", new_hfe(whole(image), false), ImageLayout::kHfe},
      {"v3 as written here", new_hfe(whole(image), true), ImageLayout::kHfeV3},
      {"v3 with opcodes in its gaps, gap 3 of 30 and a gap 4b", hfe_file(image, true), ImageLayout::kHfeV3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Read read = read_form(c.file, "disk.hfe");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.form.layout, c.layout);
    EXPECT_TRUE(read.image == image);
    EXPECT_TRUE(read.form.odd_tracks.empty());
    EXPECT_TRUE(read.form.damaged_sectors.empty());
    // Written back unchanged: the same file. Changed: only the bytes of the changed cylinder's
    // blocks differ, and the file reads as the changed image.
    Result<Bytes> same = written_back(c.file, "disk.hfe", image);
    ASSERT_TRUE(same) << same.failure().message;
    EXPECT_TRUE(*same == c.file);
    // Track 4 is side 0 of cylinder 4, and track 133 is side 1 of cylinder 5. The offsets are the
    // two ends of a sector, 0 and 511, where a changed bit can also alter the clock cell of the
    // field next to it: the last data bit decides the first clock of the CRC.
    Bytes changed = changed_at(changed_at(image, 4, 3, 0), 133, 10, 511);
    Result<Bytes> file = written_back(c.file, "disk.hfe", changed);
    ASSERT_TRUE(file) << file.failure().message;
    ASSERT_EQ(file->size(), c.file.size());
    for (std::size_t at = 0; at < file->size(); ++at) {
      if ((*file)[at] == c.file[at]) continue;
      std::size_t block = at / 512;
      // Side 0 owns the lower 256 bytes of a block and side 1 the upper, so a change that spilled
      // to the other side of the same cylinder fails here as well. Cylinder 4 covers blocks 198 to
      // 246.
      bool cylinder_4 = block >= 2 + 49 * 4 && block < 2 + 49 * 5 && at % 512 < 256;
      bool cylinder_5 = block >= 2 + 49 * 5 && block < 2 + 49 * 6 && at % 512 >= 256;
      ASSERT_TRUE(cylinder_4 || cylinder_5) << "byte " << at << " changed";
    }
    Read again = read_form(*file, "disk.hfe");
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_TRUE(again.image == changed);
    EXPECT_EQ(again.form.layout, c.layout);
    EXPECT_TRUE(again.form.damaged_sectors.empty());
  }
}

TEST(HfeForm, DamagedSectorsAreNamedReadAsTheyAreAndTheirTracksNeverWritten) {
  const Bytes image = tagged_image();
  const std::vector<TweakedSector> tweaks = {
      {3, 4, SectorTweak::kBadCrc}, {5, 1, SectorTweak::kNoData},   {6, 2, SectorTweak::kDeleted},
      {7, 3, SectorTweak::kBadIdCrc}, {130, 7, SectorTweak::kNoId}, {140, 5, SectorTweak::kWeak},
  };
  const Bytes file = hfe_file(image, true, tweaks);
  Read read = read_form(file, "bad.hfe");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.form.odd_tracks, (std::vector<TrackNumber>{3, 5, 6, 7, 130, 140}));
  // A sector whose ID fails its CRC counts as missing, since nothing reliable names it, while a
  // weak byte shows up as a data CRC error. The damage is listed by track and then sector, and the
  // comparison relies on that order.
  EXPECT_EQ(read.form.damaged_sectors,
            damage({{3, 4, SectorFault::kBadCrc}, {5, 1, SectorFault::kNoData}, {6, 2, SectorFault::kDeleted},
                    {7, 3, SectorFault::kMissing}, {130, 7, SectorFault::kMissing}, {140, 5, SectorFault::kBadCrc}}));
  // A sector read with a CRC error or a deleted mark reads as it is; one never read is zero.
  Bytes expected = image;
  // Only the three sectors with no usable ID or no data read as zeros. The ones with a bad data
  // CRC or a deleted mark must still match the image they were made from.
  for (auto [track, sector] : {std::pair{5, 1}, {7, 3}, {130, 7}})
    std::fill_n(&expected[sector_position(track, sector)], kSectorSize, 0);
  // The weak byte reads as 0 cells: its data bits are 0.
  for (std::size_t i = 0; i < kSectorSize; ++i) {
    // Bytes 99 and 100 are left out because the weak cells change what is read there; the rest of
    // the sector must still be the image's.
    if (i != 100 && i != 99) EXPECT_EQ(read.image[sector_position(140, 5) + i], image[sector_position(140, 5) + i]) << i;
  }
  // With the weak sector checked above, what was read of it is taken as expected, so that the next
  // line compares the whole image in one go.
  std::copy_n(&read.image[sector_position(140, 5)], kSectorSize, &expected[sector_position(140, 5)]);
  EXPECT_TRUE(read.image == expected);

  for (TrackNumber track : read.form.odd_tracks) {
    // Sector 9 is undamaged on these tracks, so the refusal comes from the track being odd and not
    // from the state of the sector that is changed.
    Result<Bytes> refused = written_back(file, "bad.hfe", changed_at(read.image, track, 9));
    ASSERT_FALSE(refused) << track;
    // The comma closes the number: without it, a message about track 50 would also satisfy the
    // search for track 5.
    EXPECT_NE(refused.failure().message.find("would write track " + std::to_string(track) + ","), std::string::npos);
  }
  // Track 4 is not odd. A damaged disk still takes changes on its whole tracks, and the reread
  // below shows that the damage elsewhere is carried over and not repaired.
  Result<Bytes> written = written_back(file, "bad.hfe", changed_at(read.image, 4, 9));
  ASSERT_TRUE(written) << written.failure().message;
  Read again = read_form(*written, "bad.hfe");
  EXPECT_TRUE(again.image == changed_at(read.image, 4, 9));
  EXPECT_EQ(again.form.odd_tracks, read.form.odd_tracks);
  EXPECT_EQ(again.form.damaged_sectors, read.form.damaged_sectors);
}

// A sector whose data field runs over the index into the start of the track is read there,
// and a change to it is refused when writing it would spoil the fields it overlaps.
TEST(HfeForm, AFieldRunningOverTheIndexIsReadAndNeverWrittenOverAnother) {
  const Bytes image = tagged_image();
  Bytes file = new_hfe(whole(image), false);
  Read plain = read_form(file, "a.hfe");
  ASSERT_TRUE(plain.ok);
  // Cylinder 0 side 0 turned so that its stream starts 200 bytes into the last sector's data.
  std::vector<std::uint8_t> cells = hfe_track_cells(0, 0, std::span(image).first(kTrackSideSize));
  // On cylinder 0 the ids run in order, so index 9 is sector 10. A byte is 16 cells, which makes
  // this the cell where its data byte 200 begins.
  std::size_t turn = scan_mfm_track(cells)[9].data_cell + 200 * 16;
  // After the turn the stream opens with bytes 200 to 511 of sector 10 and its CRC, while its ID
  // and first 200 bytes stand at the very end. A reader that stopped at the end of the stream
  // would lose the sector.
  std::rotate(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(turn), cells.end());
  std::vector<HfeCylinder> cylinders(80);
  for (int cylinder = 0; cylinder < 80; ++cylinder)
    for (int side = 0; side < 2; ++side)
      cylinders[static_cast<std::size_t>(cylinder)][static_cast<std::size_t>(side)] =
          cylinder == 0 && side == 0 ? pack_cells(cells)
                                     : pack_cells(hfe_track_cells(cylinder, side,
                                                                  std::span(image).subspan(sector_position(side ? 128 + cylinder : cylinder, 1), kTrackSideSize)));
  file = hfe_from_streams(cylinders, false);
  Read turned = read_form(file, "a.hfe");
  ASSERT_TRUE(turned.ok) << turned.error;
  EXPECT_TRUE(turned.image == image);
  EXPECT_TRUE(turned.form.odd_tracks.empty());
  // Byte 500 is past the turn, 300 bytes into the stream, while the sector's ID is near its end:
  // the write has to follow the data, and the CRC after it, across the index.
  Result<Bytes> written = written_back(file, "a.hfe", changed_at(image, 0, 10, 500));
  ASSERT_TRUE(written) << written.failure().message;
  EXPECT_TRUE(read_form(*written, "a.hfe").image == changed_at(image, 0, 10, 500));
}

TEST(HfeForm, BadFilesAreRefusedWithTheReason) {
  const Bytes image = tagged_image();
  const Bytes file = new_hfe(whole(image), false);
  const Bytes v3 = new_hfe(whole(image), true);
  auto patched = [](Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> values) {
    for (std::uint8_t v : values) bytes.at(at++) = v;
    return bytes;
  };
  // One more cylinder, holding cylinder 0's track.
  std::vector<HfeCylinder> more(81);
  // The sectors of each track carry their own cylinder number, so those of cylinder 80 are proper
  // sectors and are refused for lack of room, not passed over as foreign.
  for (int cylinder = 0; cylinder < 81; ++cylinder)
    for (int side = 0; side < 2; ++side)
      more[static_cast<std::size_t>(cylinder)][static_cast<std::size_t>(side)] =
          pack_cells(hfe_track_cells(cylinder, side, std::span(image).first(kTrackSideSize)));
  struct Case {
    const char* what;
    Bytes file;
    std::string error;
  };
  // Cutting 30000 bytes leaves 1978064. Cylinder 79 is gone, and cylinder 78, which starts at
  // block 3824 (byte 1957888) and needs 25088 bytes, is the first whose data runs out, so it is
  // the one named. The opcode case uses that a v3 opcode begins with four 1 cells, which MFM data
  // cannot hold: 0x6F, first cell in bit 0, reads 1111 0110.
  const Case cases[] = {
      {"cut short in its header", Bytes(file.begin(), file.begin() + 300), "HFE header is cut short"},
      {"of revision 2", patched(file, 8, {2}), "format revision 2"},
      {"of 3 sides", patched(file, 10, {3}), "3 sides"},
      {"with its track list past the end", patched(file, 0x12, {0xFF, 0xFF}), "track list lies past the end"},
      {"cut short in its tracks", Bytes(file.begin(), file.end() - 30000), "points past the end of the file (cylinder 78)"},
      {"with an opcode no v3 has", patched(v3, 0x400 + 100, {0x6F}), "opcode this does not know"},
      {"with data on cylinder 80", hfe_from_streams(more, false), "data on cylinder 80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Read read = read_form(c.file, "bad.hfe");
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
  }
  // A file whose tracks hold no sector is read: all of it is missing, track by track.
  Read empty = read_form(hfe_from_streams(std::vector<HfeCylinder>(80), false), "empty.hfe");
  ASSERT_TRUE(empty.ok) << empty.error;
  // 80 cylinders of two sides are 160 tracks, with 1600 sectors missing. The texts fold ten
  // missing sectors into one line for the track, which gives 160 again.
  EXPECT_EQ(empty.form.odd_tracks.size(), 160u);
  EXPECT_EQ(empty.form.damaged_sectors.size(), 1600u);
  EXPECT_EQ(damage_texts(empty.form.damaged_sectors).size(), 160u);
}

// --- Teledisk ---------------------------------------------------------------------------------

TEST(Td0Form, TheSmallVectorsReadByteForByteNormalAndAdvanced) {
  const Bytes tiny = tiny_td0();
  const Bytes advanced = tiny_advanced_td0();
  ASSERT_EQ(tiny.size(), 193u);
  ASSERT_EQ(advanced.size(), 200u);
  // The advanced body expands to the normal one (and perhaps a few bytes past its end).
  Result<Bytes> body = td0_expand(std::span(advanced).subspan(12), 1 << 20);
  ASSERT_TRUE(body) << body.failure().message;
  // The 12-byte header is not packed even in an advanced file, so both sides leave it out: 193 -
  // 12 = 181 bytes must come back.
  ASSERT_GE(body->size(), tiny.size() - 12);
  EXPECT_TRUE(std::equal(tiny.begin() + 12, tiny.end(), body->begin()));

  Bytes sector_1(128), sector_2, sector_3 = {'P', 'A', 'T', 'T', 'E', 'R', 'N', '!'};
  for (int i = 0; i < 128; ++i) sector_1[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 64; ++i) sector_2.insert(sector_2.end(), {0xE5, 0x00});
  sector_3.resize(128, 0x4E);
  // These are the low bytes that the sector headers store, worked out on the expanded data and not
  // on the block as packed.
  EXPECT_EQ(teledisk_crc(sector_1) & 0xFF, 0x4C);
  EXPECT_EQ(teledisk_crc(sector_2) & 0xFF, 0x56);
  EXPECT_EQ(teledisk_crc(sector_3) & 0xFF, 0xDF);
  for (const Bytes* file : {&tiny, &advanced}) {
    SCOPED_TRACE(file == &tiny ? "normal" : "advanced");
    Read read = read_form(*file, "tiny.td0");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.form.layout, ImageLayout::kTd0);
    // Three 128-byte sectors on cylinder 0 side 0 of a one-sided file: the rest is missing.
    Bytes expected(kImageSize, 0);
    // A short sector lands at the start of its 512-byte place, and the 384 bytes behind it stay
    // zero. Its size makes the track odd, but the sector itself is not reported as damaged.
    for (auto [id, data] : {std::pair{1, &sector_1}, {2, &sector_2}, {3, &sector_3}})
      std::copy(data->begin(), data->end(), expected.begin() + static_cast<std::ptrdiff_t>(sector_position(0, id)));
    EXPECT_TRUE(read.image == expected);
    std::vector<SectorDamage> missing;
    for (SectorNumber sector = 4; sector <= 10; ++sector) missing.push_back({0, sector, SectorFault::kMissing});
    add_missing_tracks(missing, 1, 79);
    add_missing_tracks(missing, 128, 207);
    EXPECT_EQ(read.form.damaged_sectors, missing);
    // Track 0 counts too: it holds three sectors of 128 bytes, not ten of 512.
    EXPECT_EQ(read.form.odd_tracks.size(), 160u);
  }
}

TEST(Td0Form, AFileOfTheDiskReadsBackTheImageInEachForm) {
  const Bytes image = tagged_image();
  const Bytes normal = td0_file(image);
  // "TD" opens a normal file; the last two bytes are the check of the ten before them, low byte
  // first.
  EXPECT_EQ(Bytes(normal.begin(), normal.begin() + 12), hex("544400c61500030000027804"));
  // The 12-byte header and a 4-byte track header come first. The sector header is cylinder 0, head
  // 0, id 1, size code 2 (128 << 2 = 512 bytes), no flags, and the check's low byte.
  EXPECT_EQ(Bytes(normal.begin() + 16, normal.begin() + 22), hex("00000102000d"));
  EXPECT_EQ(Bytes(normal.end() - 4, normal.end()), hex("ffffff34"));
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"normal", normal},
      {"advanced, with a comment", td0_file(image, true, "Hello TD0")},
      {"as written here", new_td0(whole(image))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Read read = read_form(c.file, "disk.td0");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.form.layout, ImageLayout::kTd0);
    EXPECT_TRUE(read.image == image);
    EXPECT_TRUE(read.form.odd_tracks.empty());
    EXPECT_TRUE(read.form.damaged_sectors.empty());
    Result<Bytes> same = written_back(c.file, "disk.td0", image);
    ASSERT_TRUE(same);
    EXPECT_TRUE(*same == c.file);
    Bytes changed = changed_at(changed_at(image, 10, 2), 200, 7, 0);
    Result<Bytes> file = written_back(c.file, "disk.td0", changed);
    ASSERT_TRUE(file) << file.failure().message;
    // The first letter tells a normal file from an advanced one, so a file that came packed has to
    // be packed again after a change.
    EXPECT_EQ((*file)[0], c.file[0]) << "packed as it was, or not";
    Read again = read_form(*file, "disk.td0");
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_TRUE(again.image == changed);
  }
}

TEST(Td0Form, EverySectorRecordKindIsReadAsItSays) {
  const Bytes image = tagged_image();
  const std::vector<TweakedSector> tweaks = {
      {1, 1, SectorTweak::kBadCrc},       {2, 2, SectorTweak::kWrongCheck}, {3, 3, SectorTweak::kNoData},
      {4, 4, SectorTweak::kNotAllocated}, {5, 5, SectorTweak::kDeleted},    {6, 6, SectorTweak::kNoId},
      {7, 7, SectorTweak::kDuplicate},    {8, 8, SectorTweak::kMadeUpId},
  };
  for (bool advanced : {false, true}) {
    SCOPED_TRACE(advanced ? "advanced" : "normal");
    const Bytes file = td0_file(image, advanced, "", tweaks);
    Read read = read_form(file, "kinds.td0");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.form.odd_tracks, (std::vector<TrackNumber>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Tracks 7 and 8 are odd yet absent from this list: a repeated sector or one with a made-up ID
    // costs the image nothing, as its ten sectors are still found.
    EXPECT_EQ(read.form.damaged_sectors,
              damage({{1, 1, SectorFault::kBadCrc}, {2, 2, SectorFault::kBadCrc}, {3, 3, SectorFault::kNoData},
                      {4, 4, SectorFault::kNoData}, {5, 5, SectorFault::kDeleted}, {6, 6, SectorFault::kMissing}}));
    Bytes expected = image;
    for (auto [track, sector] : {std::pair{3, 3}, {4, 4}, {6, 6}})
      std::fill_n(&expected[sector_position(track, sector)], kSectorSize, 0);
    EXPECT_TRUE(read.image == expected) << "the first copy of a repeated sector is read";
    // Track 7 has no damaged sector, so this shows that an extra record alone is enough to keep a
    // track from being written.
    Result<Bytes> refused = written_back(file, "kinds.td0", changed_at(expected, 7, 1));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.failure().message.find("track 7,"), std::string::npos);
    Result<Bytes> written = written_back(file, "kinds.td0", changed_at(expected, 9, 1));
    ASSERT_TRUE(written) << written.failure().message;
    Read again = read_form(*written, "kinds.td0");
    EXPECT_TRUE(again.image == changed_at(expected, 9, 1));
    EXPECT_EQ(again.form.damaged_sectors, read.form.damaged_sectors);
  }
}

TEST(Td0Form, DataBlocksOfEachMethodExpandToTheirSector) {
  Bytes tag(16, 'T');
  // The length 0x17 = 23 counts the method byte and what follows. Entry 00 10 holds 16 literal
  // bytes; entry 01 F8 repeats the pair 6D 6D 248 times, 496 bytes, which together fill the 512.
  Bytes block_2 = concat({hex("1700020010"), tag, hex("01f86d6d")});
  Bytes run = tag;
  run.resize(512, 0x6D);
  struct Case {
    const char* what;
    Bytes block;
    std::size_t size;
    std::optional<Bytes> data;  // none: refused
  };
  // A block is a length, low byte first, a method and its data; the length counts the method byte,
  // so raw data of 512 bytes has 01 02 = 513. Method 1 gives a count and a two-byte pattern: 00 01
  // is 256 pairs. The refused cases show that data must fill the sector exactly, as the same 512
  // bytes are turned down for 1024 and for 256.
  const Case cases[] = {
      {"raw", concat({hex("0102"), Bytes{0}, pattern_bytes(512, 3)}), 512, pattern_bytes(512, 3)},
      {"one pattern", hex("05000100010000"), 512, Bytes(512, 0)},
      {"two patterns", hex("0900018000414280004344"), 512, [] {
         Bytes b;
         for (int i = 0; i < 128; ++i) b.insert(b.end(), {0x41, 0x42});
         for (int i = 0; i < 128; ++i) b.insert(b.end(), {0x43, 0x44});
         return b;
       }()},
      {"literals then a run", block_2, 512, run},
      {"a run of 4-byte blocks", hex("070002028001020304"), 512, [] {
         Bytes b;
         for (int i = 0; i < 128; ++i) b.insert(b.end(), {1, 2, 3, 4});
         return b;
       }()},
      {"too short", hex("05000100010000"), 1024, std::nullopt},
      {"too long", hex("05000100010000"), 256, std::nullopt},
      {"cut in an entry", hex("03000100ff"), 512, std::nullopt},
      {"of method 3", hex("020003"), 512, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<Bytes> data = td0_block_data(c.block, c.size);
    if (!c.data) {
      EXPECT_FALSE(data);
      continue;
    }
    ASSERT_TRUE(data) << data.failure().message;
    EXPECT_TRUE(*data == *c.data);
  }
}

TEST(Td0Compression, PackedBytesExpandToThemselves) {
  // The seed is fixed, so each run packs the same bytes and a failure can be repeated.
  std::mt19937 random(7);
  std::vector<Bytes> inputs = {Bytes{}, Bytes{0x41}, Bytes(100000, 0), pattern_bytes(70000, 5), tagged_image()};
  // Random bytes hardly repeat and so test literals, while the word list below is full of repeats
  // at varying distances. With the empty input, the single byte and the long runs they cover the
  // ends of the method.
  Bytes noise(60000);
  for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random());
  inputs.push_back(noise);
  Bytes words;
  const char* vocabulary[] = {"disk ", "track ", "sector ", "the ", "of ", "\r\n"};
  for (int i = 0; i < 20000; ++i) {
    std::string word = vocabulary[random() % 6];
    words.insert(words.end(), word.begin(), word.end());
  }
  inputs.push_back(words);
  for (const Bytes& input : inputs) {
    Bytes packed = td0_pack(input);
    Result<Bytes> back = td0_expand(packed, kMostTrackFileBytes);
    ASSERT_TRUE(back) << back.failure().message;
    // An expanded stream may be longer than its input, because its bits are padded to a whole byte
    // and the padding can decode to more. Callers must go by the records inside and not by the
    // expanded length, so the inputs are compared as a prefix.
    ASSERT_GE(back->size(), input.size());
    EXPECT_TRUE(std::equal(input.begin(), input.end(), back->begin())) << input.size();
    EXPECT_LE(back->size() - input.size(), 16u) << "only the last byte's padding decodes past the end";
  }
  // Expanding stops at the limit.
  Result<Bytes> bounded = td0_expand(td0_pack(Bytes(100000, 0)), 4096);
  ASSERT_FALSE(bounded);
  EXPECT_NE(bounded.failure().message.find("expands to more than"), std::string::npos);
}

TEST(Td0Form, BadFilesAreRefusedWithTheReason) {
  const Bytes image = tagged_image();
  const Bytes file = td0_file(image, false, "Hello TD0");
  // Renews the header's check after the change. Without that the file would no longer count as
  // Teledisk at all, and the refusal under test would not be reached.
  auto with_header = [](Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    std::uint16_t crc = teledisk_crc(std::span(bytes).first(10));
    bytes[10] = static_cast<std::uint8_t>(crc);
    bytes[11] = static_cast<std::uint8_t>(crc >> 8);
    return bytes;
  };
  // Leaves the checks as they were, which is what the cases about a failed check need.
  auto patched = [](Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
  };
  // The 12-byte file header, the 10-byte comment header and the nine letters of "Hello TD0": the
  // first track header is at 31.
  const std::size_t track_0 = 12 + 10 + 9;  // after the comment
  // One more track, on cylinder 80.
  Bytes beyond(file.begin(), file.end() - 4);
  Bytes extra = {1, 80, 0};
  // The check covers the three bytes already in place (one sector, cylinder 80, head 0), so it has
  // to be worked out before anything else is appended.
  extra.push_back(static_cast<std::uint8_t>(teledisk_crc(extra)));
  extra.insert(extra.end(), {80, 0, 1, 2, 0, static_cast<std::uint8_t>(teledisk_crc(Bytes(512, 0)))});
  // A block of five bytes: method 1, 256 times the pair 00 00, which makes the 512 zeros that the
  // check above was taken over.
  extra.insert(extra.end(), {5, 0, 1, 0, 1, 0, 0});
  beyond = concat({beyond, extra, hex("ffffff34")});
  struct Case {
    const char* what;
    Bytes file;
    std::string error;
  };
  // track_0 + 3 is the check byte of the first track header, which is 88 for ten sectors on
  // cylinder 0 head 0, so 01 cannot pass. track_0 + 4 + 6 + 2 steps over the track header, the
  // sector header and the block's length to its method byte.
  const Case cases[] = {
      {"the second of a set", with_header(file, 2, 1), "part 2 of a set"},
      {"with a comment that fails its check", patched(file, 12 + 10, 'J'), "comment fails its check"},
      {"with a track header that fails its check", patched(file, track_0 + 3, 0x01), "cylinder 0 head 0 fails its check"},
      {"cut short", Bytes(file.begin(), file.begin() + 5000), "cut short"},
      {"without its end", Bytes(file.begin(), file.end() - 4), "cut short before its end"},
      {"with a sector of method 3", patched(file, track_0 + 4 + 6 + 2, 3), "method 3"},
      {"with data on cylinder 80", beyond, "data on cylinder 80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Read read = read_form(c.file, "bad.td0");
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
  }
  // A header that fails its check is no Teledisk header at all.
  EXPECT_FALSE(starts_td0(patched(file, 11, 0)));
  EXPECT_TRUE(starts_td0(file));
}

// --- ImageDisk --------------------------------------------------------------------------------

// On track 0, sectors 1 to 9 carry record types 0 to 8.
int every_type(TrackNumber track, SectorNumber sector) { return track == 0 && sector <= 9 ? sector - 1 : -1; }

TEST(ImdForm, EveryRecordTypeIsReadAsItSays) {
  const Bytes image = tagged_image();
  const Bytes file = imd_file(image, every_type, true);
  Read read = read_form(file, "types.imd");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.form.layout, ImageLayout::kImd);
  EXPECT_TRUE(read.image == imd_expected(image, every_type));
  EXPECT_EQ(read.form.odd_tracks, (std::vector<TrackNumber>{0}));
  // Types 1 and 2 (sectors 2 and 3) are plain good data and are not listed. Types 7 and 8 carry
  // both a deleted mark and an error; a sector has one fault here, and the error is the one
  // reported. Even types from 2 up are the compressed twins of the types before them.
  EXPECT_EQ(read.form.damaged_sectors,
            damage({{0, 1, SectorFault::kNoData}, {0, 4, SectorFault::kDeleted}, {0, 5, SectorFault::kDeleted},
                    {0, 6, SectorFault::kBadCrc}, {0, 7, SectorFault::kBadCrc}, {0, 8, SectorFault::kBadCrc},
                    {0, 9, SectorFault::kBadCrc}}));
  // A compressed record reads as its byte repeated: sector 3 (type 2) of cylinder 0 holds E5.
  EXPECT_TRUE(std::all_of(&read.image[sector_position(0, 3)], &read.image[sector_position(0, 3)] + kSectorSize,
                          [](std::uint8_t b) { return b == 0xE5; }));
}

TEST(ImdForm, FilesReadBackTheImageAndTakeAChangeInItsRecordsAlone) {
  const Bytes image = tagged_image();
  const Bytes file = imd_file(image);
  // The text header ends at the first 1A byte. The track that follows is mode 5, cylinder 0, head
  // 0, 0A = ten sectors, size code 2, then the map of sector ids, of which the first five are
  // checked.
  const std::size_t end = static_cast<std::size_t>(std::find(file.begin(), file.end(), 0x1A) - file.begin());
  EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(end), file.begin() + static_cast<std::ptrdiff_t>(end + 11)),
            hex("1a0500000a020102030405"));
  for (const Bytes& one : {file, new_imd(whole(image)), imd_file(image, {}, true)}) {
    Read read = read_form(one, "disk.imd");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(read.image == image);
    EXPECT_TRUE(read.form.damaged_sectors.empty());
    Result<Bytes> same = written_back(one, "disk.imd", image);
    ASSERT_TRUE(same);
    EXPECT_TRUE(*same == one);
  }
  // Sector 2 of track 0 is all 00, a record of type 2: changed, it becomes type 1, and every
  // other byte of the file stays where it was relative to it.
  Bytes changed = changed_at(image, 0, 2, 7);
  Result<Bytes> written = written_back(file, "disk.imd", changed);
  ASSERT_TRUE(written) << written.failure().message;
  // A type 2 record is two bytes, its type and the byte to repeat; type 1 is its type and 512
  // bytes. 513 - 2 = 511 more.
  ASSERT_EQ(written->size(), file.size() + 511);
  // The first byte that differs is the record's type, since nothing before it may change. The size
  // was asserted first, so the scan cannot run past the end of the written file.
  std::size_t record = 0;
  while (record < file.size() && file[record] == (*written)[record]) ++record;
  EXPECT_EQ(file[record], 2);
  EXPECT_EQ((*written)[record], 1);
  // The rest is compared from behind the record in both files: two bytes on in the old one, 513 in
  // the new.
  EXPECT_TRUE(std::equal(file.begin() + static_cast<std::ptrdiff_t>(record + 2), file.end(),
                         written->begin() + static_cast<std::ptrdiff_t>(record + 1 + 512)));
  EXPECT_TRUE(read_form(*written, "disk.imd").image == changed);
}

TEST(ImdForm, BadFilesAreRefusedWithTheReason) {
  const Bytes image = tagged_image();
  const Bytes file = imd_file(image);
  // One past the 1A, the first byte of the first track header.
  const std::size_t track_0 = static_cast<std::size_t>(std::find(file.begin(), file.end(), 0x1A) - file.begin()) + 1;
  auto patched = [](Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
  };
  // One more track, on cylinder 80: one sector of zeros.
  Bytes beyond = concat({file, hex("05500001020102" "00")});
  struct Case {
    const char* what;
    Bytes file;
    std::string error;
  };
  // A track header is five bytes (mode, cylinder, head, sector count, size code) and here a map of
  // ten ids follows, so track_0 + 5 + 10 is the type byte of the first record. The first case
  // stops just before the 1A.
  const Case cases[] = {
      {"with no end to its header", Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(track_0 - 1)), "does not end"},
      {"of mode 6", patched(file, track_0, 6), "mode 6"},
      {"of size code 7", patched(file, track_0 + 4, 7), "size code 7"},
      {"with a record of type 9", patched(file, track_0 + 5 + 10, 9), "type 9"},
      {"cut short", Bytes(file.begin(), file.end() - 100), "cut short"},
      {"with data on cylinder 80", beyond, "data on cylinder 80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Read read = read_form(c.file, "bad.imd");
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
  }
  // A track whose map gives its sectors another cylinder: none of them is placed, and the
  // track is missing.
  Read other = read_form(patched(imd_file(image, {}, true), track_0 + 5 + 10, 5), "maps.imd");
  // With the extra maps in the file, the byte behind the ids is the first entry of the cylinder
  // map. Set to 5, it makes sector 1 claim cylinder 5, so the sector is not placed on track 0 and
  // the first finding names that sector.
  ASSERT_TRUE(other.ok) << other.error;
  EXPECT_EQ(other.form.odd_tracks, (std::vector<TrackNumber>{0}));
  EXPECT_EQ(damage_texts(other.form.damaged_sectors).front().text,
            "track 0 sector 1 is missing from the file: it reads as zero");
}

// --- As every command reads them: by content, in a container, in the form asked for --------

TEST(TrackFormsReader, AreTakenByContentInsideContainersAndInTheFormAskedFor) {
  const Bytes image = tagged_image();
  const Bytes changed = changed_at(image, 150, 4);
  for (const char* name : {"a.hfe", "a.hfe.gz", "a.td0", "a.td0.gz", "a.imd", "a.imd.zip", "a.hfe.zip"}) {
    SCOPED_TRACE(name);
    // The name decides the layout and container only when a file is made. The reading below goes
    // by another name, whose ending says neither.
    ImageForm form = form_of_name(name);
    Bytes file = encode_new_image(whole(image), form, name);
    // Named as any other file: the content says what it is.
    Read read = read_form(file, "renamed.dsk");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.form.layout, form.layout);
    EXPECT_EQ(read.form.container, form.container);
    EXPECT_TRUE(read.image == image);
    // A change has to go back through the container as well, so the reread checks that a gzip or
    // zip file is still one.
    Result<Bytes> written = written_back(file, "renamed.dsk", changed);
    ASSERT_TRUE(written) << written.failure().message;
    Read again = read_form(*written, "renamed.dsk");
    EXPECT_TRUE(again.image == changed);
    EXPECT_EQ(again.form.layout, form.layout);
    EXPECT_EQ(again.form.container, form.container);
  }
  ImageReader reader;
  // The form has to be asked for before opening, as it is open_bytes that refuses a file of
  // another form.
  reader.ask_layout(ImageLayout::kHfeV3);
  Status opened = reader.open_bytes(new_hfe(whole(image), false), "a.hfe", std::nullopt);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.failure().message, "the file is not in the form asked for (hfe3): it is hfe");
  EXPECT_EQ(layout_names_text(), "plain, img, sad, edsk, dsk, hfe, hfe3, td0 or imd");
  for (const char* name : {"hfe", "hfe3", "td0", "imd"}) EXPECT_EQ(layout_name(*layout_named(name)), std::string(name));
  // The endings are matched without regard to case, behind a directory, and with .gz after them.
  EXPECT_TRUE(is_image_member_name("games/disk.HFE") && is_image_member_name("a.td0.gz") && is_image_member_name("b.imd"));
}

// A plain image whose first entry spells a track form's signature is plain unless it is one.
TEST(TrackFormsReader, APlainImageSpellingASignatureIsStillPlain) {
  Bytes image = tagged_image();
  // Eight bytes without the closing zero, written over the first bytes of the image. The signature
  // alone must not decide, since the rest does not read as an HFE file.
  std::memcpy(image.data(), "HXCPICFE", 8);
  Read read = read_form(image, "sig.dsk");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.form.layout, ImageLayout::kPlain);
  // Four bytes go over the earlier eight, so the image now begins "IMD ICFE".
  std::memcpy(image.data(), "IMD ", 4);
  Read imd = read_form(image, "sig.dsk");
  ASSERT_TRUE(imd.ok) << imd.error;
  EXPECT_EQ(imd.form.layout, ImageLayout::kPlain);
}

}  // namespace
