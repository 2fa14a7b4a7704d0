// Damaged chains as every reader meets them, on the built program: a loop and a link off the
// disk are the same fault in check, get, cat, list, screen, map and unpack, in the same words,
// and a loop past the length loses nothing. What get and unpack salvage of a damaged file is in
// their own files.
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
