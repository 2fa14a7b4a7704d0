// The menu's catalogue (D), on images built in the test.
#include "menu/catalogue.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/fixture_image.h"

namespace {

// Runs the command on a console with no input and returns what it printed, so an expected string
// covers the whole output, from the header to the free-space line.
std::string listing(FixtureImage& image) {
  Console con = memory_console("");
  cmd_catalogue(image.disk(), con);
  return con.captured;
}

std::string repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// A case's build alters a fresh image, which has 1560 free sectors. Two sectors make one K, and
// the halving cuts toward zero: 1560 less 65535 is -63975, shown as -31987 K.
struct ListingCase {
  const char* name;
  std::function<void(FixtureImage&)> build;
  std::string expected;
};

TEST(Listing, Table) {
  const ListingCase cases[] = {
      {"fresh image", [](FixtureImage&) {}, "*** SAMDOS or MasterDos directory:\n\n0 files, 780 K free\n"},
      {"SAMDOS, 80 files of 10 sectors",
       [](FixtureImage& image) {
         image.set_kind(255);
         // Eighty files of 10 sectors take 800 of the 1560, leaving 760, or 380 K. An entry is 20
         // characters wide, so 80 columns hold four with no line break written between them.
         for (int i = 0; i < 80; ++i) image.add_entry(i, 19, "FILE", 10, 5000);
       },
       "*** SAMDOS directory:\n" + repeat("FILE       ..  5000 ", 80) +
           "\n80 files, 380 K free\n"},
      {"five directory tracks", [](FixtureImage& image) { image.set_kind(1); },
       "*** MasterDos directory: \n\n0 files, 775 K free\n"},
      {"track 4 sector 1 is data on a 6-track directory",
       [](FixtureImage& image) {
         image.set_kind(2);
         // Status 0 with the name still there is an erased entry, not the end mark, so the scan
         // carries on to slot 80.
         for (int i = 0; i < 80; ++i) image.add_entry(i, 0, "gone", 0, 0);
         // Slots 80 and 81 lie in track 4 sector 1, at 20 slots to a track. Counting their 6
         // sectors as used would bring 769 K down to 766.
         image.add_entry(80, 19, "HIDDEN1", 3, 100).add_entry(81, 19, "HIDDEN2", 3, 100);
         image.add_entry(82, 19, "SHOWN", 2, 600);
       },
       "*** MasterDos directory: \nSHOWN      ..   600 \n1 files, 769 K free\n"},
      {"erased entry between files, then the end mark",
       [](FixtureImage& image) {
         // The erased entry's 5 sectors count as free: 1560 less 1 and 2 is 1557, shown as 778 K.
         image.add_entry(0, 19, "ONE", 1, 1).add_entry(1, 0, "ERASED", 5, 2000);
         image.add_entry(2, 19, "TWO", 2, 502);
         image.add_entry(4, 19, "AFTEREND", 1, 3);  // slot 3 is all zero: the end
       },
       "*** SAMDOS or MasterDos directory:\nONE        ..     1 TWO        ..   502 \n2 files, 778 K free\n"},
      {"flags",
       [](FixtureImage& image) {
         // 192 is 128 (hidden) plus 64 (protected), so the first entry shows both flags and the
         // next two show one each.
         image.add_entry(0, 192, "A", 0, 0).add_entry(1, 128, "B", 0, 0);
         image.add_entry(2, 64, "C", 0, 0).add_entry(3, 19, "D", 0, 0);
       },
       "*** SAMDOS or MasterDos directory:\nA          HP     0 B          H.     0 "
       "C          .P     0 D          ..     0 \n4 files, 780 K free\n"},
      {"name bytes that a terminal would act on",
       [](FixtureImage& image) {
         // The length is given because the zero byte would otherwise end the string after "a".
         image.add_entry(0, 19, std::string("a\0b\x7f\x1b\xff", 6), 1, 9);
       },
       "*** SAMDOS or MasterDos directory:\na?b???     ..     9 \n1 files, 779 K free\n"},
      {"seven-digit length",
       [](FixtureImage& image) { image.add_entry(0, 19, "BIG", 0, 100 * 16384 + 5); },
       "*** SAMDOS or MasterDos directory:\nBIG        ..1638405 \n1 files, 780 K free\n"},
      {"disk name, control bytes shown as ?",
       [](FixtureImage& image) { image.set_disk_name("AB\x1b]0;x\x07Z"); },
       "*** MasterDos directory: AB?]0;x?Z\n\n0 files, 780 K free\n"},
      {"disk name ends at a zero byte",
       [](FixtureImage& image) { image.set_disk_name(std::string("WORK\0JUNK", 9)); },
       "*** MasterDos directory: WORK\n\n0 files, 780 K free\n"},
      {"kind byte 200: the directory stops at track 79",
       [](FixtureImage& image) {
         image.set_kind(200);
         // Named entries keep the scan from meeting an all-zero slot before 1599; slots 80 and 81
         // are skipped as data.
         for (int i = 0; i < 1599; ++i)
           if (i != 80 && i != 81) image.add_entry(i, 0, "x", 0, 0);
         image.add_entry(1599, 19, "LAST", 7, 3000);
       },
       "*** MasterDos directory: \nLAST       ..  3000 \n1 files, 397 K free\n"},
      {"sector counts beyond the disk give negative free space",
       [](FixtureImage& image) { image.add_entry(0, 19, "HUGE", 0xFFFF, 1); },
       "*** SAMDOS or MasterDos directory:\nHUGE       ..     1 \n1 files, -31987 K free\n"},
  };
  for (const ListingCase& c : cases) {
    FixtureImage image;
    c.build(image);
    EXPECT_EQ(listing(image), c.expected) << c.name;
  }
}

TEST(Listing, NoImageLoaded) {
  FixtureImage image;
  image.disk().loaded = false;
  EXPECT_EQ(listing(image), "No loaded .DSK file\n");
}

}  // namespace
