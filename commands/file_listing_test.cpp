// The listing's layout: columns, widths and what text may hold.
#include "commands/file_listing.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The widest row a file with a 10-character name can have: the longest type name, length,
// sector count, start, autorun line, both flags and a date.
FileInfo widest_file() {
  FileInfo file;
  file.name = {'W', 'I', 'D', 'E', 'S', 'T', 'N', 'A', 'M', 'E'};
  file.type = 18;
  file.hidden = file.is_protected = true;
  file.length = 4243455;
  file.sectors = 65535;
  file.start = -16384;
  file.execute.autorun_line = 65534;
  file.date = FileDate{.year = 2155, .month = 12, .day = 31, .hour = 23, .minute = 59};
  return file;
}

TEST(FileListing, WidestRowsFitInEightyColumns) {
  DiskInfo disk;
  disk.label = std::vector<std::uint8_t>{'L', 'A', 'B', 'E', 'L'};
  FileInfo erased = widest_file();
  erased.erased = true;
  FileInfo code = widest_file();
  code.type = 19;
  code.execute = ExecuteField{.address = -32768, .autorun_line = std::nullopt};
  std::istringstream text(listing_text(disk, {widest_file(), erased, code}, true));
  int lines = 0;
  for (std::string line; std::getline(text, line); ++lines) {
    EXPECT_LE(line.size(), 80u) << line;
    EXPECT_FALSE(line.ends_with(' ')) << line;
  }
  EXPECT_EQ(lines, 6);
}

TEST(FileListing, PathsAndDates) {
  EXPECT_EQ(printable_path("dir/ok\xc3\xa9.dsk"), "dir/ok\xc3\xa9.dsk");
  EXPECT_EQ(printable_path("a\x1b[2J\x7f\n"), "a\\x1B[2J\\x7F\\x0A");
  EXPECT_EQ(iso_date(FileDate{.year = 1999, .month = 1, .day = 2, .hour = 3, .minute = 4}),
            "1999-01-02T03:04");
}

TEST(FileListing, JsonFieldsAreNullWhenInformationIsMissing) {
  FileInfo file;  // as a file of another computer's system may have it: no start, no date
  file.name = {'F', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  file.type = 8;
  Json object = file_json(file, false);
  EXPECT_EQ(object.dump(),
            R"({"slot":0,"name":"F","type":8,"type_name":"SPECIAL","length":0,"sectors":0,)"
            R"("start":null,"execute":null,"autorun":null,"hidden":false,"protected":false,)"
            R"("date":null})");
}

}  // namespace
