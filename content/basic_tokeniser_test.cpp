// The tokeniser: keywords where the computer finds them, hidden numbers, spaces, IF and ELSE,
// {N}, whole listings, and the errors a listing can have.
#include "content/basic_tokeniser.h"

#include <gtest/gtest.h>

#include "tests/support/basic_fixture.h"

namespace {

// Checks the tokeniser from typed text to exact stored bytes. Expected bodies are put together
// with BasicBody and whole programs with basic_program, then compared with what tokenise_body and
// tokenise_listing return. Single lines come first, then procedure calls and the choice of long or
// short IF and ELSE, and last whole listings and their errors. The tables print the typed text on
// a failure, so a broken row can be told from the others.
Bytes body_of(std::string_view text) {
  Result<Bytes> body = tokenise_body(text);
  EXPECT_TRUE(body) << text << ": " << (body ? "" : body.failure().message);
  return body ? *body : Bytes{};
}

// What a name at the start of a statement should become: the name as typed, the number mark, and
// the fixed hidden bytes in place of a value.
Bytes procedure_call(std::string_view name) {
  BasicBody body;
  body.text(name).byte(kBasicNumberMark);
  for (std::uint8_t byte : kProcedureCallHidden) body.byte(byte);
  return body.bytes();
}

// Covers what one line's text turns into when no procedure call is involved. Names after DEF PROC,
// LABEL and GO TO get no mark, because those keywords do not leave a statement start behind them.
TEST(BasicTokeniser, LinesAreStoredAsTheComputerStoresThem) {
  struct Case {
    const char* text;
    Bytes bytes;
  };
  // PRINT1 is a keyword and a number, since a digit may follow a spelling directly, while the E in
  // PRINTER rules the keyword out. In the SCREEN$ row, the space after SCREEN$ goes because the
  // spelling ends in $, and the one before the last SCREEN goes because a keyword follows it.
  const Case cases[] = {
      {"PRINT \"HELLO\"", BasicBody().keyword("PRINT").text("\"HELLO\"").bytes()},
      {"print 1", BasicBody().keyword("PRINT").number("1").bytes()},
      {"gOsUb 100", BasicBody().keyword("GO SUB").number("100").bytes()},
      {"GOTO 10: GO TO 20", BasicBody().keyword("GO TO").number("10").text(":").keyword("GO TO")
                                .number("20").bytes()},
      {"PRINT1", BasicBody().keyword("PRINT").number("1").bytes()},
      // Names are never searched for keywords: these hold TO, LEN, CODE, PRINT.
      {"LET CATLEN=BLOCK_LEN+TN_CODE+PRINTER",
       BasicBody().keyword("LET").text("CATLEN=BLOCK_LEN+TN_CODE+PRINTER").bytes()},
      {"LET TOTAL=1", BasicBody().keyword("LET").text("TOTAL=").number("1").bytes()},
      // Strings and REM are copied; a number in them has no hidden form.
      {"PRINT \"GO TO 10\"", BasicBody().keyword("PRINT").text("\"GO TO 10\"").bytes()},
      {"REM PRINT 10: GO TO 5", BasicBody().keyword("REM").text("PRINT 10: GO TO 5").bytes()},
      {"PRINT \"A\"\"B\"", BasicBody().keyword("PRINT").text("\"A\"\"B\"").bytes()},
      {"PRINT \"OPEN", BasicBody().keyword("PRINT").text("\"OPEN").bytes()},
      {"IF a<>b OR c<=d AND e>=f OR g<h OR i>j OR k=l",
       BasicBody().keyword("IF").text("a").keyword("<>").text("b").keyword("OR").text("c")
           .keyword("<=").text("d").keyword("AND").text("e").keyword(">=").text("f")
           .keyword("OR").text("g<h").keyword("OR").text("i>j").keyword("OR").text("k=l").bytes()},
      // One space each side of a keyword is dropped, the rest stay; after a number they stay
      // after its hidden form.
      {"LET a  =  PEEK  b", BasicBody().keyword("LET").text("a  = ").keyword("PEEK").text(" b")
                                .bytes()},
      // After <>, <= and >= a listing writes no space, so none is dropped there.
      {"IF a <> b", BasicBody().keyword("IF").text("a").keyword("<>").text(" b").bytes()},
      {"DATA 12 , 3", BasicBody().keyword("DATA").number("12").text(" , ").number("3").bytes()},
      {"LET x=-3", BasicBody().keyword("LET").text("x=-").number("3").bytes()},
      {"LET x=&5AE0+BIN 1010", BasicBody().keyword("LET").text("x=").number("&5AE0").text("+")
                                   .keyword("BIN").text("1010").byte(kBasicNumberMark)
                                   .text(std::string_view("\0\0\x0A\0\0", 5)).bytes()},
      {"LET x=SCREEN$ +VAL$ a$+ SCREEN", BasicBody().keyword("LET").text("x=").keyword("SCREEN$")
                                            .text("+").keyword("VAL$").text("a$+").keyword("SCREEN")
                                            .bytes()},
      // INK is matched as a word and stored as PEN; a byte 255 typed stays 255.
      {"INK 3: PRINT \"{255}\"; INKEY$",
       BasicBody().keyword("PEN").number("3").text(":").keyword("PRINT").text("\"").byte(0xFF)
           .text("\";").keyword("INKEY$").bytes()},
      {"PRINT {255}{161}{0}", BasicBody().keyword("PRINT").byte(0xFF).byte(0xA1).byte(0).bytes()},
      {"REM {183}{20}{1}", BasicBody().keyword("REM").byte(0xB7).byte(20).byte(1).bytes()},
      {"PRINT \"{not a byte}\"", BasicBody().keyword("PRINT").text("\"{not a byte}\"").bytes()},
      {"LABEL main: GO TO main", BasicBody().keyword("LABEL").text("main:").keyword("GO TO")
                                     .text("main").bytes()},
      {"DEF PROC main", BasicBody().keyword("DEF PROC").text("main").bytes()},
      {"{9}\tx", BasicBody().byte(9).text("\tx").bytes()},
  };
  for (const Case& c : cases) EXPECT_EQ(body_of(c.text), c.bytes) << c.text;
}

// Goes through the places where statement_start_ is set: the start of the text, after a colon,
// after THEN and after ON ERROR.
TEST(BasicTokeniser, AProcedureCallIsANameThatStartsAStatement) {
  Bytes expected = procedure_call("setup");
  BasicBody body;
  // The space after the colon stays in the stored line, because a name, unlike a keyword, drops no
  // space before it.
  body.text(":").text(" ");
  Bytes after_colon = body.bytes();
  after_colon.insert(after_colon.end(), expected.begin(), expected.end());
  EXPECT_EQ(body_of("setup"), expected);
  EXPECT_EQ(body_of(": setup"), after_colon);
  Bytes after_then = BasicBody().keyword("IF").text("a").keyword("THEN").bytes();
  // Byte 0 is the IF. A THEN follows it with no colon between, so the short token is expected in
  // its place.
  after_then[0] = kTokenShortIf;
  after_then.insert(after_then.end(), expected.begin(), expected.end());
  EXPECT_EQ(body_of("IF a THEN setup"), after_then);
  // The space typed after ON ERROR is taken up by the keyword, so the name's bytes follow the
  // token directly.
  Bytes after_error = BasicBody().keyword("ON ERROR").bytes();
  after_error.insert(after_error.end(), expected.begin(), expected.end());
  EXPECT_EQ(body_of("ON ERROR setup"), after_error);
}

// Covers how settle_if_and_else and expected_if_tokens work together, including colons and THENs
// that are only text in a string.
TEST(BasicTokeniser, IfIsShortWhenThenFollowsBeforeTheNextColon) {
  struct Case {
    const char* text;
    std::vector<std::uint8_t> if_and_else;  // in order
  };
  // In the second row, the last THEN makes the IF before it short, and the colon in front of that
  // IF hides the THEN from the first one, which stays long. An ELSE with no IF before it is long.
  // A colon in a string belongs to a string part and so separates nothing.
  const Case cases[] = {
      {"IF a THEN PRINT 1", {kTokenShortIf}},
      {"IF a: PRINT 1: END IF : IF b THEN PRINT 2", {kTokenLongIf, kTokenShortIf}},
      {"IF a THEN PRINT 1 ELSE PRINT 2", {kTokenShortIf, kTokenShortElse}},
      {"IF a: PRINT 1: ELSE : PRINT 2", {kTokenLongIf, kTokenLongElse}},
      {"ELSE PRINT 1", {kTokenLongElse}},
      {"IF a$=\"THEN:\" THEN PRINT", {kTokenShortIf}},
      {"IF a$=\":\": PRINT \"THEN\"", {kTokenLongIf}},
      {"IF 58 THEN PRINT", {kTokenShortIf}},  // a hidden byte 58 is no colon
  };
  for (const Case& c : cases) {
    Bytes body = body_of(c.text);
    std::vector<std::uint8_t> found;
    // Goes by body_parts instead of searching the raw bytes, because a hidden number may contain a
    // byte equal to one of these tokens.
    for (const BodyPart& part : body_parts(body))
      if (part.kind == PartKind::kToken && is_if_or_else(part.token)) found.push_back(part.byte);
    // Compares the tokens in line order, so a missing or extra one fails as well as a wrong kind.
    EXPECT_EQ(found, c.if_and_else) << c.text;
  }
}

TEST(BasicTokeniser, AListingBecomesLinesInOrderOfTheirNumbers) {
  Result<Bytes> program =
      tokenise_listing("   20 PRINT 2\r\n\n  010 PRINT 1\n30 STOP\n30 CLS\n40 GO TO 10\n40\n50 \n60  \n");
  ASSERT_TRUE(program) << program.failure().message;
  EXPECT_EQ(*program,
            basic_program({{10, BasicBody().keyword("PRINT").number("1").bytes()},
                           {20, BasicBody().keyword("PRINT").number("2").bytes()},
                           {30, BasicBody().keyword("CLS").bytes()},
                           {50, {}},
                           {60, BasicBody().text(" ").bytes()}}));
  // Without a single line, the end marker is still written.
  Result<Bytes> empty = tokenise_listing("");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, Bytes{kBasicEndMarker});
}

