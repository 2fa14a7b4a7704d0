// End-to-end tests of hard-disk images of BDOS records on the built program: a record named as
// IMAGE:N or IMAGE:NAME is taken by every command as a floppy image is, and a change of it is
// written into that record alone; ls and info of the whole image list its records and tell
// the drive; a batch takes every formatted record; new, format, name and clear make the image
// and its records; and every layout (HDF 1.0 and 1.1, raw, plain or byte-swapped, with a
// partial last record) reads and writes back where its layout says.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "host/image_journal.h"
#include "image/hard_disk.h"
#include "tests/support/bytes_file.h"
#include "tests/support/basic_fixture.h"
#include "tests/support/program_runner.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

ProgramRun dsk(const TempDir& dir, const std::vector<std::string>& args) {
  return run_command(args, "", dir.path().string());
}

void expect_done(const ProgramRun& run, const std::string& what) {
  EXPECT_EQ(run.exit_code, 0) << what << "\n" << run.err;
}

HardDiskLayout layout_of(const Bytes& card) {
  BytesFile file(card);
  Result<HardDiskLayout> layout = recognise_hard_disk(file);
  EXPECT_TRUE(layout) << layout.failure().message;
  return layout ? *layout : HardDiskLayout{};
}

// Record `record` of the image file as a disk's 819200 bytes, in the plain order.
Bytes record_of(const std::string& path, std::uint32_t record) {
  Bytes card = read_file(path);
  BytesFile file(card);
  Bytes bytes(kImageSize);
  EXPECT_TRUE(read_record(file, layout_of(card), record, 0, bytes));
  return bytes;
}

// What the program prints about record `shown` (card.hdf:3) said as it says it of `floppy`.
std::string as_floppy(std::string text, const std::string& shown, const std::string& floppy) {
  auto replace_all = [&](const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  replace_all(shown, floppy);
  replace_all("other_card.mgt", "other_disk.mgt");
  // JSON names the record by the image's path and its number; info's text by its form's lines.
  replace_all("\"image\":\"card.hdf\"", "\"image\":\"" + floppy + "\"");
  replace_all(",\"record\":3", "");
  // catalog's CSV gives the record where a zip's member would stand.
  replace_all("card.hdf,3,", floppy + ",,");
  for (const char* line : {"form             plain\n", "container        -\n",
                           "record           3 of a hard disk\n", "odd tracks       -\n"})
    replace_all(line, "");
  return text;
}

// The host files the table's commands read.
void write_host_files(const TempDir& dir) {
  write_file(dir.file("code.bin"), pattern_bytes(7000, 3));
  write_file(dir.file("more.bin"), pattern_bytes(90000, 4));
  write_file(dir.file("prog.txt"), std::string("10 PRINT \"RECORDS\"\n20 GOTO 10\n"));
  Bytes screen(screen_memory(4));
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i * 7);
  write_file(dir.file("pic.scr"), screen_file_data(4, screen));
}

