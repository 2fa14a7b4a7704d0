// End-to-end tests of disks of another kind: a disk of 9 sectors a track, other systems'
// directories and files of no form's size are one line and exit status 1 in every command
// that reads a disk, ls and check give the same verdict, and check says a fault repeated on
// many tracks once, with its count.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "image/container_gzip.h"
#include "image/container_zip.h"
#include "tests/support/fixture_image.h"
#include "tests/support/other_kind_fixture.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

ProgramRun dsk(const TempDir& dir, const std::vector<std::string>& args) {
  return run_command(args, "", dir.path().string());
}

// A disk of 9 sectors a track as a CPC emulator images it, its sectors as a new disk of that
// kind holds them: zero, so that its directory would read as an empty one of these systems.
Bytes nine_sector_disk() {
  return edsk_of_shape({}, [](int, int, int, std::size_t) { return std::uint8_t{0}; });
}

// Every command that reads a disk, each as a user runs it on `image`, and what it prints on
// standard output besides the error (a JSON line for the batch commands).
struct Reading {
  std::vector<std::string> args;
  bool json_line = false;
};
std::vector<Reading> readings(const std::string& image) {
  return {{{"ls", image}},
          {{"ls", "-a", image}},
          {{"ls", "--names", image}},
          {{"ls", "--json", image}, true},
          {{"info", image}},
          {{"info", "--json", image}, true},
          {{"check", image}},
          {{"check", "--json", image}, true},
          {{"get", image, "FILE"}},
          {{"get", "-o", "-", image, "*"}},
          {{"cat", image, "FILE"}},
          {{"list", image, "FILE"}},
          {{"screen", image, "FILE"}},
          {{"map", image}},
          {{"unpack", image, "folder"}},
          {{"put", image, "host.bin"}},
          {{"rm", image, "FILE"}},
          {{"attr", "--hidden", image, "FILE"}},
          {{"label", image, "NEW"}},
          {{"mkdir", image, "DIR"}},
          {{"repair", image}},
          {{"undelete", image, "FILE"}},
          {{"cp", image, "FILE", "good.dsk"}},
          {{"snapshot", image, "FILE", "-o", "out.z80"}},
          {{"dupes", image}}};
}

// Each command on the file: exit status 1, the one line on standard error, nothing else (but
// a batch command's JSON line, with the same words), and the file as it was.
void expect_one_line_everywhere(const TempDir& dir, const std::string& image,
                                const std::string& words) {
  const Bytes before = read_file(dir.file(image));
  for (const Reading& reading : readings(image)) {
    std::string command;
    for (const std::string& arg : reading.args) command += arg + " ";
    ProgramRun run = dsk(dir, reading.args);
    EXPECT_EQ(run.exit_code, 1) << command;
    EXPECT_EQ(run.err, "dskutil: " + image + ": " + words + "\n") << command;
    if (reading.json_line) {
      json line = json::parse(run.out);
      EXPECT_EQ(line["image"], image) << command;
      EXPECT_EQ(line["error"], words) << command;
    } else {
      EXPECT_EQ(run.out, "") << command;
    }
  }
  EXPECT_TRUE(read_file(dir.file(image)) == before);
  EXPECT_FALSE(file_exists(dir.file("folder")));
}

class OtherKind : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir.file("host.bin"), pattern_bytes(700, 1));
    FixtureImage good;
    good.store("FILE", pattern_bytes(700, 2));
    good.save(dir.file("good.dsk"));
  }
  TempDir dir;
};

