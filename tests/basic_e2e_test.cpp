// End-to-end tests of BASIC programs as text: list shows a program, put --basic stores one
// from a listing, and the two read each other back; errors leave the image as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "fs/basic_file.h"
#include "fs/layout.h"
#include "tests/support/basic_fixture.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

ProgramRun dsk(const TempDir& dir, const std::vector<std::string>& args,
               const std::string& input = "") {
  return run_command(args, input, dir.path().string());
}

// A program with every kind of line a real one has: keywords, literals, strings with controls,
// REM with token bytes, labels, a procedure call as the computer leaves it after a run (its
// address resolved), long and short IF and ELSE.
Bytes sample_program() {
  return basic_program({
      {10, BasicBody().keyword("REM").text("** SAMPLES **").byte(20).byte(0).byte(0xBB).bytes()},
      {20, BasicBody().keyword("LABEL").text("start:").keyword("LET").text("CATLEN=")
               .number("65536").text("+").number("0.1").text("+").number("&5AE0").bytes()},
      {30, BasicBody().keyword("PRINT").text("\"say \"\"hi\"\"").byte(0xFF).byte(0x7F).text("{\"")
               .bytes()},
      {40, BasicBody().byte(kTokenShortIf).text("a").keyword("THEN").text("beep_it").byte(kBasicNumberMark)
               .byte(0xFD).byte(0xFD).byte(0x80).byte(0x12).byte(0x34).byte(kTokenShortElse)
               .keyword("GO TO").text("start").bytes()},
      {50, BasicBody().keyword("IF").text("b:").keyword("PEN").number("3").text(":")
               .keyword("END IF").bytes()},
      {65279, BasicBody().keyword("STOP").bytes()},
  });
}

// An image with the sample program stored three times: plain, protected and hidden.
FixtureImage sample_image() {
  FixtureImage image;
  image.set_kind(kSamdosKind);
  for (const char* name : {"PLAIN", "GUARDED", "HIDDEN"})
    EXPECT_TRUE(store_basic_program(image.disk(), *padded_name(name), sample_program(), {}));
  image.slot(1)[kEntryStatus] |= kStatusProtected;
  image.slot(2)[kEntryStatus] |= kStatusHidden;
  image.store("CODEFILE", pattern_bytes(300, 3));
  return image;
}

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
    ProgramRun run = dsk(dir, c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.listing << run.err;
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.listing;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(read_file(dir.file("disk.dsk")) == before) << c.listing;
  }
}

TEST(PutBasicCommand, StoresFromStandardInputWithAnAutorunLine) {
  TempDir dir;
  ASSERT_EQ(dsk(dir, {"new", "disk.dsk"}).exit_code, 0);
  ProgramRun put = dsk(dir, {"put", "--basic", "--autorun", "0", "--as", "RUNME", "disk.dsk", "-"},
                       "10 print \"hi\": goto 10\n");
  ASSERT_EQ(put.exit_code, 0) << put.err;
  EXPECT_EQ(dsk(dir, {"list", "disk.dsk", "RUNME"}).out, "   10 PRINT \"hi\": GO TO 10\n");
  json file = json::parse(dsk(dir, {"ls", "--json", "disk.dsk"}).out)["files"][0];
  EXPECT_EQ(file["autorun"], 0);
  EXPECT_EQ(file["start"], 23765);
  EXPECT_EQ(dsk(dir, {"check", "disk.dsk"}).exit_code, 0);
}

}  // namespace

