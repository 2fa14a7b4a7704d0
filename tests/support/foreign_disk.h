// The disk of a file of each of the other computer's types 1 to 13, in a folder of its own, for
// the tests of every command that reads or changes such files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

// The fixture disk of the 13 types (add_foreign_files), saved in `dir` as foreign.dsk beside an
// empty folder out; the commands run in `dir` and name everything by relative paths, as both
// builds take them.
struct ForeignDisk {
  TempDir dir;
  FixtureImage image;
  std::vector<ForeignFixtureFile> files;
  std::string path = "foreign.dsk";

  ForeignDisk() : files(add_foreign_files(image)) {
    save();
    std::filesystem::create_directory(dir.path() / "out");
  }
  void save() { image.save(dir.file(path)); }
  ProgramRun run(const std::vector<std::string>& args) { return run_in(dir, args); }
};
