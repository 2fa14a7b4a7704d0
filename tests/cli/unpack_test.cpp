// End-to-end tests of unpack: the manifest with every field, refusals that leave no half
// folder, a folder it made and could not fill taken away, and --salvage.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fs/entry_fields.h"
#include "fs/geometry.h"
#include "fs/layout.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/fixture_image.h"
#include "tests/support/output_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The folder is read back as a map from file name to bytes, and the manifest is compared as one
// whole text. Key order, indentation, the nulls and the last newline are therefore part of what is
// pinned, so a harmless-looking change to how the manifest is written fails here.
TEST(UnpackCommand, ManifestShowsEveryFieldOneALine) {
  TempDir dir;
  native_types_image().save(dir.file("in.dsk"));
  expect_quiet_success(run_command({"unpack", "in.dsk", "out"}, "", dir.path().string()), "");
  std::map<std::string, Bytes> contents = folder_contents(dir.path() / "out");
  // Six files and manifest.json. The count comes before the lookups because operator[] on a map
  // adds an empty entry for a missing name: the empty Game would compare equal even if it had not
  // been written, and a later count would include it.
  EXPECT_EQ(contents.size(), 7u);
  EXPECT_EQ(contents["intro"], pattern_bytes(700, 1));
  EXPECT_EQ(contents["Game"], Bytes{});
  // Game and GAME differ in case alone and would be one file on a host that ignores case, so the
  // second gets a host name of its own. In the same way con, a device name on Windows, has its
  // first letter written as %63, the hex code of 'c'. The manifest keeps the disk's name under
  // "name" and the host's under "file".
  EXPECT_EQ(contents["GAME~2"], Bytes{7});
  EXPECT_EQ(contents["%63on"], Bytes{8});
  // The keys depend on the type: 16 has "autorun" where 17 to 20 have "execute", and 4 has
  // neither, nor a start or a date. A value that is not set is written as null rather than left
  // out.
  EXPECT_EQ(text_of(contents["manifest.json"]),
            R"({
  "version": 1,
  "system": "MasterDos",
  "label": "GAMES",
  "serial": 4660,
  "directory_tracks": 6,
  "disk": "47414d45530000000000000034120002",
  "files": [
    {
      "name": "intro",
      "file": "intro",
      "type": 16,
      "hidden": false,
      "protected": true,
      "start": 32768,
      "autorun": 10,
      "date": "2026-12-24T09:30",
      "entry": "47414d45530000000000000102030405060708090a0b0000000001008000bc02000a00180c7e091e000034120002",
      "header": "50bc02008000000001"
    },
    {
      "name": "pic",
      "file": "pic",
      "type": 20,
      "hidden": true,
      "protected": false,
      "start": 32768,
      "execute": null,
      "date": null,
      "entry": "0000000000000000000000030000000000000000000000000000010080009001ffffff0000000000000000000000",
      "header": "949001008000000001"
    },
    {
      "name": "code",
      "file": "code",
      "type": 19,
      "hidden": false,
      "protected": false,
      "start": 53305,
      "execute": 36921,
      "date": null,
      "entry": "00000000000000000000a5000000000000000000000000000000023990001e000239900000000000000000000000",
      "header": "131e00399000000002"
    },
    {
      "name": "Game",
      "file": "Game",
      "type": 17,
      "hidden": false,
      "protected": false,
      "start": 32768,
      "execute": null,
      "date": null,
      "entry": "0000000000000000000000000000000000000000000000000000010080000000ffffff0000000000000000000000",
      "header": "110000008000000001"
    },
    {
      "name": "GAME",
      "file": "GAME~2",
      "type": 18,
      "hidden": false,
      "protected": false,
      "start": 32768,
      "execute": null,
      "date": null,
      "entry": "0000000000000000000000000000000000000000000000000000010080000100ffffff0000000000000000000000",
      "header": "120100008000000001"
    },
    {
      "name": "con",
      "file": "%63on",
      "type": 4,
      "hidden": false,
      "protected": false,
      "entry": "0000010000800000000000000000000000000000000000000000010080000100ffffff0000000000000000000000",
      "header": "040100008000000001"
    }
  ]
}
)");
}

