// undelete's core: erased entries brought back by name or slot, what cannot come back left
// erased, and a name of which nothing comes back failing the whole.
#include "commands/undelete.h"

#include <gtest/gtest.h>

#include "fs/file_info.h"
#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

namespace {

// The failure's message is only evaluated when the expectation fails, so a good request never has
// failure() called on it.
UndeleteRequest request_of(UndeleteOptions options) {
  Result<UndeleteRequest> request = undelete_request(options);
  EXPECT_TRUE(request) << request.failure().message;
  return *request;
}

// Both ways of choosing the entry must give the same printed line and restore the same directory
// index.
TEST(Undelete, BringsBackByNameOrSlotAndPrintsWhat) {
  for (bool by_slot : {false, true}) {
    FixtureImage image;
    image.store("KEEP", pattern_bytes(100, 1));
    int gone = image.store("GONE", pattern_bytes(1000, 2));
    image.erase(gone);
    // The lower-case pattern has to match the stored upper-case name.
    UndeleteOptions options{{"g*"}, std::nullopt};
    // The names are left empty here, so only the slot can find the entry.
    if (by_slot) options = {{}, gone};
    Report report = command_undelete(image.disk(), "d.dsk", request_of(options));
    EXPECT_TRUE(report.ok()) << by_slot;
    // The 1000 bytes and the 9-byte file header make 1009, which fits in two sectors of 510 data
    // bytes.
    EXPECT_EQ(report.printed(), "d.dsk: GONE: brought back: CODE, 1000 bytes in 2 sectors\n");
    std::vector<FileInfo> back = find_files(image.disk(), "GONE");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].index, gone);
  }
}

// A name erased twice, the older copy's sectors stored over since: the newer comes back, the
// older is printed as left erased, and the command succeeds.
TEST(Undelete, AnEntryThatCannotComeBackIsLeftWhenAnotherOfItsNameDoes) {
  FixtureImage image;
  const int old_copy = 0;
  image.add_file(old_copy, "TWICE", pattern_bytes(600, 1), FixtureImage::data_sectors(2));
  image.erase(old_copy);
  // This file takes the two sectors the erased copy used, so that copy can no longer be brought
  // back.
  image.add_file(1, "OVER", pattern_bytes(600, 2), FixtureImage::data_sectors(2));
  // The newer copy needs one sector, 309 bytes with its header, and is placed past the first two
  // so that it does not meet the file above.
  image.add_file(2, "TWICE", pattern_bytes(300, 3), FixtureImage::data_sectors(1, 2));
  image.erase(2);
  Report report = command_undelete(image.disk(), "d.dsk", request_of({{"TWICE"}, std::nullopt}));
  EXPECT_TRUE(report.ok());
  // The copy left erased is in the printed text only. A notice for it would mean that the name had
  // failed.
  EXPECT_TRUE(report.notices().empty());
  std::string printed = report.printed();
  EXPECT_NE(printed.find("d.dsk: TWICE: brought back: CODE, 300 bytes in 1 sector\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("d.dsk: TWICE: left erased (slot " + std::to_string(old_copy) + "): "),
            std::string::npos)
      << printed;
}

// Of the three names, GONE can come back, LOST has had its sectors reused and NONE was never
// stored. One success does not save the run.
TEST(Undelete, ANameOfWhichNothingComesBackFailsTheWhole) {
  FixtureImage image;
  image.add_file(0, "GONE", pattern_bytes(100, 1), FixtureImage::data_sectors(1));
  image.erase(0);
  // Skipping one sector keeps this file clear of GONE's, so GONE stays recoverable while OVER,
  // placed on the same two sectors, spoils only LOST.
  image.add_file(1, "LOST", pattern_bytes(600, 2), FixtureImage::data_sectors(2, 1));
  image.erase(1);
  image.add_file(2, "OVER", pattern_bytes(600, 3), FixtureImage::data_sectors(2, 1));
  Report report =
      command_undelete(image.disk(), "d.dsk", request_of({{"GONE", "LOST", "NONE"}, std::nullopt}));
  EXPECT_EQ(report.outcome(), Outcome::kFailed);
  // GONE was restored in memory before LOST failed, so the report must say that the changes are
  // not to be kept.
  EXPECT_FALSE(report.changes_kept());
  std::vector<Notice> notices = report.notices();
  // One notice for each of the two failing names, in the order given, then the closing one. GONE
  // gets none.
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_TRUE(notice_text(notices[0]).starts_with("d.dsk: LOST: cannot be brought back: "))
      << notice_text(notices[0]);
  EXPECT_EQ(notice_text(notices[1]), "d.dsk: NONE: no erased file of that name");
  EXPECT_EQ(notice_text(notices[2]), "d.dsk: nothing was brought back");
  // An in-use slot is no erased file.
  int in_use = find_files(image.disk(), "OVER")[0].index;
  report = command_undelete(image.disk(), "d.dsk", request_of({{}, in_use}));
  // The slot's own refusal comes first, then the same closing notice that the name path gives.
  ASSERT_EQ(report.notices().size(), 2u);
  EXPECT_EQ(notice_text(report.notices()[0]), "d.dsk: no erased file of that name");
}

}  // namespace
