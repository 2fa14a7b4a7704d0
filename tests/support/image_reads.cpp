// Images read through the program under test.
#include "tests/support/image_reads.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/program_runner.h"

// Runs the program's own ls and convert commands in a test's folder and hands back what they give,
// recording a non-zero exit status as a test failure.
nlohmann::json ls_json(const TempDir& dir, const std::string& image) {
  ProgramRun run = run_in(dir, {"ls", "--json", image});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return run.out.empty() ? nlohmann::json() : nlohmann::json::parse(run.out);
}

nlohmann::json listed_file(const nlohmann::json& listing, const std::string& name) {
  for (const nlohmann::json& file : listing["files"])
    if (file["name"] == name) return file;
  return nullptr;
}

Bytes plain_bytes(const TempDir& dir, const std::string& image) {
  // Removes the copy an earlier call left, so a failed convert cannot pass off its bytes as this
  // image's.
  std::filesystem::remove(dir.file("plain-copy.dsk"));
  ProgramRun run = run_in(dir, {"convert", image, "plain-copy.dsk"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return read_file(dir.file("plain-copy.dsk"));
}
