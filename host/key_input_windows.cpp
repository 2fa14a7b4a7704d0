// Key input on the Windows console: one key at a time through the C runtime's console read.
#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "host/key_input.h"

namespace {

// The console reports a function or cursor key as one of these, followed by its scan code.
constexpr int kFunctionKeyPrefix = 0;
constexpr int kCursorKeyPrefix = 0xE0;

}  // namespace

// Binary mode: the C runtime's text mode would also end standard input at a Ctrl-Z byte.
// The console reader drops a carriage return before a line feed itself.
void key_input_init() { _setmode(_fileno(stdin), _O_BINARY); }

// _isatty is true for the NUL device too; only a console has a console mode.
bool input_is_terminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

// _getch neither echoes nor waits for Enter. The scan code after a prefix is swallowed, so that
// End or Delete (whose codes are those of O and S) cannot act as a command, and the key is the
// same one value as a terminal's escape sequence. The runtime holds the scan code of a real
// prefix already, which tells it from a typed character of that code.
int read_terminal_key(std::FILE* prompt_output) {
  std::fflush(prompt_output);
  int key = _getch();
  if ((key == kFunctionKeyPrefix || key == kCursorKeyPrefix) && _kbhit()) {
    _getch();
    return kEscapeKey;
  }
  return key;
}
