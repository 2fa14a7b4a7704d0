// End-to-end tests of list: BASIC programs shown as text that put --basic reads back to the same
// program, the other computer's BASIC as it lists it, and what is not a whole program refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "fs/layout.h"
#include "tests/support/basic_fixture.h"
#include "tests/support/fixture_image.h"
#include "tests/support/output_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/sample_program.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

// Lists programs out of fixture images and compares the text, messages and exit status exactly.
// The first tests use the shared sample image: its listing is fed back through put --basic and
// compared as text and as bytes, then written to a file with -o. The refusal test damages a copy
// of the sample program by hand and also asks for files that are not programs. The last test
// builds its own disk of type 1 files with the small byte helpers above it, covering character
// codes, machine code in a REM, a bad line length and a broken sector chain.
TEST(ListCommand, ListsProgramsAsTextThatPutReadsBackToTheSameProgram) {
  TempDir dir;
  sample_image().save(dir.file("disk.dsk"));
  // The name is in lower case here and in capitals in the next test; both must find the file.
  ProgramRun plain = run_in(dir, {"list", "disk.dsk", "plain"});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  // Line numbers are set right in five columns, and a byte that has no plain character appears as
  // its decimal value in braces, such as {20}. This exact text is also the input of the put below.
  EXPECT_EQ(plain.out,
            "   10 REM ** SAMPLES **{20}{0}{187}\n"
            "   20 LABEL start: LET CATLEN=65536+0.1+&5AE0\n"
            "   30 PRINT \"say \"\"hi\"\"{255}{127}{123}\"\n"
            "   40 IF a THEN beep_it ELSE GO TO start\n"
            "   50 IF b: PEN 3: END IF \n"
            "65279 STOP \n");
  // Protected and hidden programs list as any other.
  for (const char* name : {"GUARDED", "HIDDEN"}) {
    ProgramRun run = run_in(dir, {"list", "disk.dsk", name});
    EXPECT_EQ(run.exit_code, 0) << name << run.err;
    EXPECT_EQ(run.out, plain.out) << name;
  }
  write_file(dir.file("prog.bas"), plain.out);
  ProgramRun put = run_in(dir, {"put", "--basic", "--autorun", "20", "--as", "AGAIN", "disk.dsk",
                             "prog.bas"});
  ASSERT_EQ(put.exit_code, 0) << put.err;
  EXPECT_EQ(run_in(dir, {"list", "disk.dsk", "AGAIN"}).out, plain.out);
  ProgramRun cat = run_in(dir, {"cat", "disk.dsk", "AGAIN"});
  Bytes data(cat.raw_out.begin(), cat.raw_out.end());
  Bytes program = sample_program();
  // Checked before the resize, which would otherwise fill a file that came out too short with
  // zeros.
  ASSERT_GE(data.size(), program.size());
  // cat gives the whole file, the program and then its variables; only the program part is
  // compared here, and the 604 bytes of variables are checked by length below.
  data.resize(program.size());
  // Both sides go through the same helper, so the comparison covers what it keeps and not every
  // raw byte.
  EXPECT_EQ(without_procedure_addresses(data), without_procedure_addresses(program));
  ProgramRun ls = run_in(dir, {"ls", "--json", "disk.dsk"});
  json listing = json::parse(ls.out);
  // AGAIN is the fifth file, after the four of the sample image; index 3 is the CODE file looked
  // at below.
  json again = listing["files"][4];
  EXPECT_EQ(again["name"], "AGAIN");
  EXPECT_EQ(again["type_name"], "BASIC");
  EXPECT_EQ(again["autorun"], 20);
  EXPECT_EQ(again["program_length"], program.size());
  EXPECT_EQ(again["variables_length"], 604);
  EXPECT_FALSE(listing["files"][3].contains("program_length"));  // the CODE file
}