// Every command that takes an IMAGE, run in turn on a floppy image and on a record of a
// hard-disk image that hold the same BDOS disk: each says the same of both (the record named
// as card.hdf:3), exits the same, writes the same host files, and leaves the record holding what
// the floppy holds; the card's other records and its list never change.
TEST(HardDisk, EveryCommandTakesARecordAsItTakesAFloppyImage) {
  TempDir dir;
  write_host_files(dir);
  ASSERT_EQ(dsk(dir, {"new", "--size", "4M", "card.hdf"}).exit_code, 0);
  // The floppy: the empty BDOS disk a formatted record holds.
  ASSERT_EQ(dsk(dir, {"convert", "card.hdf:3", "disk.mgt"}).exit_code, 0);
  ASSERT_EQ(dsk(dir, {"convert", "card.hdf:2", "other_disk.mgt"}).exit_code, 0);
  ASSERT_EQ(dsk(dir, {"convert", "card.hdf:2", "other_card.mgt"}).exit_code, 0);
  const Bytes card_before = read_file(dir.file("card.hdf"));
  const HardDiskLayout layout = layout_of(card_before);
  ASSERT_EQ(layout.records, 6u);

  // @ is the image; % is a host file's name that each run has its own of; & the other image of
  // the side's kind.
  const std::vector<std::vector<std::string>> steps = {
      {"put", "--as", "CODE", "@", "code.bin"},
      {"put", "--basic", "--as", "PROG", "--autorun", "20", "@", "prog.txt"},
      {"put", "--type", "screen", "--as", "PIC", "@", "pic.scr"},
      {"put", "--date", "2024-03-05T10:20", "--load", "0x9000", "--exec", "0x9000", "@", "more.bin"},
      {"put", "@", "code.bin"},
      {"put", "@", "code.bin"},
      {"put", "--replace", "--as", "CODE", "@", "more.bin"},
      {"ls", "@"},
      {"ls", "-a", "@"},
      {"ls", "--json", "@"},
      {"ls", "--names", "@"},
      {"info", "@"},
      {"info", "--json", "@"},
      {"check", "@"},
      {"check", "--json", "@"},
      {"get", "-o", "-", "@", "CODE"},
      {"get", "-C", "%", "@", "*"},
      {"get", "@", "NOSUCH"},
      {"cat", "@", "PROG", "PIC"},
      {"list", "@", "PROG"},
      {"list", "-o", "%", "@", "PROG"},
      {"screen", "-o", "%", "@", "PIC"},
      {"map", "@"},
      {"map", "--svg", "%", "@"},
      {"attr", "--hidden", "--protected", "@", "CODE"},
      {"rm", "@", "CODE"},
      {"rm", "-f", "@", "CODE"},
      {"attr", "--visible", "@", "more.bin"},
      {"mv", "@", "more.bin", "MORE"},
      {"cp", "@", "MORE=COPY", "@"},
      {"cp", "@", "PROG", "%"},
      {"rm", "@", "COPY", "MORE"},
      {"undelete", "@", "COPY"},
      {"repair", "@"},
      {"mkdir", "@", "DIR"},
      {"rmdir", "@", "DIR"},
      {"label", "@", "NAMED"},
      {"label", "--clear", "@"},
      {"unpack", "@", "%"},
      {"convert", "@", "%"},
      {"convert", "--form", "edsk", "@", "%"},
      {"ls", "@", "@"},
      {"check", "@", "@"},
      {"find", "--name", "P*", "@"},
      {"find", "--json", "@"},
      {"grep", "RECORDS", "@"},
      {"grep", "--bytes", "0102", "-l", "@"},
      {"dupes", "@", "@"},
      {"diff", "@", "&"},
      {"diff", "--json", "&", "@"},
      {"catalog", "--csv", "-", "@"},
      {"snapshot", "-o", "%", "@", "PROG"},
  };
  const struct Side {
    std::string image, own, other;
  } sides[] = {{"disk.mgt", "floppy", "other_disk.mgt"}, {"card.hdf:3", "record", "other_card.mgt"}};
  int n = 0;
  for (const std::vector<std::string>& step : steps) {
    ++n;
    std::string what = "step " + std::to_string(n) + ":";
    for (const std::string& arg : step) what += " " + arg;
    SCOPED_TRACE(what);
    ProgramRun runs[2];
    for (int side = 0; side < 2; ++side) {
      std::vector<std::string> args;
      for (std::string arg : step) {
        if (arg == "@") arg = sides[side].image;
        if (arg == "%") arg = sides[side].own + std::to_string(n);
        if (arg == "&") arg = sides[side].other;
        args.push_back(arg);
      }
      // cp's DEST: another image of each side's kind.
      if (step[0] == "cp" && step.back() == "%") args.back() = sides[side].other;
      runs[side] = dsk(dir, args);
    }
    EXPECT_EQ(runs[1].exit_code, runs[0].exit_code) << runs[1].err;
    EXPECT_EQ(as_floppy(runs[1].out, "card.hdf:3", "disk.mgt"), runs[0].out);
    EXPECT_EQ(as_floppy(runs[1].err, "card.hdf:3", "disk.mgt"), runs[0].err);
    EXPECT_EQ(record_of(dir.file("card.hdf"), 3), read_file(dir.file("disk.mgt")));
    // What each wrote to the host.
    std::string floppy_out = dir.file("floppy" + std::to_string(n)), record_out = dir.file("record" + std::to_string(n));
    ASSERT_EQ(std::filesystem::exists(record_out), std::filesystem::exists(floppy_out));
    if (std::filesystem::is_regular_file(floppy_out))
      EXPECT_EQ(read_file(record_out), read_file(floppy_out));
    if (std::filesystem::is_directory(floppy_out))
      for (const std::string& name : names_in(std::filesystem::path(floppy_out)))
        EXPECT_EQ(read_file(record_out + "/" + name), read_file(floppy_out + "/" + name)) << name;
    EXPECT_EQ(read_file(dir.file("other_card.mgt")), read_file(dir.file("other_disk.mgt")));
  }
  // A file copied into the first slot (where CODE was) left the disk a BDOS one.
  EXPECT_EQ(json::parse(dsk(dir, {"info", "--json", "disk.mgt"}).out)["system"], "BDOS");
  // Nothing of the card changed but record 3, and the file is the same file, changed in place.
  Bytes card_after = read_file(dir.file("card.hdf"));
  ASSERT_EQ(card_after.size(), card_before.size());
  std::uint64_t from = layout.record_offset(3), to = from + kImageSize;
  for (std::size_t i = 0; i < card_after.size(); ++i)
    if (i < from || i >= to) ASSERT_EQ(card_after[i], card_before[i]) << "byte " << i;
  EXPECT_EQ(names_in(dir).count("card.hdf.dskutil-journal"), 0u);
}

