// Key input on POSIX terminals: termios raw mode around each key read, restored on every way out.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

#include "host/key_input.h"

namespace {

// The terminal's settings as found, and whether they are switched off right now.
// Signal handlers read these, so they are plain globals of signal-safe types.
termios saved_settings;
termios raw_settings;
volatile sig_atomic_t raw_active = 0;
bool handlers_installed = false;

// A byte read while looking for an escape sequence that turned out not to be one.
int pending_key = -1;

// How long the rest of an escape sequence may take to arrive after its ESC.
constexpr int kSequenceTimeoutMs = 50;
constexpr int kSequenceMaxBytes = 16;

void restore_terminal() {
  if (raw_active) tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
}

void on_exit_restore() {
  restore_terminal();
  raw_active = 0;
}

void set_handler(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

// INT, TERM, HUP, QUIT: put the terminal back, then die of the same signal.
void on_fatal_signal(int sig) {
  restore_terminal();
  raw_active = 0;
  set_handler(sig, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);
}

// Suspend: the shell gets the terminal as it was; raw mode comes back on continue.
void on_suspend(int sig) {
  int saved_errno = errno;
  restore_terminal();
  set_handler(sig, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);  // stops here until SIGCONT
  set_handler(sig, on_suspend);
  if (raw_active) tcsetattr(STDIN_FILENO, TCSANOW, &raw_settings);
  errno = saved_errno;
}

// Continued after a stop that could not be caught (SIGSTOP).
void on_continue(int) {
  int saved_errno = errno;
  if (raw_active) tcsetattr(STDIN_FILENO, TCSANOW, &raw_settings);
  errno = saved_errno;
}

void install_handlers() {
  if (handlers_installed) return;
  handlers_installed = true;
  std::atexit(on_exit_restore);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) set_handler(sig, on_fatal_signal);
  set_handler(SIGTSTP, on_suspend);
  set_handler(SIGCONT, on_continue);
}

// One byte from the terminal, or -1 at end of input. With a timeout, -2 when none arrived.
int read_byte(int timeout_ms) {
  if (timeout_ms >= 0) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    int ready;
    do ready = poll(&fd, 1, timeout_ms);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) return -2;
  }
  unsigned char byte;
  for (;;) {
    ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

// After an ESC: swallow the rest of a CSI (ESC [ ... final) or SS3 (ESC O x) sequence.
// Any other byte is no part of a sequence and is kept as the next key.
void skip_escape_sequence() {
  int next = read_byte(kSequenceTimeoutMs);
  if (next == '[') {
    for (int i = 0; i < kSequenceMaxBytes; ++i) {
      int byte = read_byte(kSequenceTimeoutMs);
      if (byte < 0 || (byte >= 0x40 && byte <= 0x7E)) return;
    }
  } else if (next == 'O') {
    read_byte(kSequenceTimeoutMs);
  } else if (next >= 0) {
    pending_key = next;
  }
}

}  // namespace

void key_input_init() {}

bool input_is_terminal() { return isatty(STDIN_FILENO) == 1; }

int read_terminal_key(std::FILE* prompt_output) {
  if (pending_key >= 0) {
    std::fflush(prompt_output);
    int key = pending_key;
    pending_key = -1;
    return key;
  }
  if (tcgetattr(STDIN_FILENO, &saved_settings) != 0) {
    std::fflush(prompt_output);
    return read_byte(-1);
  }
  install_handlers();
  raw_settings = saved_settings;
  raw_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw_settings.c_cc[VMIN] = 1;
  raw_settings.c_cc[VTIME] = 0;
  // TCSANOW, not TCSAFLUSH: keys typed ahead must survive the switch.
  raw_active = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw_settings);
  std::fflush(prompt_output);
  int key = read_byte(-1);
  if (key == kEscapeKey) skip_escape_sequence();
  restore_terminal();
  raw_active = 0;
  return key < 0 ? kEndOfInput : key;
}
