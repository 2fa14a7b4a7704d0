// Reading the part of an image a command needs: which ranges are read, and that nothing of
// an image read before shows through.
#include "fs/image_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

#include "fs/chain.h"
#include "fs/directory.h"
#include "fs/entry_fields.h"
#include "fs/file_data.h"
#include "fs/layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

namespace {

struct Read {
  std::uint64_t offset;
  std::size_t size;
  bool operator==(const Read&) const = default;
};

// An image file held in memory that records every read asked of it and refuses each from the
// fail_from'th on (counting from 0), as an unreadable disk would.
class RecordingFile : public FileReader {
 public:
  RecordingFile(Bytes bytes, std::vector<Read>& reads, std::size_t fail_from = SIZE_MAX)
      : bytes_(std::move(bytes)), reads_(reads), fail_from_(fail_from) {}
  std::uint64_t size() const override { return bytes_.size(); }
  Status read(std::uint64_t offset, std::span<std::uint8_t> into) override {
    reads_.push_back(Read{offset, into.size()});
    if (reads_.size() > fail_from_ || offset > bytes_.size() || into.size() > bytes_.size() - offset)
      return fail("cannot read: the disk is unreadable");
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
    return {};
  }
  void close() override {}
  Status reopen() override { return {}; }

 private:
  Bytes bytes_;
  std::vector<Read>& reads_;
  std::size_t fail_from_;
};

Status open_recorded(ImageReader& image, const Bytes& file, std::vector<Read>& reads,
                     std::size_t fail_from = SIZE_MAX) {
  return image.open(std::make_unique<RecordingFile>(file, reads, fail_from), "image.dsk",
                    std::nullopt);
}

std::vector<Read> directory_reads(int tracks) {
  std::vector<Read> reads;
  for (int track = 0; track < tracks; ++track) reads.push_back(Read{track * kCylinderSize, kTrackSideSize});
  return reads;
}

constexpr Read kBootSectorRead{4 * kCylinderSize, kSectorSize};

// A whole image is read as its first track side, which tells its form, and then the rest.
const std::vector<Read> kWholeReads = {{0, kTrackSideSize}, {kTrackSideSize, kImageSize - kTrackSideSize}};

// The image as a reader must leave it: the bytes read, zero elsewhere.
Bytes expected_block(const Bytes& file, const std::vector<Read>& reads) {
  Bytes block(kImageSize, 0);
  for (const Read& read : reads)
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(read.offset), read.size,
                block.begin() + static_cast<std::ptrdiff_t>(read.offset));
  return block;
}

Bytes block_of(const DiskImage& disk) { return Bytes(disk.bytes.get(), disk.bytes.get() + kImageSize); }

TEST(ImagePartReader, ReadsTheDirectoryTracksTheFirstSlotNamesAndNothingElseShowsThrough) {
  struct Case {
    const char* what;
    std::uint8_t kind;
    bool bdos;
    int tracks;
  };
  const Case cases[] = {
      {"SAMDOS", kSamdosKind, false, 4},
      {"MasterDos, 4 tracks", 0, false, 4},
      {"MasterDos, 5 tracks", 1, false, 5},
      {"MasterDos, 39 tracks", 35, false, 39},
      {"MasterDos asking for more than the disk", 200, false, 80},
      {"BDOS, whatever byte 255 says", 35, true, 4},
  };
  DiskImage disk;
  ImagePartReader reader;
  std::uint32_t seed = 1;
  // One block for the whole sequence: every case follows images that filled more of it.
  for (ImagePart part : {ImagePart::kWhole, ImagePart::kDirectory, ImagePart::kDirectoryAndBoot,
                         ImagePart::kDirectory}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + std::string(" part ") + std::to_string(static_cast<int>(part)));
      Bytes file = marked_image(c.kind, c.bdos, seed++);
      std::vector<Read> reads;
      ImageReader image;
      ASSERT_TRUE(open_recorded(image, file, reads));
      Status read = reader.read(image, part, disk);
      ASSERT_TRUE(read) << read.failure().message;
      std::vector<Read> expected = directory_reads(c.tracks);
      if (part == ImagePart::kWhole) expected = kWholeReads;
      if (part == ImagePart::kDirectoryAndBoot && c.tracks == 4) expected.push_back(kBootSectorRead);
      // A part of an image is followed by the look at its order: at most two sectors more,
      // none of them among the bytes read already, wherever the first entry says the
      // directory ends.
      if (part != ImagePart::kWhole && reads.size() > expected.size() &&
          reads.size() <= expected.size() + 2) {
        for (std::size_t look = expected.size(); look < reads.size(); ++look) {
          EXPECT_EQ(reads[look].size, static_cast<std::size_t>(kSectorSize));
          EXPECT_LE(reads[look].offset + kSectorSize, kImageSize);
          for (const Read& before : expected)
            EXPECT_FALSE(before.offset <= reads[look].offset &&
                         reads[look].offset < before.offset + before.size)
                << reads[look].offset << " was read already";
        }
        reads.resize(expected.size());
      }
      EXPECT_EQ(reads, expected);
      Bytes block = block_of(disk), want = expected_block(file, expected);
      auto differ = std::mismatch(block.begin(), block.end(), want.begin());
      EXPECT_TRUE(differ.first == block.end()) << "first wrong byte at " << (differ.first - block.begin());
      EXPECT_TRUE(disk.loaded && disk.recognise_bdos && !disk.unsaved);
    }
  }
}

