// End-to-end tests of get: every length class copied exactly, names made safe for the host, host
// files kept unless forced, every failure with its status, damaged chains refused or salvaged,
// and the other computer's files byte for byte.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fs/layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/foreign_disk.h"
#include "tests/support/output_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/stored_files.h"
#include "tests/support/test_support.h"

namespace {

TEST(GetCommand, CopiesEachLengthClassExactly) {
  TempDir dir;
  std::vector<StoredFile> files = files_of_each_length();
  image_with(files, 600).save(dir.file("image.dsk"));  // the longest runs into side 1
  std::filesystem::create_directory(dir.path() / "out");
  ProgramRun run = run_command({"get", "-C", "out", "image.dsk", "*"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  for (const StoredFile& file : files) {
    EXPECT_EQ(read_file(dir.file("out/" + file.name)), file.data) << file.name;
    ProgramRun cat = run_command({"cat", "image.dsk", file.name}, "", dir.path().string());
    EXPECT_EQ(cat.exit_code, 0);
    EXPECT_EQ(cat.raw_out, text_of(file.data)) << file.name;
    ProgramRun piped =
        run_command({"get", "-o", "-", "image.dsk", file.name}, "", dir.path().string());
    EXPECT_EQ(piped.raw_out, text_of(file.data)) << file.name;
  }
  EXPECT_EQ(names_in(dir).size(), 2u);  // image.dsk and out: nothing written beside them
}

// What get writes is what the menu's L writes.
TEST(GetCommand, GivesTheBytesTheMenuGives) {
  TempDir dir;
  Bytes data = pattern_bytes(3000, 5);
  data[100] = '\n';
  data[101] = '\r';
  image_with({{"Prog", data}}).save(dir.file("image.dsk"));
  run_program("o\nimage.dsk\nl\nprog\nmenu.bin\nq\n", dir.path().string());
  ProgramRun run = run_command({"get", "-o", "get.bin", "image.dsk", "PROG"}, "",
                               dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(read_file(dir.file("get.bin")), read_file(dir.file("menu.bin")));
  EXPECT_EQ(read_file(dir.file("get.bin")), data);
}

// Names with bytes a host cannot keep are copied under safe host names, and every name can be
// typed: by its escapes (either case), by a to z folded, or by wildcards.
TEST(GetCommand, NamesMatchedAndMadeSafeForTheHost) {
  TempDir dir;
  image_with({{"A/B:C", Bytes{1}},
              {"con", Bytes{2}},
              {"dots..", Bytes{3}},
              {"\x1b[1m\\", Bytes{4}},
              {"Plain", Bytes{5}},
              {"PLAIN2", Bytes{6}}})
      .save(dir.file("image.dsk"));
  ProgramRun run = run_command({"get", "image.dsk", "a/b:c", "CON", "dots*", "\\x1b[1M\\x5C",
                                "p?ain", "*2"},
                               "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"image.dsk", "A%2FB%3AC", "%63on", "dots%2E%2E",
                                                  "%1B[1m%5C", "Plain", "PLAIN2"}));
  EXPECT_EQ(read_file(dir.file("%1B[1m%5C")), Bytes{4});
  EXPECT_EQ(read_file(dir.file("PLAIN2")), Bytes{6});

  // A file matched by two names is copied once; a name that matches nothing is an error
  // that leaves the others done.
  std::filesystem::create_directory(dir.path() / "again");
  run = run_command({"get", "-C", "again", "image.dsk", "P*", "PLAIN", "nothing", "no*"}, "",
                    dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "dskutil: image.dsk: nothing: no such file\n"
            "dskutil: image.dsk: no*: no such file\n");
  EXPECT_TRUE(file_exists(dir.file("again/Plain")));
  EXPECT_TRUE(file_exists(dir.file("again/PLAIN2")));
}

TEST(GetCommand, KeepsAnExistingHostFileUnlessForced) {
  TempDir dir;
  image_with({{"ONE", Bytes{1, 2, 3}}, {"TWO", Bytes{4, 5}}}).save(dir.file("image.dsk"));
  write_file(dir.file("ONE"), "keep me");
  write_file(dir.file("named"), "keep me too");
  ProgramRun run = run_command({"get", "image.dsk", "*"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: image.dsk: ONE: 'ONE' exists; -f replaces it\n");
  EXPECT_EQ(text_of(read_file(dir.file("ONE"))), "keep me");
  EXPECT_EQ(read_file(dir.file("TWO")), (Bytes{4, 5}));  // the other file is still copied
  run = run_command({"get", "-o", "named", "image.dsk", "one"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(text_of(read_file(dir.file("named"))), "keep me too");

  run = run_command({"get", "-f", "image.dsk", "ONE"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(read_file(dir.file("ONE")), (Bytes{1, 2, 3}));
  run = run_command({"get", "-o", "named", "-f", "image.dsk", "one"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(read_file(dir.file("named")), (Bytes{1, 2, 3}));
}

// A folder given with -C that is not there yet is made, the folders above it too; a file in its
// place is said to be in the way, and nothing is written.
TEST(GetCommand, MakesTheFolderItIsToWriteInto) {
  TempDir dir;
  image_with({{"ONE", Bytes{1, 2, 3}}, {"TWO", Bytes{4, 5}}}).save(dir.file("image.dsk"));
  ProgramRun run = run_command({"get", "-C", "out/deeper", "image.dsk", "*"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_file(dir.file("out/deeper/ONE")), (Bytes{1, 2, 3}));
  EXPECT_EQ(read_file(dir.file("out/deeper/TWO")), (Bytes{4, 5}));
  write_file(dir.file("plain"), "a file");
  run = run_command({"get", "-C", "plain/sub", "image.dsk", "ONE"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.err.starts_with("dskutil: image.dsk: cannot make the folder 'plain/sub': "))
      << run.err;
  EXPECT_EQ(text_of(read_file(dir.file("plain"))), "a file");
}

// Two files of a disk that come to one host name: the second never replaces the first, even
// with -f. Names that differ only in case meet on a host that ignores case.
TEST(GetCommand, NeverReplacesAFileItHasJustWritten) {
  TempDir dir;
  FixtureImage image = image_with({{"TWIN", Bytes{1}}, {"TWIN", Bytes{2}}, {"Case", Bytes{3}},
                                   {"CASE", Bytes{4}}});
  image.save(dir.file("image.dsk"));
  write_file(dir.file("TWIN"), "old");
  ProgramRun run = run_command({"get", "-f", "image.dsk", "*"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  std::string kept = "dskutil: image.dsk: TWIN: 'TWIN' was written from another file of this "
                     "disk; it is kept\n";
  EXPECT_TRUE(run.err.starts_with(kept)) << run.err;
  EXPECT_EQ(read_file(dir.file("TWIN")), Bytes{1});
  if (testing_windows_build()) {
    EXPECT_EQ(run.err, kept + "dskutil: image.dsk: CASE: 'CASE' was written from another file "
                              "of this disk; it is kept\n");
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"image.dsk", "TWIN", "Case"}));
    EXPECT_EQ(read_file(dir.file("Case")), Bytes{3});
  } else {
    EXPECT_EQ(run.err, kept);
    EXPECT_EQ(read_file(dir.file("Case")), Bytes{3});
    EXPECT_EQ(read_file(dir.file("CASE")), Bytes{4});
  }
}

// Every way get and cat can fail: the exit status, the message, and no host file written.
// (cat's failures are in the same table: cat is get to standard output, and they must fail
// alike.)
TEST(GetCommand, FailuresExitWithTheirStatusAndWriteNothing) {
  TempDir dir;
  FixtureImage image = image_with({{"GOOD", Bytes(700, 1)}, {"BROKEN", Bytes(1500, 2)},
                                   {"GOOD2", Bytes{3}}});
  // BROKEN's second sector links to a track that is on no disk.
  std::span<std::uint8_t> second = sector_bytes(image.disk(), kMapFirstTrack, 4);
  second[kLinkTrack] = 90;
  image.save(dir.file("image.dsk"));
  write_file(dir.file("short.dsk"), Bytes(819199, 0));
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string error;  // the start of standard error
  };
  const std::vector<Case> cases = {
      {{"get", "image.dsk", "BROKEN"}, 1,
       "dskutil: image.dsk: BROKEN: the link after track 4 sector 4 names no sector (track 90 "
       "sector 5); the chain has 2 sectors where the length needs 3; nothing is copied "
       "(--salvage copies what can be read)\n"},
      {{"cat", "image.dsk", "BROKEN"}, 1,
       "dskutil: image.dsk: BROKEN: the link after track 4 sector 4 names no sector (track 90 "
       "sector 5); the chain has 2 sectors where the length needs 3; nothing is copied\n"},
      {{"get", "image.dsk", "MISSING"}, 1, "dskutil: image.dsk: MISSING: no such file\n"},
      {{"cat", "image.dsk", "MISSING"}, 1, "dskutil: image.dsk: MISSING: no such file\n"},
      {{"get", "-o", "out", "image.dsk", "GOOD*"}, 1,
       "dskutil: image.dsk: GOOD*: matches 2 files; -o writes one\n"},
      // cat of several writes all of them or nothing.
      {{"cat", "image.dsk", "GOOD*", "MISSING", "OTHER"}, 1,
       "dskutil: image.dsk: MISSING: no such file\ndskutil: image.dsk: OTHER: no such file\n"},
      {{"cat", "image.dsk", "GOOD", "BROKEN"}, 1,
       "dskutil: image.dsk: BROKEN: the link after track 4 sector 4 names no sector (track 90 "
       "sector 5); the chain has 2 sectors where the length needs 3; nothing is copied\n"},
      {{"get", "short.dsk", "GOOD"}, 1,
       "dskutil: short.dsk: not a disk image: 819199 bytes, where an image has 819200\n"},
      {{"cat", "missing.dsk", "GOOD"}, 1, "dskutil: missing.dsk: cannot open: "},
      // A missing folder is made; one that a file stands in the way of cannot be.
      {{"get", "-C", "image.dsk/sub", "image.dsk", "GOOD"},
       1,
       "dskutil: image.dsk: cannot make the folder 'image.dsk/sub': "},
      {{"get", "image.dsk"}, 2, "dskutil: get: NAME is required"},
      {{"get", "image.dsk", "ELEVENBYTES"}, 2, "dskutil: get: 'ELEVENBYTES': a name has at most 10"},
      {{"get", "image.dsk", "GOOD", "\\x4"}, 2, "dskutil: get: '\\x4': a backslash"},
      {{"get", "-o", "a", "image.dsk", "GOOD", "GOOD2"}, 2,
       "dskutil: get: -o writes one file; give one NAME\n"},
      {{"get", "-o", "a", "-C", "b", "image.dsk", "GOOD"}, 2, "dskutil: get: -o names"},
      {{"get", "--frob", "image.dsk", "GOOD"}, 2, "dskutil: get: "},
      {{"cat", "-f", "image.dsk", "GOOD"}, 2, "dskutil: cat: "},
  };
  for (const Case& c : cases) {
    ProgramRun run = run_command(c.args, "", dir.path().string());
    std::string what = c.args[0] + " " + c.args[c.args.size() - 1];
    EXPECT_EQ(run.exit_code, c.exit_code) << what << ": " << run.err;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_TRUE(run.err.starts_with(c.error)) << what << ": " << run.err;
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"image.dsk", "short.dsk"})) << what;
  }
  // A broken file among good ones: the good ones are copied.
  ProgramRun run = run_command({"get", "image.dsk", "*"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"image.dsk", "short.dsk", "GOOD", "GOOD2"}));
}

// On any directory and any chains, get either copies a file with the length ls gives it or
// refuses it as damaged; it never writes part of a file.
TEST(GetCommand, DamagedImagesGiveWholeFilesOrNone) {
  int refusals = 0;
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    TempDir dir;
    FixtureImage image(pattern_bytes(kImageSize, seed));
    // A directory of small files whose bytes are noise, ended by an end mark.
    for (int index = 0; index < 20; ++index) {
      DirectoryEntry entry = image.slot(index);
      entry[kEntryStatus] = static_cast<std::uint8_t>(kTypeCode | (index % 3 == 0 ? kStatusHidden : 0));
      std::string name = "F" + std::to_string(index);
      for (std::size_t i = 0; i < kEntryNameSize; ++i)
        entry[kEntryName + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
      // Lengths of up to three sectors, first sectors on the disk, links as the noise has them.
      entry[kEntryLengthPages] = 0;
      write_le16(entry, kEntryLengthRemainder,
                 static_cast<std::uint16_t>(read_le16(entry, kEntryLengthRemainder) % 1500));
      entry[kEntryFirstTrack] = static_cast<std::uint8_t>(kMapFirstTrack + entry[kEntryFirstTrack] % 76);
      entry[kEntryFirstSector] = static_cast<std::uint8_t>(1 + entry[kEntryFirstSector] % 10);
      entry[kEntryParentDirectory] = kTopLevel;  // not in a directory that the noise makes
    }
    image.slot(20)[kEntryStatus] = 0;
    image.slot(20)[kEntryName] = 0;
    image.slot(0)[kEntryKind] = 0;  // four directory tracks, so that the files lie outside them
    image.save(dir.file("image.dsk"));
    ProgramRun listed = run_command({"ls", "--json", "image.dsk"}, "", dir.path().string());
    ProgramRun run = run_command({"get", "image.dsk", "F*"}, "", dir.path().string());
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << run.err;
    // Each refusal gives the fault in the words of check's finding for the file.
    std::map<std::string, std::string> chain_errors;
    ProgramRun checked = run_command({"check", "--json", "image.dsk"}, "", dir.path().string());
    nlohmann::json report = nlohmann::json::parse(checked.out);
    for (const nlohmann::json& finding : report["findings"]) {
      static const std::set<std::string> kChainFaults = {
          "first_sector_invalid", "link_invalid", "chain_loop", "chain_short", "chain_in_directory",
          "compressed_damaged"};
      if (kChainFaults.contains(finding["code"].get<std::string>()))
        chain_errors.emplace(finding["name"].get<std::string>(), finding["message"].get<std::string>());
    }
    nlohmann::json files = nlohmann::json::parse(listed.out)["files"];
    ASSERT_EQ(files.size(), 20u);
    int copied = 0;
    for (const nlohmann::json& file : files) {
      std::string name = file["name"];
      std::size_t at = run.err.find(": " + name + ": ");
      bool refused = at != std::string::npos;
      if (refused) {
        std::string line = run.err.substr(at + name.size() + 4);
        line = line.substr(0, line.find('\n'));
        ASSERT_TRUE(chain_errors.contains(name)) << seed << " " << name << ": " << line;
        EXPECT_EQ(line, chain_errors[name] + "; nothing is copied (--salvage copies what can be read)");
      }
      EXPECT_NE(file_exists(dir.file(name)), refused) << seed << " " << name << run.err;
      refusals += refused;
      if (!refused) {
        EXPECT_EQ(read_file(dir.file(name)).size(), file["length"].get<std::size_t>());
        ++copied;
      }
    }
    EXPECT_GT(copied, 0) << seed;
  }
  EXPECT_GT(refusals, 0);
}

// get --salvage: each sound file whole, of a damaged one the bytes before the break, each
// damaged file named with what it lost, and exit 1.
TEST(GetCommand, SalvageKeepsTheBytesBeforeTheBreak) {
  TempDir dir;
  FixtureImage image;
  Bytes looped = pattern_bytes(3000, 1), broken = pattern_bytes(1200, 2), sound = pattern_bytes(900, 3);
  SectorList loop_sectors = FixtureImage::data_sectors(6);
  image.add_file(0, "LOOPED", looped, loop_sectors);
  image.add_file(1, "BROKEN", broken, FixtureImage::data_sectors(3, 6));
  image.add_file(2, "SOUND", sound, FixtureImage::data_sectors(2, 9));
  image.set_link(loop_sectors[3], loop_sectors[1]);                 // after 4 sectors
  image.slot(1)[kEntryFirstTrack] = 90;                              // nothing to read
  image.save(dir.file("d.dsk"));
  ProgramRun run = run_command({"get", "--salvage", "-C", "out", "d.dsk", "*"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  const std::size_t kept = 501 + 3 * 510;
  EXPECT_EQ(run.err,
            "dskutil: d.dsk: LOOPED: the chain loops back to track 4 sector 2; the chain has 4 "
            "sectors where the length needs 6; the first " + std::to_string(kept) +
                " of its 3000 bytes are kept, " + std::to_string(3000 - kept) + " lost\n"
            "dskutil: d.dsk: BROKEN: the first sector, track 90 sector 7, is not on the disk; "
            "none of its 1200 bytes can be read\n");
  EXPECT_EQ(read_file(dir.file("out/LOOPED")), Bytes(looped.begin(), looped.begin() + kept));
  EXPECT_EQ(read_file(dir.file("out/BROKEN")), Bytes{});
  EXPECT_EQ(read_file(dir.file("out/SOUND")), sound);
  // To standard output, as one file.
  run = run_command({"get", "--salvage", "-o", "-", "d.dsk", "LOOPED"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(Bytes(run.raw_out.begin(), run.raw_out.end()), Bytes(looped.begin(), looped.begin() + kept));
}

TEST(GetCommand, CopiesEveryForeignTypeOutByteForByte) {
  ForeignDisk disk;
  ProgramRun run = disk.run({"get", "-C", "out", disk.path, "*"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(names_in(disk.dir.file("out")).size(), disk.files.size());
  for (const ForeignFixtureFile& file : disk.files)
    EXPECT_EQ(read_file(disk.dir.file("out/" + file.name)), file.data) << file.name;
}

TEST(GetCommand, ForeignFileWithADamagedChainIsRefusedAndTheOtherFilesStillCopied) {
  ForeignDisk disk;
  // The CODE file's first sector links to a track that does not exist.
  DirectoryEntry code = disk.image.slot(3);
  std::span<std::uint8_t> first =
      sector_bytes(disk.image.disk(), code[kEntryFirstTrack], code[kEntryFirstSector]);
  first[kLinkTrack] = 90;
  first[kLinkSector] = 1;
  disk.save();
  Bytes before = read_file(disk.dir.file(disk.path));

  ProgramRun run = disk.run({"get", "-C", "out", disk.path, "zxbasic", "code", "special"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("dskutil: " + disk.path + ": code: ")) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_FALSE(file_exists(disk.dir.file("out/code")));
  EXPECT_EQ(read_file(disk.dir.file("out/zxbasic")), disk.files[0].data);
  EXPECT_EQ(read_file(disk.dir.file("out/special")), disk.files[7].data);

  ProgramRun cat = disk.run({"cat", disk.path, "code"});
  EXPECT_EQ(cat.exit_code, 1);
  EXPECT_EQ(cat.out, "");
  EXPECT_TRUE(cat.err.starts_with("dskutil: " + disk.path + ": code: ")) << cat.err;
  EXPECT_EQ(read_file(disk.dir.file(disk.path)), before);
}

}  // namespace