// The BDOS disk of a record with a few files, written out by the program.
void put_files(const TempDir& dir, const std::string& image) {
  write_file(dir.file("a.bin"), pattern_bytes(3000, 11));
  write_file(dir.file("b.bin"), pattern_bytes(12000, 12));
  ASSERT_EQ(dsk(dir, {"put", image, "a.bin", "b.bin"}).exit_code, 0) << image;
}

struct LayoutCase {
  const char* name;
  std::vector<std::string> options;  // for new
  const char* hard_disk;             // info's words
  json revision;
  bool swapped;
};

// Each layout as new makes it: listed as it is, a record written in and copied out the same,
// stored where its layout says (swapped in the file where it is), its partial last record
// holding only its own sectors.
TEST(HardDisk, EveryLayoutTakesARecordInAndGivesItBackTheSame) {
  const LayoutCase cases[] = {
      {"card.hdf", {}, "hdf", "1.1", false},
      {"swapped.hdf", {"--swapped"}, "hdf", "1.1", true},
      {"old.hdf", {"--form", "hdf10"}, "hdf", "1.0", false},
      {"old_swapped.hdf", {"--form", "hdf10", "--swapped"}, "hdf", "1.0", true},
      {"card.raw", {}, "raw", nullptr, false},
      {"swapped.img", {"--form", "raw", "--swapped"}, "raw", nullptr, true},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> args = {"new", "--size", "4M"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(c.name);
    ASSERT_EQ(dsk(dir, args).exit_code, 0);
    const std::string card = c.name;
    ProgramRun info = dsk(dir, {"info", "--json", card});
    expect_done(info, "info");
    json drive = json::parse(info.out);
    EXPECT_EQ(drive["hard_disk"], c.hard_disk);
    EXPECT_EQ(drive["hdf_revision"], c.revision);
    EXPECT_EQ(drive["swapped"], c.swapped);
    EXPECT_EQ(drive["records"], 6);
    EXPECT_EQ(drive["last_record_sectors"], 190);
    EXPECT_EQ(drive["formatted_records"], 6);

    // A disk in and out again through convert, byte for byte.
    ASSERT_EQ(dsk(dir, {"convert", card + ":2", "disk.mgt"}).exit_code, 0);
    put_files(dir, "disk.mgt");
    const Bytes disk = read_file(dir.file("disk.mgt"));
    const Bytes before = read_file(dir.file(card));
    expect_done(dsk(dir, {"convert", "disk.mgt", card + ":2"}), "convert in");
    ASSERT_EQ(dsk(dir, {"convert", card + ":2", "back.mgt"}).exit_code, 0);
    EXPECT_EQ(read_file(dir.file("back.mgt")), disk);
    // In the file: the record's sectors where the layout puts them, swapped or not, and
    // nothing else changed.
    const Bytes after = read_file(dir.file(card));
    const HardDiskLayout layout = layout_of(after);
    ASSERT_EQ(after.size(), before.size());
    std::uint64_t at = layout.record_offset(2);
    for (std::size_t i = 0; i < kImageSize; ++i) {
      std::size_t stored = c.swapped ? i ^ 1 : i;
      ASSERT_EQ(after[at + stored], disk[i]) << "byte " << i;
    }
    for (std::size_t i = 0; i < after.size(); ++i)
      if (i < at || i >= at + kImageSize) ASSERT_EQ(after[i], before[i]) << "byte " << i;

    // The partial last record takes what fits in its 190 sectors, and nothing past them.
    const std::string last = card + ":6";
    put_files(dir, last);
    ProgramRun listed = dsk(dir, {"ls", "--names", last});
    EXPECT_EQ(listed.out, "a.bin\nb.bin\n");
    write_file(dir.file("big.bin"), pattern_bytes(300000, 13));
    ProgramRun big = dsk(dir, {"put", last, "big.bin"});
    EXPECT_EQ(big.exit_code, 1);
    EXPECT_NE(big.err.find("record 6 is a partial record of 190 sectors, and the change puts data "
                           "past its end"),
              std::string::npos)
        << big.err;
    ProgramRun out = dsk(dir, {"convert", last, "last.mgt"});
    expect_done(out, "convert out of the partial record");
    Bytes last_disk = read_file(dir.file("last.mgt"));
    EXPECT_TRUE(std::all_of(last_disk.begin() + 190 * 512, last_disk.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(dsk(dir, {"convert", "-f", "last.mgt", last}).exit_code, 0);
    // A disk with data past the partial record's end is refused whole.
    ASSERT_EQ(dsk(dir, {"put", "disk.mgt", "big.bin"}).exit_code, 0);
    ProgramRun too_much = dsk(dir, {"convert", "-f", "disk.mgt", last});
    EXPECT_EQ(too_much.exit_code, 1);
    EXPECT_EQ(record_of(dir.file(card), 6), last_disk);
  }
}

// A card of six records: 1 with files, 2 cleared, 3 named GAMES with a label, 4 and 5 empty,
// 6 partial.
void make_card(const TempDir& dir) {
  ASSERT_EQ(dsk(dir, {"new", "--size", "4M", "card.hdf"}).exit_code, 0);
  put_files(dir, "card.hdf:1");
  ASSERT_EQ(dsk(dir, {"clear", "card.hdf:2"}).exit_code, 0);
  ASSERT_EQ(dsk(dir, {"name", "card.hdf:3", "GAMES"}).exit_code, 0);
  ASSERT_EQ(dsk(dir, {"format", "--label", "My Games", "card.hdf:GAMES"}).exit_code, 0);
}

// ls and info of a whole image: a row for each record and the drive as a whole; check, and
// IMAGE:* in ls and info, take each formatted record as an image of the batch.
TEST(HardDisk, AWholeImageListsItsRecordsAndABatchTakesEachFormattedOne) {
  TempDir dir;
  make_card(dir);
  ProgramRun ls = dsk(dir, {"ls", "card.hdf"});
  expect_done(ls, "ls");
  EXPECT_EQ(ls.out,
            "HDF 1.1 hard disk, 6 records, the last a partial one of 190 sectors\n"
            "RECORD NAME             FORMATTED LABEL            FILES   FREE\n"
            "     1 -                yes       -                    2  765 K\n"
            "     2 -                no        -                    -      -\n"
            "     3 GAMES            yes       My Games             0  780 K\n"
            "     4 -                yes       -                    0  780 K\n"
            "     5 -                yes       -                    0  780 K\n"
            "     6 -                yes       -                    0  780 K\n"
            "6 records, 5 formatted, 1 named; 2 files, 3885 K free\n");
  ProgramRun lines = dsk(dir, {"ls", "--json", "card.hdf"});
  expect_done(lines, "ls --json");
  std::vector<json> records;
  for (std::size_t at = 0, end; (end = lines.out.find('\n', at)) != std::string::npos; at = end + 1)
    records.push_back(json::parse(lines.out.substr(at, end - at)));
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0], json::parse(R"({"image":"card.hdf","record":1,"name":null,"formatted":true,
      "label":null,"sectors":1600,"system":"BDOS","files":2,"free_slots":78,"free_sectors":1530,
      "free_kib":765})"));
  EXPECT_EQ(records[1]["formatted"], false);
  EXPECT_EQ(records[1]["files"], nullptr);
  EXPECT_EQ(records[2]["name"], "GAMES");
  EXPECT_EQ(records[2]["label"], "My Games");
  EXPECT_EQ(records[5]["sectors"], 190);

  ProgramRun info = dsk(dir, {"info", "card.hdf"});
  expect_done(info, "info");
  EXPECT_EQ(info.out,
            "form             HDF 1.1\n"
            "geometry         128 cylinders, 2 heads, 32 sectors a track\n"
            "sectors          8192 in the file\n"
            "records sized by 8192 sectors, the geometry's\n"
            "record list      1 sector\n"
            "records          6\n"
            "last record      190 sectors, partial\n"
            "formatted        5\n"
            "named            1\n");
  EXPECT_EQ(json::parse(dsk(dir, {"info", "--json", "card.hdf"}).out),
            json::parse(R"({"image":"card.hdf","hard_disk":"hdf","hdf_revision":"1.1",
      "swapped":false,"cylinders":128,"heads":2,"sectors_per_track":32,"data_sectors":8192,
      "sized_by":"geometry","sized_sectors":8192,"list_sectors":1,"records":6,
      "last_record_sectors":190,"formatted_records":5,"named_records":1,
      "known_by_boot_sector":false,"cut_short":false})"));

  ProgramRun check = dsk(dir, {"check", "card.hdf"});
  expect_done(check, "check");
  EXPECT_EQ(check.out,
            "card.hdf:1: no problems found\ncard.hdf:3: no problems found\n"
            "card.hdf:4: no problems found\ncard.hdf:5: no problems found\n"
            "card.hdf:6: no problems found\n");
  ProgramRun each = dsk(dir, {"ls", "--names", "card.hdf:*", "card.hdf:GAMES"});
  expect_done(each, "ls --names of each");
  EXPECT_EQ(each.out, "a.bin\nb.bin\n");
  ProgramRun headed = dsk(dir, {"info", "card.hdf:*"});
  expect_done(headed, "info of each");
  for (const char* heading : {"card.hdf:1:\n", "\ncard.hdf:3:\n", "\ncard.hdf:6:\n"})
    EXPECT_NE(headed.out.find(heading), std::string::npos) << heading;
  EXPECT_EQ(headed.out.find("card.hdf:2:"), std::string::npos);
  ProgramRun json_each = dsk(dir, {"check", "--json", "card.hdf"});
  expect_done(json_each, "check --json");
  EXPECT_EQ(json::parse(json_each.out.substr(0, json_each.out.find('\n'))),
            json::parse(R"({"image":"card.hdf","record":1,"findings":[]})"));
  // A whole image among floppy images: under its heading, as each image is.
  ASSERT_EQ(dsk(dir, {"convert", "card.hdf:1", "one.mgt"}).exit_code, 0);
  ProgramRun mixed = dsk(dir, {"ls", "one.mgt", "card.hdf"});
  expect_done(mixed, "ls of both");
  EXPECT_TRUE(mixed.out.starts_with("one.mgt:\n")) << mixed.out;
  EXPECT_NE(mixed.out.find("\ncard.hdf:\nHDF 1.1 hard disk, 6 records"), std::string::npos) << mixed.out;
}

// A record is named by its number or by its list name (exactly, else with a to z folded);
// what names none, or several, or one that is not formatted, is refused with the reason.
TEST(HardDisk, ARecordIsNamedByNumberOrNameAndWhatNamesNoneIsRefused) {
  TempDir dir;
  make_card(dir);
  ASSERT_EQ(dsk(dir, {"name", "card.hdf:4", "games"}).exit_code, 0);
  ASSERT_EQ(dsk(dir, {"name", "card.hdf:5", "Tools"}).exit_code, 0);
  ASSERT_EQ(dsk(dir, {"name", "card.hdf:6", "Tools"}).exit_code, 0);
  put_files(dir, "card.hdf:5");
  EXPECT_NE(dsk(dir, {"info", "--json", "card.hdf:GAMES"}).out.find("\"record\":3,"), std::string::npos);
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  const Case cases[] = {
      {{"ls", "card.hdf:games"}, 0, ""},
      {{"ls", "card.hdf:TOOLS"}, 1,
       "dskutil: card.hdf:TOOLS: 2 records are named 'TOOLS' (5, 6); name one by its number\n"},
      {{"ls", "card.hdf:Tools"}, 1,
       "dskutil: card.hdf:Tools: 2 records are named 'Tools' (5, 6); name one by its number\n"},
      {{"ls", "card.hdf:NONE"}, 1, "dskutil: card.hdf:NONE: no record is named 'NONE'\n"},
      {{"ls", "card.hdf:7"}, 1, "dskutil: card.hdf:7: no record 7: the image has records 1 to 6\n"},
      {{"ls", "card.hdf:0"}, 1, "dskutil: card.hdf:0: no record 0: the image has records 1 to 6\n"},
      {{"ls", "card.hdf:2"}, 1, "dskutil: card.hdf:2: record 2 is not formatted\n"},
      {{"get", "card.hdf", "A.BIN"}, 1,
       "dskutil: card.hdf: a hard-disk image of 6 records: name one as card.hdf:N or card.hdf:NAME "
       "('dskutil ls card.hdf' lists them)\n"},
      {{"put", "card.hdf", "a.bin"}, 1,
       "dskutil: card.hdf: a hard-disk image of 6 records: name one as card.hdf:N or card.hdf:NAME "
       "('dskutil ls card.hdf' lists them)\n"},
      {{"ls", "--form", "img", "card.hdf:1"}, 1,
       "dskutil: card.hdf:1: a record of a hard-disk image is read in the plain order, not as img\n"},
      {{"new", "card.hdf:4"}, 1,
       "dskutil: card.hdf:4: a record of a hard-disk image; 'dskutil format card.hdf:4' makes it "
       "an empty disk\n"},
      {{"format", "card.hdf:1"}, 1,
       "dskutil: card.hdf:1: the record holds 2 files; -f formats it all the same\n"},
      {{"clear", "card.hdf:5"}, 1,
       "dskutil: card.hdf:5: the record holds 2 files; -f clears it all the same\n"},
      {{"clear", "-f", "card.hdf:1"}, 1,
       "dskutil: card.hdf:1: record 1 is how the image is known as one of BDOS records: cleared, "
       "the image could no longer be read; format it instead\n"},
      {{"convert", "card.hdf:1", "card.hdf:3"}, 0, ""},
      {{"convert", "card.hdf:2", "x.mgt"}, 1, "dskutil: card.hdf:2: record 2 is not formatted\n"},
      {{"convert", "card.hdf:3", "card.hdf:1"}, 1,
       "dskutil: card.hdf:1: the record holds 2 files; -f replaces it\n"},
      {{"name", "card.hdf:1", " SPACE"}, 2,
       "dskutil: name: a record's name does not begin with a space\nTry 'dskutil help name'.\n"},
      {{"name", "card.hdf:1", "SEVENTEEN LETTERS"}, 2,
       "dskutil: name: 'SEVENTEEN LETTERS' is longer than 16 characters\nTry 'dskutil help name'.\n"},
      {{"format", "x.mgt"}, 1, "dskutil: x.mgt: cannot open: no such file\n"},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& arg : c.args) what += arg + " ";
    ProgramRun run = dsk(dir, c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << what << run.err;
    EXPECT_EQ(run.err, c.err) << what;
  }
  EXPECT_FALSE(file_exists(dir.file("card.hdf:4")));
  // The copy of record 1 into record 3 holds its files, and record 3 keeps its name.
  EXPECT_EQ(dsk(dir, {"ls", "--names", "card.hdf:GAMES"}).out, "a.bin\nb.bin\n");
}

// new --size makes the image sparse where the file system can, each record formatted and none
// named; its words are checked before anything is written.
TEST(HardDisk, NewMakesAnImageOfTheSizeAskedWithEveryRecordFormatted) {
  TempDir dir;
  ASSERT_EQ(dsk(dir, {"new", "--size", "1G", "big.hdf"}).exit_code, 0);
  EXPECT_EQ(std::filesystem::file_size(dir.file("big.hdf")), (std::uintmax_t{1} << 30) + 534);
  json drive = json::parse(dsk(dir, {"info", "--json", "big.hdf"}).out);
  EXPECT_EQ(drive["records"], 1311);
  EXPECT_EQ(drive["formatted_records"], drive["records"]);
  EXPECT_EQ(drive["named_records"], 0);
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  const std::string hint = "Try 'dskutil help new'.\n";
  const Case cases[] = {
      {{"new", "--size", "4M", "big.hdf"}, 1, "dskutil: big.hdf: exists; -f replaces it\n"},
      {{"new", "--size", "12Q", "a.hdf"}, 2,
       "dskutil: new: --size '12Q': a size is a whole number of 512-byte sectors, in bytes or with "
       "K, M, G or T after it (64M, 2G)\n" + hint},
      {{"new", "--size", "1000", "a.hdf"}, 2,
       "dskutil: new: --size '1000': a size is a whole number of 512-byte sectors, in bytes or "
       "with K, M, G or T after it (64M, 2G)\n" + hint},
      {{"new", "--size", "16K", "a.hdf"}, 2,
       "dskutil: new: --size '16K': 32 sectors do not hold a record: a drive has at least 64 "
       "sectors\n" + hint},
      {{"new", "--size", "4M", "--form", "edsk", "a.hdf"}, 2,
       "dskutil: new: --form 'edsk': a hard-disk image is hdf (HDF 1.1), hdf10 (HDF 1.0) or raw\n" + hint},
      {{"new", "--size", "4M", "--samdos", "a.hdf"}, 2,
       "dskutil: new: --size makes a hard-disk image, whose records are formatted empty; "
       "'dskutil format IMAGE:N --label TEXT' labels one\n" + hint},
      {{"new", "--swapped", "a.hdf"}, 2, "dskutil: new: --swapped goes with --size\n" + hint},
  };
  for (const Case& c : cases) {
    ProgramRun run = dsk(dir, c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.args[2] << run.err;
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_FALSE(file_exists(dir.file("a.hdf")));
  expect_done(dsk(dir, {"new", "-f", "--size", "64K", "big.hdf"}), "new -f");
  EXPECT_EQ(json::parse(dsk(dir, {"info", "--json", "big.hdf"}).out)["records"], 1);
}

// format, name and clear change a record's sectors and its list entry and nothing else, in
// the same file.
TEST(HardDisk, FormatNameAndClearChangeOnlyTheirRecordAndItsEntry) {
  TempDir dir;
  make_card(dir);
  const Bytes before = read_file(dir.file("card.hdf"));
  const HardDiskLayout layout = layout_of(before);
  auto only_changed = [&](std::uint32_t record, const std::string& what) {
    Bytes after = read_file(dir.file("card.hdf"));
    ASSERT_EQ(after.size(), before.size());
    std::uint64_t from = layout.record_offset(record), entry = layout.sector_offset(1) + 16 * (record - 1);
    for (std::size_t i = 0; i < after.size(); ++i)
      if ((i < from || i >= from + kImageSize) && (i < entry || i >= entry + 16))
        ASSERT_EQ(after[i], before[i]) << what << ": byte " << i;
  };
  expect_done(dsk(dir, {"format", "-f", "--label", "Fresh", "card.hdf:1"}), "format");
  only_changed(1, "format");
  EXPECT_EQ(dsk(dir, {"ls", "card.hdf:1"}).out,
            "BDOS disk, label Fresh\n0 files, 80 free slots, 0 K used, 780 K free\n");
  expect_done(dsk(dir, {"name", "card.hdf:1", "FIRST ONE"}), "name");
  expect_done(dsk(dir, {"ls", "card.hdf:FIRST ONE"}), "by the new name");
  expect_done(dsk(dir, {"name", "--clear", "card.hdf:1"}), "name --clear");
  EXPECT_EQ(dsk(dir, {"ls", "card.hdf:FIRST ONE"}).exit_code, 1);
  expect_done(dsk(dir, {"clear", "card.hdf:GAMES"}), "clear");
  EXPECT_EQ(record_of(dir.file("card.hdf"), 3), Bytes(kImageSize, 0));
  ProgramRun listed = dsk(dir, {"ls", "--json", "card.hdf"});
  EXPECT_NE(listed.out.find(R"({"image":"card.hdf","record":3,"name":null,"formatted":false,)"),
            std::string::npos)
      << listed.out;
  EXPECT_EQ(dsk(dir, {"name", "card.hdf:1"}).exit_code, 2);
  EXPECT_EQ(dsk(dir, {"name", "--clear", "card.hdf:1", "X"}).exit_code, 2);
}

// Copies made at once each way between records of two hard-disk images, and between a record
// and a floppy, all finish (none waits on a lock the other holds) and each copy lands.
TEST(HardDisk, CopiesEachWayAtOnceBetweenImagesAllFinish) {
  TempDir dir;
  for (const char* card : {"one.hdf", "two.hdf"})
    ASSERT_EQ(dsk(dir, {"new", "--size", "4M", card}).exit_code, 0);
  ASSERT_EQ(dsk(dir, {"convert", "one.hdf:2", "disk.mgt"}).exit_code, 0);
  write_file(dir.file("a.bin"), pattern_bytes(3000, 1));
  for (const char* image : {"one.hdf:2", "two.hdf:2", "disk.mgt"})
    ASSERT_EQ(dsk(dir, {"put", "--as", std::string("F") + image[0], image, "a.bin"}).exit_code, 0);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const std::vector<std::vector<std::string>> copies = {
        {"cp", "-f", "one.hdf:2", "Fo", "two.hdf:2"}, {"cp", "-f", "two.hdf:2", "Ft", "one.hdf:2"},
        {"cp", "-f", "one.hdf:2", "Fo", "disk.mgt"},  {"cp", "-f", "disk.mgt", "Fd", "one.hdf:2"}};
    std::vector<ProgramRun> runs(copies.size());
    std::vector<std::thread> copiers;
    for (std::size_t i = 0; i < copies.size(); ++i)
      copiers.emplace_back([&, i] { runs[i] = dsk(dir, copies[i]); });
    for (std::thread& copier : copiers) copier.join();
    for (const ProgramRun& run : runs) expect_done(run, "cp");
  }
  for (const char* image : {"one.hdf:2", "two.hdf:2", "disk.mgt"}) {
    ProgramRun names = dsk(dir, {"ls", "--names", image});
    EXPECT_EQ(names.out.find("Fo") != std::string::npos, true) << image;
  }
  EXPECT_NE(dsk(dir, {"ls", "--names", "one.hdf:2"}).out.find("Fd"), std::string::npos);
  EXPECT_NE(dsk(dir, {"ls", "--names", "one.hdf:2"}).out.find("Ft"), std::string::npos);
}

// What a change stopped part-way left (the journal beside the image) is undone by the next
// command that opens the image, which says so once; a reader too, since it holds the lock.
TEST(HardDisk, TheNextCommandUndoesAChangeStoppedPartWayAndSaysSo) {
  TempDir dir;
  make_card(dir);
  const std::string path = dir.file("card.hdf");
  const Bytes card = read_file(path);
  const HardDiskLayout layout = layout_of(card);
  // A change of record 4 stopped after its first range was written in place.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ImageLock lock;
    if (!lock_image_file(path, lock)) _exit(2);
    Bytes contents = pattern_bytes(kImageSize, 9);
    std::memcpy(contents.data() + 232, "BDOS", 4);
    std::vector<PlacedBytes> placed = {{layout.record_offset(4), std::span(contents).first(4096)},
                                       {layout.record_offset(4) + 8192, std::span(contents).subspan(8192, 4096)}};
    set_journal_step_hook([](JournalStep step) {
      if (step == JournalStep::kRangeWritten) _exit(0);
    });
    (void)change_image_in_place(path, lock, placed);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_NE(read_file(path), card);
  ASSERT_TRUE(file_exists(journal_path(path)));
  ProgramRun run = dsk(dir, {"ls", "card.hdf:1", "card.hdf:4"});
  expect_done(run, "ls");
  EXPECT_EQ(run.err,
            "dskutil: card.hdf: a change that was stopped part-way is undone: the image is as it "
            "was before it\n");
  EXPECT_EQ(read_file(path), card);
  EXPECT_EQ(names_in(dir).count("card.hdf.dskutil-journal"), 0u);
  EXPECT_EQ(dsk(dir, {"ls", "card.hdf:4"}).err, "");
}

}  // namespace
