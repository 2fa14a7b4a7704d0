// Sessions of the menu run from a script, each with the output it must print exactly.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

struct Session {
  const char* name;
  const char* input;
  std::string out;
};

// Runs each session in one folder; each must print exactly its output, `err` on standard
// error, and exit with status 0.
template <std::size_t N>
void expect_sessions(const Session (&sessions)[N], const TempDir& dir, const std::string& err = "") {
  for (const Session& s : sessions) {
    ProgramRun run = run_program(s.input, dir.path().string());
    EXPECT_EQ(run.out, s.out) << s.name;
    EXPECT_EQ(run.err, err) << s.name;
    EXPECT_EQ(run.exit_code, 0) << s.name;
  }
}
