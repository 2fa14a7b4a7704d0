// Damaged chains as every reader meets them, on the built program: a loop and a link off the
// disk are the same fault in check, get, cat, list, screen, map and unpack, in the same words;
// and salvage keeps every sound file whole and of a damaged one the bytes before the break.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fs/entry_fields.h"
#include "fs/geometry.h"
#include "fs/layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/test_support.h"

namespace {

std::string sector_text(std::pair<TrackNumber, SectorNumber> at) {
  return "track " + std::to_string(at.first) + " sector " + std::to_string(at.second);
}

// A program, a screen and a code file, each on its own run of sectors from track 4 sector 1.
struct ReaderDisk {
  FixtureImage image;
  struct File {
    std::string name;
    SectorList sectors;
    std::uint64_t needed;
  };
  std::vector<File> files;

  ReaderDisk() {
    std::size_t used = 0;
    auto stored = [&](const std::string& name, std::size_t count) {
      files.push_back({name, FixtureImage::data_sectors(count, used), count});
      used += count;
    };
    Bytes program = pattern_bytes(1800, 3);
    image.add_file(0, "PROG", program, FixtureImage::data_sectors(file_sector_count(1800), used));
    image.slot(0)[kEntryStatus] = kTypeBasic;
    image.sector_data(FixtureImage::data_sectors(1, used)[0])[kHeaderType] = kTypeBasic;
    stored("PROG", file_sector_count(1800));
    stored("SCR", add_screen_file(image, 1, "SCR", 4,
                                  screen_file_data(4, pattern_bytes(screen_memory(4), 5)),
                                  StoredPacking::kPlain, used));
    image.add_file(2, "CODE", pattern_bytes(2000, 7), FixtureImage::data_sectors(file_sector_count(2000), used));
    stored("CODE", file_sector_count(2000));
  }

  // Each file's third sector links back to its first: a loop within the length.
  std::vector<std::string> loop_every_file() {
    std::vector<std::string> faults;
    for (const File& file : files) {
      image.set_link(file.sectors[2], file.sectors[0]);
      faults.push_back("the chain loops back to " + sector_text(file.sectors[0]) +
                       "; the chain has 3 sectors where the length needs " +
                       std::to_string(file.needed));
    }
    return faults;
  }

