// The command line as a whole: help, the version, what a wrong command line gets, and how paths
// given on it are taken and shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

TEST(CommandLine, HelpListsEveryCommandOnStandardOutput) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"help"}, {"--help"}, {"-h"}}) {
    ProgramRun run = run_command(args);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    for (const char* command : {"ls", "info", "get", "cat", "put", "rm", "mv", "cp", "label",
                                "attr", "new", "check", "repair", "undelete", "unpack", "pack"})
      EXPECT_NE(run.out.find(std::string("  ") + command + " "), std::string::npos) << command;
  }
}

TEST(CommandLine, VersionIsOneLine) {
  ProgramRun run = run_command({"--version"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.out.starts_with("dskutil ")) << run.out;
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
    EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
  }
}

// The commands `dskutil help` lists: the first word of each line under "commands:".
std::vector<std::string> listed_commands() {
  ProgramRun run = run_command({"help"});
  std::vector<std::string> commands;
  std::istringstream lines(run.out);
  bool in_list = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "commands:") {
      in_list = true;
    } else if (in_list && line.starts_with("  ")) {
      commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    } else if (in_list) {
      break;
    }
  }
  return commands;
}

// The option parser's own notation, which no help page or message of the program shows.
void expect_program_voice(const std::string& text, const std::string& what) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u) << what << ": " << line;
    for (const char* notation : {" TEXT", " INT", "REQUIRED", "[OPTIONS]", "Positionals:",
                                 "Print this help", ":{", " in [", "not expected",
                                 "At Most", "Value ", "-h,--help"})
      EXPECT_EQ(line.find(notation), std::string::npos) << what << ": " << line;
  }
}

// Every command of the table, new ones included: its help fits in 80 columns, in the
// program's words, and begins with its usage.
TEST(CommandLine, EveryHelpPageFitsInEightyColumns) {
  expect_program_voice(run_command({"help"}).out, "help");
  std::vector<std::string> commands = listed_commands();
  ASSERT_FALSE(commands.empty());
  for (const std::string& command : commands) {
    ProgramRun run = run_command({"help", command});
    EXPECT_EQ(run.exit_code, 0) << command;
    EXPECT_EQ(run.err, "") << command;
    EXPECT_TRUE(run.out.starts_with("usage: dskutil " + command)) << run.out;
    EXPECT_NE(run.out.find("-h, --help"), std::string::npos) << run.out;
    expect_program_voice(run.out, command);
  }
}

// What the parser refuses is said as the program says everything else, for every command.
TEST(CommandLine, ParserErrorsSpeakInTheProgramsVoice) {
  TempDir dir;
  for (const std::string& command : listed_commands()) {
    ProgramRun run = run_command({command, "--no-such-option", "x.dsk"}, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 2) << command;
    EXPECT_EQ(run.err, "dskutil: " + command + ": '--no-such-option' is not an option of " +
                           command + "\nTry 'dskutil help " + command + "'.\n");
    ProgramRun bare = run_command({command}, "", dir.path().string());
    expect_program_voice(bare.err, command + " alone");
  }
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {{"ls", "-l", "x.dsk"}, "ls: '-l' is not an option of ls"},
           {{"ls", "--frob=3", "x.dsk"}, "ls: '--frob' is not an option of ls"},
           {{"mv", "x.dsk", "A", "B", "C"}, "mv: 'C' is one argument more than mv takes"},
           {{"get", "x.dsk"}, "get: NAME is required"},
           {{"map", "--svg"}, "map: --svg needs its value, FILE"},
           {{"get", "-o", "a", "--output", "b", "x.dsk", "A"}, "get: --output is given more than once"},
           {{"put", "--mode", "5", "x.dsk", "f"}, "put: --mode takes 1 to 4, not 5"},
           {{"put", "--mode", "two", "x.dsk", "f"}, "put: --mode takes a whole number, not 'two'"},
           {{"map", "--color", "red", "x.dsk"}, "map: --color takes auto, always or never, not 'red'"},
       }) {
    ProgramRun run = run_command(c.args, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 2) << c.message;
    EXPECT_EQ(run.err, "dskutil: " + c.message + "\nTry 'dskutil help " + c.args[0] + "'.\n");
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

// A host path is shown as every name is: a byte a terminal would act on is written \xHH, in
// every message, so that a path cannot drive the terminal.
TEST(CommandLine, ControlBytesOfAHostPathAreEscapedInMessages) {
  TempDir dir;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"ls", "x\033[31mred.dsk"},
                                             {"get", "x\033[31mred.dsk", "A"},
                                             {"put", "--as", "A", "x\033[31mred.dsk", "-"}}) {
    ProgramRun run = run_command(args, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1) << args[0];
    EXPECT_EQ(run.err.find('\033'), std::string::npos) << args[0];
    EXPECT_NE(run.err.find("x\\x1B[31mred.dsk"), std::string::npos) << run.err;
  }
}

}  // namespace
