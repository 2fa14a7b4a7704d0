// The part of each host file a command of a batch reads, and the host files that are no image.
#include "cli/batches.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cli/command_table.h"
#include "cli/image_files.h"
#include "fs/layout.h"
#include "tests/support/host_fakes.h"
#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

namespace {

std::vector<ReadRecord> directory_reads(int tracks) {
  std::vector<ReadRecord> reads;
  for (int track = 0; track < tracks; ++track)
    reads.push_back(ReadRecord{track * kCylinderSize, kTrackSideSize});
  return reads;
}

constexpr ReadRecord kBootSectorRead{4 * kCylinderSize, kSectorSize};

// A whole image is read as its first track side, which tells its form, and then the rest.
const std::vector<ReadRecord> kWholeReads = {{0, kTrackSideSize},
                                             {kTrackSideSize, kImageSize - kTrackSideSize}};

// The image as a reader must leave it: the bytes read, zero elsewhere.
Bytes expected_block(const Bytes& file, const std::vector<ReadRecord>& reads) {
  Bytes block(kImageSize, 0);
  for (const ReadRecord& read : reads)
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(read.offset), read.size,
                block.begin() + static_cast<std::ptrdiff_t>(read.offset));
  return block;
}

Bytes block_of(const DiskImage& disk) {
  return Bytes(disk.bytes.get(), disk.bytes.get() + kImageSize);
}

// Read by path, as the shell opens a host file and then reads its part.
bool read_by_path(ImagePartReader& reader, const std::string& path, ImagePart part,
                  DiskImage& disk, std::string& error) {
  ImageReader image;
  if (Status opened = open_one_image(path, image, std::nullopt); !opened) {
    error = opened.failure().message;
    return false;
  }
  Status read = reader.read(image, part, disk);
  if (!read) error = read.failure().message;
  return read.ok();
}

TEST(ImagePartReader, BadHostFilesAreRefusedWithTheReasonAndTheNextImageReadsCleanly) {
  TempDir dir;
  write_file(dir.file("short.dsk"), pattern_bytes(kImageSize - 1, 1));
  write_file(dir.file("empty.dsk"), Bytes{});
  std::filesystem::create_directory(dir.file("folder.dsk"));
  const Bytes good = marked_image(2, false, 7);
  write_file(dir.file("good.dsk"), good);
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {dir.file("short.dsk"), "not a disk image: 819199 bytes, where an image has 819200"},
      {dir.file("empty.dsk"), "not a disk image: 0 bytes, where an image has 819200"},
      {dir.file("folder.dsk"), "not a disk image: not a regular file"},
      {dir.file("missing.dsk"), "cannot open: No such file or directory"},
  };
  DiskImage disk;
  ImagePartReader reader;
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(read_by_path(reader, c.path, ImagePart::kDirectory, disk, error)) << c.path;
    EXPECT_EQ(error, c.error);
  }
  // A host read that fails part-way (the third track): refused, and what it did read is
  // cleared before the next image.
  std::string error;
  {
    RecordedReads failing(2);
    EXPECT_FALSE(read_by_path(reader, dir.file("good.dsk"), ImagePart::kDirectory, disk, error));
  }
  EXPECT_EQ(error.rfind("cannot read: ", 0), 0u) << error;
  const std::uint8_t* block = disk.bytes.get();
  write_file(dir.file("other.dsk"), marked_image(kSamdosKind, false, 8));
  ASSERT_TRUE(read_by_path(reader, dir.file("other.dsk"), ImagePart::kDirectory, disk, error));
  EXPECT_TRUE(block_of(disk) ==
              expected_block(marked_image(kSamdosKind, false, 8), directory_reads(4)));
  EXPECT_EQ(disk.bytes.get(), block) << "one block for the whole batch";
}

// What each command asks of the host file: ls the directory tracks, info those and the boot
// sector, check the whole image, whatever directory each image of the batch has.
TEST(ImagePartReader, EachCommandReadsOnlyWhatItShows) {
  TempDir dir;
  write_file(dir.file("short.dsk"), marked_image(kSamdosKind, false, 1));
  write_file(dir.file("long.dsk"), marked_image(6, false, 2));
  std::vector<ReadRecord> short_and_boot = directory_reads(4);
  short_and_boot.push_back(kBootSectorRead);
  auto twice = [](std::vector<ReadRecord> first, const std::vector<ReadRecord>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  // After the directory, the look at the order: the sector where the first file would begin
  // after a directory of the tracks the first entry tells, this order's first, read only where
  // the directory did not hold it. short.dsk's SAMDOS kind byte, read as a MasterDos one
  // beside its label, tells 39, and neither sector says so. long.dsk's 10 tracks hold where
  // the side-major order would begin (the plain order's track 5), which does not say so: that
  // settles it, and nothing more is read.
  auto looked = [](std::vector<ReadRecord> reads, std::size_t told) {
    reads.push_back(ReadRecord{told * kCylinderSize, kSectorSize});
    reads.push_back(ReadRecord{told * kTrackSideSize, kSectorSize});
    return reads;
  };
  struct Case {
    const char* command;
    std::vector<ReadRecord> reads;
  };
  const Case cases[] = {
      {"ls", twice(looked(directory_reads(4), 39), directory_reads(10))},
      {"info", twice(looked(short_and_boot, 39), directory_reads(10))},
      {"check", twice(kWholeReads, kWholeReads)},
  };
  for (const Case& c : cases) {
    RecordedReads recorded;
    testing::internal::CaptureStdout();
    run_command_line({c.command, "--json", dir.file("short.dsk"), dir.file("long.dsk")});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(recorded.take(), c.reads) << c.command;
    EXPECT_NE(out.find("long.dsk"), std::string::npos) << c.command << " showed both images";
  }
}

}  // namespace
