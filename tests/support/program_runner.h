// Runs the built program as a user would from a script: its standard input from a string,
// its output captured.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

struct ProgramRun {
  std::string out;
  std::string err;
  int exit_code = -1;  // -1 when it did not exit normally
  std::string raw_out;  // standard output exactly as written, even with DSKUTIL_STRIP_CR
};

// Runs the program under test (named by the DSKUTIL_PROGRAM environment variable; a command
// in DSKUTIL_EMULATOR, if set, runs it) in the folder cwd, with input as its standard input.
// With DSKUTIL_STRIP_CR set, carriage returns are removed from what it prints.
ProgramRun run_program(const std::string& input, const std::string& cwd);

// Runs the program under test with arguments, as a script runs a one-shot command: standard
// input from `input`, in the folder cwd. Any exit status is a result; a crash or a sanitizer's
// report fails the test.
ProgramRun run_command(const std::vector<std::string>& args, const std::string& input = "",
                       const std::string& cwd = ".");

// The same with standard output on the host file `output` (opened for writing: /dev/full, say)
// or, when output is empty, closed; standard input is empty. run.out stays empty.
ProgramRun run_command_with_output(const std::vector<std::string>& args,
                                   const std::string& output, const std::string& cwd = ".");

// run_command in the folder `dir`, where a test keeps its images and host files and names
// them by relative paths, as both builds take them.
ProgramRun run_in(const TempDir& dir, const std::vector<std::string>& args,
                  const std::string& input = "");

// Starts the program under test with arguments in the folder cwd, its standard input and
// output on the null device, and kills it with SIGKILL after `delay` unless it has ended by
// then, as a user or the system may stop a command at any moment. Returns whether it was
// killed before it ended.
bool run_command_killed_after(const std::vector<std::string>& args, const std::string& cwd,
                              std::chrono::microseconds delay);
// The same, the delay counted from the moment `begun()` first holds (asked as often as it
// can be while the program runs), so that a kill lands inside a short stretch of the program's
// work however long it takes to start; false also when the program ended before that moment.
bool run_command_killed_after_moment(const std::vector<std::string>& args, const std::string& cwd,
                                     const std::function<bool()>& begun,
                                     std::chrono::microseconds delay);

// The path of the program under test.
std::string program_path();

// What a shell command (a tool beside the program) prints on its standard output; nothing when
// it cannot be run.
std::string output_of(const std::string& command);

// Whether the program under test is the Windows build (DSKUTIL_WINDOWS_BUILD is set). Its
// system opens no folder as a file: there a folder is a host file that cannot be opened.
bool testing_windows_build();
