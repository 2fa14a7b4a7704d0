// label's core: the label checked once, set or cleared, refused on a disk that keeps none.
#include "commands/label.h"

#include <gtest/gtest.h>

#include "fs/disk_info.h"
#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

namespace {

// Checks label requests and their effect on a fixture disk. The first test runs a table of options
// through label_request alone; the others pass its result to command_label and look at the disk or
// the report afterwards.
TEST(Label, RequestTakesOneOfALabelAndClearing) {
  struct Case {
    std::optional<std::string> label;
    bool clear;
    std::optional<std::vector<std::uint8_t>> bytes;  // none: refused
  };
  const std::vector<std::uint8_t> kEscaped = {'A', 0x7F, 'B'};
  const Case cases[] = {
      {"WORK", false, std::vector<std::uint8_t>{'W', 'O', 'R', 'K'}},
      {"A\\x7fB", false, kEscaped},
      {std::nullopt, true, std::nullopt},  // clearing: no bytes, and accepted (below)
      {std::nullopt, false, std::nullopt},
      {"WORK", true, std::nullopt},
      {"", false, std::nullopt},
      {"ELEVEN_LONG", false, std::nullopt},
      {"\\xFFA", false, std::nullopt},
      {"A\\x00", false, std::nullopt},
  };
  for (const Case& c : cases) {
    Result<LabelRequest> request = label_request({c.label, c.clear, {}});
    // Bytes alone cannot tell a clearing from a refusal, as both rows hold none; a row without
    // bytes is accepted only when it clears and gives no label, so WORK with clearing is refused.
    bool accepted = c.bytes || (c.clear && !c.label);
    ASSERT_EQ(static_cast<bool>(request), accepted) << c.label.value_or("(none)");
    // For the clearing row both sides are empty optionals, which shows that the request carries no
    // label.
    if (accepted) EXPECT_EQ(request->label, c.bytes);
  }
  Result<LabelRequest> neither = label_request({std::nullopt, false, {"Label", "Clear"}});
  ASSERT_FALSE(neither);
  EXPECT_EQ(neither.failure().message, "give the Label, or Clear");
}

TEST(Label, SetsAndClearsTheLabel) {
  FixtureImage image;
  ASSERT_TRUE(command_label(image.disk(), "d.dsk", *label_request({"WORK", false, {}})).ok());
  EXPECT_EQ(disk_info(image.disk()).label, (std::vector<std::uint8_t>{'W', 'O', 'R', 'K'}));
  // Clearing follows a label already seen on the disk, so its absence afterwards is the work of
  // this call.
  ASSERT_TRUE(command_label(image.disk(), "d.dsk", *label_request({std::nullopt, true, {}})).ok());
  EXPECT_FALSE(disk_info(image.disk()).label);
}

TEST(Label, ADiskThatKeepsNoLabelIsLeftAsItWas) {
  FixtureImage image;
  image.set_kind(255);
  // Reset after the fixture's own changes, so that the last check can tell whether the refused
  // call marked the image as changed.
  image.disk().unsaved = false;
  Report report = command_label(image.disk(), "d.dsk", *label_request({"WORK", false, {}}));
  EXPECT_EQ(report.outcome(), Outcome::kFailed);
  ASSERT_EQ(report.notices().size(), 1u);
  EXPECT_TRUE(notice_text(report.notices()[0]).ends_with("; the image is left as it was"))
      << notice_text(report.notices()[0]);
  EXPECT_FALSE(image.disk().unsaved);
}

}  // namespace
