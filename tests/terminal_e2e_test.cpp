// The program on a pseudo-terminal: single keys without Enter, typed names, cursor keys, and
// the terminal's settings afterwards.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "tests/support/menu_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

// The program on the slave side of a pseudo-terminal; the test holds the master side and
// keeps a handle on the slave to look at its settings.
class TerminalSession {
 public:
  explicit TerminalSession(const std::string& cwd) {
    if (std::getenv("DSKUTIL_EMULATOR") != nullptr) return;  // native builds only
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    tcgetattr(slave_, &before_);
    std::string program = program_path();
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      close(master_);
      if (slave_ > 2) close(slave_);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  ~TerminalSession() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  bool started() const { return pid_ > 0; }

  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads what the program prints until the screen text ends with `tail` (or 10 s pass).
  std::string read_until(const std::string& tail) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!screen_.ends_with(tail) && std::chrono::steady_clock::now() < deadline) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 100) <= 0) continue;
      char buffer[4096];
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      screen_.append(buffer, static_cast<std::size_t>(got));
    }
    std::string seen = screen_;
    screen_.clear();
    return seen;
  }

  // Waits for the program to end; returns its wait status.
  int wait_exit() {
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return status;
      }
      drain();
      usleep(10000);
    }
    return -1;
  }

  void signal(int sig) { kill(pid_, sig); }

  // Takes whatever the program has printed, without waiting, so that it never blocks.
  void drain() {
    for (;;) {
      pollfd fd{master_, POLLIN, 0};
      char buffer[4096];
      if (poll(&fd, 1, 0) <= 0 || read(master_, buffer, sizeof buffer) <= 0) return;
    }
  }

  // Whether the terminal's settings are now what they were before the program started.
  bool settings_restored() {
    termios after;
    tcgetattr(slave_, &after);
    return after.c_lflag == before_.c_lflag && after.c_iflag == before_.c_iflag &&
           after.c_oflag == before_.c_oflag && after.c_cflag == before_.c_cflag &&
           std::memcmp(after.c_cc, before_.c_cc, sizeof after.c_cc) == 0;
  }

  bool in_raw_mode() {
    termios now;
    tcgetattr(slave_, &now);
    return (now.c_lflag & (ICANON | ECHO)) == 0;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  termios before_{};
  std::string screen_;
};

// The terminal turns each line feed the program prints into CR LF.
std::string on_screen(std::string text) {
  std::string shown;
  for (char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

TEST(Terminal, KeysActWithoutEnterAndTheTerminalIsRestoredOnQuit) {
  TempDir dir;
  TerminalSession session(dir.path().string());
  if (!session.started()) GTEST_SKIP() << "needs the native program and a pseudo-terminal";

  EXPECT_EQ(session.read_until("? "), on_screen(std::string(kMenu) + "? "));
  EXPECT_TRUE(session.in_raw_mode()) << "a key is awaited without canonical mode and echo";

  session.type("z");  // no Enter
  EXPECT_EQ(session.read_until("? "), on_screen("Z\n? "));

  session.type("zh");  // two keys in one burst: both act, in order
  EXPECT_EQ(session.read_until(on_screen("Q: Quit program\n? ")),
            on_screen("Z\n? H\n" + std::string(kMenu) + "? "));

  // Cursor and function keys are one key each, and no command: not D, not H. They are shown
  // as ^[, never as the raw ESC that would start a sequence of the terminal's own.
  session.type("\x1b[D");
  EXPECT_EQ(session.read_until("? "), on_screen("^[\n? "));
  session.type("\x1bOH");
  EXPECT_EQ(session.read_until("? "), on_screen("^[\n? "));
  session.type("\x1b[15~");
  EXPECT_EQ(session.read_until("? "), on_screen("^[\n? "));

  // A name is typed as an echoed line.
  session.type("o");
  EXPECT_EQ(session.read_until("Open file name:"), on_screen("O\nOpen file name:"));
  EXPECT_FALSE(session.in_raw_mode()) << "names are read in the terminal's own line mode";
  session.type("missing.dsk\r");
  EXPECT_EQ(session.read_until("? "), on_screen("missing.dsk\n? "));

  session.type("q");
  EXPECT_EQ(session.read_until(on_screen("Q\n")), on_screen("Q\n"));
  int status = session.wait_exit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(session.settings_restored());
}

// Control keys are shown in caret notation, and no raw control byte reaches the screen: a lone
// Esc, Ctrl-A, Delete (127), Ctrl-@, and Esc followed at once by a key, which stays a key.
TEST(Terminal, ControlKeysAreShownInCaretNotation) {
  TempDir dir;
  TerminalSession session(dir.path().string());
  if (!session.started()) GTEST_SKIP() << "needs the native program and a pseudo-terminal";
  session.read_until("? ");
  const std::pair<std::string, std::string> cases[] = {
      {"\x1b", "^[\n? "},
      {"\x01", "^A\n? "},
      {"\x7f", "^?\n? "},
      {std::string(1, '\0'), "^@\n? "},
      {"\x1bz", "^[\n? Z\n? "},
  };
  for (const auto& [keys, shown] : cases) {
    session.type(keys);
    EXPECT_EQ(session.read_until(on_screen(shown)), on_screen(shown));
  }
  session.type("q");
  EXPECT_EQ(session.read_until(on_screen("Q\n")), on_screen("Q\n"));
  int status = session.wait_exit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(session.settings_restored());
}

TEST(Terminal, SignalsRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    TempDir dir;
    TerminalSession session(dir.path().string());
    if (!session.started()) GTEST_SKIP() << "needs the native program and a pseudo-terminal";
    session.read_until("? ");
    ASSERT_TRUE(session.in_raw_mode());
    session.signal(sig);
    int status = session.wait_exit();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
    EXPECT_TRUE(session.settings_restored()) << sig;
  }
}

TEST(Terminal, ContinueAfterAStopPutsRawModeBack) {
  TempDir dir;
  TerminalSession session(dir.path().string());
  if (!session.started()) GTEST_SKIP() << "needs the native program and a pseudo-terminal";
  session.read_until("? ");
  session.signal(SIGSTOP);
  session.signal(SIGCONT);
  for (int i = 0; i < 500 && !session.in_raw_mode(); ++i) usleep(10000);
  session.type("q");
  EXPECT_EQ(session.read_until(on_screen("Q\n")), on_screen("Q\n"));
  int status = session.wait_exit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(session.settings_restored());
}

}  // namespace
