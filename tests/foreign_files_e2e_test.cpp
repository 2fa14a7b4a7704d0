// End-to-end tests of the one-shot commands on the other computer's files (types 1 to 13):
// listed with their own fields, copied out byte for byte, a damaged chain refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

// The fixture disk of the 13 types, saved in `dir` as foreign.dsk; the commands run in `dir`
// and name everything by relative paths, as both builds take them.
struct ForeignDisk {
  TempDir dir;
  FixtureImage image;
  std::vector<ForeignFixtureFile> files;
  std::string path = "foreign.dsk";

  ForeignDisk() : files(add_foreign_files(image)) {
    save();
    std::filesystem::create_directory(dir.path() / "out");
  }
  void save() { image.save(dir.file(path)); }
  ProgramRun run(const std::vector<std::string>& args) {
    return run_command(args, "", dir.path().string());
  }
};

// The listing of an image without its path, for comparing two images.
json listing_of(ForeignDisk& disk, const std::string& path) {
  ProgramRun run = disk.run({"ls", "--json", path});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  json listing = json::parse(run.out);
  listing.erase("image");
  return listing;
}

// Every file by its own layout, with the bytes from 220 on that the native types read as their
// length, start and execute address holding something else (a snapshot's registers).
TEST(ForeignFileCommands, UnpackAndPackKeepEveryFile) {
  ForeignDisk disk;
  for (int slot = 0; slot < static_cast<int>(disk.files.size()); ++slot) {
    // Bytes 250 to 255 of the first slot are the disk's.
    Bytes odd((slot == 0 ? kEntrySystemArea : kEntrySize) - kEntryFlags);
    for (std::size_t i = 0; i < odd.size(); ++i) odd[i] = static_cast<std::uint8_t>(slot * 7 + i * 13);
    set_entry_bytes(disk.image, slot, kEntryFlags, odd);
  }
  disk.image.slot(4)[kEntryStatus] |= kStatusHidden;
  disk.image.slot(7)[kEntryStatus] |= kStatusProtected;
  disk.save();
  ProgramRun unpack = disk.run({"unpack", disk.path, "first"});
  ASSERT_EQ(unpack.exit_code, 0) << unpack.err;
  EXPECT_EQ(unpack.err, "");
  ProgramRun pack = disk.run({"pack", "first", "packed.dsk"});
  ASSERT_EQ(pack.exit_code, 0) << pack.err;
  EXPECT_EQ(pack.err, "");
  EXPECT_EQ(listing_of(disk, "packed.dsk"), listing_of(disk, disk.path));
  ProgramRun check = disk.run({"check", "packed.dsk"});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  // Stored as the store allocates: in order from track 4 sector 1, the whole-sector files in
  // consecutive sectors of map order with their data as it was.
  FixtureImage packed(read_file(disk.dir.file("packed.dsk")));
  EXPECT_EQ(packed.slot(0)[kEntryFirstTrack], 4);
  EXPECT_EQ(packed.slot(0)[kEntryFirstSector], 1);
  for (std::size_t i = 0; i < disk.files.size(); ++i)
    EXPECT_EQ(entry_sector_count(packed.slot(static_cast<int>(i))), disk.files[i].sectors)
        << disk.files[i].name;

  ProgramRun get = disk.run({"get", "-C", "out", "packed.dsk", "*"});
  ASSERT_EQ(get.exit_code, 0) << get.err;
  for (const ForeignFixtureFile& file : disk.files)
    EXPECT_EQ(read_file(disk.dir.file("out/" + file.name)), file.data) << file.name;
  // Bytes 210 to 255 of each entry: its own fields, which say nothing of where it lies.
  FixtureImage again(read_file(disk.dir.file("packed.dsk")));
  for (std::size_t i = 0; i < disk.files.size(); ++i) {
    DirectoryEntry was = disk.image.slot(static_cast<int>(i));
    DirectoryEntry now = again.slot(static_cast<int>(i));
    EXPECT_TRUE(std::equal(was.begin() + kEntryDiskName, was.end(), now.begin() + kEntryDiskName))
        << disk.files[i].name;
  }

  ASSERT_EQ(disk.run({"unpack", "packed.dsk", "second"}).exit_code, 0);
  std::set<std::string> names = names_in(disk.dir.file("first"));
  EXPECT_EQ(names_in(disk.dir.file("second")), names);
  for (const std::string& name : names)
    EXPECT_EQ(read_file(disk.dir.file("first/" + name)), read_file(disk.dir.file("second/" + name)))
        << name;
}

}  // namespace