TEST_F(OtherKind, ADiskOfNineSectorsATrackIsOneLineInEveryCommand) {
  write_file(dir.file("nine.dsk"), nine_sector_disk());
  expect_one_line_everywhere(dir, "nine.dsk",
                             "not a SAMDOS or MasterDos disk: its tracks hold 9 sectors");
  // The same inside a zip, as a zip of a peer's test disks holds one; the batch goes on to
  // the disks after it.
  write_file(dir.file("disks.zip"), new_zip({{"nine.dsk", nine_sector_disk(), true},
                                             {"good.dsk", read_file(dir.file("good.dsk")), true}}));
  ProgramRun ls = dsk(dir, {"ls", "disks.zip", "good.dsk"});
  EXPECT_EQ(ls.exit_code, 1);
  EXPECT_EQ(ls.err, "dskutil: disks.zip:nine.dsk: not a SAMDOS or MasterDos disk: its tracks "
                    "hold 9 sectors\n");
  EXPECT_NE(ls.out.find("disks.zip:good.dsk:\n"), std::string::npos) << ls.out;
  EXPECT_NE(ls.out.find("good.dsk:\n"), std::string::npos) << ls.out;
  ProgramRun check = dsk(dir, {"check", "disks.zip"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(check.err, ls.err);
  EXPECT_EQ(check.out, "disks.zip:good.dsk: no problems found\n");
  // convert, which works on forms, still flattens it when asked to lose what it must.
  ProgramRun convert = dsk(dir, {"convert", "nine.dsk", "flat.mgt"});
  EXPECT_EQ(convert.exit_code, 1);
  EXPECT_EQ(convert.err, "dskutil: nine.dsk: tracks 0 to 79, 128 to 207 are not ten 512-byte "
                         "sectors numbered 1 to 10, and would be lost; --lossy converts without "
                         "them\n");
}

TEST_F(OtherKind, OtherSystemsDirectoriesAreOneLineInEveryCommand) {
  write_file(dir.file("cpm.dsk"), other_system_plain_image(false));
  expect_one_line_everywhere(dir, "cpm.dsk",
                             "not a SAMDOS or MasterDos disk: none of the 1598 entries in its "
                             "directory is a file of theirs");
  write_file(dir.file("pc.mgt"), other_system_plain_image(true));
  expect_one_line_everywhere(dir, "pc.mgt",
                             "not a SAMDOS or MasterDos disk: the one entry in its directory is "
                             "no file of theirs");
}

TEST_F(OtherKind, AFileOfNoFormsSizeGetsOneVerdictInACompressedFileToo) {
  // 819,222 bytes with no SAD signature, as a peer's test "image.sad" is: inside a zip or a
  // gzip, ls and info, which inflate only the directory, refuse it as check and get do.
  const Bytes zeros(819222, 0);
  write_file(dir.file("sad.zip"), new_zip({{"image.sad", zeros, true}}));
  write_file(dir.file("zeros.dsk.gz"), encode_gzip(new_gzip_header("zeros.dsk"), zeros));
  write_file(dir.file("zeros.mgt"), zeros);
  for (const char* image : {"sad.zip", "zeros.dsk.gz", "zeros.mgt"})
    expect_one_line_everywhere(dir, image, "not a disk image: 819222 bytes, where an image has 819200");
  // A gzip of several members, whose trailer tells only the last one's length, is judged by
  // what it holds: two halves of an image make one.
  Bytes image = read_file(dir.file("good.dsk"));
  Bytes halves = encode_gzip(new_gzip_header("good.dsk"), Bytes(image.begin(), image.begin() + 409600));
  Bytes second = encode_gzip(new_gzip_header(""), Bytes(image.begin() + 409600, image.end()));
  halves.insert(halves.end(), second.begin(), second.end());
  write_file(dir.file("halves.dsk.gz"), halves);
  for (const char* command : {"ls", "check"}) {
    ProgramRun run = dsk(dir, {command, "halves.dsk.gz"});
    EXPECT_EQ(run.exit_code, 0) << command << run.err;
  }
}

TEST_F(OtherKind, CheckSaysAFaultRepeatedOnManyTracksOnceWithItsCount) {
  // A copy-protected disk of this kind: every track of cylinders 40 to 79 lists nine sectors.
  FixtureImage image;
  image.store("FILE", pattern_bytes(700, 2));
  Bytes file = image_in_form(image.bytes(), "p.edsk");
  for (int cylinder = 40; cylinder < 80; ++cylinder)
    for (int side = 0; side < 2; ++side)
      file[0x100 + static_cast<std::size_t>(cylinder * 2 + side) * 0x1500 + 0x15] = 9;
  write_file(dir.file("p.edsk"), file);
  ProgramRun check = dsk(dir, {"check", "p.edsk"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(check.out,
            "p.edsk: warning: 80 tracks of the file (40 to 79, 168 to 207) are not ten 512-byte "
            "sectors numbered 1 to 10 (copy protection, or sectors missing or odd): what they "
            "lack reads as zero, and they are never written\n"
            "p.edsk: 0 errors, 1 warning, 0 notes\n");
  json findings = json::parse(dsk(dir, {"check", "--json", "p.edsk"}).out)["findings"];
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0]["code"], "odd_track");
  EXPECT_EQ(dsk(dir, {"info", "p.edsk"}).out.find("odd tracks       40 to 79, 168 to 207\n") !=
                std::string::npos,
            true);

  // Two files of one name with one fault: the same line twice is one line, with its count.
  FixtureImage twice;
  twice.store("SAME", pattern_bytes(700, 3));
  twice.store("SAME", pattern_bytes(700, 4));
  set_entry_sector_count(twice.slot(0), 5);
  set_entry_sector_count(twice.slot(1), 5);
  twice.save(dir.file("twice.dsk"));
  ProgramRun repeated = dsk(dir, {"check", "twice.dsk"});
  EXPECT_NE(repeated.out.find("twice.dsk: SAME: warning: the sector count is 5, the chain has 2 "
                              "(2 times)\n"),
            std::string::npos)
      << repeated.out;
}

}  // namespace
