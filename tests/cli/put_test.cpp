// End-to-end tests of put: the image the menu's S makes, files of every length class and type,
// replacing, names given and names get wrote, dates, and BASIC programs stored from listings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fs/layout.h"
#include "tests/support/dates_fixture.h"
#include "tests/support/fixture_image.h"
#include "tests/support/image_reads.h"
#include "tests/support/program_runner.h"
#include "tests/support/sample_program.h"
#include "tests/support/stored_files.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

// An image whose every byte is stale data except what makes each slot free: the bytes a store
// must leave alone have values to keep. Slot 0 is an erased file whose map S still counts.
FixtureImage stale_image(std::uint8_t kind) {
  // Seed 41 fills the whole image, directory included, so a store that clears or rewrites a byte
  // it should leave shows up as a difference. The kind is set before the loop because slot_count
  // works from the image itself.
  FixtureImage image(pattern_bytes(kImageSize, 41));
  image.set_kind(kind);
  for (int index = 0; index < slot_count(image.disk()); ++index) {
    // A slot index can fall on a sector that holds file data instead of an entry. Those keep their
    // pattern, since freeing them would put zeros into the data area.
    if (is_data_sector_slot(image.disk(), index)) continue;
    // Only the status and the map are reset. The pattern in the map would otherwise claim sectors
    // at random; the rest of the entry stays stale on purpose.
    image.slot(index)[kEntryStatus] = kStatusFree;
    std::ranges::fill(entry_map(image.slot(index)), std::uint8_t{0});
  }
  image.add_entry(0, 0, "ERASED", 2, 900);
  // Positions 0 and 1 stay marked in the erased entry's map, so both ways of storing have to treat
  // these two sectors alike or the images differ.
  for (int position = 0; position < 2; ++position) map_set(entry_map(image.slot(0)), position);
  image.slot(3)[kEntryName] = 0;  // slots 1 and 2 free, the end of the directory at 3
  return image;
}

// put stores exactly as the menu's S: the same files in the same order give the same image.
TEST(PutCommand, GivesTheImageTheMenusSaveMakes) {
  // One starting image. Each is put through the menu and through put, and the two results are
  // compared byte for byte.
  struct Case {
    const char* name;
    std::function<FixtureImage()> build;  // none: a fresh image made with N
  };
  const Case cases[] = {
      {"fresh image", nullptr},
      {"stale SAMDOS image with an erased file", [] { return stale_image(255); }},
      {"6-track MasterDos directory", [] { return stale_image(2); }},
  };
  // Five files are more than the three slots in front of the stale image's directory end, so the
  // saves have to go past that mark. The order matters, because both sides must hand out slots and
  // sectors in the same sequence.
  const std::vector<std::pair<std::string, std::size_t>> files = {
      {"one.bin", 1200}, {"Two", 0}, {"three.c", 30000}, {"FOUR", 501}, {"five", 502}};
  for (const Case& c : cases) {
    // Each case needs its own directory: the names in.dsk, put.dsk and menu.dsk are reused, and
    // copy_file throws when its target already exists.
    TempDir dir;
    std::string script = "n\n";
    if (c.build) {
      c.build().save(dir.file("in.dsk"));
      script = "o\nin.dsk\n";
    } else {
      // The menu makes its own image with n, while put starts from this all-zero one, so the case
      // also fails if a new image is anything but zeros.
      write_file(dir.file("in.dsk"), Bytes(kImageSize, 0));
    }
    std::vector<std::string> put = {"put", "put.dsk"};
    for (std::size_t i = 0; i < files.size(); ++i) {
      // The index is the seed, so files swapped between two entries do not compare equal.
      write_file(dir.file(files[i].first), pattern_bytes(files[i].second, static_cast<std::uint32_t>(i)));
      // A save takes three lines of input: the command, the host file and the name on the disk.
      // The last two are the same text because put, given no name, uses the host file's own.
      script += "s\n" + files[i].first + "\n" + files[i].first + "\n";
      put.push_back(files[i].first);
    }
    ProgramRun menu = run_program(script + "w\nmenu.dsk\nq\n", dir.path().string());
    std::size_t saved = 0;
    // Stepping on by one after each hit makes the next find start behind it; without that the loop
    // would find the same OK for ever.
    for (std::size_t at = 0; (at = menu.out.find("OK\n", at)) != std::string::npos; ++at) ++saved;
    // Five files must give six OK lines. Checking this first stops a save the menu refused from
    // passing unnoticed, as when both images lack the same file.
    ASSERT_EQ(saved, files.size() + 1) << c.name << menu.out;
    // put changes its image in place, so it works on a copy and in.dsk stays as the menu read it.
    std::filesystem::copy_file(dir.file("in.dsk"), dir.file("put.dsk"));
    ProgramRun run = run_in(dir, put);
    EXPECT_EQ(run.exit_code, 0) << c.name << run.err;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_TRUE(read_file(dir.file("put.dsk")) == read_file(dir.file("menu.dsk"))) << c.name;
  }
}

