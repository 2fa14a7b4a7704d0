// End-to-end tests of the one-shot commands: change. put, rm, mv, attr and new through the
// built program, each either done whole or refused with the image left byte for byte.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fs/file_info.h"
#include "fs/layout.h"
#include "tests/fixture_image.h"
#include "tests/image_invariants.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"

namespace {

using nlohmann::json;

// The most one file can hold on an empty disk with a 4-track directory.
constexpr std::size_t kWholeDisk = std::size_t{kMapPositions} * kSectorDataSize - kHeaderSize;

// Runs the built program with the temporary directory as its working directory, so the tests can
// pass bare names such as disk.dsk and expect the same bare names in messages. The input string
// becomes the program's standard input.
ProgramRun dsk(const TempDir& dir, const std::vector<std::string>& args,
               const std::string& input = "") {
  return run_command(args, input, dir.path().string());
}

// A failed ls is recorded by EXPECT, which doesn't stop the helper, so parse still runs. It throws
// when the output is not JSON, and that ends the calling test.
json ls_json(const TempDir& dir, const std::string& image) {
  ProgramRun run = dsk(dir, {"ls", "--json", image});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return json::parse(run.out);
}

// The file of that name in an ls --json listing; null when there is none.
json listed_file(const json& listing, const std::string& name) {
  // The listing is const, and nlohmann's const operator[] doesn't add a missing key, so "files"
  // must be there. Names compare exactly as ls prints them: case counts, and escapes stay escapes.
  for (const json& file : listing["files"])
    if (file["name"] == name) return file;
  // A caller that indexes this null gets null again, not an exception, so a missing file shows up
  // as a failed comparison of its length, type or start.
  return nullptr;
}

// An image whose every byte is stale data except what makes each slot free: the bytes a store
// must leave alone have values to keep. Slot 0 is an erased file whose map S still counts.
FixtureImage stale_image(std::uint8_t kind) {
  // The noise goes in first; the kind and the slots are then written over it. The kind has to be
  // set before the loop, as the slot count and the data-sector test both read the image.
  FixtureImage image(pattern_bytes(kImageSize, 41));
  image.set_kind(kind);
  for (int index = 0; index < slot_count(image.disk()); ++index) {
    // A slot that lies in a data sector is no directory entry, so its bytes stay noise, like the
    // rest of the data area.
    if (is_data_sector_slot(image.disk(), index)) continue;
    image.slot(index)[kEntryStatus] = kStatusFree;
    // Noise left in a map would claim random sectors, even for a free slot, and the tests could
    // not tell how much room there is.
    std::ranges::fill(entry_map(image.slot(index)), std::uint8_t{0});
  }
  image.add_entry(0, 0, "ERASED", 2, 900);
  // Marks positions 0 and 1, the two sectors of the erased file. The menu's S and put have to
  // treat these marks alike, or the images they make differ from the first stored file on.
  for (int position = 0; position < 2; ++position) map_set(entry_map(image.slot(0)), position);
  image.slot(3)[kEntryName] = 0;  // slots 1 and 2 free, the end of the directory at 3
  return image;
}

// put stores exactly as the menu's S: the same files in the same order give the same image.
TEST(PutCommand, GivesTheImageTheMenusSaveMakes) {
  struct Case {
    const char* name;
    std::function<FixtureImage()> build;  // none: a fresh image made with N
  };
  const Case cases[] = {
      {"fresh image", nullptr},
      {"stale SAMDOS image with an erased file", [] { return stale_image(255); }},
      {"6-track MasterDos directory", [] { return stale_image(2); }},
  };
  // The sizes include both sides of a sector boundary: a sector carries 510 bytes and the first
  // one also holds the 9-byte header, so 501 bytes fill one sector and 502 need a second. Each
  // name serves both as host file and as disk name, so none is over 10 bytes.
  const std::vector<std::pair<std::string, std::size_t>> files = {
      {"one.bin", 1200}, {"Two", 0}, {"three.c", 30000}, {"FOUR", 501}, {"five", 502}};
  for (const Case& c : cases) {
    TempDir dir;
    // The script answers the menu's prompts line by line: N for a fresh image, or O and a file
    // name for a prepared one.
    std::string script = "n\n";
    if (c.build) {
      c.build().save(dir.file("in.dsk"));
      script = "o\nin.dsk\n";
    } else {
      // N makes an image of zeros, so put has to start from the same zeros for the two results to
      // be comparable.
      write_file(dir.file("in.dsk"), Bytes(kImageSize, 0));
    }
    std::vector<std::string> put = {"put", "put.dsk"};
    // One loop builds both the menu script and the put command, which keeps the files in the same
    // order. The order decides which slot and which sectors each file gets.
    for (std::size_t i = 0; i < files.size(); ++i) {
      write_file(dir.file(files[i].first), pattern_bytes(files[i].second, static_cast<std::uint32_t>(i)));
      script += "s\n" + files[i].first + "\n" + files[i].first + "\n";
      put.push_back(files[i].first);
    }
    ProgramRun menu = run_program(script + "w\nmenu.dsk\nq\n", dir.path().string());
    std::size_t saved = 0;
    // Counts the menu's OK replies. Moving one character past each match stops find from returning
    // the same one again.
    for (std::size_t at = 0; (at = menu.out.find("OK\n", at)) != std::string::npos; ++at) ++saved;
    // Five saves and one more OK make 6. With fewer, a menu command has failed and the comparison
    // of the images below would say nothing about put, so the case stops here.
    ASSERT_EQ(saved, files.size() + 1) << c.name << menu.out;
    // The menu wrote its result to menu.dsk, so in.dsk is still the starting image and put works
    // on its own copy of it.
    std::filesystem::copy_file(dir.file("in.dsk"), dir.file("put.dsk"));
    ProgramRun run = dsk(dir, put);
    EXPECT_EQ(run.exit_code, 0) << c.name << run.err;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_TRUE(read_file(dir.file("put.dsk")) == read_file(dir.file("menu.dsk"))) << c.name;
  }
}

// Files of every length class come back whole: empty, within the first sector, across sector
// and page boundaries, and one that fills an empty disk exactly.
TEST(PutCommand, FilesOfEveryLengthClassRoundTripThroughGet) {
  // The pairs sit on either side of a boundary: 510 - 9 = 501 bytes fill the first sector and 502
  // spill into the second; 501 + 510 = 1011 fill two and 1012 need a third. 16383 to 16385 do the
  // same around a 16384-byte page.
  const std::vector<std::size_t> lengths = {0, 1, 501, 502, 1011, 1012, 16383, 16384, 16385, 100000};
  TempDir dir;
  ASSERT_EQ(dsk(dir, {"new", "disk.dsk"}).exit_code, 0);
  std::vector<std::string> put = {"put", "disk.dsk"};
  for (std::size_t length : lengths) {
    // The length gives both the name and the pattern's seed, so the loop after get can rebuild the
    // expected bytes without keeping the data.
    std::string name = "L" + std::to_string(length);
    write_file(dir.file(name), pattern_bytes(length, static_cast<std::uint32_t>(length)));
    put.push_back(name);
  }
  ProgramRun stored = dsk(dir, put);
  ASSERT_EQ(stored.exit_code, 0) << stored.err;
  std::filesystem::create_directory(dir.path() / "out");
  ProgramRun got = dsk(dir, {"get", "-C", "out", "disk.dsk", "*"});
  ASSERT_EQ(got.exit_code, 0) << got.err;
  json listing = ls_json(dir, "disk.dsk");
  for (std::size_t length : lengths) {
    std::string name = "L" + std::to_string(length);
    EXPECT_EQ(read_file(dir.file("out/" + name)), pattern_bytes(length, static_cast<std::uint32_t>(length))) << name;
    EXPECT_EQ(listed_file(listing, name)["length"], length) << name;
  }

  // One byte more than an empty disk holds is refused before anything changes.
  write_file(dir.file("whole"), pattern_bytes(kWholeDisk, 9));
  // With 1560 sectors, kWholeDisk is 1560 * 510 - 9 = 795591 bytes. One byte more would need a
  // 1561st sector.
  write_file(dir.file("toomuch"), pattern_bytes(kWholeDisk + 1, 9));
  ASSERT_EQ(dsk(dir, {"new", "full.dsk"}).exit_code, 0);
  ProgramRun refused = dsk(dir, {"put", "full.dsk", "toomuch"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("dskutil: full.dsk: toomuch: not enough space"), std::string::npos) << refused.err;
  // A new image without options is all zeros, so comparing with zeros proves that the refused put
  // left neither an entry nor data behind.
  EXPECT_EQ(read_file(dir.file("full.dsk")), Bytes(kImageSize, 0));
  ASSERT_EQ(dsk(dir, {"put", "full.dsk", "whole"}).exit_code, 0);
  ProgramRun whole = dsk(dir, {"get", "-o", "whole.out", "full.dsk", "whole"});
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  EXPECT_TRUE(read_file(dir.file("whole.out")) == pattern_bytes(kWholeDisk, 9));
}

// The other computer's types keep their length elsewhere and lay their data out otherwise, and
// a directory holds none: stored from bytes, each would read back wrong (a ZX BASIC file of
// length 0), so put refuses them and the image is left alone.
TEST(PutCommand, RefusesTypesWhoseFilesBytesAloneCannotMake) {
  TempDir dir;
  ASSERT_EQ(dsk(dir, {"new", "disk.dsk"}).exit_code, 0);
  write_file(dir.file("data"), pattern_bytes(615, 3));
  Bytes before = read_file(dir.file("disk.dsk"));
  // Status 2 marks these as faults of the command line: the type alone is enough to refuse,
  // whatever the data.
  for (const char* type : {"1", "4", "8", "13", "21"}) {
    ProgramRun run = dsk(dir, {"put", "--type", type, "--date", "now", "disk.dsk", "data"});
    EXPECT_EQ(run.exit_code, 2) << type;
    // Matches the message up to "is"; the words that follow are not compared.
    EXPECT_NE(run.err.find(std::string("--type ") + type + ": type " + type + " is"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(read_file(dir.file("disk.dsk")) == before) << type;
  }
}

// Stores the same 2000 bytes once per case as F0 to F5, then reads them all from one listing. The
// image is new, so the file Fn lies in slot n, which the mode checks at the end rely on.
TEST(PutCommand, TypesAndAddressesRoundTripThroughLs) {
  struct Case {
    std::vector<std::string> options;
    int type;
    std::int64_t start;
    json execute;
  };
  // Without options a file gets type code, start 32768 and no execute address, shown as null.
  // Addresses may be decimal or hexadecimal: 0x7FFFF and 524287 are the same number and the
  // highest one accepted, 16384 is the lowest. A type may be a name in either case or a number.
  const Case cases[] = {
      {{}, kTypeCode, 32768, nullptr},
      {{"--load", "16384", "--exec", "0x4000"}, kTypeCode, 16384, 16384},
      {{"--load", "0x7FFFF", "--exec", "524287"}, kTypeCode, 524287, 524287},
      {{"--load", "40000", "--exec", "36921"}, kTypeCode, 40000, 36921},
      {{"--type", "SCREEN", "--load", "0x1C000"}, kTypeScreen, 0x1C000, nullptr},
      {{"--type", "40", "--exec", "65536"}, 40, 32768, 65536},
  };
  TempDir dir;
  ASSERT_EQ(dsk(dir, {"new", "--samdos", "disk.dsk"}).exit_code, 0);
  write_file(dir.file("data"), pattern_bytes(2000, 1));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The options have to come between the command and the image name, so the argument list is put
    // together in three steps.
    std::vector<std::string> args = {"put", "--as", "F" + std::to_string(i)};
    args.insert(args.end(), cases[i].options.begin(), cases[i].options.end());
    args.insert(args.end(), {"disk.dsk", "data"});
    ProgramRun run = dsk(dir, args);
    ASSERT_EQ(run.exit_code, 0) << i << run.err;
  }
  json listing = ls_json(dir, "disk.dsk");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    json file = listed_file(listing, "F" + std::to_string(i));
    EXPECT_EQ(file["type"], cases[i].type) << i;
    EXPECT_EQ(file["start"], cases[i].start) << i;
    EXPECT_EQ(file["execute"], cases[i].execute) << i;
    EXPECT_EQ(file["length"], 2000) << i;
  }
  // A SCREEN$ file keeps its mode, less one, in byte 221 of its entry.
  ASSERT_EQ(dsk(dir, {"put", "--as", "PIC", "--type", "screen", "--mode", "2", "disk.dsk", "data"}).exit_code, 0);
  // Opens the image itself to look at the raw entry byte.
  FixtureImage image(read_file(dir.file("disk.dsk")));
  EXPECT_EQ(image.slot(4)[kEntryTypeInfo], 3);  // the default mode 4
  // PIC is the seventh file stored, after F0 to F5, so it has slot 6, and mode 2 is kept as 2 - 1
  // = 1.
  EXPECT_EQ(image.slot(6)[kEntryTypeInfo], 1);
}

// Command lines that are wrong: exit 2, the usage hint, and the image untouched.
TEST(ChangeCommands, WrongCommandLinesAreRefusedWithStatus2) {
  // Several cases lie just past a limit: 16383 and 524288 around the address range, mode 5 after
  // 4, a name of 11 bytes where 10 fit. Type 64 does not fit in the six bits of the status byte
  // that the hidden and protected flags leave. Others combine options that exclude each other or
  // lack a needed name.
  const std::vector<std::vector<std::string>> cases = {
      {"put", "--load", "16383", "disk.dsk", "data"},
      {"put", "--load", "524288", "disk.dsk", "data"},
      {"put", "--exec", "100", "disk.dsk", "data"},
      {"put", "--load", "0x", "disk.dsk", "data"},
      {"put", "--load", "", "disk.dsk", "data"},
      {"put", "--type", "", "disk.dsk", "data"},
      {"put", "--load", "12ab", "disk.dsk", "data"},
      {"put", "--load", "-20000", "disk.dsk", "data"},
      {"put", "--type", "0", "disk.dsk", "data"},
      {"put", "--type", "64", "disk.dsk", "data"},
      {"put", "--type", "basic!", "disk.dsk", "data"},
      {"put", "--mode", "2", "disk.dsk", "data"},
      {"put", "--type", "screen", "--mode", "5", "disk.dsk", "data"},
      {"put", "--as", "A", "disk.dsk", "data", "data"},
      {"put", "disk.dsk", "-"},
      {"put", "disk.dsk", "elevenbytes"},
      {"put", "--as", "a*b", "disk.dsk", "data"},
      {"put", "disk.dsk"},
      {"rm", "disk.dsk"},
      {"mv", "disk.dsk", "DATA", "elevenbytes"},
      {"mv", "disk.dsk", "DATA", "new?"},
      {"mv", "disk.dsk", "DATA", ""},
      {"attr", "disk.dsk", "DATA"},
      {"attr", "--hidden", "--visible", "disk.dsk", "DATA"},
      {"attr", "--protected", "--unprotected", "disk.dsk", "DATA"},
      {"new", "--dir-tracks", "3", "other.dsk"},
      {"new", "--dir-tracks", "40", "other.dsk"},
      {"new", "--samdos", "--dir-tracks", "5", "other.dsk"},
      {"new", "--samdos", "--label", "X", "other.dsk"},
      {"new", "--label", "elevenbytes", "other.dsk"},
      {"new", "--label", "\\xFFA", "other.dsk"},
  };
  TempDir dir;
  // The host files and the entry DATA really exist, so a refusal can't come from something
  // missing, which would give status 1 and not 2.
  write_file(dir.file("data"), pattern_bytes(100, 1));
  write_file(dir.file("elevenbytes"), pattern_bytes(100, 1));
  ASSERT_EQ(dsk(dir, {"new", "disk.dsk"}).exit_code, 0);
  ASSERT_EQ(dsk(dir, {"put", "--as", "DATA", "disk.dsk", "data"}).exit_code, 0);
  Bytes before = read_file(dir.file("disk.dsk"));
  for (const std::vector<std::string>& args : cases) {
    std::string line;
    for (const std::string& arg : args) line += arg + " ";
    // Each run gets bytes on standard input, so that "put disk.dsk -" has data to read and is
    // refused for want of a name.
    ProgramRun run = dsk(dir, args, "piped");
    EXPECT_EQ(run.exit_code, 2) << line << run.err;
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the program's and the command's name.
    EXPECT_EQ(run.err.rfind("dskutil: " + args[0] + ": ", 0), 0u) << line << run.err;
    EXPECT_NE(run.err.find("Try 'dskutil help " + args[0] + "'."), std::string::npos) << line;
    EXPECT_EQ(run.out, "") << line;
    EXPECT_TRUE(read_file(dir.file("disk.dsk")) == before) << line;
    // The refused new commands name other.dsk. Their arguments have to be judged before the file
    // is created.
    EXPECT_FALSE(file_exists(dir.file("other.dsk"))) << line;
  }
}

// Each change that cannot be made: exit 1, a message naming what failed, the image byte for
// byte as it was, and no file left beside it.
TEST(ChangeCommands, RefusedChangesLeaveTheImageByteIdentical) {
  // The message is searched for anywhere in standard error, after the "dskutil: " that the test
  // adds. A build function, where there is one, changes the common image before the command runs.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
    std::function<void(FixtureImage&)> build = nullptr;
  };
  // All cases start from KEEP in slot 0 and the protected GUARD in slot 1. Where a command names
  // several files, one that could be changed comes first, such as small before Keep, to show that
  // it isn't changed on its own.
  const Case cases[] = {
      {"name taken, in another case", {"put", "--as", "keep", "disk.dsk", "small"},
       "disk.dsk: keep: a file of this name is on the disk; --replace replaces it"},
      {"second of two files taken", {"put", "disk.dsk", "small", "Keep"}, "disk.dsk: Keep: a file of this name"},
      {"host file missing", {"put", "disk.dsk", "small", "missing"}, "disk.dsk: missing: cannot open"},
      {"no room", {"put", "disk.dsk", "big"}, "disk.dsk: big: not enough space"},
      {"replace too large keeps the old file", {"put", "--replace", "--as", "KEEP", "disk.dsk", "big"},
       "disk.dsk: KEEP: not enough space"},
      {"replace a protected file", {"put", "--replace", "--as", "GUARD", "disk.dsk", "small"},
       "disk.dsk: GUARD: the file to be replaced is protected"},
      {"directory full", {"put", "disk.dsk", "small"}, "disk.dsk: small: the directory is full",
       [](FixtureImage& image) {
         // Fills the remaining slots with entries of no sectors and no bytes, so the directory
         // runs out while there is still space for the data.
         for (int index = 2; index < slot_count(image.disk()); ++index)
           image.add_entry(index, kTypeCode, "E" + std::to_string(index), 0, 0);
       }},
      {"rm of a name not there", {"rm", "disk.dsk", "KEEP", "nothing"}, "disk.dsk: nothing: no such file"},
      {"rm of a protected file", {"rm", "disk.dsk", "*"}, "disk.dsk: GUARD: the file is protected; -f erases it"},
      {"rm of an erased file", {"rm", "disk.dsk", "OLD"}, "disk.dsk: OLD: no such file",
       [](FixtureImage& image) { image.add_entry(2, 0, "OLD", 1, 10); }},
      {"mv onto another file", {"mv", "disk.dsk", "KEEP", "guard"}, "disk.dsk: guard: another file has the new name"},
      {"mv of a pattern matching two", {"mv", "disk.dsk", "*", "X"}, "disk.dsk: *: matches 2 files; mv renames one"},
      {"mv of a name not there", {"mv", "disk.dsk", "nothing", "X"}, "disk.dsk: nothing: no such file"},
      {"attr of a name not there", {"attr", "--hidden", "disk.dsk", "KEEP", "nothing"}, "disk.dsk: nothing: no such file"},
      {"new over an existing file", {"new", "disk.dsk"}, "disk.dsk: exists; -f replaces it"},
      {"image of the wrong size", {"rm", "short.dsk", "KEEP"}, "short.dsk: not a disk image: 1000 bytes"},
      {"image missing", {"put", "none.dsk", "small"}, "none.dsk: cannot open"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so that the list of file names checked at the end contains
    // nothing from the case before.
    TempDir dir;
    FixtureImage image;
    image.add_file(0, "KEEP", pattern_bytes(3000, 1), FixtureImage::data_sectors(6));
    // KEEP has the first six data sectors and GUARD the seventh: 3000 + 9 bytes need six sectors
    // of 510.
    image.add_file(1, "GUARD", pattern_bytes(10, 2), FixtureImage::data_sectors(1, 6),
                   kStoredFileStatus | kStatusProtected);
    // Runs after KEEP and GUARD are in place, since the builders add their entries from slot 2 on.
    if (c.build) c.build(image);
    image.save(dir.file("disk.dsk"));
    write_file(dir.file("short.dsk"), Bytes(1000, 0));
    write_file(dir.file("small"), pattern_bytes(10, 3));
    write_file(dir.file("Keep"), pattern_bytes(20, 3));
    // This file needs all 1560 sectors. Replacing KEEP would give back its 6, but GUARD still
    // holds 1, so at most 1559 are free.
    write_file(dir.file("big"), pattern_bytes(kWholeDisk, 3));  // too much even with KEEP gone
    Bytes before = read_file(dir.file("disk.dsk"));
    ProgramRun run = dsk(dir, c.args);
    EXPECT_EQ(run.exit_code, 1) << c.what << run.err;
    EXPECT_NE(run.err.find("dskutil: " + c.message), std::string::npos) << c.what << "\n" << run.err;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_TRUE(read_file(dir.file("disk.dsk")) == before) << c.what;
    // The exact set of names shows that no temporary or lock file stays behind, and also that put
    // into the missing none.dsk did not create it.
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"disk.dsk", "short.dsk", "small", "Keep", "big"})) << c.what;
  }
}

