// The order a .img is written in, across new, convert and pack: side-major unless --form plain
// asks for the interleaved order that floppy emulators and flux tools take, each said on
// standard error with the way to the other, and each read back as written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/form_layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

const char kSideMajorNote[] =
    ": side-major (all of side 0, then side 1), as another disk system of this file system "
    "keeps .img files; --form plain gives the interleaved order that floppy emulators and flux "
    "tools take\n";
const char kInterleavedNote[] =
    ": interleaved (cylinder by cylinder), as floppy emulators and flux tools take .img files; "
    "a name ending .img is read side-major, so read it back with --form plain\n";

Bytes two_sided_disk() {
  FixtureImage image;
  image.set_kind(1).set_disk_name("ORDER");
  image.store("FIRST", pattern_bytes(3000, 1));
  image.store("SECOND", pattern_bytes(300000, 2));  // on to side 1
  return image.bytes();
}

TEST(ImgOrder, ConvertWritesEitherOrderAndSaysWhichAndHowToHaveTheOther) {
  TempDir dir;
  const Bytes disk = two_sided_disk();
  write_file(dir.file("in.dsk"), disk);
  std::string listing = run_in(dir, {"ls", "in.dsk"}).out;

  ProgramRun side = run_in(dir, {"convert", "in.dsk", "side.img"});
  EXPECT_EQ(side.exit_code, 0);
  EXPECT_EQ(side.out, "");
  EXPECT_EQ(side.err, std::string("dskutil: side.img") + kSideMajorNote);
  EXPECT_TRUE(read_file(dir.file("side.img")) ==
              image_in_form(disk, "x.img", ImageLayout::kSideMajor));
  EXPECT_EQ(run_in(dir, {"ls", "side.img"}).out, listing);

  ProgramRun flat = run_in(dir, {"convert", "--form", "plain", "in.dsk", "flat.img"});
  EXPECT_EQ(flat.exit_code, 0);
  EXPECT_EQ(flat.err, std::string("dskutil: flat.img") + kInterleavedNote);
  EXPECT_TRUE(read_file(dir.file("flat.img")) == disk) << "the bytes as a plain image holds them";
  ProgramRun back = run_in(dir, {"ls", "--form", "plain", "flat.img"});
  EXPECT_EQ(back.out, listing);
  EXPECT_EQ(back.err, "");
  // Read by its name alone it is taken side-major, and the content says otherwise.
  ProgramRun misread = run_in(dir, {"ls", "flat.img"});
  EXPECT_NE(misread.err.find("the content looks plain"), std::string::npos) << misread.err;

  // Inside a container the member's name counts; any other name is told nothing.
  ProgramRun zipped = run_in(dir, {"convert", "--form", "plain", "in.dsk", "flat.img.zip"});
  EXPECT_EQ(zipped.err, std::string("dskutil: flat.img.zip") + kInterleavedNote);
  ProgramRun other = run_in(dir, {"convert", "in.dsk", "other.mgt.gz"});
  EXPECT_EQ(other.exit_code, 0);
  EXPECT_EQ(other.err, "");
}

TEST(ImgOrder, NewAndPackSayTheOrderOfANewImg) {
  TempDir dir;
  ProgramRun made = run_in(dir, {"new", "blank.img"});
  EXPECT_EQ(made.exit_code, 0);
  EXPECT_EQ(made.err, std::string("dskutil: blank.img") + kSideMajorNote);
  ProgramRun flat = run_in(dir, {"new", "--form", "plain", "--label", "FLAT", "flat.IMG"});
  EXPECT_EQ(flat.exit_code, 0);
  EXPECT_EQ(flat.err, std::string("dskutil: flat.IMG") + kInterleavedNote);
  EXPECT_NE(run_in(dir, {"ls", "--form", "plain", "flat.IMG"}).out.find("label FLAT"),
            std::string::npos);
  EXPECT_EQ(run_in(dir, {"new", "blank.dsk"}).err, "");

  // pack has no --form: its note names convert's.
  std::filesystem::create_directory(dir.file("folder"));
  write_file(dir.file("folder/FILE"), pattern_bytes(100, 1));
  ProgramRun packed = run_in(dir, {"pack", "folder", "packed.img"});
  EXPECT_EQ(packed.exit_code, 0) << packed.err;
  EXPECT_NE(packed.err.find("dskutil: packed.img: side-major (all of side 0, then side 1)"),
            std::string::npos) << packed.err;
  EXPECT_NE(packed.err.find("convert --form plain gives the interleaved order"), std::string::npos)
      << packed.err;
}

TEST(ImgOrder, TheHelpOfEachCommandThatWritesOneSaysWhichDevicesTakeWhich) {
  for (const char* command : {"new", "convert", "pack"}) {
    SCOPED_TRACE(command);
    ProgramRun help = run_command({"help", command}, "");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("A .img is written side-major"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("floppy emulators and flux tools"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--form plain"), std::string::npos) << help.out;
  }
}

}  // namespace