TEST(ImagePartReader, AReadThatFailsPartWayIsRefusedAndClearedBeforeTheNextImage) {
  DiskImage disk;
  ImagePartReader reader;
  const Bytes good = marked_image(2, false, 7);
  for (ImagePart part : {ImagePart::kDirectory, ImagePart::kWhole}) {
    // The third track (or, of a whole image, the rest after the first track) cannot be read.
    std::vector<Read> reads;
    ImageReader failing;
    ASSERT_TRUE(open_recorded(failing, good, reads, part == ImagePart::kWhole ? 1 : 2));
    Status read = reader.read(failing, part, disk);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.failure().message, "cannot read: the disk is unreadable");
    EXPECT_FALSE(disk.loaded);
  }
  const std::uint8_t* block = disk.bytes.get();
  std::vector<Read> reads;
  ImageReader other;
  Bytes samdos = marked_image(kSamdosKind, false, 8);
  ASSERT_TRUE(open_recorded(other, samdos, reads));
  ASSERT_TRUE(reader.read(other, ImagePart::kDirectory, disk));
  EXPECT_TRUE(block_of(disk) == expected_block(samdos, directory_reads(4)));
  EXPECT_EQ(disk.bytes.get(), block) << "one block for the whole batch";
}

}  // namespace

namespace {

// Random images with files, some of their chains damaged (links to sectors no map names, to
// the directory, back into the chain, off the disk) and some maps changed: every in-use file's
// data and the fault of its chain read from the files' sectors alone as from the whole image.
TEST(ImagePartReader, TheFilesSectorsGiveEveryFileAsTheWholeImageDoes) {
  std::mt19937 random(2027);
  DiskImage whole, part;
  ImagePartReader whole_reader, part_reader;
  for (int round = 0; round < 60; ++round) {
    FixtureImage fixture;
    int files = 1 + static_cast<int>(random() % 20);
    for (int file = 0; file < files; ++file)
      fixture.store("F" + std::to_string(file), pattern_bytes(1 + random() % 5000, random()));
    // And one on side 1 of the directory's cylinders, which lies between its tracks.
    fixture.add_file(files, "SIDE1", pattern_bytes(1200, random()), {{129, 3}, {128, 9}, {131, 1}});
    // The files lie from track 4 on; a damaged link leads anywhere, mostly where no file is.
    auto anywhere = [&]() -> std::pair<TrackNumber, SectorNumber> {
      int track = static_cast<int>(random() % 168);
      return {track < 80 ? track : track + 48, static_cast<int>(random() % 12)};
    };
    for (int damage = static_cast<int>(random() % 8); damage > 0; --damage) {
      std::pair<TrackNumber, SectorNumber> sector{static_cast<int>(4 + random() % 20), static_cast<int>(1 + random() % 10)};
      std::pair<TrackNumber, SectorNumber> to = anywhere();
      std::span<std::uint8_t> bytes = fixture.sector_data(sector);
      bytes[kLinkTrack] = static_cast<std::uint8_t>(to.first);
      bytes[kLinkSector] = static_cast<std::uint8_t>(to.second);
      // A sector reached outside the maps links on, as a chain run astray does.
      if (is_sector(to.first, to.second)) {
        std::pair<TrackNumber, SectorNumber> next = anywhere();
        fixture.sector_data(to)[kLinkTrack] = static_cast<std::uint8_t>(next.first);
        fixture.sector_data(to)[kLinkSector] = static_cast<std::uint8_t>(next.second);
      }
    }
    if (random() % 3 == 0)
      fixture.set_map_bit(static_cast<int>(random() % static_cast<unsigned>(files)),
                          {static_cast<int>(4 + random() % 76), static_cast<int>(1 + random() % 10)},
                          random() % 2 == 0);
    Bytes file = fixture.bytes();
    std::vector<Read> whole_reads, part_reads;
    ImageReader whole_image, part_image;
    ASSERT_TRUE(open_recorded(whole_image, file, whole_reads));
    ASSERT_TRUE(open_recorded(part_image, file, part_reads));
    ASSERT_TRUE(whole_reader.read(whole_image, ImagePart::kWhole, whole));
    ASSERT_TRUE(part_reader.read(part_image, ImagePart::kFiles, part));
    for (int index = 0; index < slot_count(whole); ++index) {
      EntryView entry = directory_slot(std::as_const(whole), index);
      if (entry_status(entry) == kStatusFree) continue;
      ChainData from_whole = read_file_chain(whole, entry);
      ChainData from_part = read_file_chain(part, directory_slot(std::as_const(part), index));
      EXPECT_EQ(from_part.data, from_whole.data) << "round " << round << " slot " << index;
      EXPECT_EQ(from_part.fault.has_value(), from_whole.fault.has_value()) << "round " << round;
      if (from_part.fault && from_whole.fault)
        EXPECT_EQ(chain_fault_text(*from_part.fault), chain_fault_text(*from_whole.fault)) << "round " << round;
    }
  }
}

}  // namespace