// Replaces a file by one that nearly fills the disk, then starts over with an empty disk and
// stores bytes from standard input, where --as has to give the name.
TEST(PutCommand, ReplaceSwapsTheFileAndStandardInputNeedsANameOnly) {
  TempDir dir;
  ASSERT_EQ(dsk(dir, {"new", "disk.dsk"}).exit_code, 0);
  write_file(dir.file("old"), pattern_bytes(5000, 1));
  ASSERT_EQ(dsk(dir, {"put", "--as", "FILE", "disk.dsk", "old"}).exit_code, 0);
  // The new data fits only in the room the old file frees.
  write_file(dir.file("new"), pattern_bytes(kWholeDisk - 100, 2));
  // The old file holds 10 sectors and the new one needs all 1560, so put has to count the old
  // file's sectors as free before it looks for room. The name matches FILE in spite of its case.
  ProgramRun run = dsk(dir, {"put", "--replace", "--as", "file", "disk.dsk", "new"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  json listing = ls_json(dir, "disk.dsk");
  ASSERT_EQ(listing["files"].size(), 1u);
  // The replaced file takes the spelling given to --as, and the count above shows that the old
  // entry is not kept beside it.
  EXPECT_EQ(listing["files"][0]["name"], "file");
  ASSERT_EQ(dsk(dir, {"get", "-o", "back", "disk.dsk", "FILE"}).exit_code, 0);
  EXPECT_TRUE(read_file(dir.file("back")) == pattern_bytes(kWholeDisk - 100, 2));

  std::string text = "bytes from a pipe\n\r\n\x1a\x00 end";
  text.push_back('\0');
  // The file stored before takes up every sector, so the image is emptied first to make room for
  // PIPED.
  ASSERT_EQ(dsk(dir, {"new", "-f", "disk.dsk"}).exit_code, 0);
  ProgramRun piped = dsk(dir, {"put", "--as", "PIPED", "disk.dsk", "-"}, text);
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  ASSERT_EQ(dsk(dir, {"get", "-o", "piped", "disk.dsk", "PIPED"}).exit_code, 0);
  // The input mixes bare and paired line ends, so any translation on its way through the pipe
  // would show in this comparison.
  EXPECT_EQ(read_file(dir.file("piped")), Bytes(text.begin(), text.end()));
}

// rm clears the map, so both put and the menu's S can store over the space it frees; the rest
// of the entry stays for undelete.
TEST(RmCommand, FreesTheSpaceForPutAndForTheMenu) {
  TempDir dir;
  ASSERT_EQ(dsk(dir, {"new", "disk.dsk"}).exit_code, 0);
  // 700000 + 9 bytes take 1373 of the 1560 sectors. The 187 left are far too few for a second
  // copy, which is why BIG2 is refused until rm has freed the first.
  write_file(dir.file("big"), pattern_bytes(700000, 1));
  ASSERT_EQ(dsk(dir, {"put", "disk.dsk", "big"}).exit_code, 0);
  EXPECT_EQ(dsk(dir, {"put", "--as", "BIG2", "disk.dsk", "big"}).exit_code, 1);
  Bytes stored = read_file(dir.file("disk.dsk"));
  // The file was stored as big; rm finds it under BIG, since case does not count in a match.
  ProgramRun rm = dsk(dir, {"rm", "disk.dsk", "BIG"});
  ASSERT_EQ(rm.exit_code, 0) << rm.err;
  EXPECT_EQ(rm.out, "");
  Bytes erased = read_file(dir.file("disk.dsk"));
  for (std::size_t i = 0; i < kImageSize; ++i) {
    // The file is in slot 0 at the very start of the image, so offsets within its entry are also
    // offsets within the image. Its status byte and its map must be zero, and each other byte must
    // be as stored, name, length and data included.
    bool status_or_map = i == kEntryStatus || (i >= kEntrySectorMap && i < kEntrySectorMap + kSectorMapSize);
    ASSERT_EQ(erased[i], status_or_map ? 0 : stored[i]) << "byte " << i;
  }
  json listing = ls_json(dir, "disk.dsk");
  EXPECT_EQ(listing["free_sectors"], kMapPositions);

  // The copy is taken while the file is erased and before put runs, so that the menu and put start
  // from the same bytes.
  std::filesystem::copy_file(dir.file("disk.dsk"), dir.file("menu.dsk"));
  ASSERT_EQ(dsk(dir, {"put", "--as", "BIG2", "disk.dsk", "big"}).exit_code, 0);
  ProgramRun menu = run_program("o\nmenu.dsk\ns\nbig\nBIG2\nw\nmenu.dsk\nq\n", dir.path().string());
  EXPECT_NE(menu.out.find("OK\n? W"), std::string::npos) << menu.out.substr(0, 300);
  // Equal images mean that both ways chose the same slot and the same sectors and wrote the same
  // entry.
  EXPECT_TRUE(read_file(dir.file("menu.dsk")) == read_file(dir.file("disk.dsk")));
}

TEST(AttrCommand, ChangesOnlyTheFlagBitsAndProtectionGuardsRm) {
  TempDir dir;
  // The image is filled with noise, so that a write outside the intended bytes shows up in the
  // byte-by-byte comparison below.
  FixtureImage image(pattern_bytes(kImageSize, 5));
  for (int index = 0; index < 4; ++index) {
    image.add_entry(index, kTypeBasic, "P" + std::to_string(index), 0, 0);
    image.slot(index)[kEntryParentDirectory] = kTopLevel;  // not in a directory of the noise
  }
  // A free slot whose name starts with zero ends the directory. Without it the noise in the later
  // slots would be read as more files.
  image.slot(4)[kEntryStatus] = 0;
  image.slot(4)[kEntryName] = 0;
  image.save(dir.file("disk.dsk"));
  Bytes before = read_file(dir.file("disk.dsk"));

  ASSERT_EQ(dsk(dir, {"attr", "--hidden", "--protected", "disk.dsk", "p1", "P2"}).exit_code, 0);
  Bytes after = read_file(dir.file("disk.dsk"));
  for (std::size_t i = 0; i < kImageSize; ++i) {
    // The status is the first byte of an entry, so P1 and P2 have theirs at one and two entry
    // sizes. 0xC0 is the hidden and the protected bit together; OR leaves the type in the lower
    // six bits as it was.
    bool flagged = i == kEntrySize * 1 || i == kEntrySize * 2;
    ASSERT_EQ(after[i], flagged ? (before[i] | 0xC0) : before[i]) << "byte " << i;
  }
  json listing = ls_json(dir, "disk.dsk");
  EXPECT_EQ(listed_file(listing, "P1")["hidden"], true);
  EXPECT_EQ(listed_file(listing, "P2")["protected"], true);
  EXPECT_EQ(listed_file(listing, "P2")["type"], kTypeBasic);

  // The pattern also matches P0 and P3, which are not protected. They have to stay as well,
  // because one protected match refuses the whole command.
  ProgramRun refused = dsk(dir, {"rm", "disk.dsk", "P?"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_TRUE(read_file(dir.file("disk.dsk")) == after);
  ASSERT_EQ(dsk(dir, {"rm", "-f", "disk.dsk", "P?"}).exit_code, 0);
  EXPECT_EQ(ls_json(dir, "disk.dsk")["files"].size(), 0u);

  // The image object still holds the first state, as the commands worked on the saved file only.
  // Saving it again brings the erased files back.
  image.save(dir.file("disk.dsk"));
  ASSERT_EQ(dsk(dir, {"attr", "--protected", "disk.dsk", "P1"}).exit_code, 0);
  // Protection is set and cleared again, and --visible clears a bit that was clear already, so the
  // image must return exactly to its first bytes.
  ASSERT_EQ(dsk(dir, {"attr", "--unprotected", "--visible", "disk.dsk", "P1"}).exit_code, 0);
  EXPECT_TRUE(read_file(dir.file("disk.dsk")) == before);
}

TEST(MvCommand, RenamesOneFileAndRefusesCollisions) {
  TempDir dir;
  ASSERT_EQ(dsk(dir, {"new", "disk.dsk"}).exit_code, 0);
  write_file(dir.file("data"), pattern_bytes(900, 1));
  ASSERT_EQ(dsk(dir, {"put", "--as", "alpha", "disk.dsk", "data"}).exit_code, 0);
  ASSERT_EQ(dsk(dir, {"put", "--as", "beta", "disk.dsk", "data"}).exit_code, 0);
  ASSERT_EQ(dsk(dir, {"mv", "disk.dsk", "alpha", "ALPHA"}).exit_code, 0);  // itself, another case
  // A pattern may name the file to rename as long as it matches just one. The new name has 15
  // characters on the command line but only 9 bytes once \x01 and \x7F are read as one byte each,
  // so it is within the limit of 10.
  ProgramRun run = dsk(dir, {"mv", "disk.dsk", "ALP*", "\\x01ten\\x7Fbyte"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  json listing = ls_json(dir, "disk.dsk");
  // The renamed file is still the first one listed: mv changes the entry where it is.
  EXPECT_EQ(listing["files"][0]["name"], "\\x01ten\\x7Fbyte");
  EXPECT_EQ(listing["files"][1]["name"], "beta");
  // Letters in the name match in either case, and so do the hexadecimal digits of an escape: \x7f
  // finds the byte that ls shows as \x7F.
  ASSERT_EQ(dsk(dir, {"get", "-o", "back", "disk.dsk", "\\x01TEN\\x7fBYTE"}).exit_code, 0);
  EXPECT_EQ(read_file(dir.file("back")), pattern_bytes(900, 1));
}

TEST(NewCommand, MakesEachKindOfEmptyDisk) {
  struct Case {
    std::vector<std::string> options;
    std::string system;
    int directory_tracks;
    json label;
    int free_slots;
  };
  // Four directory tracks give 80 slots and each further track 20, but two slots are lost as soon
  // as there are more than four: 5 tracks give 80 + 20 - 2 = 98, and 39 give 80 + 35 * 20 - 2 =
  // 778. A label alone makes the disk MasterDos, even with four tracks.
  const Case cases[] = {
      {{}, "SAMDOS or MasterDos", 4, nullptr, 80},
      {{"--samdos"}, "SAMDOS", 4, nullptr, 80},
      {{"--dir-tracks", "39", "--label", "Work\\x7F"}, "MasterDos", 39, "Work\\x7F", 35 * 20 - 2 + 80},
      {{"--dir-tracks", "5"}, "MasterDos", 5, nullptr, 98},
      {{"--label", "TEN-BYTES!"}, "MasterDos", 4, "TEN-BYTES!", 80},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> args = {"new"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("disk.dsk");
    ProgramRun run = dsk(dir, args);
    ASSERT_EQ(run.exit_code, 0) << args[1] << run.err;
    EXPECT_EQ(run.out, "");
    ProgramRun info = dsk(dir, {"info", "--json", "disk.dsk"});
    json object = json::parse(info.out);
    EXPECT_EQ(object["directory_tracks"], c.directory_tracks) << info.out;
    EXPECT_EQ(object["label"], c.label) << info.out;
    EXPECT_EQ(object["files"], 0);
    EXPECT_EQ(object["free_slots"], c.free_slots) << info.out;
    EXPECT_EQ(object["system"], c.system) << info.out;
  }
  // No options: the all-zero image of N; -f replaces a file that is there.
  TempDir dir;
  // The file replaced is not even an image, so -f must not depend on what was there.
  write_file(dir.file("disk.dsk"), std::string("not an image"));
  ASSERT_EQ(dsk(dir, {"new", "-f", "disk.dsk"}).exit_code, 0);
  EXPECT_EQ(read_file(dir.file("disk.dsk")), Bytes(kImageSize, 0));
  ProgramRun menu = run_program("n\nw\nmenu.dsk\nq\n", dir.path().string());
  EXPECT_EQ(read_file(dir.file("menu.dsk")), read_file(dir.file("disk.dsk")));
}

}  // namespace

namespace {

// Twenty puts started at once into one image: the lock makes them take turns, and each one
// that waited changes the image that the one before it left, so none is lost.
TEST(ChangeCommands, ConcurrentPutsLoseNoFile) {
  constexpr int kWriters = 20;
  TempDir dir;
  ASSERT_EQ(dsk(dir, {"new", "disk.dsk"}).exit_code, 0);
  // Each file has its own length and pattern, so mixed-up data would be noticed. The longest has
  // 3000 + 97 * 19 = 4843 bytes, or 10 sectors, so the twenty files need at most 200 sectors and
  // lack of room can't be why a put fails.
  for (int i = 0; i < kWriters; ++i)
    write_file(dir.file("f" + std::to_string(i)), pattern_bytes(3000 + 97 * static_cast<std::size_t>(i), static_cast<std::uint32_t>(i)));
  // The vector gets its full size before the threads start. Each thread then writes only its own
  // element, so no lock is needed and nothing is moved in memory meanwhile.
  std::vector<ProgramRun> runs(kWriters);
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i)
    writers.emplace_back([&, i] { runs[static_cast<std::size_t>(i)] = dsk(dir, {"put", "disk.dsk", "f" + std::to_string(i)}); });
  // The results may be read only after every thread has been joined.
  for (std::thread& writer : writers) writer.join();
  for (int i = 0; i < kWriters; ++i)
    EXPECT_EQ(runs[static_cast<std::size_t>(i)].exit_code, 0) << i << runs[static_cast<std::size_t>(i)].err;

  FixtureImage image(read_file(dir.file("disk.dsk")));
  std::vector<std::string> faults = invariant_faults(image.disk());
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(faults.empty()) << faults.front();
  std::filesystem::create_directory(dir.path() / "out");
  ProgramRun got = dsk(dir, {"get", "-C", "out", "disk.dsk", "*"});
  EXPECT_EQ(got.exit_code, 0) << got.err;
  for (int i = 0; i < kWriters; ++i) {
    std::string name = "f" + std::to_string(i);
    ASSERT_TRUE(file_exists(dir.file("out/" + name))) << name << " was lost";
    EXPECT_EQ(read_file(dir.file("out/" + name)), read_file(dir.file(name))) << name;
  }
  // No temporary file is left beside the image.
  EXPECT_EQ(names_in(dir).size(), static_cast<std::size_t>(kWriters) + 2);
}

}  // namespace

namespace {

// What a sequence of commands should have left: each file's data and flags by folded name.
struct Expected {
  Bytes data;
  bool hidden = false;
  bool is_protected = false;
};

// Turns a to z into capitals by subtracting 32, as from 'a' at 97 to 'A' at 65, and leaves other
// bytes alone. The model uses the result as its key, so names that differ only in case are one
// file there too.
std::string folded(const std::string& name) {
  std::string text;
  for (char c : name) text.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  return text;
}

// Random put, rm, mv and attr through the program on a valid image: after each, the file
// system is consistent and holds what the model says; each refused command leaves the image
// byte-identical.
TEST(ChangeCommands, RandomSequencesKeepTheImageConsistent) {
  for (const std::vector<std::string>& kind : {std::vector<std::string>{"--samdos"},
                                               std::vector<std::string>{"--dir-tracks", "6"}}) {
    TempDir dir;
    std::vector<std::string> args = {"new"};
    args.insert(args.end(), kind.begin(), kind.end());
    args.push_back("disk.dsk");
    ASSERT_EQ(dsk(dir, args).exit_code, 0);
    // The seed is the number of options, 1 for the first kind of disk and 2 for the second, so the
    // two disks get different sequences that stay the same from run to run with the same standard
    // library.
    std::mt19937 random(static_cast<unsigned>(kind.size()));
    // Gives a number from 0 to n - 1, so n has to be at least 1.
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // The eight spellings stand for only five files, as a and A, b and B, and the two data.bin are
    // the same. So names are often taken already, which is what leads to refusals.
    const std::vector<std::string> names = {"a", "B", "c", "A", "b", "data.bin", "Data.Bin", "z"};
    std::map<std::string, Expected> model;
    int refused = 0;
    for (int step = 0; step < 36; ++step) {
      std::string name = names[static_cast<std::size_t>(below(static_cast<int>(names.size())))];
      // The iterator may be used only when the name is present; the conditions below test that
      // first. It is no longer used once apply has changed the model.
      auto existing = model.find(folded(name));
      bool present = existing != model.end();
      Bytes before = read_file(dir.file("disk.dsk"));
      std::vector<std::string> command;
      // Set when the model is sure that the command cannot succeed. When it is false, a refusal is
      // still allowed, since a put may find too little space, and the model does not keep track of
      // that.
      bool must_refuse = false;
      std::function<void()> apply;
      switch (below(4)) {
        case 0: {
          // One put in six is large, from 500000 to 799999 bytes. Two such files never fit on one
          // disk, so these bring about refusals for lack of space; the others have fewer than
          // 20000 bytes.
          std::size_t length = below(6) == 0 ? 500000 + static_cast<std::size_t>(below(300000))
                                             : static_cast<std::size_t>(below(20000));
          Bytes data = pattern_bytes(length, static_cast<std::uint32_t>(step));
          write_file(dir.file("host"), data);
          bool replace = below(2) == 0;
          command = {"put", "--as", name, "disk.dsk", "host"};
          if (replace) command.insert(command.begin() + 1, "--replace");
          // A name in use needs --replace, and even that does not overwrite a protected file.
          must_refuse = present && (!replace || existing->second.is_protected);
          // Data and name are captured by value, because they go out of scope before apply is
          // called. The new record has both flags clear, so a replaced file does not pass its
          // hidden flag on.
          apply = [&, data, name] { model.erase(folded(name)); model[folded(name)] = Expected{data}; };
          break;
        }
        case 1: {
          bool force = below(2) == 0;
          command = {"rm", "disk.dsk", name};
          if (force) command.insert(command.begin() + 1, "-f");
          must_refuse = !present || (existing->second.is_protected && !force);
          apply = [&, name] { model.erase(folded(name)); };
          break;
        }
        case 2: {
          std::string to = names[static_cast<std::size_t>(below(static_cast<int>(names.size())))];
          command = {"mv", "disk.dsk", name, to};
          // A new name that folds to the old one is the file itself in another spelling, not a
          // collision.
          must_refuse = !present || (folded(to) != folded(name) && model.contains(folded(to)));
          apply = [&, name, to] {
            // The record is copied before the erase because both names may fold to the same key.
            // Data and flags move along with the name.
            Expected file = model[folded(name)];
            model.erase(folded(name));
            model[folded(to)] = file;
          };
          break;
        }
        default: {
          bool hide = below(2) == 0, guard = below(2) == 0;
          command = {"attr", hide ? "--hidden" : "--visible", guard ? "--protected" : "--unprotected",
                     "disk.dsk", name};
          must_refuse = !present;
          // The command always gives one option for each flag, so both are set in the model,
          // whatever they were.
          apply = [&, name, hide, guard] {
            model[folded(name)].hidden = hide;
            model[folded(name)].is_protected = guard;
          };
          break;
        }
      }
      std::string line;
      for (const std::string& arg : command) line += arg + " ";
      ProgramRun run = dsk(dir, command);
      // Only the certain refusals are demanded here. Any other outcome is taken as it comes and
      // checked against the model and the image below.
      if (must_refuse) {
        EXPECT_EQ(run.exit_code, 1) << line << run.err;
      }
      if (run.exit_code == 0) {
        // The model changes only after the program reported success, so a refused command is
        // expected to leave the file list as it was.
        apply();
      } else {
        ++refused;
        // Status 1, not 2: the commands are all well formed, so a refusal can only be about the
        // disk or its files.
        EXPECT_EQ(run.exit_code, 1) << line << run.err;
        ASSERT_TRUE(read_file(dir.file("disk.dsk")) == before) << line << "was refused, yet the image changed";
      }
      // Reads the saved image afresh after each step, refused or not, so a fault is reported with
      // the command that caused it.
      FixtureImage image(read_file(dir.file("disk.dsk")));
      std::vector<std::string> faults = invariant_faults(image.disk());
      ASSERT_TRUE(faults.empty()) << line << faults.front();
      std::vector<FileInfo> files = find_files(image.disk(), "*");
      // Equal counts, together with the lookup of each file in the loop, show both a file that was
      // lost and one that should be gone.
      ASSERT_EQ(files.size(), model.size()) << line;
      for (const FileInfo& file : files) {
        std::span<const std::uint8_t> stored = trimmed_name(file.name);
        // The stored name is folded before the lookup, so the spelling on the disk is not
        // compared. The loop checks flags and length; the data is compared once, after the last
        // step.
        auto expected = model.find(folded(std::string(stored.begin(), stored.end())));
        ASSERT_NE(expected, model.end()) << line;
        EXPECT_EQ(file.hidden, expected->second.hidden) << line;
        EXPECT_EQ(file.is_protected, expected->second.is_protected) << line;
        EXPECT_EQ(file.length, expected->second.data.size()) << line;
      }
    }
    // Makes sure that the sequence really met refusals, or the check for an unchanged image would
    // have tested next to nothing.
    EXPECT_GT(refused, 3);
    // Every file comes back whole through get at the end.
    std::filesystem::create_directory(dir.path() / "out");
    // The names are the folded keys of the model, which get matches in any case. Each file goes to
    // the same host file, hence -f.
    for (const auto& [name, expected] : model) {
      ProgramRun got = dsk(dir, {"get", "-f", "-o", "out/file", "disk.dsk", name});
      ASSERT_EQ(got.exit_code, 0) << name << got.err;
      EXPECT_TRUE(read_file(dir.file("out/file")) == expected.data) << name;
    }
  }
}

// Damaged images: noise in the directory, maps that claim every sector, chains that loop or
// leave the disk. No command crashes; a refused one leaves the image as it was; a put that
// completes gives its file back whole.
TEST(ChangeCommands, DamagedImagesAreChangedWhollyOrNotAtAll) {
  struct Case {
    const char* what;
    std::function<FixtureImage()> build;
  };
  const Case cases[] = {
      {"noise everywhere", [] { return FixtureImage(pattern_bytes(kImageSize, 77)); }},
      {"noise with a kind asking for 80 tracks",
       [] {
         FixtureImage image(pattern_bytes(kImageSize, 78));
         image.set_kind(200);
         return image;
       }},
      {"maps claiming every sector",
       [] {
         FixtureImage image;
         image.add_entry(0, kTypeCode, "ALL", 1560, 1000);
         // Sets every bit of the map, so no sector is free and a put that stores data has to be
         // refused.
         std::ranges::fill(entry_map(image.slot(0)), std::uint8_t{0xFF});
         return image;
       }},
      {"a chain that loops and one that leaves the disk",
       [] {
         FixtureImage image;
         image.add_file(0, "LOOP", pattern_bytes(3000, 1), FixtureImage::data_sectors(6));
         // The six sectors of LOOP are sectors 1 to 6 of track 4. The last one now links back to
         // the first.
         sector_bytes(image.disk(), 4, 6)[kLinkTrack] = 4;
         sector_bytes(image.disk(), 4, 6)[kLinkSector] = 1;
         image.add_file(1, "AWAY", pattern_bytes(3000, 2), FixtureImage::data_sectors(6, 6));
         // AWAY starts at sector 7 of track 4, so sector 8 is its second. Its link now names track
         // 99, which is on no disk, and the rest of the file cannot be reached.
         sector_bytes(image.disk(), 4, 8)[kLinkTrack] = 99;
         return image;
       }},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"put", "--as", "NEWFILE", "disk.dsk", "host"},
          std::vector<std::string>{"put", "--replace", "--as", "LOOP", "disk.dsk", "host"},
          std::vector<std::string>{"rm", "-f", "disk.dsk", "*"},
          std::vector<std::string>{"mv", "disk.dsk", "AWAY", "THERE"},
          std::vector<std::string>{"attr", "--hidden", "disk.dsk", "*"}}) {
      // Builds the damaged image anew for each command, so that no command sees what another one
      // changed.
      TempDir dir;
      c.build().save(dir.file("disk.dsk"));
      write_file(dir.file("host"), pattern_bytes(4000, 5));
      Bytes before = read_file(dir.file("disk.dsk"));
      ProgramRun run = dsk(dir, command);
      std::string what = std::string(c.what) + ": " + command[0] + " " + command[1];
      // Success and refusal are both accepted on a damaged image. What must not happen is a
      // refusal that has changed it.
      if (run.exit_code != 0) {
        EXPECT_TRUE(read_file(dir.file("disk.dsk")) == before) << what << run.err;
        continue;
      }
      // Only a put has data to read back. For rm, mv and attr that succeed, nothing more is
      // checked here.
      if (command[0] != "put") continue;
      // The name is the third argument from the end, before disk.dsk and host, with or without
      // --replace: NEWFILE in one command, LOOP in the other.
      ProgramRun got = dsk(dir, {"get", "-o", "back", "disk.dsk", command[command.size() - 3]});
      EXPECT_EQ(got.exit_code, 0) << what << got.err;
      EXPECT_TRUE(read_file(dir.file("back")) == pattern_bytes(4000, 5)) << what;
    }
  }
}

}  // namespace

namespace {

// Where the lock is a file beside the image (Windows), a file of that name that holds data is
// someone's own: it is neither used nor deleted, and the change is refused.
TEST(ChangeCommands, AFileNamedLikeTheLockIsKept) {
  TempDir dir;
  ASSERT_EQ(dsk(dir, {"new", "disk.dsk"}).exit_code, 0);
  write_file(dir.file("disk.dsk.lock"), std::string("my notes"));
  write_file(dir.file("host"), pattern_bytes(10, 1));
  ProgramRun run = dsk(dir, {"put", "disk.dsk", "host"});
  if (testing_windows_build()) {
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("dskutil: disk.dsk: cannot lock the image"), std::string::npos) << run.err;
    // The image was new and empty, so zeros prove that the refused put wrote nothing to it.
    EXPECT_EQ(read_file(dir.file("disk.dsk")), Bytes(kImageSize, 0));
  } else {
    // Elsewhere a file of this name has no part in the locking, so it does not stand in the way of
    // the put.
    EXPECT_EQ(run.exit_code, 0) << run.err;
  }
  // Checked on both kinds of system: the notes must survive whether the put was refused or done.
  EXPECT_EQ(read_file(dir.file("disk.dsk.lock")), Bytes({'m', 'y', ' ', 'n', 'o', 't', 'e', 's'}));
}

}  // namespace

namespace {

// get writes a name the host could not keep with %HH escapes; put reads them back, so that
// every file copied out and stored again has its own name.
TEST(PutCommand, StoresTheNamesGetWrote) {
  TempDir dir;
  FixtureImage image;
  // The names hold what a host may not take: path separators, a colon, a dot or space at the end,
  // device names and control bytes. %41 needs care of its own: if get wrote it unchanged, put
  // would read it as an escape and store the file as A.
  const std::vector<std::string> names = {"ST-CON.", "a/b\\c:d", "50%",   "con",     "A. .",
                                          "\x01\xff", "%41", "LPT1.txt", "plain"};
  for (const std::string& name : names) image.store(name, pattern_bytes(name.size() * 10, 1));
  image.save(dir.file("one.dsk"));
  ASSERT_EQ(dsk(dir, {"get", "-C", "out", "one.dsk", "*"}).exit_code, 0);
  EXPECT_TRUE(file_exists(dir.file("out/ST-CON%2E")));
  ASSERT_EQ(dsk(dir, {"new", "two.dsk"}).exit_code, 0);
  std::vector<std::string> put = {"put", "two.dsk"};
  // The host names come back in sorted order, which need not be the order on the first disk. That
  // is why the disks are compared by name and data below and not byte by byte.
  for (const std::string& host : names_in(dir.path() / "out")) put.push_back("out/" + host);
  ProgramRun stored = dsk(dir, put);
  ASSERT_EQ(stored.exit_code, 0) << stored.err;
  auto listed = [&](const std::string& disk) {
    std::map<std::string, std::string> files;  // name: data
    json listing = ls_json(dir, disk);
    for (const json& file : listing["files"]) {
      std::string name = file["name"].get<std::string>();
      // cat is given the name just as ls printed it, escapes included, so this also relies on the
      // two agreeing on how a name is written.
      files[name] = dsk(dir, {"cat", disk, name}).out;
    }
    return files;
  };
  EXPECT_EQ(listed("two.dsk"), listed("one.dsk"));
}

// FILE=NAME names each of several files; a host file whose own name holds '=' is stored under
// it; a name that does not fit says how to give another.
TEST(PutCommand, NamesSeveralFilesInOneCall) {
  TempDir dir;
  ASSERT_EQ(dsk(dir, {"new", "disk.dsk"}).exit_code, 0);
  write_file(dir.file("resolv.conf"), pattern_bytes(100, 1));
  write_file(dir.file("a=b"), pattern_bytes(200, 2));
  write_file(dir.file("long-name.txt"), pattern_bytes(300, 3));
  // An argument that is itself a host file, like a=b, is taken whole. In a=b=AB the name follows
  // the last '=', so the same file is stored a second time as AB. The escape \x3D puts a '=' into
  // the disk name x=y.
  ProgramRun run = dsk(dir, {"put", "disk.dsk", "resolv.conf=RESOLV", "a=b",
                             "long-name.txt=x\\x3Dy", "a=b=AB"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::map<std::string, int> lengths;
  json listing = ls_json(dir, "disk.dsk");
  for (const json& file : listing["files"])
    lengths[file["name"].get<std::string>()] = file["length"].get<int>();
  EXPECT_EQ(lengths, (std::map<std::string, int>{{"RESOLV", 100}, {"a=b", 200}, {"x=y", 300},
                                                  {"AB", 200}}));

  Bytes before = read_file(dir.file("disk.dsk"));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // all of standard error
  };
  // Faults that the arguments alone show give status 2, such as a name that is too long or one
  // given to two files, in any case. A name already on the disk or a missing host file gives
  // status 1. The advice to use FILE=NAME appears only where the name came from the host file.
  const Case cases[] = {
      {{"put", "disk.dsk", "resolv.conf"}, 2,
       "dskutil: put: 'resolv.conf': a name has at most 10 bytes; name it with FILE=NAME or "
       "--as NAME\nTry 'dskutil help put'.\n"},
      {{"put", "disk.dsk", "resolv.conf", "long-name.txt", "a=b=TOOLONGNAME"}, 2,
       "dskutil: put: 'resolv.conf': a name has at most 10 bytes; name it with FILE=NAME or "
       "--as NAME\n"
       "dskutil: put: 'long-name.txt': a name has at most 10 bytes; name it with FILE=NAME or "
       "--as NAME\n"
       "dskutil: put: 'TOOLONGNAME': a name has at most 10 bytes\nTry 'dskutil help put'.\n"},
      {{"put", "disk.dsk", "resolv.conf=ONE", "a=b=one"}, 2,
       "dskutil: put: 'one' is the name of two files: resolv.conf and a=b\n"
       "Try 'dskutil help put'.\n"},
      {{"put", "disk.dsk", "=NAME"}, 2,
       "dskutil: put: '=NAME': FILE=NAME needs a FILE\nTry 'dskutil help put'.\n"},
      // Every file that cannot be stored is named, and none is.
      {{"put", "disk.dsk", "resolv.conf=RESOLV", "a=b=NEW", "missing=M", "long-name.txt=ab"}, 1,
       "dskutil: disk.dsk: RESOLV: a file of this name is on the disk; --replace replaces it\n"
       "dskutil: disk.dsk: missing: cannot open: "},
  };
  // The cases share one image, which works because each of them must leave it equal to the bytes
  // read before the loop.
  for (const Case& c : cases) {
    ProgramRun refused = dsk(dir, c.args);
    std::string what = c.args.back();
    EXPECT_EQ(refused.exit_code, c.status) << what << "\n" << refused.err;
    // Only the start is compared, because the last case ends in the system's own words for a file
    // that cannot be opened.
    EXPECT_TRUE(refused.err.starts_with(c.err)) << what << "\n" << refused.err;
    EXPECT_TRUE(read_file(dir.file("disk.dsk")) == before) << what;
  }
  // Runs the last case again to check what follows those words: ab is refused because of AB, and
  // the closing line says that nothing is stored, not even NEW, which had no fault. The index has
  // to follow if a case is added before it.
  ProgramRun several = dsk(dir, cases[4].args);
  EXPECT_NE(several.err.find("dskutil: disk.dsk: ab: a file of this name is on the disk"),
            std::string::npos)
      << several.err;
  EXPECT_TRUE(several.err.ends_with("dskutil: disk.dsk: nothing is stored; the image is left as "
                                    "it was\n"))
      << several.err;
}

}  // namespace
