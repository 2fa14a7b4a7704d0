// The menu loop and the unsaved-changes guard, driven by a script on standard input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/program_runner.h"
#include "tests/test_support.h"

namespace {

const std::string kMenuText = kMenu;
const std::string kGuardText = kGuard;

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

TEST(Menu, KeysAndTheGuard) {
  const Session sessions[] = {
      {"q ends at once", "q\n", kMenuText + "? Q\n"},
      {"upper-case Q", "Q", kMenuText + "? Q\n"},
      {"other keys echo and do nothing", "z\n1\nq\n", kMenuText + "? Z\n? 1\n? Q\n"},
      {"h and ? show the menu", "h\n?\nq\n",
       kMenuText + "? H\n" + kMenuText + "? ?\n" + kMenuText + "? Q\n"},
      {"D, L and S with no image", "d\nl\ns\nq\n", kMenuText + "? D\nNo loaded .DSK file\n? L\n? S\n? Q\n"},
      {"guard after N: x and n not echoed", "n\nq\nx\nn\n",
       kMenuText + "? N\n? Q\n" + kGuardText},
      {"guard before N after N", "n\nn\nn\nq\nn\n",
       kMenuText + "? N\n? N\n" + kGuardText + "? Q\n" + kGuardText},
      {"several keys on one line", "zzq", kMenuText + "? Z\n? Z\n? Q\n"},
      {"CRLF script", "n\r\nq\r\nn\r\n", kMenuText + "? N\n? Q\n" + kGuardText},
      {"a Ctrl-Z byte is a key, not the end of input", "\x1a\nq\n", kMenuText + "? \x1a\n? Q\n"},
  };
  TempDir dir;
  expect_sessions(sessions, dir);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing may be written";
}

TEST(Menu, GuardYesSavesBeforeQuitting) {
  TempDir dir;
  ProgramRun run = run_program("n\nq\ny\nsaved.dsk\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? N\n? Q\n" + kGuardText + "Save file as:OK\n");
  EXPECT_EQ(read_file(dir.file("saved.dsk")), Bytes(819200, 0));
}

TEST(Menu, GuardYesWithAFileThatCannotBeCreatedStillEnds) {
  TempDir dir;
  ProgramRun run = run_program("n\nq\ny\nno/such/folder/x.dsk\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? N\n? Q\n" + kGuardText + "Save file as:");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Menu, GuardBeforeOpenAsksAndOpenGoesAhead) {
  TempDir dir;
  write_file(dir.file("good.dsk"), Bytes(819200, 7));
  ProgramRun run = run_program("n\no\nn\ngood.dsk\nq\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? N\n? O\n" + kGuardText + "Open file name:.DSK loaded\n? Q\n");
}

TEST(Menu, EndOfInput) {
  const Session sessions[] = {
      {"nothing at all", "", kMenuText + "? "},
      {"after a key", "z\n", kMenuText + "? Z\n? "},
      {"at a file prompt", "o\n", kMenuText + "? O\nOpen file name:? "},
      {"at a file prompt, blank lines", "w\n\n\n", kMenuText + "? W\nSave file as:? "},
  };
  TempDir dir;
  expect_sessions(sessions, dir);
}

// What a script's carriage returns become on the screen: the Windows build's output is
// compared with its carriage returns taken out.
std::string as_printed(std::string text) {
  if (std::getenv("DSKUTIL_STRIP_CR") != nullptr) std::erase(text, '\r');
  return text;
}

// A carriage return not followed by a line feed is a key of its own, and the byte after it is
// the next key: after a name, as a line end of its own, and in a script with CR-only line ends.
TEST(Menu, LoneCarriageReturnIsAKeyAndLosesNothing) {
  TempDir dir;
  write_file(dir.file("fresh.dsk"), Bytes(819200, 0));
  const std::string listing = "*** SAMDOS or MasterDos directory:\n\n0 files, 780 K free\n";
  ProgramRun run = run_program("O\nfresh.dsk\rd\nq\n", dir.path().string());
  EXPECT_EQ(run.out, as_printed(kMenuText + "? O\nOpen file name:.DSK loaded\n? \r\n? D\n" +
                                listing + "? Q\n"));
  EXPECT_EQ(run.err, "");

  run = run_program("n\rw\rcr.dsk\rd\rq\r", dir.path().string());
  EXPECT_EQ(run.out, as_printed(kMenuText + "? N\n? \r\n? W\nSave file as:OK\n? \r\n? D\n" +
                                listing + "? \r\n? Q\n"));
  EXPECT_EQ(read_file(dir.file("cr.dsk")), Bytes(819200, 0));
}

TEST(Menu, EndOfInputWithUnsavedChangesSavesNothing) {
  const Session sessions[] = {
      {"in the menu", "n\n", kMenuText + "? N\n? " + kGuardText},
      {"in the guard", "n\nq\nx\n", kMenuText + "? N\n? Q\n" + kGuardText},
  };
  TempDir dir;
  expect_sessions(sessions, dir, "dskutil: end of input; the unsaved changes were not saved\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
