// The command line as a whole: help, the version, and what a wrong command line gets.
#include <gtest/gtest.h>

#include "tests/fixture_image.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"

namespace {

// Runs the program through run_command and holds its exit code, standard output and standard error
// against what is expected. Help and version must end with 0, while a command line that cannot be
// understood must end with 2, leave standard output empty and explain itself on standard error.
// The tests share no state, and those that need a folder make their own.
TEST(CommandLine, HelpListsEveryCommandOnStandardOutput) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"help"}, {"--help"}, {"-h"}}) {
    ProgramRun run = run_command(args);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    // The spaces around the name make it match as a word of the listing: without them "pack" would
    // be found inside "unpack" even if its own line were gone.
    for (const char* command : {"ls", "info", "get", "cat", "put", "rm", "mv", "cp", "label",
                                "attr", "new", "check", "repair", "undelete", "unpack", "pack"})
      EXPECT_NE(run.out.find(std::string("  ") + command + " "), std::string::npos) << command;
  }
}

TEST(CommandLine, VersionIsOneLine) {
  ProgramRun run = run_command({"--version"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.out.starts_with("dskutil ")) << run.out;
  // The first line break has to be the last character. Empty output would give npos on both sides
  // and pass, so this relies on the prefix check above.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);
  ProgramRun short_form = run_command({"-V"});
  EXPECT_EQ(short_form.exit_code, 0);
  EXPECT_EQ(short_form.out, run.out);
}

TEST(CommandLine, CommandHelpMatchesHelpCommand) {
  ProgramRun direct = run_command({"ls", "--help"});
  ProgramRun via_help = run_command({"help", "ls"});
  EXPECT_EQ(direct.exit_code, 0);
  EXPECT_EQ(direct.out, via_help.out);
  EXPECT_NE(direct.out.find("dskutil ls"), std::string::npos) << direct.out;
}

TEST(CommandLine, WrongCommandLinesExitTwoWithAMessage) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {{"frobnicate"}, "dskutil: 'frobnicate' is not a command"},
           {{"help", "frobnicate"}, "dskutil: 'frobnicate' is not a command"},
           {{"ls", "--bogus", "x.dsk"}, "dskutil: ls: "},
           {{"ls"}, "dskutil: ls: "},
       }) {
    ProgramRun run = run_command(c.args, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 2) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
    // Only the start is compared, so for ls the wording after the command's name is free to
    // change.
    EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
  }
}

// Paths that begin with a slash are paths on both builds, not options written the Windows way.
TEST(CommandLine, AbsolutePathsAreImages) {
  TempDir dir;
  FixtureImage().save(dir.file("abs.dsk"));
  std::string path = std::filesystem::absolute(dir.file("abs.dsk")).string();
  ProgramRun run = run_command({"info", "--json", path});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("\"directory_tracks\""), std::string::npos) << run.out;
}

}  // namespace
