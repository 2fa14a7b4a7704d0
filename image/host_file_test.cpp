// Safe replacement of host files when a write fails part-way.
#include "image/host_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "image/image_commands.h"
#include "tests/test_support.h"

namespace {

// The write function of these tests writes at most write_limit bytes, as a disk that fills up
// or fails part-way through a transfer would.
std::size_t write_limit = 0;

// The limit holds for each call, not for a running total. The short count returned is the only
// sign of failure, so the code under test has to compare it with the size it asked for.
std::size_t write_up_to_limit(const std::uint8_t* data, std::size_t size, std::FILE* file) {
  return std::fwrite(data, 1, std::min(size, write_limit), file);
}

// Swaps the write function for the length of a scope. The limit is a shared global that the
// destructor leaves as it is, so use one guard at a time.
class FailingWrites {
 public:
  explicit FailingWrites(std::size_t limit) : before_(set_write_function(write_up_to_limit)) {
    write_limit = limit;
  }
  ~FailingWrites() { set_write_function(before_); }
  // A copy would put the earlier write function back a second time, perhaps after another guard
  // had been set.
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;

 private:
  WriteFunction before_;
};

// A set makes the comparison independent of the order in which the folder is listed; a leftover
// temporary shows up as an extra name.
std::set<std::string> names_in(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(dir.path()))
    names.insert(item.path().filename().string());
  return names;
}

// False when either the open or the commit fails. The output is destroyed on return, so callers
// look at the folder after its cleanup.
bool write_whole(const std::string& path, const Bytes& data) {
  std::optional<OutputFile> output = open_output_file(path);
  return output && commit_output_file(*output, data);
}

TEST(CommitOutputFile, WriteFailingPartWayLeavesTheOldFileWholeAndNoTemporary) {
  const Bytes old_contents = pattern_bytes(kImageSize, 1);
  const Bytes new_contents = pattern_bytes(kImageSize, 2);
  // From nothing written to one byte short of the whole image.
  for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, kImageSize - 1}) {
    TempDir dir;
    write_file(dir.file("old.dsk"), old_contents);
    {
      FailingWrites failing(limit);
      EXPECT_FALSE(write_whole(dir.file("old.dsk"), new_contents)) << limit;
      // No file has this name yet, so the failed write must not leave one.
      EXPECT_FALSE(write_whole(dir.file("new.dsk"), new_contents)) << limit;
    }
    EXPECT_EQ(read_file(dir.file("old.dsk")), old_contents) << limit;
    EXPECT_EQ(names_in(dir), std::set<std::string>{"old.dsk"}) << limit;
  }
}

TEST(CommitOutputFile, OutputNeverCommittedLeavesNothingBehind) {
  TempDir dir;
  write_file(dir.file("old.dsk"), std::string("old"));
  {
    std::optional<OutputFile> replacing = open_output_file(dir.file("old.dsk"));
    std::optional<OutputFile> creating = open_output_file(dir.file("new.dsk"));
    ASSERT_TRUE(replacing && creating);
  }
  EXPECT_EQ(read_file(dir.file("old.dsk")), Bytes({'o', 'l', 'd'}));
  EXPECT_EQ(names_in(dir), std::set<std::string>{"old.dsk"});
}

TEST(CommitOutputFile, NameAsLongAsTheFolderAllowsIsStillReplacedSafely) {
  TempDir dir;
  // A suffix such as .1234-0.tmp (11 characters) would make 261, past the 255 that common file
  // systems allow in a name.
  const std::string name(250, 'n');
  const Bytes contents = pattern_bytes(1000, 3);
  ASSERT_TRUE(write_whole(dir.file(name), contents));
  ASSERT_TRUE(write_whole(dir.file(name), pattern_bytes(1000, 4)));
  EXPECT_EQ(read_file(dir.file(name)), pattern_bytes(1000, 4));
  {
    FailingWrites failing(10);
    EXPECT_FALSE(write_whole(dir.file(name), contents));
  }
  EXPECT_EQ(read_file(dir.file(name)), pattern_bytes(1000, 4));
  EXPECT_EQ(names_in(dir), std::set<std::string>{name});
}

TEST(CmdWrite, WriteFailingPartWayReportsAndKeepsUnsaved) {
  TempDir dir;
  const Bytes old_contents = pattern_bytes(kImageSize, 5);
  write_file(dir.file("old.dsk"), old_contents);
  DiskImage disk;
  ASSERT_TRUE(allocate_image(disk));
  // Set beforehand, so that a failed write that cleared the flag would be noticed.
  disk.loaded = disk.unsaved = true;
  Console con = memory_console(dir.file("old.dsk") + "\n");
  {
    FailingWrites failing(kImageSize / 2);
    cmd_write(disk, con);
  }
  // The typed name is input and is not captured, so the error follows the prompt directly.
  EXPECT_EQ(con.captured, "Save file as:Sorry, there has been a disk write error\n");
  EXPECT_TRUE(disk.unsaved);
  EXPECT_EQ(read_file(dir.file("old.dsk")), old_contents);
  EXPECT_EQ(names_in(dir), std::set<std::string>{"old.dsk"});
}

}  // namespace
