// new's core: the form a name and a layout word give, and the new file's bytes.
#include "commands/new_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fs/disk_info.h"
#include "tests/support/fixture_image.h"

namespace {

TEST(NewImage, TheFormIsTheNamesWithTheLayoutGiven) {
  struct Case {
    const char* path;
    const char* layout;
    std::optional<ImageLayout> made;  // none: refused with `message`
    const char* message;
  };
  const Case cases[] = {
      {"a.dsk", "", ImageLayout::kPlain, ""},
      {"a.img", "", ImageLayout::kSideMajor, ""},
      {"a.dsk", "dsk", ImageLayout::kDsk, ""},
      {"a.img.gz", "sad", ImageLayout::kSad, ""},
      {"a.img.zip", "img", ImageLayout::kSideMajor, ""},
      {"a.dsk", "img", std::nullopt,
       "--form img: the name does not end .img, so the image would read back in the plain order"},
      {"dir/a.IMG", "plain", ImageLayout::kPlain, ""},
      {"a.dsk", "cpm", std::nullopt,
       "--form 'cpm': a form is plain, img, sad, edsk, dsk, hfe, hfe3, td0 or imd"},
  };
  for (const Case& c : cases) {
    Result<ImageForm> form = new_image_form(c.path, c.layout);
    ASSERT_EQ(form.ok(), c.made.has_value()) << c.path << " " << c.layout;
    if (form) {
      EXPECT_EQ(form->layout, *c.made) << c.path << " " << c.layout;
    } else {
      EXPECT_EQ(form.failure().message, c.message);
    }
  }
  EXPECT_EQ(new_image_form("a.dsk", "x", {.form = "layout"}).failure().message,
            "layout 'x': a form is plain, img, sad, edsk, dsk, hfe, hfe3, td0 or imd");
}

// A .img (as it is, gzipped or a zip's member) is told which order it holds and how to have
// the other; no other name is.
TEST(NewImage, ANewImgSaysWhichOrderItHolds) {
  struct Case {
    const char* path;
    const char* layout;
    const char* says;  // the start of the note; null for none
  };
  const Case cases[] = {
      {"a.img", "", "side-major (all of side 0, then side 1)"},
      {"a.img.gz", "", "side-major"},
      {"a.img.zip", "", "side-major"},
      {"a.IMG", "plain", "interleaved (cylinder by cylinder)"},
      {"a.dsk", "", nullptr},
      {"a.zip", "", nullptr},
      {"a.img.sad", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<std::uint8_t> file;
    Report made = new_image(*new_request({.path = c.path, .form = c.layout}), file);
    ASSERT_TRUE(made.ok());
    std::vector<Notice> notices = made.notices();
    if (c.says == nullptr) {
      EXPECT_TRUE(notices.empty());
      continue;
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].image, c.path);
    EXPECT_EQ(notices[0].text.rfind(c.says, 0), 0u) << notices[0].text;
    EXPECT_NE(notices[0].text.find("--form plain"), std::string::npos) << notices[0].text;
  }
  // The option is named as the front end calls it.
  std::vector<std::uint8_t> file;
  Report page = new_image(*new_request({.path = "a.img", .called = {.form = "Layout"}}), file);
  EXPECT_NE(page.notices().at(0).text.find("Layout plain"), std::string::npos);
}

TEST(NewImage, RequestsThatCannotBeMade) {
  EXPECT_EQ(new_request({.path = "a.dsk", .samdos = true, .label = "X"}).failure().message,
            "a SAMDOS disk has 4 directory tracks and no label");
  EXPECT_EQ(new_request({.path = "a.dsk", .label = "elevenbytes"}).failure().message,
            "--label 'elevenbytes': a label has at most 10 bytes (\\xHH any byte)");
  // A label that reads as none is the disk's to refuse, as a usage error.
  Result<NewRequest> request = new_request({.path = "a.dsk", .label = "\\xFFX"});
  ASSERT_TRUE(request);
  std::vector<std::uint8_t> file;
  Report refused = new_image(*request, file);
  EXPECT_EQ(refused.outcome(), Outcome::kUsage);
  EXPECT_TRUE(file.empty());
}

TEST(NewImage, TheBytesAreTheEmptyDiskInItsForm) {
  std::vector<std::uint8_t> file;
  ASSERT_TRUE(new_image(*new_request({.path = "a.dsk"}), file).ok());
  EXPECT_EQ(file, Bytes(kImageSize, 0));
  ASSERT_TRUE(new_image(*new_request({.path = "a.dsk.gz"}), file).ok());
  ASSERT_GT(file.size(), 2u);
  EXPECT_EQ(file[0], 0x1F);
  EXPECT_EQ(file[1], 0x8B);
  ASSERT_TRUE(new_image(*new_request({.path = "l.mgt", .directory_tracks = 6, .label = "GAMES"}), file).ok());
  FixtureImage made(file);
  DiskInfo info = disk_info(made.disk());
  EXPECT_EQ(info.directory_tracks, 6);
  EXPECT_EQ(info.label, (std::vector<std::uint8_t>{'G', 'A', 'M', 'E', 'S'}));
}

}  // namespace
