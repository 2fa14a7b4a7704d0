// The program at a terminal: on a pseudo-terminal, single keys without Enter, typed names,
// cursor and control keys, and the terminal's settings afterwards; in a terminal window (a tmux
// session, read off the screen as a person sees it), keys that act without Enter and a cursor
// key that is one key and no command, against both builds, whose consoles deliver cursor keys
// differently.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// One word for the shell that tmux runs the program with.
std::string shell_quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The program in a window of its own tmux server, which ends with the test.
class Window {
 public:
  explicit Window(const TempDir& dir) : tmux_("tmux -S " + shell_quoted(dir.file("tmux")) + " ") {
    std::string program;
    if (const char* emulator = std::getenv("DSKUTIL_EMULATOR")) program.append(emulator);
    program.append(" ").append(shell_quoted(program_path()));
    // The shell shows how the program ended, and the window stays after it (tmux's own record
    // of the exit status is not always there).
    program.append("; echo exit status $?");
    std::string start = tmux_;
    start.append("-f /dev/null new-session -d -s w -x 80 -y 50 -c ")
        .append(shell_quoted(dir.path().string()))
        .append(" ")
        .append(shell_quoted(program))
        .append(" \\; set-option -t w remain-on-exit on");
    started_ = std::system(start.c_str()) == 0;
  }
  ~Window() { std::system((tmux_ + "kill-server 2>/dev/null").c_str()); }

  bool started() const { return started_; }

  // Keys by tmux's names: a letter, Up, NPage (page down) and the like.
  void press(const std::string& key) { std::system((tmux_ + "send-keys -t w " + key).c_str()); }

  // The lines on the screen that are not blank, without trailing spaces.
  std::vector<std::string> lines() const {
    std::vector<std::string> shown;
    std::istringstream screen(output_of(tmux_ + "capture-pane -p -t w"));
    for (std::string line; std::getline(screen, line);)
      if (!line.empty()) shown.push_back(line);
    return shown;
  }

  // The screen once `done` holds for its lines (or after `limit`).
  std::vector<std::string> wait_until(
      const std::function<bool(const std::vector<std::string>&)>& done,
      std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      std::vector<std::string> shown = lines();
      if (done(shown) || std::chrono::steady_clock::now() > deadline) return shown;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  std::string tmux_;
  bool started_ = false;
};

// The number of lines that end with `end`.
int count_ending(const std::vector<std::string>& lines, const std::string& end) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& line) { return line.ends_with(end); }));
}

// A predicate: `count` lines end with `end`, and the last line is the prompt.
std::function<bool(const std::vector<std::string>&)> prompt_after(int count, std::string end) {
  return [=](const std::vector<std::string>& lines) {
    return count_ending(lines, end) == count && !lines.empty() && lines.back() == "?";
  };
}

const std::string kLastMenuLine = "Q: Quit program";

TEST(TerminalWindow, KeysActWithoutEnterAndCursorKeysAreNoCommand) {
  if (output_of("command -v tmux").empty()) GTEST_SKIP() << "needs tmux";
  TempDir dir;
  Window window(dir);
  ASSERT_TRUE(window.started());

  std::vector<std::string> shown =
      window.wait_until(prompt_after(1, kLastMenuLine), std::chrono::seconds(30));
  ASSERT_EQ(shown.size(), 9u) << "the title, the seven menu lines and the prompt";

  // No Enter. On a new wine prefix, with other programs starting under wine beside it, wine's
  // console has been seen to hold the first key for some 10 s before passing it on.
  window.press("z");
  shown = window.wait_until(prompt_after(1, "Z"), std::chrono::seconds(30));
  ASSERT_TRUE(prompt_after(1, "Z")(shown)) << testing::PrintToString(shown);
  EXPECT_EQ(shown.end()[-2], "? Z");

  // Up and Page Down, whose scan codes are those of H and Q, act as no key: the menu does not
  // come again and the program does not end. Each shows as ^[ after its prompt, and the prompt
  // after it is whole: the terminal took no escape sequence from the echo.
  window.press("Up");
  window.press("NPage");
  window.press("z");
  shown = window.wait_until(prompt_after(2, "Z"));
  EXPECT_TRUE(prompt_after(2, "Z")(shown)) << testing::PrintToString(shown);
  EXPECT_EQ(count_ending(shown, kLastMenuLine), 1) << testing::PrintToString(shown);
  ASSERT_GE(shown.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(shown.end() - 4, shown.end()),
            (std::vector<std::string>{"? ^[", "? ^[", "? Z", "?"}));

  // Ctrl-A and Backspace are shown in caret notation too. Backspace reaches a terminal program
  // as DEL (127), and a Windows console program as BS (8).
  window.press("C-a");
  window.press("BSpace");
  window.press("z");
  shown = window.wait_until(prompt_after(3, "Z"));
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(shown.end() - 4, shown.end()),
            (std::vector<std::string>{"? ^A", testing_windows_build() ? "? ^H" : "? ^?", "? Z",
                                      "?"}));

  window.press("h");
  shown = window.wait_until(prompt_after(2, kLastMenuLine));
  EXPECT_TRUE(prompt_after(2, kLastMenuLine)(shown)) << testing::PrintToString(shown);

  window.press("q");
  auto ended = [](const std::vector<std::string>& lines) {
    return std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with("exit status");
    });
  };
  shown = window.wait_until([&](const auto& lines) { return ended(lines) != lines.end(); });
  auto status = ended(shown);
  ASSERT_TRUE(status != shown.end() && status != shown.begin()) << testing::PrintToString(shown);
  EXPECT_EQ(status[-1], "? Q");
  EXPECT_EQ(*status, "exit status 0");
}

}  // namespace