TEST(ListCommand, WritesToAFileWithO) {
  TempDir dir;
  sample_image().save(dir.file("disk.dsk"));
  ProgramRun run = run_in(dir, {"list", "-o", "out.bas", "disk.dsk", "PLAIN"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // The file must hold just what the same command prints without -o.
  EXPECT_EQ(text_of(read_file(dir.file("out.bas"))), run_in(dir, {"list", "disk.dsk", "PLAIN"}).out);
}

TEST(ListCommand, RefusesWhatIsNotAWholeProgram) {
  TempDir dir;
  FixtureImage image = sample_image();
  // Line 40's length made to run past the program's data.
  Bytes damaged = sample_program();
  // Starts as the size of the data, a position that no line can have, until the walk finds the
  // fourth line.
  std::size_t line_40 = damaged.size();
  for (std::size_t at = 0, line = 0; at < damaged.size(); ++line) {
    if (line == 3) line_40 = at;
    at += 4 + (damaged[at + 2] | damaged[at + 3] << 8);
    if (line == 3) break;
  }
  // Together the two bytes give a length of 0x7FFF, or 32767, while the resize below leaves only
  // 36 bytes after the header.
  damaged[line_40 + 2] = 0xFF;
  damaged[line_40 + 3] = 0x7F;
  damaged.resize(line_40 + 40);
  // Skips 20 data sectors so that this file does not share any with the sample files.
  image.add_file(5, "DAMAGED", damaged, FixtureImage::data_sectors(1, 20), kTypeBasic);
  image.save(dir.file("disk.dsk"));
  ProgramRun cut = run_in(dir, {"list", "disk.dsk", "DAMAGED"});
  EXPECT_EQ(cut.exit_code, 1);
  EXPECT_EQ(cut.out.substr(0, 8), "   10 RE");
  EXPECT_NE(cut.out.find("\n   20 LABEL"), std::string::npos);
  EXPECT_EQ(cut.out.find("   40 "), std::string::npos);
  EXPECT_EQ(cut.err, "dskutil: disk.dsk: DAMAGED: the program is damaged at line 40 (byte " +
                         std::to_string(line_40) +
                         " of its data): the line runs past the program's data; 3 lines listed\n");

  ProgramRun code = run_in(dir, {"list", "disk.dsk", "CODEFILE"});
  EXPECT_EQ(code.exit_code, 1);
  EXPECT_EQ(code.out, "");
  EXPECT_EQ(code.err, "dskutil: disk.dsk: CODEFILE: not a BASIC program (CODE); nothing is listed\n");
  EXPECT_EQ(run_in(dir, {"list", "disk.dsk", "NOSUCH"}).exit_code, 1);
  // A pattern is refused with status 1, like a name that is not there; leaving the name out
  // altogether is a usage error, status 2.
  EXPECT_EQ(run_in(dir, {"list", "disk.dsk", "*"}).exit_code, 1);
  EXPECT_EQ(run_in(dir, {"list", "disk.dsk"}).exit_code, 2);
}

// The other computer's BASIC (type 1): keyword codes, and a disk holding its programs.
constexpr std::uint8_t kZxPrint = 245, kZxGoTo = 236, kZxRem = 234, kZxRandomize = 249,
                       kZxUsr = 192, kZxCls = 251;

// Joins the parts in order, so that one line can mix keyword codes, text and numbers. A part
// written {kZxPrint} is one byte of value 245, not 245 bytes; followed by zx_text("A") it gives
// 245, 65.
Bytes zx_bytes(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Copies characters as they are: a keyword spelled out here stays letters and does not become its
// code.
Bytes zx_text(std::string_view plain) { return Bytes(plain.begin(), plain.end()); }

// A type-1 file of `program` then `variables`, its header giving the program's length and
// autorunning from line 10.
void add_zx_program(FixtureImage& image, int slot, const std::string& name, const Bytes& program,
                    const Bytes& variables, std::size_t skip) {
  // The header's length covers both parts but its program_length only the first, which is how list
  // can tell where to stop.
  Bytes data = zx_bytes({program, variables});
  add_foreign_file(image, slot, 1, name, data, FixtureImage::data_sectors(3, skip),
                   {.length = static_cast<std::uint32_t>(data.size()),
                    .start = 0x5CCB,
                    .execute = 10,
                    .program_length = static_cast<std::uint16_t>(program.size())});
}

TEST(ListCommand, ListsTheOtherComputersBasicAsItListsIt) {
  TempDir dir;
  FixtureImage image;
  Bytes hello = zx_program({{10, zx_bytes({{kZxPrint}, zx_text("\"HELLO \x60\x7F\"")})},
                            {20, zx_bytes({{kZxGoTo}, zx_number("10", 10)})}});
  add_zx_program(image, 0, "hello", hello, {0x61, 0, 0, 1, 0, 0, 0x80}, 0);
  // A loader: machine code after REM, with 13s and a byte 14 in it, and the call to it.
  Bytes code = {0xF3, 0x0D, 0x3E, 0x0E, 0x01, 0x0D, 0x02, 0x03, 0x04, 0xC9, 0x0D};
  Bytes loader = zx_program({{1, zx_bytes({{kZxRem}, code})},
                             {10, zx_bytes({{kZxRandomize, kZxUsr}, zx_number("23760", 23760)})}});
  add_zx_program(image, 1, "loader", loader, {}, 3);
  // Damage: line 30's length runs past the program part.
  Bytes damaged = zx_bytes({hello, {0, 30, 0x40, 0, kZxCls, 13}});
  add_zx_program(image, 2, "damaged", damaged, {}, 6);
  // A long program whose chain runs into the directory after its first sector.
  Bytes long_program = zx_program({{10, zx_bytes({{kZxRem}, Bytes(600, 'x')})}});
  add_zx_program(image, 3, "broken", long_program, {}, 9);
  // Done after the file is added, so that it replaces the good link; track 0 sector 1 is the start
  // of the directory.
  image.set_link(FixtureImage::data_sectors(1, 9)[0], {0, 1});
  image.save(dir.file("zx.dsk"));

  ProgramRun run = run_in(dir, {"ls", "zx.dsk"});
  // The newline before the name ties the match to the start of a row; the line is then cut from
  // one past it.
  std::size_t row = run.out.find("\nhello ");
  ASSERT_NE(row, std::string::npos) << run.out;
  std::string line = run.out.substr(row + 1, run.out.find('\n', row + 1) - row - 1);
  EXPECT_NE(line.find(" ZX BASIC "), std::string::npos) << line;
  EXPECT_NE(line.find(" line 10 "), std::string::npos) << line;

  run = run_in(dir, {"list", "zx.dsk", "hello"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Line numbers take four columns here, against five in the sample program's listing.
  EXPECT_EQ(run.out, "  10 PRINT \"HELLO \xC2\xA3\xC2\xA9\"\n  20 GO TO 10\n");

  run = run_in(dir, {"list", "zx.dsk", "loader"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "   1 REM NEXT {13}><>{13}\n  10 RANDOMIZE USR 23760\n");

  // With -o the two whole lines before the damage still reach the file, although the command
  // fails.
  run = run_in(dir, {"list", "-o", "damaged.txt", "zx.dsk", "damaged"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(text_of(read_file(dir.file("damaged.txt"))), "  10 PRINT \"HELLO \xC2\xA3\xC2\xA9\"\n  20 GO TO 10\n");
  EXPECT_EQ(run.err, "dskutil: zx.dsk: damaged: the program is damaged at line 30 (byte " +
                         std::to_string(hello.size()) +
                         " of its data): the line runs past the program's end; 2 lines listed\n");

  run = run_in(dir, {"list", "zx.dsk", "broken"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("dskutil: zx.dsk: broken: ")) << run.err;
  EXPECT_TRUE(run.err.ends_with("; nothing is listed\n")) << run.err;
}

}  // namespace
