// Running the program under test with a scripted standard input.
#include "tests/support/program_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

// Starts the program under test as a child process and collects its exit status and output. The
// command line is built from environment variables: the emulator's words if there are any, the
// program's path, then the arguments. run_with does the spawning and piping for ordinary runs, and
// the functions over it fail the test on a crash or an unexpected status. The killing functions
// spawn for themselves, with the standard streams on /dev/null, and end the child part-way.
extern char** environ;

namespace {

// A null text, as from an unset variable, gives no words. White space alone separates them, so
// quotes do not hold a word together.
std::vector<std::string> split_words(const char* text) {
  std::vector<std::string> words;
  std::istringstream in(text == nullptr ? "" : text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string strip_cr(std::string text) {
  std::erase(text, '\r');
  return text;
}

}  // namespace

std::string program_path() {
  const char* path = std::getenv("DSKUTIL_PROGRAM");
  if (path == nullptr) throw std::runtime_error("DSKUTIL_PROGRAM is not set");
  return path;
}

bool testing_windows_build() { return std::getenv("DSKUTIL_WINDOWS_BUILD") != nullptr; }

namespace {

// The command line that runs the program under test with `arguments`.
std::vector<std::string> command_line(const std::vector<std::string>& arguments) {
  // With no emulator set, the program's path becomes the first word, which is the one spawned.
  std::vector<std::string> args = split_words(std::getenv("DSKUTIL_EMULATOR"));
  args.push_back(program_path());
  args.insert(args.end(), arguments.begin(), arguments.end());
  return args;
}

// The pointers lead into the strings of args, so args must outlive the result and stay unchanged
// while it is in use. The null at the end is what the exec functions need to find the end of the
// list.
std::vector<char*> argv_of(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

// With `output` given, standard output goes to that host file (opened for writing, not
// created), or is closed when it is empty, instead of to a pipe read back into run.out.
ProgramRun run_with(const std::vector<std::string>& arguments, const std::string& input,
                    const std::string& cwd, const std::string* output = nullptr) {
  signal(SIGPIPE, SIG_IGN);  // a program that stops reading early must not kill the test
  std::vector<std::string> args = command_line(arguments);
  std::vector<char*> argv = argv_of(args);

  int in_pipe[2], out_pipe[2], err_pipe[2];
  // Close-on-exec, so that a program started meanwhile from another thread does not hold
  // these pipes open (the copies made for this program's 0, 1 and 2 are not).
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  if (output == nullptr)
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  else if (output->empty())
    posix_spawn_file_actions_addclose(&actions, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, output->c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  // The actions run in the order they were added, so a relative `output` was opened from the
  // test's own folder, while a relative program path containing a slash is looked up from cwd.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up the child's ends. If it kept the write ends, the reads below would never
  // reach end of file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);

  // Feed the input and drain both outputs together, so that no pipe fills up and stalls.
  ProgramRun run;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  // A blocking write of a long input could wait for a child that is itself waiting for its output
  // to be read.
  fcntl(in_fd, F_SETFL, O_NONBLOCK);
  // Closing at once gives the child end of file on its standard input.
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  bool out_open = true, err_open = true;
  // Runs until both outputs reach end of file. When `output` is given the child has no end of the
  // output pipe, so that one ends at its first read and run.out stays empty.
  while (out_open || err_open) {
    // poll skips a negative descriptor and sets its revents to 0, so finished streams drop out.
    pollfd fds[3] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                     {err_open ? err_pipe[0] : -1, POLLIN, 0},
                     {in_fd, POLLOUT, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, a hang-up included: bytes still in the pipe come out first,
      // then a read of 0 closes the stream.
      if (fds[i].revents == 0) continue;
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(got));
      } else {
        (i == 0 ? out_open : err_open) = false;
      }
    }
    if (in_fd >= 0 && fds[2].revents != 0) {
      ssize_t put = write(in_fd, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      // A short write keeps its place for the next turn: if 65536 of 100000 bytes go in, 34464
      // remain. An error, such as a child that closed its input, ends the feeding.
      if (put < 0 || written == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
  // The child may close its outputs before taking all its input.
  if (in_fd >= 0) close(in_fd);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  // A signal can interrupt the wait, which is then repeated so that the child is reaped and status
  // is filled in.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit status; -1 stands for that, and the callers' range
  // checks catch it.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Kept before the carriage returns are stripped, for tests that need the exact bytes.
  run.raw_out = run.out;
  if (std::getenv("DSKUTIL_STRIP_CR") != nullptr) {
    run.out = strip_cr(run.out);
    run.err = strip_cr(run.err);
  }
  return run;
}

// Looks at the text because a sanitizer may report an error and let the program go on to an
// ordinary exit status.
bool sanitizer_report(const std::string& err) {
  return err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos;
}

}  // namespace

ProgramRun run_program(const std::string& input, const std::string& cwd) {
  ProgramRun run = run_with({}, input, cwd);
  // The menu ends with status 0 on every path but lost output, which a pipe never loses;
  // anything else is a crash or a sanitizer's report, which fails the test that ran it.
  if (run.exit_code != 0)
    ADD_FAILURE() << program_path() << " ended with status " << run.exit_code << "; it said:\n"
                  << run.err;
  return run;
}

ProgramRun run_command(const std::vector<std::string>& args, const std::string& input,
                       const std::string& cwd) {
  ProgramRun run = run_with(args, input, cwd);
  // Statuses 0 to 2 pass here, and the test itself checks which one it expected.
  if (run.exit_code < 0 || run.exit_code > 2 || sanitizer_report(run.err)) {
    std::string line;
    for (const std::string& arg : args) line += " " + arg;
    ADD_FAILURE() << "dskutil" << line << " ended with status " << run.exit_code
                  << "; it said:\n" << run.err;
  }
  return run;
}

ProgramRun run_in(const TempDir& dir, const std::vector<std::string>& args,
                  const std::string& input) {
  return run_command(args, input, dir.path().string());
}

ProgramRun run_command_with_output(const std::vector<std::string>& args,
                                   const std::string& output, const std::string& cwd) {
  ProgramRun run = run_with(args, "", cwd, &output);
  if (run.exit_code < 0 || run.exit_code > 2 || sanitizer_report(run.err))
    ADD_FAILURE() << "dskutil " << (args.empty() ? "" : args[0]) << " ended with status "
                  << run.exit_code << "; it said:\n" << run.err;
  return run;
}

// Waits until begun() holds, sleeps for the delay, then kills the child. True means SIGKILL ended
// it; false means it finished first, so nothing was interrupted.
bool run_command_killed_after_moment(const std::vector<std::string>& args, const std::string& cwd,
                                     const std::function<bool()>& begun,
                                     std::chrono::microseconds delay) {
  std::vector<std::string> line = command_line(args);
  std::vector<char*> argv = argv_of(line);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + line[0]);
  int status = 0;
  while (!begun()) {
    // This reaps a child that ended early, so the function must return here: its pid may no longer
    // be used.
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
  }
  std::this_thread::sleep_for(delay);
  // The child has not been reaped yet, so the pid is still its own even if it ended during the
  // sleep.
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool run_command_killed_after(const std::vector<std::string>& args, const std::string& cwd,
                              std::chrono::microseconds delay) {
  // The condition holds at once, so the delay counts from the spawn.
  return run_command_killed_after_moment(args, cwd, [] { return true; }, delay);
}

// What a shell command prints on its standard output.
std::string output_of(const std::string& command) {
  std::string output;
  std::FILE* pipe = popen(command.c_str(), "r");
  // An empty result means either that popen failed or that the command printed nothing; its exit
  // status is not passed on.
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, got);
  pclose(pipe);
  return output;
}
