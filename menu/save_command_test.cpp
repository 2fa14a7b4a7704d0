// S on scripted input: refusals change nothing and ask nothing more.
#include "menu/save_command.h"

#include <gtest/gtest.h>

#include <functional>

#include "fs/allocation.h"
#include "tests/support/fixture_image.h"

namespace {

// A host file as the S command meets it once opened.
struct OpenHost {
  TempDir dir;
  std::optional<InputFile> input;
  explicit OpenHost(std::size_t size) {
    write_file(dir.file("host.bin"), pattern_bytes(size, 7));
    if (Result<InputFile> opened = open_input_file(dir.file("host.bin")))
      input.emplace(std::move(*opened));
  }
};

TEST(SaveHostFile, RefusalsChangeNothingAndAskNothingMore) {
  struct Case {
    const char* name;
    std::function<void(FixtureImage&, InputFile&)> prepare;
    const char* message;
  };
  const Case cases[] = {
      {"the host file delivers less than its length",
       [](FixtureImage&, InputFile& input) { input.length = 1000; },
       "Sorry, there has been a disk read error\n"},
      {"the host file has no length",
       [](FixtureImage&, InputFile& input) { input.length.reset(); },
       "Sorry, there has been a disk read error\n"},
      {"a full directory is reported before a missing length",
       [](FixtureImage& image, InputFile& input) {
         for (int i = 0; i < 80; ++i) image.add_entry(i, 19, "F", 1, 1);
         input.length.reset();
       },
       "Sorry, Directory full on dsk\n"},
      {"no free sector",
       [](FixtureImage& image, InputFile&) { std::ranges::fill(entry_map(image.slot(5)), 0xFF); },
       "Sorry, Not enough space on dsk\n"},
  };
  for (const Case& c : cases) {
    for (bool unsaved : {false, true}) {
      OpenHost host(100);
      FixtureImage image;
      image.disk().unsaved = unsaved;
      c.prepare(image, *host.input);
      Bytes before = image.bytes();
      Console con = memory_console("NAME\n");
      save_host_file(image.disk(), con, *host.input);
      EXPECT_EQ(con.captured, c.message) << c.name;
      EXPECT_EQ(con.in_memory_pos, 0u) << c.name;
      EXPECT_TRUE(image.bytes() == before) << c.name;
      EXPECT_EQ(image.disk().unsaved, unsaved) << c.name;
      EXPECT_TRUE(image.disk().loaded) << c.name;
    }
  }
}

TEST(SaveHostFile, InputEndingBeforeTheNameStoresNothing) {
  for (const char* input : {"", "\n\n"}) {
    OpenHost host(600);
    FixtureImage image;
    Bytes before = image.bytes();
    Console con = memory_console(input);
    save_host_file(image.disk(), con, *host.input);
    EXPECT_EQ(con.captured, "Save Filename:");
    EXPECT_TRUE(image.bytes() == before);
    EXPECT_FALSE(image.disk().unsaved);
  }
}

TEST(SaveIntoImage, WithoutAnImageAsksNothing) {
  FixtureImage image;
  image.disk().loaded = false;
  Console con = memory_console("host.bin\nNAME\n");
  cmd_save_into_image(image.disk(), con);
  EXPECT_EQ(con.captured, "");
  EXPECT_EQ(con.in_memory_pos, 0u);
  EXPECT_FALSE(image.disk().unsaved);
}

}  // namespace
