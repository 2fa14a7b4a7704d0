/*
 * Writes a set of small programs into a directory as starting inputs, built from two tables in
 * memory. Each table entry gives a whole .bin file and a second one short of its last three bytes,
 * so that input ending too early is covered as well. Entries of the first table are also listed,
 * and the listing is saved as a .bas file. One more .bas file is written by hand, since its text
 * is not the listing of any program here.
 */
#include "fuzz/basic_seeds.h"

#include <string>
#include <vector>

#include "content/basic_listing.h"
#include "tests/support/basic_fixture.h"

void write_basic_seeds(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  std::vector<std::pair<std::uint16_t, Bytes>> keywords;
  std::uint16_t number = 1;
  // Each token gets a line of its own, numbered from 1, with a letter before it and a digit after
  // it.
  for (BasicToken token : every_token())
    keywords.emplace_back(number++, BasicBody().text("a").token(token).text("1").bytes());
  const std::vector<std::pair<std::string, Bytes>> programs = {
      {"keywords", basic_program(keywords)},
      {"literals", basic_program({{10, BasicBody().keyword("LET").text("a=").number("12").text("+")
                                           .number("65536").text("*").number("0.1").text("-")
                                           .number("1.5E-3").text("/").number("&5AE0").bytes()}})},
      {"strings-and-rem",
       basic_program({{10, BasicBody().keyword("PRINT").text("\"a\"\"b").byte(0xFF).byte(16)
                               .text("{\"").bytes()},
                      {20, BasicBody().keyword("REM").byte(0xBB).byte(0x0E).text("x").bytes()}})},
      {"if-and-else",
       basic_program({{10, BasicBody().byte(kTokenShortIf).text("a").keyword("THEN").text("go")
                               .byte(kBasicNumberMark).byte(0xFD).byte(0xFD).byte(0x80).byte(1)
                               .byte(2).byte(kTokenShortElse).keyword("STOP").bytes()},
                      {20, BasicBody().keyword("IF").text("b:").keyword("LOOP").keyword("IF")
                               .text("c").bytes()}})},
  };
  for (const auto& [name, program] : programs) {
    write_file((dir / (name + ".bin")).string(), program);
    std::string text = list_program(program).text;
    write_file((dir / (name + ".bas")).string(), text);
    // A program must have at least three bytes, or this range would end before it begins.
    Bytes cut(program.begin(), program.end() - 3);
    write_file((dir / (name + "-cut.bin")).string(), cut);
  }
  // The other computer's programs: keywords, controls with their parameters, graphics, the
  // two signs and hidden numbers, and REM with machine code.
  Bytes zx_keywords;
  // The counter is an int because a byte would wrap from 255 to 0 and the loop would not end.
  for (int code = 163; code < 256; ++code) zx_keywords.push_back(static_cast<std::uint8_t>(code));
  Bytes zx_number_line = zx_number("23760", 23760);
  // The two bytes go in front of the number; both zx-characters and zx-loader use the finished
  // line.
  zx_number_line.insert(zx_number_line.begin(), {249, 192});
  const std::vector<std::pair<std::string, Bytes>> zx_programs = {
      {"zx-keywords", zx_program({{10, zx_keywords}})},
      {"zx-characters", zx_program({{20, {245, '"', 16, 2, 22, 13, 14, 23, 1, 2, 96, 127, 128, 143,
                                          144, 162, 6, '"'}},
                                    {30, zx_number_line}})},
      {"zx-loader", zx_program({{1, {234, 0xF3, 0x0D, 0x3E, 0x0E, 1, 0x0D, 2, 3, 4, 0xC9, 0x0D}},
                                {10, zx_number_line}})},
  };
  for (const auto& [name, program] : zx_programs) {
    write_file((dir / (name + ".bin")).string(), program);
    Bytes cut(program.begin(), program.end() - 3);
    write_file((dir / (name + "-cut.bin")).string(), cut);
  }
  // The faults differ from line to line: {256} is one more than a byte can hold, and the second
  // PRINT has no line number.
  write_file((dir / "errors.bas").string(),
             std::string("10 PRINT 1TO\n65280 X\n20 {256}\nPRINT\n30 LET a=1E99\n"));
}
