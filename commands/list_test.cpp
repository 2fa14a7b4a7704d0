// list's core: the listing printed or given to a sink, and a stop reported after it.
#include "commands/list.h"

#include <gtest/gtest.h>

#include "fs/basic_file.h"
#include "tests/support/basic_fixture.h"
#include "tests/support/fixture_image.h"

namespace {

// PROG: lines 10 and 20; CUT: the same with line 20's length running past its data; CODE.
FixtureImage programs() {
  Bytes program = basic_program({{10, BasicBody().keyword("PRINT").number("1").bytes()},
                                 {20, BasicBody().keyword("PRINT").number("2").bytes()}});
  FixtureImage image;
  EXPECT_TRUE(store_basic_program(image.disk(), *padded_name("PROG"), program, {}));
  Bytes cut = program;
  std::size_t line_20 = 4 + (cut[2] | cut[3] << 8);
  // Makes the length at least 255, far more than the few bytes left.
  cut[line_20 + 2] = 0xFF;
  image.add_file(1, "CUT", cut, FixtureImage::data_sectors(1, 10), kTypeBasic);
  image.add_file(2, "CODE", Bytes{1, 2}, FixtureImage::data_sectors(1, 11));
  return image;
}

Report run_list(FixtureImage& image, const std::string& name, FileSink* into = nullptr) {
  // Only the name is given, so the slot stays empty and the file is found by pattern.
  Result<ListRequest> request = list_request({name});
  EXPECT_TRUE(request);
  return command_list(image.disk(), "d.dsk", *request, into);
}

TEST(List, TheListingIsPrintedOrGivenToTheSink) {
  FixtureImage image = programs();
  // Typed in lower case, yet it finds PROG.
  Report printed = run_list(image, "prog");
  EXPECT_TRUE(printed.ok());
  EXPECT_EQ(printed.printed(), "   10 PRINT 1\n   20 PRINT 2\n");
  KeptFiles sink;
  Report kept = run_list(image, "PROG", &sink);
  EXPECT_TRUE(kept.ok());
  EXPECT_EQ(kept.printed(), "");
  ASSERT_EQ(sink.kept.size(), 1u);
  // The sink must get the very bytes that were printed, while its own report prints nothing.
  EXPECT_EQ(std::string(sink.kept[0].bytes.begin(), sink.kept[0].bytes.end()), printed.printed());
}

TEST(List, AStopIsReportedAfterTheLinesBeforeIt) {
  FixtureImage image = programs();
  Report report = run_list(image, "CUT");
  EXPECT_EQ(report.outcome(), Outcome::kFailed);
  ASSERT_EQ(report.pieces().size(), 2u);
  EXPECT_EQ(report.pieces()[0].text, "   10 PRINT 1\n");
  ASSERT_TRUE(report.pieces()[1].notice);
  EXPECT_TRUE(notice_text(*report.pieces()[1].notice).starts_with("d.dsk: CUT: the program is damaged at line 20"))
      << notice_text(*report.pieces()[1].notice);
}

TEST(List, OnlyOneBasicProgramIsListed) {
  FixtureImage image = programs();
  // One case for each refusal: a file of another type, a pattern matching all three files of the
  // fixture, and a name matching none.
  const std::pair<const char*, const char*> cases[] = {
      {"CODE", "d.dsk: CODE: not a BASIC program (CODE); nothing is listed"},
      {"*", "d.dsk: *: matches 3 files; list shows one"},
      {"none", "d.dsk: none: no such file"},
  };
  for (auto [name, text] : cases) {
    Report report = run_list(image, name);
    EXPECT_EQ(report.outcome(), Outcome::kFailed) << name;
    // A refusal must leave no partial text behind.
    EXPECT_EQ(report.printed(), "") << name;
    ASSERT_EQ(report.notices().size(), 1u) << name;
    EXPECT_EQ(notice_text(report.notices()[0]), text);
  }
  // Eleven characters are refused while the request is made, before any disk is searched, so this
  // case cannot go through run_list.
  EXPECT_FALSE(list_request({"elevenbytes"}));
}

}  // namespace