// Messages are compared in full, since the text quoted after the colon is part of what a user
// sees.
TEST(BasicTokeniser, ListingsWithAnErrorAreRefusedNamingTheLine) {
  struct Case {
    const char* text;
    std::size_t line;
    const char* message;
  };
  const Case cases[] = {
      {"10 PRINT\nPRINT 2\n", 2, "no line number"},
      {"10 PRINT\n\n65280 PRINT\n", 3, "line number 65280 is above 65279"},
      {"999999999999 STOP\n", 1, "line number 999999999999 is above 65279"},
      {"10 PRINT \"{256}\"", 1, "a byte {N} is {0} to {255}: {256}"},
      {"10 PRINT {9999}", 1, "a byte {N} is {0} to {255}: {9999}"},
      {"10 PRINT {x}", 1, "a { outside strings and REM must be a byte {N}, N 0 to 255"},
      {"10 FOR i=1TO 10", 1, "a letter right after a number: T"},
      {"10 LET a=12abc", 1, "a letter right after a number: a"},
      {"10 LET a=1E99", 1, "the number is out of range (about 3E-39 to 1.7E38): 1E99"},
      {"10 LET a=&1234567", 1, "a hexadecimal number is at most &FFFFFF: &1234567"},
      {"10 LET a=BIN 10101010101010101", 1,
       "BIN takes at most 16 binary digits: 10101010101010101"},
  };
  for (const Case& c : cases) {
    Result<Bytes> program = tokenise_listing(c.text);
    // Stops here if the listing was accepted, as there would be no failure to read below.
    ASSERT_FALSE(program) << c.text;
    // The line is filled in by tokenise_listing; the failure from tokenise_body brings only its
    // message.
    EXPECT_EQ(program.failure().line, c.line) << c.text;
    EXPECT_EQ(program.failure().message, c.message) << c.text;
  }
  // The letters alone fill the limit. The line end comes on top, and so do the mark and hidden
  // bytes, because a name at the start is a procedure call.
  Result<Bytes> too_long = tokenise_body(std::string(kBasicLongestLine, 'a'));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.failure().message, "the line is longer than " +
                                            std::to_string(kBasicLongestLine) + " bytes stored");
  // tokenise_body sees one body and knows nothing of a listing, so its failure has no line number.
  EXPECT_EQ(too_long.failure().line, 0u);
}

}  // namespace
