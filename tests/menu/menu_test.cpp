// The menu loop across its keys, driven by a script on standard input: each key echoed and
// acted on, H and ?, the guard before the keys that would lose changes, several keys on a line,
// line ends, and the end of input. Each key's own behaviour is in its file beside this one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/menu_sessions.h"
#include "tests/support/menu_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

TEST(Menu, KeysAndTheGuard) {
  const Session sessions[] = {
      {"q ends at once", "q\n", kMenuText + "? Q\n"},
      {"upper-case Q", "Q", kMenuText + "? Q\n"},
      {"other keys echo and do nothing", "z\n1\nq\n", kMenuText + "? Z\n? 1\n? Q\n"},
      {"h and ? show the menu", "h\n?\nq\n",
       kMenuText + "? H\n" + kMenuText + "? ?\n" + kMenuText + "? Q\n"},
      {"D, L and S with no image", "d\nl\ns\nq\n", kMenuText + "? D\nNo loaded .DSK file\n? L\n? S\n? Q\n"},
      {"several keys on one line", "zzq", kMenuText + "? Z\n? Z\n? Q\n"},
      {"CRLF script", "n\r\nq\r\nn\r\n", kMenuText + "? N\n? Q\n" + kGuardText},
      {"a Ctrl-Z byte is a key, not the end of input", "\x1a\nq\n", kMenuText + "? \x1a\n? Q\n"},
  };
  TempDir dir;
  expect_sessions(sessions, dir);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing may be written";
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

}  // namespace