// The refused images each get a folder name not used before (x, z, w, y), so finding that name
// absent afterwards shows that unpack refused before making the folder, not that it tidied up an
// older one.
TEST(UnpackCommand, RefusesAndLeavesNoHalfFolder) {
  TempDir dir;
  native_types_image().save(dir.file("in.dsk"));
  fs::create_directory(dir.path() / "full");
  write_file(dir.file("full/keep"), Bytes{5});
  ProgramRun run = run_command({"unpack", "in.dsk", "full"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: full: the folder is not empty; -f writes into it\n");
  EXPECT_EQ(names_in(dir.path() / "full"), std::set<std::string>{"keep"});
  run = run_command({"unpack", "-f", "in.dsk", "full"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The file that was there, six unpacked files and the manifest: -f writes beside what the folder
  // holds and does not clear it first.
  EXPECT_EQ(names_in(dir.path() / "full").size(), 8u);
  // A folder that exists but is empty needs no -f.
  fs::create_directory(dir.path() / "empty");
  EXPECT_EQ(run_command({"unpack", "in.dsk", "empty"}, "", dir.path().string()).exit_code, 0);

  write_file(dir.file("afile"), Bytes{1});
  run = run_command({"unpack", "in.dsk", "afile"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: afile: exists and is not a folder\n");

  write_file(dir.file("short.dsk"), Bytes(1000, 0));
  run = run_command({"unpack", "short.dsk", "x"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("1000 bytes, where an image has 819200"), std::string::npos);
  EXPECT_FALSE(file_exists(dir.file("x")));

  FixtureImage bdos = native_types_image();
  // The mark goes into the first directory entry and the six files stay as they were, so it is the
  // mark alone that turns a readable image into a refused one.
  set_entry_bytes(bdos, 0, kEntryBdosMark, {'B', 'D', 'O', 'S'});
  bdos.save(dir.file("bdos.dsk"));
  run = run_command({"unpack", "bdos.dsk", "z"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: bdos.dsk: a BDOS disk cannot be unpacked\n");
  EXPECT_FALSE(file_exists(dir.file("z")));

  // A file of the other computer whose own length runs past the end of its chain is refused,
  // as get refuses it, rather than cut short.
  FixtureImage longer = native_types_image();
  // Slot 6 is the first one free after the six files of the fixture. The 1000 bytes fit the two
  // sectors given, at 510 data bytes each, so the chain is whole until the length is changed
  // below.
  add_foreign_file(longer, 6, kForeignCreate, "create", pattern_bytes(1000, 6),
                   FixtureImage::data_sectors(2, 100), {.length = 1000});
  // Low byte first: 0x07D0 is 2000. At 510 bytes a sector that needs 4 sectors, while the chain
  // still ends after 2, which are the two numbers in the message.
  set_entry_bytes(longer, 6, kForeignLength, {0xD0, 0x07});  // 2000 bytes
  longer.save(dir.file("longer.dsk"));
  run = run_command({"unpack", "longer.dsk", "w"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: longer.dsk: create: the chain ends after 2 sectors where the length "
                     "needs 4\n"
                     "dskutil: longer.dsk: a file's sector chain is damaged; nothing is unpacked "
                     "(--salvage writes every file, and of a damaged one the bytes before the "
                     "break)\n");
  EXPECT_FALSE(file_exists(dir.file("w")));

  // A chain that leaves the image: nothing is written, not even the folder.
  FixtureImage broken = native_types_image();
  DirectoryEntry intro = broken.slot(0);
  // A view into the image's own bytes, not a copy: the write through it below is what save puts in
  // the file.
  std::span<std::uint8_t> first =
      sector_bytes(broken.disk(), intro[kEntryFirstTrack], intro[kEntryFirstSector]);
  // An empty span would mean that the entry names no sector, and the write below would then be out
  // of bounds, so the test stops here instead.
  ASSERT_FALSE(first.empty());
  // The link's sector byte is left alone, which is why the message names track 90 sector 2. The
  // file's 700 bytes and its 9-byte header make 709, more than the 510 one sector holds, hence the
  // 2 sectors needed.
  first[kLinkTrack] = 90;
  broken.save(dir.file("broken.dsk"));
  run = run_command({"unpack", "broken.dsk", "y"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: broken.dsk: intro: the link after track 8 sector 1 names no sector "
                     "(track 90 sector 2); the chain has 1 sector where the length needs 2\n"
                     "dskutil: broken.dsk: a file's sector chain is damaged; nothing is unpacked "
                     "(--salvage writes every file, and of a damaged one the bytes before the "
                     "break)\n");
  EXPECT_FALSE(file_exists(dir.file("y")));
}

// A folder unpack made is removed again when a file cannot be written into it; one that was
// there stays, with what was written.
TEST(UnpackCommand, TakesAwayAFolderItMadeAndCouldNotFill) {
  if (testing_windows_build()) GTEST_SKIP() << "a POSIX resource limit";
  TempDir dir;
  FixtureImage image;
  image.add_file(0, "SMALL", pattern_bytes(1000, 1), FixtureImage::data_sectors(2));
  // With the header, 150009 bytes at 510 a sector round up to 295 sectors, placed after the two of
  // SMALL. BIG is over the limit set below and SMALL is well under it, so the first file is
  // written and the second fails.
  image.add_file(1, "BIG", pattern_bytes(150000, 2), FixtureImage::data_sectors(295, 2));
  image.save(dir.file("in.dsk"));
  fs::create_directory(dir.path() / "there");
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  // The limit is inherited by the programs started below. The image, at 819200 bytes, is larger
  // than the limit and so has to be saved before this. The soft limit alone is lowered, since a
  // process without privileges could not raise a lowered hard limit again.
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ProgramRun made = run_command({"unpack", "in.dsk", "new"}, "", dir.path().string());
  ProgramRun there = run_command({"unpack", "in.dsk", "there"}, "", dir.path().string());
  // Restored before any check of the results, so that a failed one cannot leave the limit on the
  // tests that follow in this process.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_EQ(made.exit_code, 1);
  // This needs the write to return the error EFBIG. Exceeding the limit also raises SIGXFSZ, whose
  // default action would end the program before it could report or remove anything.
  EXPECT_EQ(made.err, "dskutil: in.dsk: BIG: cannot write 'new/BIG': File too large\n");
  EXPECT_FALSE(fs::exists(dir.path() / "new"));
  EXPECT_EQ(there.exit_code, 1);
  // SMALL was complete before the failure and stays. The part of BIG that fitted is removed, and
  // no manifest is left to describe a folder that is not whole.
  EXPECT_EQ(names_in(dir.path() / "there"), std::set<std::string>{"SMALL"});
}

// The sectors of a file's chain, as its links give them, up to its length.
SectorList chain_of(FixtureImage& image, int index) {
  DirectoryEntry entry = image.slot(index);
  SectorList sectors;
  std::pair<TrackNumber, SectorNumber> at{entry[kEntryFirstTrack], entry[kEntryFirstSector]};
  // The length decides how many sectors are taken, not an end mark in the links, so the chain must
  // still be whole when this is called: a broken link would lead to a sector that does not exist,
  // and its bytes are indexed without a check.
  for (std::uint64_t i = 0; i < file_sector_count(entry_length(entry)); ++i) {
    sectors.push_back(at);
    std::span<const std::uint8_t> bytes = sector_bytes(image.disk(), at.first, at.second);
    // After the last sector this reads the link that ends the chain, which the loop then leaves
    // unused.
    at = {bytes[kLinkTrack], bytes[kLinkSector]};
  }
  return sectors;
}

// A real-size disk of 36 files with damaged chains: unpack refuses it naming each damaged file;
// unpack --salvage writes a folder that packs into an image which checks clean, whose other
// files are byte for byte the same, and whose damaged ones hold the bytes before the break.
// (Here rather than with pack: what it asserts of the packed image is what the salvaged
// folder holds.)
TEST(UnpackCommand, SalvagedFolderPacksIntoACleanImage) {
  // The seed changes the lengths, the contents and which files are damaged, so the breaks fall in
  // different places on each disk.
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    TempDir dir;
    FixtureImage image;
    std::vector<Bytes> data;
    for (int i = 0; i < 36; ++i) {
      // Lengths run from 3000 to 20999 bytes; file 1 of seed 1 has 3000 + 8050 = 11050. The lower
      // bound matters: 3000 bytes and a header fill six sectors, so positions 2 and 4 of a chain
      // exist below, and both breaks lose some bytes.
      data.push_back(pattern_bytes(3000 + (static_cast<std::size_t>(i) * 7919 + seed * 131) % 18000,
                                   seed * 100 + static_cast<std::uint32_t>(i)));
      image.store("FILE" + std::to_string(i), data.back());
    }
    // One chain broken off the disk, one that loops, one whose first sector is the directory's.
    const int off = static_cast<int>(seed * 5) % 36, looped = (off + 11) % 36, first = (off + 23) % 36;
    // The offsets 0, 11 and 23 stay distinct modulo 36, so three different files are damaged: 5,
    // 16 and 28 for seed 1. The map doubles as the list of damaged files in the checks below.
    std::map<int, std::size_t> kept;  // the bytes salvage keeps of each damaged file
    // Both chains are read before any link is changed, as chain_of needs them whole.
    SectorList off_chain = chain_of(image, off), loop_chain = chain_of(image, looped);
    image.set_link(off_chain[2], {80 + static_cast<int>(seed), 3});  // tracks 80 to 127 are on no disk
    // The sector with the bad link is itself readable, so three sectors count. The first holds 501
    // bytes of the file after its 9-byte header and the others 510 each: 1521 bytes.
    kept[off] = 501 + 2 * 510;
    // The fifth sector leads back to the first. Salvage has to stop at the repeat and keep five
    // sectors' worth, 2541 bytes, not go round until the length is filled.
    image.set_link(loop_chain[4], loop_chain[0]);
    kept[looped] = 501 + 4 * 510;
    image.slot(first)[kEntryFirstTrack] = 1;
    kept[first] = 0;
    image.save(dir.file("d.dsk"));
    std::string where = "seed " + std::to_string(seed);

    ProgramRun refused = run_command({"unpack", "d.dsk", "out"}, "", dir.path().string());
    EXPECT_EQ(refused.exit_code, 1) << where;
    // The three kinds of damage are worded differently; the check relies on no more than the start
    // they share.
    for (int index : {off, looped, first})
      EXPECT_NE(refused.err.find("dskutil: d.dsk: FILE" + std::to_string(index) + ": the "),
                std::string::npos) << where << refused.err;
    EXPECT_NE(refused.err.find("3 files' sector chains are damaged; nothing is unpacked (--salvage"),
              std::string::npos) << where;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out")) << where;

    ProgramRun salvaged = run_command({"unpack", "--salvage", "d.dsk", "out"}, "", dir.path().string());
    // Salvage writes the folder and still exits with 1, because bytes were lost.
    EXPECT_EQ(salvaged.exit_code, 1) << where;
    EXPECT_EQ(salvaged.out, "") << where;
    std::size_t lines = 0;
    for (char c : salvaged.err) lines += c == '\n';
    // One line for each damaged file and no other, so no whole file is reported.
    EXPECT_EQ(lines, 3u) << where << salvaged.err;
    for (auto [index, bytes] : kept) {
      std::string shown = "dskutil: d.dsk: FILE" + std::to_string(index) + ": ";
      std::size_t length = data[static_cast<std::size_t>(index)].size();
      // For file 5 of seed 1, 6726 bytes long: "the first 1521 of its 6726 bytes are kept, 5205
      // lost". A file with nothing readable has a wording of its own.
      std::string told = bytes == 0 ? "; none of its " + std::to_string(length) + " bytes can be read\n"
                                    : "; the first " + std::to_string(bytes) + " of its " +
                                          std::to_string(length) + " bytes are kept, " +
                                          std::to_string(length - bytes) + " lost\n";
      // The colon after the number keeps FILE2 from being found in the line of FILE26, both of
      // which are damaged with seed 3.
      std::size_t at = salvaged.err.find(shown);
      ASSERT_NE(at, std::string::npos) << where << salvaged.err;
      // The search is cut to this file's own line, newline included, so that the ending of another
      // file's line cannot satisfy it.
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
      // Asking with contains first matters: kept[i] for a whole file would add a zero and cut the
      // expected bytes to nothing. The file with no readable sector is still expected to exist,
      // empty.
      if (kept.contains(i)) expected.resize(kept[i]);
      EXPECT_EQ(Bytes(got.raw_out.begin(), got.raw_out.end()), expected) << where << " FILE" << i;
    }
  }
}

// A damaged file whose type cannot hold what was read is left out of a salvaged folder, and
// said so; the folder still packs into a clean image.
TEST(UnpackCommand, SalvageLeavesOutAFileWhoseTypeCannotHoldTheBytesKept) {
  TempDir dir;
  FixtureImage image;
  Bytes code = pattern_bytes(700, 1);
  image.add_file(0, "CODE", code, FixtureImage::data_sectors(2));
  // The other computer's type 6, whose length of 0 stands for its default, off the disk.
  add_foreign_file(image, 1, kForeignMicrodrive, "drive", pattern_bytes(1020, 2),
                   FixtureImage::data_sectors(2, 2), {});
  // With its first sector off the disk, none of this file can be read, so salvage would have 0
  // bytes to keep. For this type a length of 0 means something else, so an empty file cannot be
  // recorded and is left out.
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
  // Packing succeeds because the folder agrees with itself without the missing file; a manifest
  // that still listed it would name a file that is not there.
  ASSERT_EQ(run_command({"pack", "out", "new.dsk"}, "", dir.path().string()).exit_code, 0);
  EXPECT_EQ(run_command({"check", "new.dsk"}, "", dir.path().string()).out, "new.dsk: no problems found\n");
}

}  // namespace
