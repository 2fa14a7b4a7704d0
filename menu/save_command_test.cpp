// S on scripted input: refusals change nothing and ask nothing more.
#include "menu/save_command.h"

#include <gtest/gtest.h>

#include <functional>

#include "fs/allocation.h"
#include "fs/file_data.h"
#include "tests/support/fixture_image.h"

namespace {

// A host file as the S command meets it once opened.
struct OpenHost {
  // Declared ahead of input and so destroyed after it: the open host file is let go while its
  // folder object still exists.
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
  // The first case claims 1000 bytes for a file that holds 100, so the read comes up 900 short.
  const Case cases[] = {
      {"the host file delivers less than its length",
       [](FixtureImage&, InputFile& input) { input.length = 1000; },
       "Sorry, there has been a disk read error\n"},
      {"the host file has no length",
       [](FixtureImage&, InputFile& input) { input.length.reset(); },
       "Sorry, there has been a disk read error\n"},
      {"a full directory is reported before a missing length",
       [](FixtureImage& image, InputFile& input) {
         // Eighty entries leave no free slot, and the length is taken away as well, so two
         // refusals apply and the message shows which check runs first.
         for (int i = 0; i < 80; ++i) image.add_entry(i, 19, "F", 1, 1);
         input.length.reset();
       },
       "Sorry, Directory full on dsk\n"},
      {"no free sector",
       [](FixtureImage& image, InputFile&) { std::ranges::fill(entry_map(image.slot(5)), 0xFF); },
       "Sorry, Not enough space on dsk\n"},
  };
  for (const Case& c : cases) {
    // Run with the flag both ways, since a refusal that sets it or one that clears it could pass
    // unseen with a single starting value.
    for (bool unsaved : {false, true}) {
      OpenHost host(100);
      FixtureImage image;
      image.disk().unsaved = unsaved;
      c.prepare(image, *host.input);
      // Taken after prepare, so that the entries or map bits it put in count as the starting
      // state.
      Bytes before = image.bytes();
      // A name lies ready in the input: had the command prompted, it would have read it and moved
      // in_memory_pos off 0.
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
  // Input that ends at once and input of two blank lines come to the same: the prompt is printed
  // once, blank lines bring no second one, and the end of the input stops the store.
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

// The free sectors a store takes may hold an erased file's bytes, which undelete can still
// bring back: a store that does not happen puts every one of them back, and one that does
// changes no sector but its own.
TEST(SaveHostFile, TheSectorsAStoreTakesKeepTheirBytesUnlessItHappens) {
  // Fills the image from track 4 sector 1 to its end with a pattern and leaves the directory
  // before it alone, so those sectors still count as free. The even sectors of three tracks, 15 in
  // all, are then zeroed. A file of 20000 bytes needs 40 sectors of 512 bytes, so a store has to
  // overwrite old bytes too, whichever sectors it takes.
  auto with_old_bytes = [] {
    FixtureImage image;
    Bytes old = pattern_bytes(kImageSize, 3);
    std::copy(old.begin() + static_cast<std::ptrdiff_t>(sector_position(4, 1)), old.end(),
              image.disk().bytes.get() + sector_position(4, 1));
    // Every other sector of tracks 4 to 6 all zero, as a mixed disk has them.
    for (TrackNumber track = 4; track <= 6; ++track)
      for (SectorNumber sector = 2; sector <= kSectorsPerTrack; sector += 2)
        std::ranges::fill(sector_bytes(image.disk(), track, sector), 0);
    return image;
  };
  struct Case {
    const char* name;
    std::size_t length;  // what the host file's length says; it holds 20000 bytes
    const char* keys;
  };
  // The first case claims 60000 bytes of a file that holds 20000; in the second the data is whole
  // and the input ends at the name prompt.
  for (const Case& c : {Case{"a short read", 60000, "NAME\n"}, Case{"the input ends at the name", 20000, ""}}) {
    OpenHost host(20000);
    FixtureImage image = with_old_bytes();
    Bytes before = image.bytes();
    host.input->length = c.length;
    Console con = memory_console(c.keys);
    save_host_file(image.disk(), con, *host.input);
    EXPECT_TRUE(image.bytes() == before) << c.name;
  }
  OpenHost host(20000);
  FixtureImage image = with_old_bytes();
  Bytes before = image.bytes();
  Console con = memory_console("NAME\n");
  save_host_file(image.disk(), con, *host.input);
  ASSERT_NE(con.captured.find("OK"), std::string::npos) << con.captured;
  std::optional<int> slot = find_slot_by_name(image.disk(), *padded_name("NAME"));
  ASSERT_TRUE(slot);
  EntryView entry = directory_slot(image.disk(), *slot);
  EXPECT_EQ(read_file_data(image.disk(), entry), pattern_bytes(20000, 7));
  std::optional<ChainWalk> chain = file_data_chain(image.disk(), entry);
  ASSERT_TRUE(chain);
  Bytes after = image.bytes();
  // Puts the earlier bytes back over the file's own sectors in the copy, so a difference found
  // below lies outside the chain.
  for (const auto& [track, sector] : chain->sectors) {
    std::size_t at = sector_position(track, sector);
    std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(at), kSectorSize,
                after.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // Beyond the directory, only the file's own sectors changed.
  EXPECT_TRUE(std::equal(after.begin() + static_cast<std::ptrdiff_t>(sector_position(4, 1)),
                         after.end(), before.begin() + static_cast<std::ptrdiff_t>(sector_position(4, 1))));
}

TEST(SaveIntoImage, WithoutAnImageAsksNothing) {
  FixtureImage image;
  image.disk().loaded = false;
  // Answers to both prompts are ready, so a prompt for either would show in the output and in the
  // read position.
  Console con = memory_console("host.bin\nNAME\n");
  cmd_save_into_image(image.disk(), con);
  EXPECT_EQ(con.captured, "");
  EXPECT_EQ(con.in_memory_pos, 0u);
  EXPECT_FALSE(image.disk().unsaved);
}

}  // namespace