// Files of every length class come back whole: empty, within the first sector, across sector
// and page boundaries, and one that fills an empty disk exactly.
TEST(PutCommand, FilesOfEveryLengthClassRoundTripThroughGet) {
  // A sector carries 510 bytes of a file, and the first also holds a 9-byte header. So 501 fills
  // one sector (501 + 9 = 510) and 502 needs a second; 1011 fills two (1011 + 9 = 1020) and 1012
  // needs a third. 16383 to 16385 do the same around a 16384-byte page.
  const std::vector<std::size_t> lengths = {0, 1, 501, 502, 1011, 1012, 16383, 16384, 16385, 100000};
  TempDir dir;
  ASSERT_EQ(run_in(dir, {"new", "disk.dsk"}).exit_code, 0);
  std::vector<std::string> put = {"put", "disk.dsk"};
  for (std::size_t length : lengths) {
    std::string name = "L" + std::to_string(length);
    // The length is both the name and the seed, so the checks below can rebuild the expected bytes
    // from the length alone. Together the files take 152179 bytes, well within one disk.
    write_file(dir.file(name), pattern_bytes(length, static_cast<std::uint32_t>(length)));
    put.push_back(name);
  }
  ProgramRun stored = run_in(dir, put);
  ASSERT_EQ(stored.exit_code, 0) << stored.err;
  std::filesystem::create_directory(dir.path() / "out");
  ProgramRun got = run_in(dir, {"get", "-C", "out", "disk.dsk", "*"});
  ASSERT_EQ(got.exit_code, 0) << got.err;
  json listing = ls_json(dir, "disk.dsk");
  for (std::size_t length : lengths) {
    std::string name = "L" + std::to_string(length);
    EXPECT_EQ(read_file(dir.file("out/" + name)), pattern_bytes(length, static_cast<std::uint32_t>(length))) << name;
    EXPECT_EQ(listed_file(listing, name)["length"], length) << name;
  }

  // One byte more than an empty disk holds is refused before anything changes.
  write_file(dir.file("whole"), pattern_bytes(kWholeDisk, 9));
  // Both files come from the same seed and differ by a single byte in length, so the limit itself
  // decides which one is accepted.
  write_file(dir.file("toomuch"), pattern_bytes(kWholeDisk + 1, 9));
  ASSERT_EQ(run_in(dir, {"new", "full.dsk"}).exit_code, 0);
  ProgramRun refused = run_in(dir, {"put", "full.dsk", "toomuch"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("dskutil: full.dsk: toomuch: not enough space"), std::string::npos) << refused.err;
  // A new image is all zeros, so comparing with zeros shows that the refused put left no entry,
  // map or data behind.
  EXPECT_EQ(read_file(dir.file("full.dsk")), Bytes(kImageSize, 0));
  // The same image is used again after the refusal: a file of exactly kWholeDisk bytes fits only
  // if no sector was taken.
  ASSERT_EQ(run_in(dir, {"put", "full.dsk", "whole"}).exit_code, 0);
  ProgramRun whole = run_in(dir, {"get", "-o", "whole.out", "full.dsk", "whole"});
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  EXPECT_TRUE(read_file(dir.file("whole.out")) == pattern_bytes(kWholeDisk, 9));
}

// The other computer's types keep their length elsewhere and lay their data out otherwise, and
// a directory holds none: stored from bytes, each would read back wrong (a ZX BASIC file of
// length 0), so put refuses them and the image is left alone.
TEST(PutCommand, RefusesTypesWhoseFilesBytesAloneCannotMake) {
  TempDir dir;
  ASSERT_EQ(run_in(dir, {"new", "disk.dsk"}).exit_code, 0);
  write_file(dir.file("data"), pattern_bytes(615, 3));
  Bytes before = read_file(dir.file("disk.dsk"));
  for (const char* type : {"1", "4", "8", "13", "21"}) {
    ProgramRun run = run_in(dir, {"put", "--type", type, "--date", "now", "disk.dsk", "data"});
    // Exit status 2 means the command line itself is refused. Trouble met while storing, such as
    // the full disk in the test before, gives 1.
    EXPECT_EQ(run.exit_code, 2) << type;
    EXPECT_NE(run.err.find(std::string("--type ") + type + ": type " + type + " is"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(read_file(dir.file("disk.dsk")) == before) << type;
  }
}

// Stores the same data under different options and reads type, start and execute back through ls.
// All cases share one disk, so an entry written wrongly by a later put would show as well.
TEST(PutCommand, TypesAndAddressesRoundTripThroughLs) {
  struct Case {
    std::vector<std::string> options;
    int type;
    std::int64_t start;
    // This is json so that a case can expect either a number or null, which ls gives for a file
    // stored without --exec.
    json execute;
  };
  // Numbers may be decimal or hex: 0x7FFFF and 524287 must give the same address, as 0x4000 gives
  // 16384. Without --load the start is 32768. A type is given by name or by number.
  const Case cases[] = {
      {{}, kTypeCode, 32768, nullptr},
      {{"--load", "16384", "--exec", "0x4000"}, kTypeCode, 16384, 16384},
      {{"--load", "0x7FFFF", "--exec", "524287"}, kTypeCode, 524287, 524287},
      {{"--load", "40000", "--exec", "36921"}, kTypeCode, 40000, 36921},
      {{"--type", "SCREEN", "--load", "0x1C000"}, kTypeScreen, 0x1C000, nullptr},
      {{"--type", "40", "--exec", "65536"}, 40, 32768, 65536},
  };
  TempDir dir;
  ASSERT_EQ(run_in(dir, {"new", "--samdos", "disk.dsk"}).exit_code, 0);
  write_file(dir.file("data"), pattern_bytes(2000, 1));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The names F0, F1 and so on carry the case index, which is how the second loop finds the
    // entry that belongs to each case.
    std::vector<std::string> args = {"put", "--as", "F" + std::to_string(i)};
    args.insert(args.end(), cases[i].options.begin(), cases[i].options.end());
    args.insert(args.end(), {"disk.dsk", "data"});
    ProgramRun run = run_in(dir, args);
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
  ASSERT_EQ(run_in(dir, {"put", "--as", "PIC", "--type", "screen", "--mode", "2", "disk.dsk", "data"}).exit_code, 0);
  // Slots fill in the order of the puts on this new disk. F4, the SCREEN case without --mode, is
  // in slot 4, and PIC, the seventh file, is in slot 6 with 2 - 1 = 1. A case added in front of
  // F4, or before PIC, moves these indexes.
  FixtureImage image(read_file(dir.file("disk.dsk")));
  EXPECT_EQ(image.slot(4)[kEntryTypeInfo], 3);  // the default mode 4
  EXPECT_EQ(image.slot(6)[kEntryTypeInfo], 1);
}

// Two things in one disk file: replacing, where the old file's sectors must count as free before
// the space check, and storing from a pipe, where --as supplies the name that no host file can.
TEST(PutCommand, ReplaceSwapsTheFileAndStandardInputNeedsANameOnly) {
  TempDir dir;
  ASSERT_EQ(run_in(dir, {"new", "disk.dsk"}).exit_code, 0);
  write_file(dir.file("old"), pattern_bytes(5000, 1));
  ASSERT_EQ(run_in(dir, {"put", "--as", "FILE", "disk.dsk", "old"}).exit_code, 0);
  // The new data fits only in the room the old file frees.
  write_file(dir.file("new"), pattern_bytes(kWholeDisk - 100, 2));
  // The stored name is FILE and the new one file. They match without regard to case, and the entry
  // takes the new spelling, as the listing below shows.
  ProgramRun run = run_in(dir, {"put", "--replace", "--as", "file", "disk.dsk", "new"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  json listing = ls_json(dir, "disk.dsk");
  // A single entry proves that the old file was removed and not left beside the new one.
  ASSERT_EQ(listing["files"].size(), 1u);
  EXPECT_EQ(listing["files"][0]["name"], "file");
  ASSERT_EQ(run_in(dir, {"get", "-o", "back", "disk.dsk", "FILE"}).exit_code, 0);
  EXPECT_TRUE(read_file(dir.file("back")) == pattern_bytes(kWholeDisk - 100, 2));

  std::string text = "bytes from a pipe\n\r\n\x1a\x00 end";
  text.push_back('\0');
  // -f starts disk.dsk over; the nearly full image from the first half would leave hardly any
  // room.
  ASSERT_EQ(run_in(dir, {"new", "-f", "disk.dsk"}).exit_code, 0);
  ProgramRun piped = run_in(dir, {"put", "--as", "PIPED", "disk.dsk", "-"}, text);
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  ASSERT_EQ(run_in(dir, {"get", "-o", "piped", "disk.dsk", "PIPED"}).exit_code, 0);
  // The data goes in and comes out through the host's streams, so comparing bytes catches a
  // translated line ending or input cut short at 0x1A.
  EXPECT_EQ(read_file(dir.file("piped")), Bytes(text.begin(), text.end()));
}

// get writes a name the host could not keep with %HH escapes; put reads them back, so that
// every file copied out and stored again has its own name.
TEST(PutCommand, StoresTheNamesGetWrote) {
  TempDir dir;
  FixtureImage image;
  // The names hold path separators, a trailing dot, device names and bytes outside printable text.
  // %41 looks like an escape already: if get wrote it unchanged, put would read it back as A,
  // because 0x41 is A.
  const std::vector<std::string> names = {"ST-CON.", "a/b\\c:d", "50%",   "con",     "A. .",
                                          "\x01\xff", "%41", "LPT1.txt", "plain"};
  // The fixture writes the entries directly, so the names reach the disk without passing through
  // put's own reading of names.
  for (const std::string& name : names) image.store(name, pattern_bytes(name.size() * 10, 1));
  image.save(dir.file("one.dsk"));
  // Nothing has made the directory out in this test, so get has to create it.
  ASSERT_EQ(run_in(dir, {"get", "-C", "out", "one.dsk", "*"}).exit_code, 0);
  // 0x2E is the dot. It is escaped here because Windows drops a dot at the end of a file name.
  EXPECT_TRUE(file_exists(dir.file("out/ST-CON%2E")));
  ASSERT_EQ(run_in(dir, {"new", "two.dsk"}).exit_code, 0);
  std::vector<std::string> put = {"put", "two.dsk"};
  // The out/ in front is a path on the host and must not end up in the stored name; the comparison
  // below would fail if it did.
  for (const std::string& host : names_in(dir.path() / "out")) put.push_back("out/" + host);
  ProgramRun stored = run_in(dir, put);
  ASSERT_EQ(stored.exit_code, 0) << stored.err;
  // Maps a disk's file names to their contents. A map is used because the host directory may list
  // the files in another order than the first disk, so the order of entries can differ and only
  // names and data are compared.
  auto listed = [&](const std::string& disk) {
    std::map<std::string, std::string> files;  // name: data
    json listing = ls_json(dir, disk);
    for (const json& file : listing["files"]) {
      std::string name = file["name"].get<std::string>();
      files[name] = run_in(dir, {"cat", disk, name}).out;
    }
    return files;
  };
  EXPECT_EQ(listed("two.dsk"), listed("one.dsk"));
}

// FILE=NAME names each of several files; a host file whose own name holds '=' is stored under
// it; a name that does not fit says how to give another.
TEST(PutCommand, NamesSeveralFilesInOneCall) {
  TempDir dir;
  ASSERT_EQ(run_in(dir, {"new", "disk.dsk"}).exit_code, 0);
  write_file(dir.file("resolv.conf"), pattern_bytes(100, 1));
  write_file(dir.file("a=b"), pattern_bytes(200, 2));
  write_file(dir.file("long-name.txt"), pattern_bytes(300, 3));
  // Three host files give four entries. a=b names an existing file as a whole, so it keeps that
  // name, while a=b=AB is split at the last equals sign. The argument x\x3Dy is decoded to x=y, 3D
  // being the code of the equals sign.
  ProgramRun run = run_in(dir, {"put", "disk.dsk", "resolv.conf=RESOLV", "a=b",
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
  // A name may have 10 bytes: resolv.conf and TOOLONGNAME have 11. The hint about FILE=NAME
  // follows only names taken from the host file, not one the user gave. ONE and one clash because
  // case does not count.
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
  // starts_with is used because the last case stops at "cannot open: ", after which comes the
  // system's own wording. In every case the image must stay as it was, including files that could
  // have been stored, such as a=b=NEW.
  for (const Case& c : cases) {
    ProgramRun refused = run_in(dir, c.args);
    std::string what = c.args.back();
    EXPECT_EQ(refused.exit_code, c.status) << what << "\n" << refused.err;
    EXPECT_TRUE(refused.err.starts_with(c.err)) << what << "\n" << refused.err;
    EXPECT_TRUE(read_file(dir.file("disk.dsk")) == before) << what;
  }
  // Runs the fifth case again to check what follows the system's message. ab is refused because AB
  // is on the disk, and the closing line says that nothing was stored. The index 4 has to follow
  // if the cases are reordered.
  ProgramRun several = run_in(dir, cases[4].args);
  EXPECT_NE(several.err.find("dskutil: disk.dsk: ab: a file of this name is on the disk"),
            std::string::npos)
      << several.err;
  EXPECT_TRUE(several.err.ends_with("dskutil: disk.dsk: nothing is stored; the image is left as "
                                    "it was\n"))
      << several.err;
}

// Checks the five date bytes in the entry and the text ls makes of them, so that a mistake made
// alike in writing and reading does not cancel out.
TEST(PutCommand, WritesTheDateAskedForInMasterDosForm) {
  TempDir dir;
  ASSERT_EQ(run_in(dir, {"new", "d.dsk"}).exit_code, 0);
  write_file(dir.file("data"), pattern_bytes(700, 1));
  write_file(dir.file("prog.bas"), Bytes{'1', '0', ' ', 'C', 'L', 'S', '\n'});
  struct Case {
    std::vector<std::string> options;
    std::string name;
    // The order is day, month, year within its century, hour, minute: 2025-10-04T00:48 becomes 4,
    // 10, 25, 0, 48.
    DateBytes bytes;
    const char* json;
  };
  // Two digits of year cover 1980 to 2079: 99 is read as 1999 and 79 as 2079. 1979-12-31 and
  // 2080-01-01, just outside, are among the refusals below. A date without a time gets midnight.
  const Case cases[] = {
      {{"--date", "2025-10-04T00:48"}, "a", {4, 10, 25, 0, 48}, "2025-10-04T00:48"},
      {{"--date", "2024-02-29"}, "b", {29, 2, 24, 0, 0}, "2024-02-29T00:00"},
      {{"--date", "1999-12-31T23:59"}, "c", {31, 12, 99, 23, 59}, "1999-12-31T23:59"},
      {{"--date", "2079-01-01T00:00"}, "d", {1, 1, 79, 0, 0}, "2079-01-01T00:00"},
      {{"--basic", "--date", "2025-10-04T00:48"}, "e", {4, 10, 25, 0, 48}, "2025-10-04T00:48"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"put", "--as", c.name};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // A listing needs text that parses as BASIC, so the --basic case takes prog.bas; it shows that
    // programs get their date the same way.
    args.insert(args.end(), {"d.dsk", c.options[0] == "--basic" ? "prog.bas" : "data"});
    ProgramRun run = run_in(dir, args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(date_bytes_of(read_file(dir.file("d.dsk")), c.name), c.bytes) << c.name;
  }
  json files = json::parse(run_in(dir, {"ls", "--json", "d.dsk"}).out)["files"];
  ASSERT_EQ(files.size(), std::size(cases));
  // ls lists the files in the order they were stored on this new disk, so entry i belongs to case
  // i.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(files[i]["date"], cases[i].json);

  // now: the computer's clock, a date ls shows; without --date, none (S writes none).
  ASSERT_EQ(run_in(dir, {"put", "--as", "now", "--date", "now", "d.dsk", "data"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"put", "--as", "plain", "d.dsk", "data"}).exit_code, 0);
  files = json::parse(run_in(dir, {"ls", "--json", "d.dsk"}).out)["files"];
  // Entries 5 and 6 follow the five cases. The clock's value cannot be known here, so it is enough
  // that now gives a date at all.
  EXPECT_TRUE(files[5]["date"].is_string()) << files[5];
  EXPECT_EQ(files[6]["date"], nullptr);

  // A date the form cannot hold, or no date at all, is refused before anything is stored.
  Bytes before = read_file(dir.file("d.dsk"));
  // Covers days the month lacks (2025 is no leap year, unlike 2024 above), fields out of range,
  // seconds, for which the form has no byte, and spellings without two-digit fields or dashes.
  for (const char* bad : {"2025-02-29", "2025-02-31", "2025-04-31", "2025-00-10", "2025-13-01",
                          "2025-10-00", "2025-10-04T24:00", "2025-10-04T12:60",
                          "2025-10-04T00:48:30", "1979-12-31", "2080-01-01", "2025-1-4",
                          "2025/10/04", "25-10-04", "yesterday", ""}) {
    ProgramRun run = run_in(dir, {"put", "--as", "bad", "--date", bad, "d.dsk", "data"});
    EXPECT_EQ(run.exit_code, 2) << bad;
    EXPECT_NE(run.err.find("--date"), std::string::npos) << run.err;
    EXPECT_TRUE(read_file(dir.file("d.dsk")) == before) << bad;
  }
}

// A listing is read in full before the image is written, so a mistake on its second line must not
// leave the first one stored.
TEST(PutBasicCommand, RefusedListingsLeaveTheImageAsItWas) {
  TempDir dir;
  sample_image().save(dir.file("disk.dsk"));
  Bytes before = read_file(dir.file("disk.dsk"));
  struct Case {
    std::vector<std::string> args;
    std::string listing;
    int exit_code;
    std::string err;  // the start of it
  };
  // Errors in a listing give 1 and name the host file with its text line, not the BASIC line
  // number: 65280 is reported at bad.bas:2. Contradictory options give 2. The highest line number,
  // 65279, is 0xFEFF, the last whose high byte is not 0xFF.
  const Case cases[] = {
      {{"put", "--basic", "disk.dsk", "bad.bas"}, "10 PRINT\nPRINT 2\n", 1,
       "dskutil: bad.bas:2: no line number\n"},
      {{"put", "--basic", "disk.dsk", "bad.bas"}, "10 PRINT\n65280 STOP\n", 1,
       "dskutil: bad.bas:2: line number 65280 is above 65279\n"},
      {{"put", "--basic", "disk.dsk", "bad.bas"}, "10 PRINT \"{300}\"\n", 1,
       "dskutil: bad.bas:1: a byte {N} is {0} to {255}: {300}\n"},
      {{"put", "--basic", "disk.dsk", "bad.bas"}, "1 CLS\r\n2 FOR i=1TO 9\r\n", 1,
       "dskutil: bad.bas:2: a letter right after a number: T\n"},
      {{"put", "--basic", "--as", "PLAIN", "disk.dsk", "bad.bas"}, "10 CLS\n", 1,
       "dskutil: disk.dsk: PLAIN: a file of this name is on the disk"},
      {{"put", "--basic", "--autorun", "65280", "disk.dsk", "bad.bas"}, "10 CLS\n", 2,
       "dskutil: put: --autorun '65280': a line number is 0 to 65279\n"},
      {{"put", "--basic", "--type", "code", "disk.dsk", "bad.bas"}, "10 CLS\n", 2, "dskutil: put: "},
      {{"put", "--autorun", "10", "disk.dsk", "bad.bas"}, "10 CLS\n", 2, "dskutil: put: "},
  };
  for (const Case& c : cases) {
    write_file(dir.file("bad.bas"), c.listing);
    ProgramRun run = run_in(dir, c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.listing << run.err;
    // Comparing a prefix of the same length shows the actual text on failure. The last two cases
    // fix just the command's prefix and leave the wording open.
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.listing;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(read_file(dir.file("disk.dsk")) == before) << c.listing;
  }
}

TEST(PutBasicCommand, StoresFromStandardInputWithAnAutorunLine) {
  TempDir dir;
  ASSERT_EQ(run_in(dir, {"new", "disk.dsk"}).exit_code, 0);
  ProgramRun put = run_in(dir, {"put", "--basic", "--autorun", "0", "--as", "RUNME", "disk.dsk", "-"},
                       "10 print \"hi\": goto 10\n");
  ASSERT_EQ(put.exit_code, 0) << put.err;
  // Keywords typed in lower case are recognised, and goto is listed as GO TO, so the listing comes
  // from the stored program and not from the typed text. The line number is set right in five
  // columns.
  EXPECT_EQ(run_in(dir, {"list", "disk.dsk", "RUNME"}).out, "   10 PRINT \"hi\": GO TO 10\n");
  json file = json::parse(run_in(dir, {"ls", "--json", "disk.dsk"}).out)["files"][0];
  EXPECT_EQ(file["autorun"], 0);
  // A program has a start address of its own, not the 32768 that a code file gets by default.
  EXPECT_EQ(file["start"], 23765);
  EXPECT_EQ(run_in(dir, {"check", "disk.dsk"}).exit_code, 0);
}

}  // namespace
