// The program in a terminal window, read off the screen as a person sees it (the window is a
// tmux session): keys act without Enter, and a cursor key is one key that is no command. The
// same test runs against both builds, whose consoles deliver cursor keys differently.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

// One word for the shell that tmux runs the program with.
std::string shell_quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What a shell command prints on its standard output.
std::string output_of(const std::string& command) {
  std::string output;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, got);
  pclose(pipe);
  return output;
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

TEST(Screen, KeysActWithoutEnterAndCursorKeysAreNoCommand) {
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
