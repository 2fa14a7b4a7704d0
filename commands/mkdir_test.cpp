// mkdir's core: a directory made at the top or inside another, or refused with the image kept.
#include "commands/mkdir.h"

#include <gtest/gtest.h>

#include "fs/file_info.h"
#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

namespace {

// Sends typed paths through mkdir_request and command_mkdir, then looks at the resulting entries
// or at the image's bytes. The bytes are copied here, so a snapshot taken before a command stays
// as it was when the image changes.
Bytes bytes_of(DiskImage& disk) {
  auto bytes = image_bytes(disk);
  return {bytes.begin(), bytes.end()};
}

Report made(FixtureImage& image, const std::string& path) {
  Result<MkdirRequest> request = mkdir_request({path});
  EXPECT_TRUE(request) << request.failure().message;
  return command_mkdir(image.disk(), "d.dsk", *request);
}

TEST(Mkdir, MakesADirectoryInsideAnother) {
  FixtureImage image;
  ASSERT_TRUE(made(image, "GAMES").ok());
  // The escape \x41 is the byte A, so the name stored is OLDA, made inside the GAMES of the line
  // before.
  ASSERT_TRUE(made(image, "GAMES/OLD\\x41").ok());
  std::vector<FileInfo> inner = find_files(image.disk(), "GAMES/OLDA");
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0].type, kTypeDirectory);
  EXPECT_EQ(inner[0].parent, find_files(image.disk(), "GAMES")[0].index);
}

TEST(Mkdir, ARefusalNamesThePathAndLeavesTheImage) {
  struct Case {
    std::uint8_t kind;
    std::string path, line;
  };
  const Case cases[] = {
      {0, "NONE/SUB", "d.dsk: NONE: no such directory"},
      {0, "GAMES", "d.dsk: GAMES: "},        // taken
      {0, "FILE/SUB", "d.dsk: FILE: no such directory"},  // a file, not a directory
      {255, "NEW", "d.dsk: NEW: "},          // a disk that only SAMDOS reads
  };
  for (const Case& c : cases) {
    FixtureImage image;
    image.store("FILE", pattern_bytes(10, 1));
    ASSERT_TRUE(made(image, "GAMES").ok());
    // The kind changes only after FILE and GAMES are stored, because kind 255 refuses a new
    // directory. The snapshot follows, so this change is not counted against the command.
    if (c.kind != 0) image.set_kind(c.kind);
    Bytes before = bytes_of(image.disk());
    Report report = made(image, c.path);
    EXPECT_EQ(report.outcome(), Outcome::kFailed) << c.path;
    ASSERT_EQ(report.notices().size(), 1u) << c.path;
    // Only the start is compared: the lines for GAMES and NEW stop before the reason.
    EXPECT_TRUE(notice_text(report.notices()[0]).starts_with(c.line))
        << notice_text(report.notices()[0]);
    EXPECT_EQ(bytes_of(image.disk()), before) << c.path;
  }
}

TEST(Mkdir, RequestRefusesANameNoFileCanTake) {
  // The first two leave an empty last name, ELEVEN_LONG has 11 bytes, and \xZ1 is no hex escape.
  for (const char* path : {"", "DIR/", "A*", "ELEVEN_LONG", "DIR/A?", "A\\xZ1"})
    EXPECT_FALSE(mkdir_request({path})) << path;
  Result<MkdirRequest> request = mkdir_request({"A/B/C"});
  ASSERT_TRUE(request);
  EXPECT_EQ(request->directory, "A/B");
}

}  // namespace
