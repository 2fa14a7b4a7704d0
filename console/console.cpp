// The console readers and writers that every command uses.
#include "console/console.h"

#include <cstdarg>
#include <vector>

namespace {

constexpr int kNoByte = -2;

int fetch_byte(Console& con) {
  if (con.pushed_back != kNoByte) {
    int byte = con.pushed_back;
    con.pushed_back = kNoByte;
    return byte;
  }
  if (con.in == nullptr) {
    if (con.in_memory_pos >= con.in_memory.size()) return kEndOfInput;
    return static_cast<unsigned char>(con.in_memory[con.in_memory_pos++]);
  }
  int byte = std::getc(con.in);
  return byte == EOF ? kEndOfInput : byte;
}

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

Console memory_console(std::string input) {
  Console con;
  con.in_memory = std::move(input);
  return con;
}

void write_text(Console& con, std::string_view text) {
  if (con.out != nullptr)
    std::fwrite(text.data(), 1, text.size(), con.out);
  else
    con.captured.append(text);
}

void print_format(Console& con, const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return;
  }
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
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::size_t pad = width > count ? width - count : 0;
  for (std::size_t i = 0; i < pad; ++i) out[i] = ' ';
  for (std::size_t i = 0; i < count; ++i) out[pad + i] = digits[count - 1 - i];
  return pad + count;
}

void flush_output(Console& con) {
  if (con.out != nullptr) std::fflush(con.out);
}

int read_char(Console& con) {
  flush_output(con);
  int byte = fetch_byte(con);
  if (byte == '\r') {
    int next = fetch_byte(con);
    if (next == '\n') return '\n';
    con.pushed_back = next;
  }
  return byte;
}

int peek_char(Console& con) {
  int byte = read_char(con);
  con.pushed_back = byte;
  return byte;
}

int read_key_upper(Console& con) {
  int key;
  if (con.keys_from_terminal) {
    key = read_terminal_key(con.out);
  } else {
    do key = read_char(con);
    while (key == '\n');
  }
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  return key;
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
  for (int c = peek_char(con); c != kEndOfInput && !is_word_space(c); c = peek_char(con))
    word.push_back(static_cast<char>(read_char(con)));
  return word;
}
