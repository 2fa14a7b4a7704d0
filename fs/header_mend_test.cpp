// A header that differs from its entry: repair mends it only from the side the disk shows to
// be right, never a type, and otherwise says why it leaves both.
#include "fs/header_mend.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "fs/repair.h"
#include "tests/support/compressed_fixture.h"

namespace {

using Sector = std::pair<TrackNumber, SectorNumber>;
// The first sector of the file in slot 0, with the 9-byte header at its start. Damage to a header
// field is written here, damage to an entry field through slot(0), so a case picks which side is
// wrong.
constexpr Sector kFirst{4, 1};

// CODE of 1200 bytes on track 4 sectors 1 to 3, stored as the menu's S stores it.
FixtureImage one_file() {
  FixtureImage image;
  // With its 9-byte header the file is 1209 bytes. A sector carries 510 beside its two link bytes,
  // so the chain takes 3 sectors. A length of 1201 still needs 3, while 300 needs only 1: the
  // length cases rest on this.
  image.store("MYSTIC  .M", pattern_bytes(1200, 1));
  return image;
}

// One damage and its one outcome: either `mended` or `left` has text and the other is empty. The
// loop chooses its checks by `mended` alone.
struct Case {
  const char* what;
  std::function<void(FixtureImage&)> damage;
  // What repair writes: the header and entry as they are left, and the mend's words, or the
  // reason it leaves them.
  std::string mended;
  std::string left;
};

TEST(HeaderMend, OnlyWhatTheDiskShowsIsMendedAndTheRestSaysWhy) {
  const Case cases[] = {
      {"an entry type no DOS defines over a header's CODE (the real disk's MYSTIC  .M)",
       [](FixtureImage& image) { image.slot(0)[kEntryStatus] = 51; }, "",
       "the entry's type 51 is no type any DOS defines, and it never overwrites the header's 19 "
       "(CODE), the one record of what the file is"},
      {"a header type no DOS defines",
       [](FixtureImage& image) { image.sector_data(kFirst)[kHeaderType] = 40; }, "",
       "the header's type 40 is no type any DOS defines, and nothing else on the disk shows the "
       "entry's 19 (CODE) to be the file's"},
      {"two types that DOSes define",
       [](FixtureImage& image) { image.sector_data(kFirst)[kHeaderType] = kTypeScreen; }, "",
       "nothing on the disk shows which of the two types the file is"},
      {"a header length that needs more sectors than the chain",
       [](FixtureImage& image) { image.sector_data(kFirst)[kHeaderLengthPages] = 1; },
       "header's length rewritten from the entry, whose length agrees with the chain where the "
       "header's does not",
       ""},
      {"an entry length that needs fewer sectors than the chain",
       [](FixtureImage& image) { set_entry_length(image.slot(0), 300); },
       "entry's length set from the header, whose length agrees with the chain where the entry's "
       "does not",
       ""},
      {"two lengths that both fit the chain",
       [](FixtureImage& image) { set_header_length(image.sector_data(kFirst), 1201); }, "",
       "both lengths fit its chain of 3 sectors"},
      {"a header start below memory",
       [](FixtureImage& image) { write_le16(image.sector_data(kFirst), kHeaderStartOffset, 0); },
       "header's start rewritten from the entry, whose start is an address in memory where the "
       "header's is not",
       ""},
      {"two starts in memory",
       [](FixtureImage& image) { set_header_start(image.sector_data(kFirst), 40000); }, "",
       "both starts are addresses in memory, and nothing shows which is the file's"},
      {"a start that can be mended beside a type that cannot: neither is",
       [](FixtureImage& image) {
         // The start of 0 would be mended from the entry if it were the only difference. The type
         // cannot be settled, so the start stays as well, and the reason given is the type's.
         image.slot(0)[kEntryStatus] = 51;
         write_le16(image.sector_data(kFirst), kHeaderStartOffset, 0);
       },
       "",
       "the entry's type 51 is no type any DOS defines, and it never overwrites the header's 19 "
       "(CODE), the one record of what the file is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new image for each case, so that no damage or mend carries over to the next.
    FixtureImage image = one_file();
    // Copied before the damage, since repair works on the image in place and a mend is judged
    // against these bytes.
    Bytes sound = image.bytes();
    c.damage(image);
    Bytes damaged = image.bytes();
    std::vector<RepairAction> actions = repair_image(image.disk());
    // Checked after the repair, so these are the findings that repair left standing.
    std::vector<Finding> left = check_image(image.disk());
    std::optional<std::string> reason = header_left_reason(image.disk(), left, 0);
    if (c.mended.empty()) {
      EXPECT_TRUE(actions.empty());
      // Comparing the whole image also catches a write that no action reports.
      EXPECT_EQ(image.bytes(), damaged);
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left[0].code, FindingCode::kHeaderDiffers);
      EXPECT_EQ(reason, c.left);
    } else {
      ASSERT_EQ(actions.size(), 1u);
      EXPECT_EQ(std::get<std::string>(actions[0].message.front()), c.mended);
      // The mend must bring back every byte of the image, not just make the two sides agree:
      // copying the wrong side over the right one would fail here.
      EXPECT_EQ(image.bytes(), sound);
      EXPECT_TRUE(left.empty());
      EXPECT_FALSE(reason);
    }
  }
}

// For a compressed save the chain shows no length; the length its stored bytes decode to is
// the right one.
TEST(HeaderMend, ACompressedSavesLengthIsTheOneItDecodesTo) {
  // A fixed seed gives the same content on every run.
  std::mt19937 random(3);
  FixtureImage image;
  Bytes content = random_content(9000, random);
  add_compressed_file(image, 0, "SAVED", kTypeCode, content, compress_bytes(content), SaveMode::kBytes);
  Bytes sound = image.bytes();
  // The entry still says 9000, which the stored bytes decode to, so the header's 9001 is the side
  // to be rewritten.
  set_header_length(image.sector_data(kFirst), 9001);
  std::vector<RepairAction> actions = repair_image(image.disk());
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].code, RepairCode::kHeaderFromEntry);
  EXPECT_EQ(image.bytes(), sound);

  // The repair above left the image sound, so it serves again. Now both sides are wrong, 9001 and
  // 9002 against the 9000 decoded, and they differ from each other so that there is still a
  // difference to judge.
  set_entry_length(image.slot(0), 9001);
  set_header_length(image.sector_data(kFirst), 9002);
  EXPECT_TRUE(repair_image(image.disk()).empty());
  EXPECT_EQ(header_left_reason(image.disk(), check_image(image.disk()), 0),
            "its compressed bytes decode to neither length");
}

}  // namespace
