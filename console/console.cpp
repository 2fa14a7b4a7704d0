// The console readers and writers that every command uses.
#include "console/console.h"

#include <cerrno>
#include <cstdarg>
#include <vector>

namespace {

// Bytes of the string go through unsigned char, so 0xE9 comes back as 233 and not as a negative
// number. At the end of the string the position stays put, so asking again gives the end again.
int fetch_byte(Console& con) {
  if (con.in == nullptr) {
    if (con.in_memory_pos >= con.in_memory.size()) return kEndOfInput;
    return static_cast<unsigned char>(con.in_memory[con.in_memory_pos++]);
  }
  int byte = std::getc(con.in);
  return byte == EOF ? kEndOfInput : byte;
}

// The byte `index` places after the next one to be delivered (0 or 1), read from the input
// when it has not been yet. The end of input is not kept, so it is asked again each time.
int byte_ahead(Console& con, int index) {
  // Reads no further than the index asked for. Index 0 never waits for a second byte, which
  // matters when someone is typing.
  while (con.ahead_count <= index) {
    int byte = fetch_byte(con);
    if (byte == kEndOfInput) return kEndOfInput;
    con.ahead[con.ahead_count++] = byte;
  }
  return con.ahead[index];
}

// Moves the remaining bytes to the front: with CR and 'a' held, dropping one leaves 'a' at index
// 0. The count must not exceed ahead_count.
void drop_bytes(Console& con, int count) {
  for (int i = count; i < con.ahead_count; ++i) con.ahead[i - count] = con.ahead[i];
  con.ahead_count -= count;
}

// Independent of the locale, and can be given kEndOfInput, which is not white space.
bool is_word_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

Console standard_console() {
  key_input_init();
  Console con;
  con.in = stdin;
  con.out = stdout;
  con.keys_from_terminal = input_is_terminal();
  return con;
}

// Both streams stay null, which is what makes fetch_byte read the string and write_text append to
// captured.
Console memory_console(std::string input) {
  Console con;
  con.in_memory = std::move(input);
  return con;
}

namespace {

void note_lost_output(Console& con) {
  // Only the first error is kept. EIO stands in when the library set no errno, so a loss never
  // looks like 0, which means none.
  if (con.lost_output_error == 0) con.lost_output_error = errno != 0 ? errno : EIO;
}

}  // namespace

void write_text(Console& con, std::string_view text) {
  if (con.out == nullptr) {
    con.captured.append(text);
    return;
  }
  // Cleared first, so that an old error is not taken for the cause of this failure.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), con.out) != text.size()) note_lost_output(con);
}

void print_format(Console& con, const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so a second pass for long text needs its own copy. Every way
  // out must end both lists.
  va_copy(again, args);
  int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return;
  }
  // The length leaves out the closing NUL, so 255 characters still fit the 256 bytes and 256 go to
  // the large buffer.
  if (static_cast<std::size_t>(length) < sizeof small) {
    write_text(con, std::string_view(small, static_cast<std::size_t>(length)));
  } else {
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    write_text(con, std::string_view(large.data(), static_cast<std::size_t>(length)));
  }
  va_end(again);
}

std::size_t decimal_text(std::uint32_t value, std::size_t width, char* out) {
  char digits[kDecimalDigitsMax];
  std::size_t count = 0;
  // The body runs at least once, so 0 gives one digit. Digits come out lowest first and are
  // reversed below.
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  // For 600 in width 6, three digits leave a pad of 3. A width below the digit count gives no pad
  // instead of wrapping round, and the number is written whole. No NUL is added.
  std::size_t pad = width > count ? width - count : 0;
  for (std::size_t i = 0; i < pad; ++i) out[i] = ' ';
  for (std::size_t i = 0; i < count; ++i) out[pad + i] = digits[count - 1 - i];
  return pad + count;
}

void flush_output(Console& con) {
  if (con.out == nullptr) return;
  errno = 0;
  if (std::fflush(con.out) != 0) note_lost_output(con);
}

int peek_char(Console& con) {
  // Every byte reader passes through here, so a prompt is on the screen before the wait for input.
  flush_output(con);
  int byte = byte_ahead(con, 0);
  // The second byte is fetched only after a carriage return. If the input ends there, the carriage
  // return is delivered as itself.
  if (byte == '\r' && byte_ahead(con, 1) == '\n') return '\n';
  return byte;
}

int read_char(Console& con) {
  int byte = peek_char(con);
  if (byte == kEndOfInput) return byte;
  // A line feed returned while the raw byte is still CR means a pair, so both bytes go. Otherwise
  // one goes.
  drop_bytes(con, con.ahead[0] == '\r' && byte == '\n' ? 2 : 1);
  return byte;
}

int read_key_upper(Console& con) {
  int key;
  if (con.keys_from_terminal) {
    key = read_terminal_key(con.out);
  } else {
    // Line ends between scripted keys are skipped, so a script may put each answer on its own
    // line.
    do key = read_char(con);
    while (key == '\n');
  }
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  return key;
}

void echo_key(Console& con, int key) {
  if (con.keys_from_terminal && (key < 32 || key == 127)) {
    // Adding 64 turns 27 into '[' and 1 into 'A'. 127 has no such partner and is shown as '?'.
    char caret[] = {'^', static_cast<char>(key == 127 ? '?' : key + 64), '\n'};
    write_text(con, std::string_view(caret, sizeof caret));
  } else {
    print_format(con, "%c\n", key);
  }
}

int next_non_newline(Console& con) {
  int c;
  do c = read_char(con);
  while (c == '\n');
  return c;
}

std::optional<std::string> prompt_word(Console& con, std::string_view prompt) {
  write_text(con, prompt);
  while (is_word_space(peek_char(con))) read_char(con);
  if (peek_char(con) == kEndOfInput) return std::nullopt;
  std::string word;
  // Each byte is peeked at before it is taken, so the white space that ends the word stays for the
  // next reader.
  for (int c = peek_char(con); c != kEndOfInput && !is_word_space(c); c = peek_char(con))
    word.push_back(static_cast<char>(read_char(con)));
  return word;
}
