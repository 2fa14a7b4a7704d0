// The lister: the spacing of real listings, every byte that cannot be shown as itself written
// {N}, damaged programs, and round trips through the tokeniser on programs built from the
// token table and on random lines.
#include "content/basic_listing.h"

#include <gtest/gtest.h>

#include <random>

#include "content/basic_tokeniser.h"
#include "fs/basic_file.h"
#include "fs/file_data.h"
#include "tests/support/fixture_image.h"
#include "tests/support/basic_fixture.h"

namespace {

std::string listed(const Bytes& program) {
  ProgramListing listing = list_program(program);
  EXPECT_FALSE(listing.stop) << listing.stop->message;
  return listing.text;
}

// list, tokenise, list: the same lines (procedure addresses aside) and the same text.
void expect_round_trip(const Bytes& program) {
  std::string text = listed(program);
  Result<Bytes> back = tokenise_listing(text);
  ASSERT_TRUE(back) << back.failure().line << ": " << back.failure().message << "\n" << text;
  EXPECT_EQ(without_procedure_addresses(*back), without_procedure_addresses(program))
      << text;
  EXPECT_EQ(listed(*back), text);
}

TEST(BasicListing, LinesAreSpacedAsTheComputerListsThem) {
  struct Case {
    Bytes body;
    const char* text;
  };
  const Case cases[] = {
      {BasicBody().keyword("LOAD").text("\"ETRACK.CHR\"").keyword("CODE").bytes(),
       "LOAD \"ETRACK.CHR\" CODE "},
      {BasicBody().text("(").keyword("PEEK").text("ADD) ").keyword("MOD").number("16").bytes(),
       "( PEEK ADD)  MOD 16"},
      {BasicBody().keyword("IF").text("BLOCK_LEN").keyword("<>").number("65535").bytes(),
       "IF BLOCK_LEN <>65535"},
      {BasicBody().keyword("REM").text("** SAMPLES KONVERTIEREN **").byte(20).byte(0).bytes(),
       "REM ** SAMPLES KONVERTIEREN **{20}{0}"},
      {BasicBody().keyword("LABEL").byte(20).byte(1).text("ST_C_SAVE").byte(20).byte(0).bytes(),
       "LABEL {20}{1}ST_C_SAVE{20}{0}"},
      {BasicBody().keyword("PRINT").keyword("AT").number("1").text(",").number("2").text(";")
           .keyword("INKEY$").bytes(),
       "PRINT AT 1,2; INKEY$ "},
      {BasicBody().text(" ").keyword("CLS").text(" ").keyword("GO TO").number("10").bytes(),
       "  CLS   GO TO 10"},
      {BasicBody().number("0.1").text(" ").number("&FF").text(" ").keyword("BIN").text("101")
           .byte(kBasicNumberMark).text(std::string_view("\0\0\5\0\0", 5)).bytes(),
       "0.1 &FF  BIN 101"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_line_body(c.body), c.text);
    expect_round_trip(basic_program({{10, c.body}}));
  }
  EXPECT_EQ(listed(basic_program({{10, BasicBody().keyword("CLS").bytes()},
                                  {65279, BasicBody().keyword("STOP").bytes()}})),
            "   10 CLS \n65279 STOP \n");
}

TEST(BasicListing, BytesThatWouldNotReadBackTheSameAreWrittenAsNumbers) {
  struct Case {
    Bytes body;
    const char* text;
  };
  const Case cases[] = {
      // Inside strings: controls, bytes above 126, 255 and { itself.
      {BasicBody().keyword("PRINT").text("\"").byte(0xFF).byte(0x80).text("{65}").byte(0x0E)
           .byte(0x7F).text("\"").bytes(),
       "PRINT \"{255}{128}{123}65}{14}{127}\""},
      // After REM every token byte, hidden number mark and 255.
      {BasicBody().keyword("REM").keyword("PRINT").byte(0x0E).byte(0xFF).text("x").bytes(),
       "REM {187}{14}{255}x"},
      // Outside strings: bytes that are no token, a prefix before no function, a line end.
      {BasicBody().byte(0x80).byte(0xF7).byte(0xD0).byte(0xFF).text("I").byte(0x0D).bytes(),
       "{128}{247}{208}{255}I{13}"},
      // Letters the tokeniser would read as a keyword, or as part of a longer one.
      {BasicBody().text("PRINT").bytes(), "{80}RINT"},
      {BasicBody().text("go").keyword("TO").number("1").bytes(), "{103}o TO 1"},
      {BasicBody().text("AT1").bytes(), "{65}T1"},
      {BasicBody().text("go ").keyword("TO").bytes(), "go  TO "},  // two spaces: no GO TO
      {BasicBody().keyword("ON").text("ERROR").bytes(), "{222}ERROR"},
      {BasicBody().keyword("LOOP").keyword("IF").text("a").bytes(), "{213} IF a"},
      // An IF or ELSE that is not the one the line's rule gives.
      {BasicBody().byte(kTokenShortIf).text("a:").keyword("END IF").bytes(), "{216}a: END IF "},
      {BasicBody().byte(kTokenShortIf).text("a").keyword("THEN").byte(kTokenLongElse).bytes(),
       "IF a THEN {217}"},
      // A letter right after a number; operators typed as two characters.
      {BasicBody().number("1").text("A").bytes(), "1{65}"},
      {BasicBody().text("a<>b>=c<=").bytes(), "a<{62}b>{61}c<{61}"},
      // A literal the tokeniser could not store.
      {BasicBody().text("9E99").bytes(), "{57}E99"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_line_body(c.body), c.text);
    expect_round_trip(basic_program({{10, c.body}}));
  }
}

TEST(BasicListing, ADamagedProgramListsUpToItsLastWholeLine) {
  Bytes program = basic_program({{10, BasicBody().keyword("CLS").bytes()},
                                 {20, BasicBody().keyword("PRINT").number("1").bytes()},
                                 {30, BasicBody().keyword("STOP").bytes()}});
  struct Case {
    const char* name;
    Bytes data;
    std::size_t lines;
    std::optional<std::uint16_t> line;
  };
  Bytes short_line(program.begin(), program.end() - 3);  // line 30 cut
  Bytes no_marker(program.begin(), program.end() - 1);
  Bytes header_cut(program.begin(), program.begin() + 6 + 2);
  Bytes no_line_end = program;
  no_line_end[6 + 13 - 1] = 'X';  // the last byte of line 20
  const Case cases[] = {
      {"a line running past the data", short_line, 2, 30},
      {"no end marker", no_marker, 3, std::nullopt},
      {"a header cut short", header_cut, 1, std::nullopt},
      {"a line without its line end", no_line_end, 1, 20},
      {"nothing", {}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    ProgramListing listing = list_program(c.data);
    ASSERT_TRUE(listing.stop) << c.name;
    EXPECT_EQ(listing.lines, c.lines) << c.name;
    EXPECT_EQ(listing.stop->line, c.line) << c.name;
    EXPECT_EQ(listed(program).rfind(listing.text, 0), 0u) << c.name;
  }
  ProgramListing cut = list_program(short_line);
  EXPECT_EQ(cut.text, "   10 CLS \n   20 PRINT 1\n");
  EXPECT_EQ(cut.stop->offset, 6u + 13u);
}

// Bytes between the end marker and the program part's end (NVARS): some programs saved by the
// computer hold 1,024 there, which look like lines and variables and are not listed; they are
// counted as far as the data reaches, and not at all when the listing stopped early.
TEST(BasicListing, BytesAfterTheEndMarkerWithinTheProgramLengthAreCounted) {
  Bytes program = basic_program({{10, BasicBody().keyword("CLS").bytes()},
                                 {20, BasicBody().keyword("PRINT").number("1").bytes()}});
  Bytes stale = basic_program({{30, BasicBody().keyword("STOP").bytes()}});
  stale.resize(1024, 0xFF);
  const Bytes variables(604, 0);  // the numeric variables and the gap after them
  auto file = [&](const Bytes& after) {
    Bytes data = program;
    data.insert(data.end(), after.begin(), after.end());
    data.insert(data.end(), variables.begin(), variables.end());
    return data;
  };
  struct Case {
    const char* what;
    Bytes data;
    std::size_t program_length;
    std::size_t after;
  };
  Bytes damaged = file(stale);
  damaged[2] = 200;  // line 10's length runs into the stale bytes
  const Case cases[] = {
      {"1,024 stale bytes", file(stale), program.size() + 1024, 1024},
      {"none", file({}), program.size(), 0},
      {"a length past the data counts what is there", file(stale), program.size() + 5000,
       1024 + variables.size()},
      {"a length that ends before the end marker", file({}), 3, 0},
      {"a damaged program", damaged, program.size() + 1024, 0},
  };
  for (const Case& c : cases) {
    ProgramListing listing = list_program(c.data);
    EXPECT_EQ(bytes_after_program_end(listing, c.program_length, c.data.size()), c.after) << c.what;
    if (!listing.stop) {
      EXPECT_EQ(listing.end, program.size()) << c.what;
      EXPECT_EQ(listing.text, "   10 CLS \n   20 PRINT 1\n") << c.what;
    }
  }

  // The same read from a program file on a disk, its program part's end from the entry.
  FixtureImage image;
  Bytes data = file(stale);
  image.add_file(0, "STC-CONV", data, FixtureImage::data_sectors(file_sector_count(data.size())), kTypeBasic);
  set_entry_page_form(image.slot(0), kEntryBasicProgramEnd, static_cast<std::uint32_t>(program.size() + 1024));
  std::optional<std::vector<std::uint8_t>> read = read_file_contents(image.disk(), image.slot(0));
  ASSERT_TRUE(read);
  EXPECT_EQ(bytes_after_program_end(list_program(*read), basic_parts(image.slot(0)).program_end, read->size()),
            1024u);
}

// Every keyword of the table, each kind of literal, strings, REM, labels, procedures and IF.
TEST(BasicListing, ProgramsBuiltFromTheTokenTableRoundTrip) {
  std::vector<std::pair<std::uint16_t, Bytes>> lines;
  std::uint16_t number = 10;
  for (BasicToken token : every_token()) {
    if (is_if_or_else(token)) continue;
    lines.emplace_back(number, BasicBody().keyword("PRINT").text("a").token(token).text("b")
                                   .bytes());
    number += 10;
  }
  Bytes call = BasicBody().text("setup").byte(kBasicNumberMark).byte(0xFD).byte(0xFD).byte(0x80)
                   .byte(0x34).byte(0x12).bytes();
  for (const Bytes& body : {
           BasicBody().keyword("LET").text("a=").number("12").text("+").number("65536").text("*")
               .number("0.1").text("/").number("1.5E-3").text("-").number("&5AE0").text("+")
               .keyword("BIN").text("1010").byte(kBasicNumberMark).text(std::string_view("\0\0\x0A\0\0", 5))
               .bytes(),
           BasicBody().keyword("DATA").number("1").text(",-").number("2").text(", ")
               .number("99999").bytes(),
           BasicBody().keyword("PRINT").text("\"say \"\"hi\"\"\"").byte(';').text("\"").byte(16)
               .byte(3).byte(0).text("\"").bytes(),
           BasicBody().keyword("REM").byte(0xBB).byte(0xFF).byte(0x3B).text(" {x} \"").bytes(),
           BasicBody().keyword("LABEL").text("main:").keyword("GO TO").text("main").bytes(),
           BasicBody().keyword("DEF PROC").text("setup:").keyword("END PROC").bytes(),
           call,
           BasicBody().byte(kTokenShortIf).text("a").keyword("THEN").bytes(),
           BasicBody().keyword("IF").text("a:").keyword("PRINT").number("1").text(":")
               .byte(kTokenLongElse).text(":").keyword("END IF").text(":").byte(kTokenShortIf)
               .text("b").keyword("THEN").keyword("PRINT").number("2").byte(kTokenShortElse)
               .keyword("PRINT").number("3").bytes(),
       }) {
    lines.emplace_back(number, body);
    number += 10;
  }
  expect_round_trip(basic_program(lines));
}

// Random lines of keywords, names, literals, strings and punctuation come back byte for byte.
TEST(BasicListing, RandomLinesRoundTrip) {
  std::mt19937 random(2026);
  std::vector<BasicToken> tokens;
  for (BasicToken token : every_token())
    if (token != kTokenBin) tokens.push_back(token);
  const char* separators[] = {" ", ",", "+", ":", "(", ")", ";", "=", "<", ">", "  ", "-"};
  const char* names[] = {"a", "x1", "TOTAL", "print_it", "CATLEN", "n$", "Z"};
  const char* numbers[] = {"0", "7", "65535", "65536", "0.5", ".25", "1E10", "&1F", "3.14159"};
  auto pick = [&](auto& list) { return list[random() % std::size(list)]; };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::pair<std::uint16_t, Bytes>> lines;
    for (std::uint16_t number = 1; number < 60; number += 1 + random() % 5) {
      BasicBody body;
      int items = static_cast<int>(random() % 12);
      for (int i = 0; i < items; ++i) {
        switch (random() % 7) {
          case 0: case 1: body.token(pick(tokens)); break;
          case 2: body.text(pick(names)).text(pick(separators)); break;
          case 3: body.number(pick(numbers)).text(pick(separators)); break;
          case 4: {
            body.text("\"");
            for (int n = static_cast<int>(random() % 6); n > 0; --n) {
              auto byte = static_cast<std::uint8_t>(random() % 256);
              body.byte(byte == '"' ? 'q' : byte);
            }
            body.text("\"");
            break;
          }
          case 5: body.text(pick(separators)); break;
          default: {
            auto byte = static_cast<std::uint8_t>(random() % 32);  // no hidden number mark
            body.byte(byte == kBasicNumberMark ? 0 : byte);
            break;
          }
        }
      }
      if (random() % 5 == 0) {
        body.keyword("REM");
        for (int n = static_cast<int>(random() % 8); n > 0; --n)
          body.byte(static_cast<std::uint8_t>(random() % 256));
      }
      lines.emplace_back(number, body.bytes());
    }
    expect_round_trip(basic_program(lines));
    // Lines like these are listed readably, never byte by byte as damage is.
    for (const auto& [number, body] : lines) {
      std::string byte_by_byte;
      bool printable = false;
      for (std::uint8_t byte : body) {
        byte_by_byte += "{" + std::to_string(byte) + "}";
        printable |= byte >= 32 && byte <= 126 && byte != '{';
      }
      if (printable) EXPECT_NE(list_line_body(body), byte_by_byte);
    }
    if (testing::Test::HasFailure()) return;
  }
}

// Any bytes at all list as text that tokenises back to text listed the same.
TEST(BasicListing, AnyBytesListAsTextThatReadsBack) {
  std::mt19937 random(22);
  const std::uint8_t common[] = {'"', ':', ' ', '1', '.', 'E', 'A', 'O', 'N', '<', '>', '=', '&',
                                 kBasicNumberMark, kBasicFunctionPrefix, kTokenRem, kTokenLongIf,
                                 kTokenThen, 0xDE, 0x43, 0x0D};
  for (int round = 0; round < 3000; ++round) {
    Bytes body;
    for (int n = static_cast<int>(random() % 24); n > 0; --n)
      body.push_back(random() % 2 ? common[random() % std::size(common)]
                                  : static_cast<std::uint8_t>(random() % 256));
    std::string text = listed(basic_program({{100, body}}));
    Result<Bytes> back = tokenise_listing(text);
    ASSERT_TRUE(back) << text << ": " << back.failure().message;
    ASSERT_EQ(listed(*back), text);
  }
}

}  // namespace
