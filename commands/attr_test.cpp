// attr's core: the flags of every file named set together, or none when a name matches nothing.
#include "commands/attr.h"

#include <gtest/gtest.h>

#include "fs/file_info.h"
#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

namespace {

// A copy and not a view, so that the bytes from before a command can be compared with the image
// after it.
Bytes bytes_of(DiskImage& disk) {
  auto bytes = image_bytes(disk);
  return {bytes.begin(), bytes.end()};
}

AttrRequest request_of(AttrOptions options) {
  // The failure's message is read only when the check fails, so a request that succeeded is not
  // asked for a failure.
  Result<AttrRequest> request = attr_request(options);
  EXPECT_TRUE(request) << request.failure().message;
  return *request;
}

TEST(Attr, SetsOneFlagAndLeavesTheOther) {
  FixtureImage image;
  image.store("A", pattern_bytes(10, 1));
  image.store("B", pattern_bytes(10, 2));
  AttrOptions protect;
  // The pattern matches both files, so both become protected; hidden is not chosen and must stay
  // clear.
  protect.names = {"*"};
  protect.is_protected = true;
  EXPECT_TRUE(command_attr(image.disk(), "d.dsk", request_of(protect)).ok());
  AttrOptions hide;
  // Slot 1 holds B, the second file stored. Its protection from the step before must outlast this
  // change, and A must not become hidden.
  hide.slot = 1;
  hide.hidden = true;
  EXPECT_TRUE(command_attr(image.disk(), "d.dsk", request_of(hide)).ok());
  std::vector<FileInfo> files = list_files(image.disk(), false);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0].is_protected && !files[0].hidden);
  EXPECT_TRUE(files[1].is_protected && files[1].hidden);
  AttrOptions show;
  // Clears both flags of B in one request, after the two requests before have set them.
  show.names = {"B"};
  show.visible = true;
  show.unprotected = true;
  EXPECT_TRUE(command_attr(image.disk(), "d.dsk", request_of(show)).ok());
  FileInfo b = list_files(image.disk(), false)[1];
  EXPECT_FALSE(b.hidden || b.is_protected);
}

TEST(Attr, ANameThatMatchesNothingChangesNoFile) {
  FixtureImage image;
  image.store("A", pattern_bytes(10, 1));
  // The slot of the erased file is kept, to show below that its number no longer names a file.
  int erased = image.store("GONE", pattern_bytes(10, 2));
  image.erase(erased);
  Bytes before = bytes_of(image.disk());
  AttrOptions options;
  options.names = {"A", "X", "Y"};
  options.hidden = true;
  Report report = command_attr(image.disk(), "d.dsk", request_of(options));
  EXPECT_EQ(report.outcome(), Outcome::kFailed);
  // X and Y each get a notice, and A, which does match, gets none.
  ASSERT_EQ(report.notices().size(), 2u);
  EXPECT_EQ(notice_text(report.notices()[0]), "d.dsk: X: no such file");
  EXPECT_EQ(notice_text(report.notices()[1]), "d.dsk: Y: no such file");
  options.names.clear();
  // A request by slot has no name to show, so its notice has only the image and the message.
  options.slot = erased;
  report = command_attr(image.disk(), "d.dsk", request_of(options));
  ASSERT_EQ(report.notices().size(), 1u);
  EXPECT_EQ(notice_text(report.notices()[0]), "d.dsk: no such file");
  // One comparison covers both failed requests: neither by name nor by slot may a byte of the
  // image change.
  EXPECT_EQ(bytes_of(image.disk()), before);
}

// The choices are checked with the names the front end gives them.
TEST(Attr, RequestNamesTheFrontEndsFields) {
  AttrOptions options;
  options.names = {"A"};
  Result<AttrRequest> none = attr_request(options);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.failure().message,
            "nothing to change: give --hidden, --visible, --protected or --unprotected");
  // The names are in the order of the fields: hidden, visible, is_protected, unprotected.
  options.called = {"hide", "show", "lock", "unlock"};
  // Only the second pair clashes here, yet the message expected below names both.
  options.is_protected = options.unprotected = true;
  Result<AttrRequest> both = attr_request(options);
  ASSERT_FALSE(both);
  EXPECT_EQ(both.failure().message, "hide and show, or lock and unlock, contradict");
  // The choices are valid again, so the failure can come only from the name: \x4 has one hex digit
  // where \xHH needs two.
  options.unprotected = false;
  options.names = {"A\\x4"};
  EXPECT_FALSE(attr_request(options));
}

}  // namespace
