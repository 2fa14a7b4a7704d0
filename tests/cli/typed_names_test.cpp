// End-to-end tests of the names users type, each as they meet it: ls --names giving paths and
// ls IMAGE PATH..., "did you mean" for a name that matches nothing, put of a host file that is
// not there or over a protected file, get -o to a device, and screen over a mixed disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/test_support.h"

namespace {

ProgramRun dsk(const TempDir& dir, const std::vector<std::string>& args) {
  return run_command(args, "", dir.path().string());
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// disk.dsk: the screen TITLE (mode 4) in slot 0, then CODE files "POPCORN .M" and "notes",
// the directory games holding "prog.bin", and another screen "games/SHOT".
void make_disk(const TempDir& dir) {
  FixtureImage image;
  add_screen_file(image, 0, "TITLE", 4, screen_file_data(4, Bytes(screen_memory(4), 0x12)));
  image.save((dir.path() / "disk.dsk").string());
  write_file((dir.path() / "data.bin").string(), pattern_bytes(700, 7));
  for (const std::vector<std::string>& step :
       std::vector<std::vector<std::string>>{{"put", "--as", "POPCORN .M", "disk.dsk", "data.bin"},
                                             {"put", "--as", "notes", "disk.dsk", "data.bin"},
                                             {"mkdir", "disk.dsk", "games"},
                                             {"put", "--as", "games/prog.bin", "disk.dsk", "data.bin"}}) {
    ProgramRun run = dsk(dir, step);
    ASSERT_EQ(run.exit_code, 0) << step[0] << ": " << run.err;
  }
}

TEST(Names, LsNamesGivesPathsThatEveryCommandTakes) {
  TempDir dir;
  make_disk(dir);
  ProgramRun names = dsk(dir, {"ls", "--names", "disk.dsk"});
  ASSERT_EQ(names.exit_code, 0) << names.err;
  EXPECT_EQ(names.out, "TITLE\nPOPCORN .M\nnotes\ngames\ngames/prog.bin\n");
  // Each path listed is one a NAME argument takes: get -o - gives the file's bytes.
  ProgramRun got = dsk(dir, {"get", "-o", "-", "disk.dsk", "games/prog.bin"});
  EXPECT_EQ(got.exit_code, 0) << got.err;
  EXPECT_EQ(Bytes(got.raw_out.begin(), got.raw_out.end()), pattern_bytes(700, 7));
}

// A top-level name holding a '/' beside the path of that name: --names gives each as a NAME
// argument takes it, so that each line read back names its own file.
TEST(Names, LsNamesOfASlashInANameReadBackToItsFile) {
  TempDir dir;
  FixtureImage image;
  add_directory_entry(image, 0, "a", 1, 0);
  image.add_file(1, "b", Bytes{'i', 'n'}, FixtureImage::data_sectors(1));
  image.slot(1)[kEntryParentDirectory] = 1;
  image.add_file(2, "a/b", Bytes{'t', 'o', 'p'}, FixtureImage::data_sectors(1, 1));
  image.save((dir.path() / "s.dsk").string());
  ProgramRun names = dsk(dir, {"ls", "--names", "s.dsk"});
  ASSERT_EQ(names.out, "a\na/b\na\\x2Fb\n");
  EXPECT_EQ(dsk(dir, {"cat", "s.dsk", "a/b"}).out, "in");
  EXPECT_EQ(dsk(dir, {"cat", "s.dsk", "a\\x2Fb"}).out, "top");
}

// The names column of ls's listing, each name followed by a space.
std::string listed(const ProgramRun& run) {
  std::size_t header = run.out.find("NAME ");
  if (header == std::string::npos) return "";
  std::size_t width = run.out.find("TYPE", header) - header;
  std::string names;
  for (std::size_t line = run.out.find('\n', header) + 1; line < run.out.size();) {
    std::size_t end = run.out.find('\n', line);
    std::string row = run.out.substr(line, end - line);
    if (has(row, " free")) break;
    std::string name = row.substr(0, width);
    names += name.substr(0, name.find_last_not_of(' ') + 1) + " ";
    line = end + 1;
  }
  return names;
}

TEST(Names, LsOfPathsListsWhatTheyNameAndTellsThemFromImages) {
  TempDir dir;
  make_disk(dir);
  struct Case {
    std::vector<std::string> paths;
    std::string names;  // the names column, each followed by a space
  };
  const std::vector<Case> cases = {
      {{"games"}, "games/prog.bin "},               // a directory: its files
      {{"games/*"}, "games/prog.bin "},             // a pattern in it
      {{"notes", "TITLE"}, "TITLE notes "},         // in the listing's order
      {{"P*", "p*", "games"}, "POPCORN .M games/prog.bin "},  // each file once
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"ls", "disk.dsk"};
    args.insert(args.end(), c.paths.begin(), c.paths.end());
    ProgramRun run = dsk(dir, args);
    EXPECT_EQ(run.exit_code, 0) << c.paths[0] << ": " << run.err;
    EXPECT_EQ(listed(run), c.names) << c.paths[0];
  }
  ProgramRun names = dsk(dir, {"ls", "--names", "disk.dsk", "games"});
  EXPECT_EQ(names.out, "games/prog.bin\n");

  // More images are more images: a second host file makes every argument one.
  ASSERT_EQ(dsk(dir, {"new", "other.dsk"}).exit_code, 0);
  ProgramRun both = dsk(dir, {"ls", "disk.dsk", "other.dsk"});
  EXPECT_EQ(both.exit_code, 0) << both.err;
  EXPECT_TRUE(has(both.out, "disk.dsk:\n") && has(both.out, "other.dsk:\n")) << both.out;

  // A path that names nothing is an error with a suggestion; the others are still listed.
  ProgramRun missing = dsk(dir, {"ls", "disk.dsk", "notes", "POPCORN.M"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_TRUE(has(missing.err, "POPCORN.M: no such file")) << missing.err;
  EXPECT_TRUE(has(missing.err, "did you mean 'POPCORN .M'?")) << missing.err;
  EXPECT_EQ(listed(missing), "notes ");

  ProgramRun help = dsk(dir, {"ls", "--help"});
  EXPECT_TRUE(has(help.out, "PATH")) << help.out;
}

TEST(Names, EveryCommandTakingNamesSuggestsTheCloseOnes) {
  TempDir dir;
  make_disk(dir);
  ASSERT_EQ(dsk(dir, {"rm", "disk.dsk", "notes"}).exit_code, 0);
  const std::vector<std::vector<std::string>> commands = {
      {"get", "disk.dsk", "POPCORN.M"},
      {"get", "-o", "-", "disk.dsk", "popcorn.m"},
      {"cat", "disk.dsk", "POPCORN.M"},
      {"list", "disk.dsk", "POPCORN.M"},
      {"screen", "disk.dsk", "POPCORN.M"},
      {"rm", "disk.dsk", "POPCORN.M"},
      {"mv", "disk.dsk", "POPCORN.M", "NEW"},
      {"attr", "--hidden", "disk.dsk", "POPCORN.M"},
      {"cp", "disk.dsk", "POPCORN.M", "disk.dsk"},
      {"rmdir", "disk.dsk", "POPCORN.M"},
  };
  for (const std::vector<std::string>& args : commands) {
    ProgramRun run = dsk(dir, args);
    EXPECT_EQ(run.exit_code, 1) << args[0];
    EXPECT_TRUE(has(run.err, "no such file; did you mean 'POPCORN .M'?")) << args[0] << ": " << run.err;
  }
  // A file in a directory, typed without it, and an erased file for undelete.
  ProgramRun in_directory = dsk(dir, {"get", "disk.dsk", "PROG.BIN"});
  EXPECT_TRUE(has(in_directory.err, "did you mean 'games/prog.bin'?")) << in_directory.err;
  ProgramRun erased = dsk(dir, {"undelete", "disk.dsk", "NOTES."});
  EXPECT_TRUE(has(erased.err, "did you mean 'notes'?")) << erased.err;
  // A directory typed with a stray dot, for put --dir.
  ProgramRun into = dsk(dir, {"put", "--dir", "games.", "disk.dsk", "data.bin"});
  EXPECT_TRUE(has(into.err, "no such directory; did you mean 'games'?")) << into.err;
  // Nothing close: no suggestion.
  ProgramRun far = dsk(dir, {"get", "disk.dsk", "ZZ"});
  EXPECT_TRUE(has(far.err, "ZZ: no such file\n")) << far.err;
}

TEST(Names, PutSaysAMissingFileIsMissingAndHowToReplaceAProtectedOne) {
  TempDir dir;
  make_disk(dir);
  // A name too long for a disk, of a file that is not there: the file is what is wrong.
  ProgramRun missing = dsk(dir, {"put", "disk.dsk", "nosuchfile.bin"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_TRUE(has(missing.err, "nosuchfile.bin: cannot open")) << missing.err;
  EXPECT_FALSE(has(missing.err, "at most 10 bytes")) << missing.err;
  // A long name of a file that is there is still the name's fault.
  write_file((dir.path() / "longername.bin").string(), std::string("x"));
  ProgramRun long_name = dsk(dir, {"put", "disk.dsk", "longername.bin"});
  EXPECT_EQ(long_name.exit_code, 2);
  EXPECT_TRUE(has(long_name.err, "at most 10 bytes")) << long_name.err;

  ASSERT_EQ(dsk(dir, {"attr", "--protected", "disk.dsk", "notes"}).exit_code, 0);
  ProgramRun guarded = dsk(dir, {"put", "--replace", "--as", "notes", "disk.dsk", "longername.bin"});
  EXPECT_EQ(guarded.exit_code, 1);
  EXPECT_TRUE(has(guarded.err, "notes: the file to be replaced is protected; attr --unprotected "
                               "first lets it be replaced"))
      << guarded.err;
  // cp -f over it says the same.
  ASSERT_EQ(dsk(dir, {"new", "other.dsk"}).exit_code, 0);
  ASSERT_EQ(dsk(dir, {"put", "--as", "notes", "other.dsk", "longername.bin"}).exit_code, 0);
  ProgramRun copied = dsk(dir, {"cp", "-f", "other.dsk", "notes", "disk.dsk"});
  EXPECT_EQ(copied.exit_code, 1);
  EXPECT_TRUE(has(copied.err, "notes: the file to be replaced is protected; attr --unprotected "
                              "first lets it be replaced"))
      << copied.err;
  // The way forward works.
  ASSERT_EQ(dsk(dir, {"attr", "--unprotected", "disk.dsk", "notes"}).exit_code, 0);
  ProgramRun replaced = dsk(dir, {"put", "--replace", "--as", "notes", "disk.dsk", "longername.bin"});
  EXPECT_EQ(replaced.exit_code, 0) << replaced.err;
  EXPECT_EQ(dsk(dir, {"cat", "disk.dsk", "notes"}).out, "x");
}

TEST(Names, GetToADeviceWritesToIt) {
  if (testing_windows_build()) GTEST_SKIP() << "no /dev/null on Windows";
  TempDir dir;
  make_disk(dir);
  ProgramRun got = dsk(dir, {"get", "-o", "/dev/null", "disk.dsk", "notes"});
  EXPECT_EQ(got.exit_code, 0) << got.err;
  EXPECT_EQ(got.err, "");
  // A regular file that exists is still kept without -f.
  write_file((dir.path() / "kept.bin").string(), std::string("keep"));
  ProgramRun kept = dsk(dir, {"get", "-o", "kept.bin", "disk.dsk", "notes"});
  EXPECT_EQ(kept.exit_code, 1);
  EXPECT_EQ(read_file((dir.path() / "kept.bin").string()), Bytes({'k', 'e', 'e', 'p'}));
}

TEST(Names, ScreenOfAPatternSkipsOtherFilesAndWritesTheScreens) {
  TempDir dir;
  make_disk(dir);
  ProgramRun run = dsk(dir, {"screen", "-C", "pictures/new", "disk.dsk", "*"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(has(run.err, "disk.dsk: POPCORN .M: not a screen file (CODE); skipped")) << run.err;
  EXPECT_TRUE(has(run.err, "disk.dsk: notes: not a screen file (CODE); skipped")) << run.err;
  EXPECT_EQ(names_in(dir.path() / "pictures" / "new"), std::set<std::string>{"TITLE.png"});
  EXPECT_FALSE(file_exists((dir.path() / "TITLE.png").string()));

  // A file named as it is that is no screen is refused, and a pattern of no screen at all
  // writes nothing and fails.
  ProgramRun named = dsk(dir, {"screen", "disk.dsk", "notes"});
  EXPECT_EQ(named.exit_code, 1);
  EXPECT_TRUE(has(named.err, "notes: not a screen file")) << named.err;
  ProgramRun none = dsk(dir, {"screen", "disk.dsk", "n*"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_TRUE(has(none.err, "nothing is written")) << none.err;
  EXPECT_FALSE(file_exists((dir.path() / "notes.png").string()));

  ProgramRun both = dsk(dir, {"screen", "-C", "x", "-o", "y.png", "disk.dsk", "TITLE"});
  EXPECT_EQ(both.exit_code, 2);
}

}  // namespace
