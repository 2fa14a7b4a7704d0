// The platform layer for console input: the only code that knows which system it runs on.
#pragma once

#include <cstdio>

// What read_terminal_key and the console readers return when no more input can come.
inline constexpr int kEndOfInput = -1;

// The value a function or cursor key is delivered as: one key that is no command.
inline constexpr int kEscapeKey = 27;

// Prepares standard input for byte-exact reading (binary mode where the system has one).
void key_input_init();

// True when standard input is an interactive console or terminal.
bool input_is_terminal();

// Reads one keystroke from the terminal without echo and without waiting for Enter,
// and leaves the terminal as it found it. A multi-byte key (function and cursor keys: a
// terminal's escape sequence, or a console's key code after 0 or 0xE0) is delivered as one
// value that is no command, kEscapeKey. Returns kEndOfInput when no key can come.
// The prompt in `prompt_output` is flushed once the terminal is ready for the key, so that a
// key pressed as soon as the prompt shows is never echoed by the terminal.
int read_terminal_key(std::FILE* prompt_output);
