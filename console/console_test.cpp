// The console readers, on scripted input.
#include "console/console.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Bytes shown with their line ends visible, for failure messages.
std::string shown(const std::string& bytes) {
  std::string text;
  // Only CR and LF are spelled out; other characters go through unchanged.
  for (char c : bytes)
    text += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return text;
}

struct NameCase {
  const char* input;
  const char* name;  // nullptr: no name
  const char* rest;  // what the next read sees
};

// Each case checks the word and also what is left, since a reader that took one byte too many
// would still return the right word.
TEST(PromptWord, ReadsOneWordAndLeavesTheSpaceAfterIt) {
  const NameCase cases[] = {
      {"file.dsk\n", "file.dsk", "\n"},
      {"\n\n  \t file.dsk\n", "file.dsk", "\n"},
      {"one two\n", "one", " two\n"},
      {"last", "last", ""},
      {"dos.dsk\r\n", "dos.dsk", "\n"},
      {"\n \n", nullptr, ""},
      {"", nullptr, ""},
  };
  for (const NameCase& c : cases) {
    Console con = memory_console(c.input);
    std::optional<std::string> word = prompt_word(con, "Open file name:");
    EXPECT_EQ(con.captured, "Open file name:");
    if (c.name == nullptr) {
      EXPECT_FALSE(word) << c.input;
    } else {
      EXPECT_EQ(word, std::optional<std::string>(c.name)) << c.input;
    }
    std::string rest;
    // Draining through read_char means the rest is seen after CR LF folding: "dos.dsk\r\n" leaves
    // a single "\n".
    for (int ch = read_char(con); ch != kEndOfInput; ch = read_char(con)) rest.push_back(char(ch));
    EXPECT_EQ(rest, c.rest) << c.input;
  }
}

// The name is far longer than any fixed line buffer would be likely to hold, and must come back
// uncut.
TEST(PromptWord, TakesLongNamesWhole) {
  std::string long_name(1000, 'x');
  Console con = memory_console(long_name + "\n");
  EXPECT_EQ(prompt_word(con, ""), long_name);
}

// The byte 0xE9 checks that only a to z are folded and that high bytes are not mistaken for the
// end of input. The CR LF before the last key must be skipped as one line feed.
TEST(ReadKeyUpper, FoldsOnlyLowerCaseLettersAndSkipsLineFeeds) {
  Console con = memory_console("q\nQ\n\n7?\xe9z\r\n\x1b");
  std::string keys;
  for (int key = read_key_upper(con); key != kEndOfInput; key = read_key_upper(con))
    keys.push_back(static_cast<char>(key));
  EXPECT_EQ(keys, "QQ7?\xe9Z\x1b");
}

// The readers as the rule defines them, on the input with every CR LF pair already made one LF:
// what each gives and what it leaves for the next.
struct ModelInput {
  std::string cooked;
  std::size_t pos = 0;

  explicit ModelInput(const std::string& bytes) {
    // Only a carriage return directly before a line feed is dropped, judged on the raw bytes:
    // "\r\r\n" becomes "\r\n", and that result is not folded a second time.
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) cooked += bytes[i];
  }
  // Goes through unsigned char as the console does, so the two can be compared as ints.
  int peek() const {
    return pos < cooked.size() ? static_cast<unsigned char>(cooked[pos]) : kEndOfInput;
  }
  int read() {
    int c = peek();
    // The position stops at the end, so reading there can be repeated.
    if (c != kEndOfInput) ++pos;
    return c;
  }
  int non_newline() {
    while (peek() == '\n') ++pos;
    return read();
  }
  // Covers just the white space the random alphabet contains; tabs and the others would need
  // adding here if the alphabet grew.
  static bool space(int c) { return c == ' ' || c == '\n' || c == '\r'; }
  std::optional<std::string> word() {
    while (space(peek())) ++pos;
    // Leading white space is used up even when no word follows, which must match prompt_word.
    if (peek() == kEndOfInput) return std::nullopt;
    std::string w;
    while (peek() != kEndOfInput && !space(peek())) w += static_cast<char>(read());
    return w;
  }
};