  // Each file's second sector links to track 90, which no disk has.
  std::vector<std::string> break_every_file() {
    std::vector<std::string> faults;
    for (const File& file : files) {
      image.set_link(file.sectors[1], {90, 1});
      faults.push_back("the link after " + sector_text(file.sectors[1]) +
                       " names no sector (track 90 sector 1); the chain has 2 sectors where the "
                       "length needs " + std::to_string(file.needed));
    }
    return faults;
  }
};

// Every reader refuses each damaged file with check's words for its fault, writes nothing and
// exits 1; check reports the fault as an error, and map marks the chain as broken.
TEST(DamagedChain, EveryReaderGivesTheOneJudgementInTheSameWords) {
  for (bool loop : {true, false}) {
    TempDir dir;
    ReaderDisk disk;
    std::vector<std::string> faults = loop ? disk.loop_every_file() : disk.break_every_file();
    const std::string kind = loop ? "a loop" : "a link off the disk";
    disk.image.save(dir.file("d.dsk"));
    const std::string& prog = faults[0];
    const std::string& scr = faults[1];
    const std::string& code = faults[2];
    struct Case {
      std::vector<std::string> args;
      std::string err;
    };
    const std::vector<Case> cases = {
        {{"cat", "d.dsk", "CODE"}, "dskutil: d.dsk: CODE: " + code + "; nothing is copied\n"},
        {{"get", "-o", "-", "d.dsk", "PROG"},
         "dskutil: d.dsk: PROG: " + prog + "; nothing is copied (--salvage copies what can be read)\n"},
        {{"list", "d.dsk", "PROG"}, "dskutil: d.dsk: PROG: " + prog + "; nothing is listed\n"},
        {{"screen", "-o", "-", "d.dsk", "SCR"}, "dskutil: d.dsk: SCR: " + scr + "; nothing is written\n"},
        {{"unpack", "d.dsk", "out"},
         "dskutil: d.dsk: PROG: " + prog + "\ndskutil: d.dsk: SCR: " + scr +
             "\ndskutil: d.dsk: CODE: " + code +
             "\ndskutil: d.dsk: 3 files' sector chains are damaged; nothing is unpacked "
             "(--salvage writes every file, and of a damaged one the bytes before the break)\n"},
    };
    for (const Case& c : cases) {
      ProgramRun run = run_command(c.args, "", dir.path().string());
      std::string what = kind + ": " + c.args[0];
      EXPECT_EQ(run.exit_code, 1) << what;
      EXPECT_EQ(run.out, "") << what;
      EXPECT_EQ(run.err, c.err) << what;
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << what;
    }
    ProgramRun checked = run_command({"check", "d.dsk"}, "", dir.path().string());
    EXPECT_EQ(checked.exit_code, 1) << kind;
    EXPECT_EQ(checked.err, "") << kind;
    const char* names[] = {"PROG", "SCR", "CODE"};
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NE(checked.out.find(std::string("d.dsk: ") + names[i] + ": error: " + faults[i] + "\n"),
                std::string::npos)
          << kind << ": " << checked.out;
    // map: every sector of a file whose chain is broken is marked, those behind the break too.
    ProgramRun mapped = run_command({"map", "--color", "never", "d.dsk"}, "", dir.path().string());
    EXPECT_EQ(mapped.err, "") << kind;
    std::size_t marks = 0;
    for (char c : mapped.out.substr(0, mapped.out.find("!  "))) marks += c == '!';
    EXPECT_EQ(marks, 4u + 49u + 4u) << kind << "\n" << mapped.out;
  }
}

// A loop past the length loses no data: the file reads whole and check only warns.
TEST(DamagedChain, ALoopPastTheLengthReadsWhole) {
  TempDir dir;
  FixtureImage image;
  Bytes data = pattern_bytes(1100, 9);  // three sectors
  SectorList sectors = FixtureImage::data_sectors(3);
  image.add_file(0, "CODE", data, sectors);
  image.set_link(sectors[2], sectors[0]);
  image.save(dir.file("d.dsk"));
  ProgramRun run = run_command({"cat", "d.dsk", "CODE"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Bytes(run.raw_out.begin(), run.raw_out.end()), data);
  ProgramRun checked = run_command({"check", "d.dsk"}, "", dir.path().string());
  EXPECT_NE(checked.out.find("d.dsk: CODE: warning: past the length, the chain loops back to track 4 sector 1\n"),
            std::string::npos)
      << checked.out;
  EXPECT_EQ(checked.out.find(": error: "), std::string::npos) << checked.out;
}

// The sectors of a file's chain, as its links give them, up to its length.
SectorList chain_of(FixtureImage& image, int index) {
  DirectoryEntry entry = image.slot(index);
  SectorList sectors;
  std::pair<TrackNumber, SectorNumber> at{entry[kEntryFirstTrack], entry[kEntryFirstSector]};
  for (std::uint64_t i = 0; i < file_sector_count(entry_length(entry)); ++i) {
    sectors.push_back(at);
    std::span<const std::uint8_t> bytes = sector_bytes(image.disk(), at.first, at.second);
    at = {bytes[kLinkTrack], bytes[kLinkSector]};
  }
  return sectors;
}

// A real-size disk of 36 files with damaged chains: unpack refuses it naming each damaged file;
// unpack --salvage writes a folder that packs into an image which checks clean, whose other
// files are byte for byte the same, and whose damaged ones hold the bytes before the break.
TEST(Salvage, ASalvagedFolderPacksIntoACleanImage) {
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    TempDir dir;
    FixtureImage image;
    std::vector<Bytes> data;
    for (int i = 0; i < 36; ++i) {
      data.push_back(pattern_bytes(3000 + (static_cast<std::size_t>(i) * 7919 + seed * 131) % 18000,
                                   seed * 100 + static_cast<std::uint32_t>(i)));
      image.store("FILE" + std::to_string(i), data.back());
    }
    // One chain broken off the disk, one that loops, one whose first sector is the directory's.
    const int off = static_cast<int>(seed * 5) % 36, looped = (off + 11) % 36, first = (off + 23) % 36;
    std::map<int, std::size_t> kept;  // the bytes salvage keeps of each damaged file
    SectorList off_chain = chain_of(image, off), loop_chain = chain_of(image, looped);
    image.set_link(off_chain[2], {80 + static_cast<int>(seed), 3});  // tracks 80 to 127 are on no disk
    kept[off] = 501 + 2 * 510;
    image.set_link(loop_chain[4], loop_chain[0]);
    kept[looped] = 501 + 4 * 510;
    image.slot(first)[kEntryFirstTrack] = 1;
    kept[first] = 0;
    image.save(dir.file("d.dsk"));
    std::string where = "seed " + std::to_string(seed);

    ProgramRun refused = run_command({"unpack", "d.dsk", "out"}, "", dir.path().string());
    EXPECT_EQ(refused.exit_code, 1) << where;
    for (int index : {off, looped, first})
      EXPECT_NE(refused.err.find("dskutil: d.dsk: FILE" + std::to_string(index) + ": the "),
                std::string::npos) << where << refused.err;
    EXPECT_NE(refused.err.find("3 files' sector chains are damaged; nothing is unpacked (--salvage"),
              std::string::npos) << where;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out")) << where;

    ProgramRun salvaged = run_command({"unpack", "--salvage", "d.dsk", "out"}, "", dir.path().string());
    EXPECT_EQ(salvaged.exit_code, 1) << where;
    EXPECT_EQ(salvaged.out, "") << where;
    std::size_t lines = 0;
    for (char c : salvaged.err) lines += c == '\n';
    EXPECT_EQ(lines, 3u) << where << salvaged.err;
    for (auto [index, bytes] : kept) {
      std::string shown = "dskutil: d.dsk: FILE" + std::to_string(index) + ": ";
      std::size_t length = data[static_cast<std::size_t>(index)].size();
      std::string told = bytes == 0 ? "; none of its " + std::to_string(length) + " bytes can be read\n"
                                    : "; the first " + std::to_string(bytes) + " of its " +
                                          std::to_string(length) + " bytes are kept, " +
                                          std::to_string(length - bytes) + " lost\n";
      std::size_t at = salvaged.err.find(shown);
      ASSERT_NE(at, std::string::npos) << where << salvaged.err;
      EXPECT_TRUE(salvaged.err.substr(at, salvaged.err.find('\n', at) + 1 - at).ends_with(told))
          << where << salvaged.err;
    }

    ProgramRun packed = run_command({"pack", "out", "new.dsk"}, "", dir.path().string());
    ASSERT_EQ(packed.exit_code, 0) << where << packed.err;
    ProgramRun checked = run_command({"check", "new.dsk"}, "", dir.path().string());
    EXPECT_EQ(checked.exit_code, 0) << where << checked.out;
    EXPECT_EQ(checked.out, "new.dsk: no problems found\n") << where;
    for (int i = 0; i < 36; ++i) {
      ProgramRun got = run_command({"cat", "new.dsk", "FILE" + std::to_string(i)}, "", dir.path().string());
      EXPECT_EQ(got.exit_code, 0) << where << " FILE" << i << got.err;
      Bytes expected = data[static_cast<std::size_t>(i)];
      if (kept.contains(i)) expected.resize(kept[i]);
      EXPECT_EQ(Bytes(got.raw_out.begin(), got.raw_out.end()), expected) << where << " FILE" << i;
    }
  }
}

// A damaged file whose type cannot hold what was read is left out of a salvaged folder, and
// said so; the folder still packs into a clean image.
TEST(Salvage, AFileWhoseTypeCannotHoldTheBytesKeptIsLeftOut) {
  TempDir dir;
  FixtureImage image;
  Bytes code = pattern_bytes(700, 1);
  image.add_file(0, "CODE", code, FixtureImage::data_sectors(2));
  // The other computer's type 6, whose length of 0 stands for its default, off the disk.
  add_foreign_file(image, 1, kForeignMicrodrive, "drive", pattern_bytes(1020, 2),
                   FixtureImage::data_sectors(2, 2), {});
  image.slot(1)[kEntryFirstTrack] = 100;
  image.save(dir.file("d.dsk"));
  ProgramRun run = run_command({"unpack", "--salvage", "d.dsk", "out"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "dskutil: d.dsk: drive: the first sector, track 100 sector 3, is not on the disk; it is "
            "left out: a file of type 6 cannot have 0 bytes: a length of 0 in its entry stands for "
            "another\n");
  EXPECT_EQ(read_file(dir.file("out/CODE")), code);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" / "drive"));
  ASSERT_EQ(run_command({"pack", "out", "new.dsk"}, "", dir.path().string()).exit_code, 0);
  EXPECT_EQ(run_command({"check", "new.dsk"}, "", dir.path().string()).out, "new.dsk: no problems found\n");
}

}  // namespace
