// The menu's D through the built program, on images built in the test.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fixture_image.h"
#include "tests/support/menu_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

// A status of 0 takes F2 out of the listing without ending it, as F3 to F5 still follow. The last
// argument to add_entry is the number printed beside the name.
TEST(DirectoryCommand, ListsAnOpenedImage) {
  TempDir dir;
  FixtureImage image;
  image.set_kind(255);
  for (int i = 0; i < 6; ++i) image.add_entry(i, i == 2 ? 0 : 19, std::string(1, 'F') + char('0' + i), 2, 600 + i);
  image.add_entry(7, 192, "PROTECTED", 1, 12);
  image.save(dir.file("samdos.dsk"));
  ProgramRun run = run_program("o\nsamdos.dsk\nd\nq\n", dir.path().string());
  // A fresh image has 780 K free, so the five listed files account for the 5 K that is gone.
  EXPECT_EQ(run.out, kMenuText +
                         "? O\nOpen file name:.DSK loaded\n"
                         "? D\n*** SAMDOS directory:\n"
                         "F0         ..   600 F1         ..   601 F3         ..   603 "
                         "F4         ..   604 F5         ..   605 \n"
                         "5 files, 775 K free\n"
                         "? Q\n");
}

TEST(DirectoryCommand, FreshImageAndRejectedOpen) {
  TempDir dir;
  write_file(dir.file("bad.dsk"), Bytes(1000, 0));
  // The n after o answers the guard and is not a second N key, so it is not echoed. The input then
  // ends at the last guard, with no answer given.
  ProgramRun run = run_program("d\nn\nd\no\nn\nbad.dsk\nd\nq\n", dir.path().string());
  // A refused open drops the image, so D finds none, yet the unsaved mark stays and Q still asks.
  EXPECT_EQ(run.out, kMenuText +
                         "? D\nNo loaded .DSK file\n"
                         "? N\n? D\n*** SAMDOS or MasterDos directory:\n\n0 files, 780 K free\n"
                         "? O\n" + kGuard + "Open file name:Sorry this is not a valid .DSK file\n"
                         "? D\nNo loaded .DSK file\n? Q\n" + kGuard);
}

TEST(DirectoryCommand, DamagedKindByteAndDiskName) {
  TempDir dir;
  FixtureImage image;
  // Sent raw, ESC [2J would clear a terminal, and 0x9b is the one-byte form of ESC [. Each of the
  // two control bytes must come out as a question mark, while the printable text around them
  // stays.
  image.set_kind(254).set_disk_name("\x1b[2J\x9b" "ok");
  image.add_entry(1599, 19, "FAR", 1, 1);  // slot 0 is the end mark: FAR is never reached
  image.save(dir.file("odd.dsk"));
  ProgramRun run = run_program("o\nodd.dsk\nd\nq\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText +
                         "? O\nOpen file name:.DSK loaded\n"
                         "? D\n*** MasterDos directory: ?[2J?ok\n\n0 files, 400 K free\n? Q\n");
}

}  // namespace