// For random inputs of CR, LF, space and letters, read by a random mix of the readers, every
// reader gives what the rule says: no byte is lost, none is delivered twice, the order holds.
TEST(Readers, DeliverEveryByteOnceInOrder) {
  // CR and LF make up two of the seven choices, so pairs, lone ones and runs of them turn up
  // often. The letters include lower-case ones for the key reader to fold.
  const char alphabet[] = {'\r', '\n', 'a', ' ', 'b', 'd', 'q'};
  // A fixed seed makes a failing round repeatable.
  std::mt19937 random(14);
  for (int round = 0; round < 5000; ++round) {
    std::string input;
    // Inputs hold 0 to 14 bytes while 40 reads are made, so rounds can run on past the end and
    // check that the end is reported each time.
    for (int n = std::uniform_int_distribution<int>(0, 14)(random); n > 0; --n)
      input += alphabet[std::uniform_int_distribution<std::size_t>(0, sizeof alphabet - 1)(random)];
    Console con = memory_console(input);
    // Both start from the same raw bytes and get the same calls, so the first difference shows
    // where a byte was lost, repeated or reordered.
    ModelInput model(input);
    // The calls made so far, shown on failure with the input, are enough to replay the round by
    // hand.
    std::string calls;
    for (int step = 0; step < 40; ++step) {
      switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0:
          calls += "read ";
          ASSERT_EQ(read_char(con), model.read()) << shown(input) << ": " << calls;
          break;
        case 1:
          calls += "peek ";
          ASSERT_EQ(peek_char(con), model.peek()) << shown(input) << ": " << calls;
          break;
        case 2: {
          calls += "key ";
          // The model has no key reader: a scripted key is the next byte that is not a line feed,
          // folded to upper case.
          int expected = model.non_newline();
          if (expected >= 'a' && expected <= 'z') expected -= 'a' - 'A';
          ASSERT_EQ(read_key_upper(con), expected) << shown(input) << ": " << calls;
          break;
        }
        case 3:
          calls += "non-newline ";
          ASSERT_EQ(next_non_newline(con), model.non_newline()) << shown(input) << ": " << calls;
          break;
        default:
          calls += "word ";
          ASSERT_EQ(prompt_word(con, ""), model.word()) << shown(input) << ": " << calls;
          break;
      }
    }
  }
}

// The word stops at the lone CR, which is left unread. The keys are then CR, D, CR and Q: the line
// feed after 'd' is skipped, and of "\r\r\n" the first CR is a key while the pair counts as a line
// feed.
TEST(Readers, LoneCarriageReturnAfterAWordIsAKey) {
  Console con = memory_console("fresh.dsk\rd\n\r\r\nq");
  EXPECT_EQ(prompt_word(con, ""), "fresh.dsk");
  std::string keys;
  for (int key = read_key_upper(con); key != kEndOfInput; key = read_key_upper(con))
    keys.push_back(static_cast<char>(key));
  EXPECT_EQ(keys, "\rD\rQ");
}

TEST(EchoKey, CaretNotationForControlKeysFromATerminalOnly) {
  // The values sit on the edges of the control range: 0, 31 and 127 take a caret, while space and
  // '~' do not. 0xE9 is above 127 and is written as it is.
  const std::pair<int, const char*> cases[] = {
      {'Z', "Z\n"}, {27, "^[\n"}, {1, "^A\n"}, {0, "^@\n"}, {31, "^_\n"}, {127, "^?\n"},
      {'\r', "^M\n"}, {' ', " \n"}, {'~', "~\n"}, {0xE9, "\xe9\n"}};
  for (auto [key, on_terminal] : cases) {
    Console terminal = memory_console("");
    // Only the flag is set: echo_key looks at it to choose the notation, and the output is still
    // captured in memory.
    terminal.keys_from_terminal = true;
    echo_key(terminal, key);
    EXPECT_EQ(terminal.captured, on_terminal) << key;
    Console script = memory_console("");
    // Without the flag even key 0 is written as its byte. It survives because print_format passes
    // on the length and does not stop at a NUL.
    echo_key(script, key);
    EXPECT_EQ(script.captured, std::string(1, static_cast<char>(key)) + "\n") << key;
  }
}

TEST(PrintFormat, WritesLongTextWhole) {
  Console con = memory_console("");
  // With "|42" the text is 1003 characters, too long for print_format's 256-byte buffer, so the
  // second formatting pass is exercised.
  std::string text(1000, 'y');
  print_format(con, "%s|%d", text.c_str(), 42);
  EXPECT_EQ(con.captured, text + "|42");
}

// The cases take in zero, a value of exactly the width, seven digits in a width of 6, the largest
// 32-bit value and a width of 0.
TEST(DecimalText, MatchesPrintf) {
  const std::pair<std::uint32_t, std::size_t> cases[] = {
      {0, 6}, {5, 6}, {600, 6}, {999999, 6}, {1638405, 6}, {4294967295u, 6}, {7, 0}, {128, 1}};
  for (auto [value, width] : cases) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%*u", static_cast<int>(width), value);
    char out[32];
    std::size_t length = decimal_text(value, width, out);
    // The returned length bounds the text, as decimal_text writes no NUL.
    EXPECT_EQ(std::string(out, length), expected) << value << " in " << width;
  }
}

}  // namespace