namespace {

// A changed data file changes the length in the file's own field, bytes 210 and 212 to 213 (and
// its header's copy), never bytes 239 to 241; a length the type cannot hold is refused and no
// image is written.
TEST(ForeignFileCommands, PackTakesAChangedLengthIntoTheFilesOwnField) {
  ForeignDisk disk;
  set_entry_bytes(disk.image, 4, kEntryLengthPages, {0xAB, 0xCD, 0xEF});  // snapshot registers
  disk.save();
  ASSERT_EQ(disk.run({"unpack", disk.path, "folder"}).exit_code, 0);
  write_file(disk.dir.file("folder/code"), pattern_bytes(70000, 4));
  write_file(disk.dir.file("folder/snap48"), pattern_bytes(1000, 5));
  Bytes mdrv = pattern_bytes(3 * 510, 6);  // a length of 0 goes on giving sectors x 510
  write_file(disk.dir.file("folder/mdrv"), mdrv);
  ProgramRun pack = disk.run({"pack", "folder", "packed.dsk"});
  ASSERT_EQ(pack.exit_code, 0) << pack.err;
  EXPECT_EQ(pack.err, "");
  EXPECT_EQ(disk.run({"check", "packed.dsk"}).exit_code, 0);
  FixtureImage packed(read_file(disk.dir.file("packed.dsk")));
  DirectoryEntry code = packed.slot(3);
  EXPECT_EQ(code[kForeignLengthHigh], 1);
  EXPECT_EQ(read_le16(code, kForeignLength), 70000 - 65536);
  std::span<std::uint8_t> header = sector_bytes(packed.disk(), code[kEntryFirstTrack], code[kEntryFirstSector]);
  EXPECT_TRUE(std::equal(header.begin(), header.begin() + kHeaderSize, code.begin() + kForeignHeaderCopyStart));
  EXPECT_TRUE(std::equal(code.begin() + kEntryStartPage, code.begin() + kEntryDate,
                         disk.image.slot(3).begin() + kEntryStartPage));
  DirectoryEntry snap = packed.slot(4);
  EXPECT_EQ(read_le16(snap, kForeignLength), 1000);
  EXPECT_EQ(snap[kEntryLengthPages], 0xAB);
  EXPECT_EQ(read_le16(snap, kEntryLengthRemainder), 0xEFCD);
  EXPECT_EQ(read_le16(packed.slot(5), kForeignLength), 0);
  ASSERT_EQ(disk.run({"get", "-C", "out", "packed.dsk", "code", "snap48", "mdrv"}).exit_code, 0);
  EXPECT_EQ(read_file(disk.dir.file("out/code")), pattern_bytes(70000, 4));
  EXPECT_EQ(read_file(disk.dir.file("out/snap48")), pattern_bytes(1000, 5));
  EXPECT_EQ(read_file(disk.dir.file("out/mdrv")), mdrv);

  struct Case {
    const char* file;
    std::size_t length;
    const char* message;
  };
  const Case cases[] = {
      {"special", 1000, "special: a file of type 8 is whole 512-byte sectors; its 1000 bytes are not a multiple of 512"},
      {"snap48", 0, "snap48: a file of type 5 cannot have 0 bytes: a length of 0 in its entry stands for another"},
      {"mdrv", 0, "mdrv: a file of type 6 cannot have 0 bytes: a length of 0 in its entry stands for another"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(disk.run({"unpack", "-f", disk.path, "bad"}).exit_code, 0);
    write_file(disk.dir.file(std::string("bad/") + c.file), pattern_bytes(c.length, 1));
    ProgramRun refused = disk.run({"pack", "bad", "refused.dsk"});
    EXPECT_EQ(refused.exit_code, 1) << c.file;
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(refused.err.starts_with("dskutil: bad")) << refused.err;
    EXPECT_TRUE(refused.err.ends_with(std::string("manifest.json: ") + c.message + "\n")) << refused.err;
    EXPECT_FALSE(file_exists(disk.dir.file("refused.dsk")));
  }

  // A type without a header of its own has its first bytes in its data file, not in "header".
  ASSERT_EQ(disk.run({"unpack", "-f", disk.path, "bad"}).exit_code, 0);
  Bytes manifest = read_file(disk.dir.file("bad/manifest.json"));
  std::string text(manifest.begin(), manifest.end());
  std::size_t at = text.find("\"header\": \"000000000000000000\"", text.find("\"snap48\""));
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 30, "\"header\": \"010000000000000000\"");
  write_file(disk.dir.file("bad/manifest.json"), text);
  ProgramRun refused = disk.run({"pack", "bad", "refused.dsk"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_TRUE(refused.err.ends_with("manifest.json: snap48: header: a file of type 5 has no header, "
                                    "its data starts at the first byte; give zeros\n"))
      << refused.err;
  EXPECT_FALSE(file_exists(disk.dir.file("refused.dsk")));
}

}  // namespace

namespace {

// Bytes 210 to 219 of the first slot are the disk's: a file of the other computer that would
// land there with other bytes is refused rather than given the disk's bytes as its length.
TEST(ForeignFileCommands, PackRefusesToGiveTheFirstSlotsBytesToAnotherFilesLength) {
  TempDir dir;
  FixtureImage image;
  image.set_kind(kSamdosKind);
  image.add_file(0, "gone", pattern_bytes(100, 1), FixtureImage::data_sectors(1));
  set_entry_bytes(image, 0, kEntryDiskName, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  image.erase(0);
  add_foreign_file(image, 1, kForeignCode, "code", pattern_bytes(700, 2),
                   FixtureImage::data_sectors(2, 1), {.length = 700, .start = 32768});
  image.save(dir.file("in.dsk"));
  auto run = [&](const std::vector<std::string>& args) {
    return run_command(args, "", dir.path().string());
  };
  ASSERT_EQ(run({"unpack", "in.dsk", "folder"}).exit_code, 0);
  ProgramRun pack = run({"pack", "folder", "out.dsk"});
  EXPECT_EQ(pack.exit_code, 1);
  EXPECT_EQ(pack.out, "");
  EXPECT_NE(pack.err.find("manifest.json: code: would be the first file, whose bytes 210 to 219 "
                          "are the disk's"),
            std::string::npos)
      << pack.err;
  EXPECT_FALSE(file_exists(dir.file("out.dsk")));

  // With a native file first, the same file is stored after it with its own bytes.
  image.add_file(0, "first", pattern_bytes(10, 3), FixtureImage::data_sectors(1, 3));
  set_entry_bytes(image, 0, kEntryDiskName, Bytes(kDiskNameSize, 9));
  image.save(dir.file("in.dsk"));
  ASSERT_EQ(run({"unpack", "-f", "in.dsk", "folder"}).exit_code, 0);
  ProgramRun again = run({"pack", "folder", "out.dsk"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  ProgramRun cat = run({"cat", "out.dsk", "code"});
  Bytes want = pattern_bytes(700, 2);
  EXPECT_TRUE(cat.raw_out == std::string(want.begin(), want.end())) << cat.err;
}

}  // namespace
