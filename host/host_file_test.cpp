// Safe replacement of host files when a write fails part-way.
#include "host/host_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>

#include "tests/support/host_fakes.h"
#include "tests/support/test_support.h"

namespace {

// The size of a whole disk image file, the size of the host files these tests write.
constexpr std::size_t kDiskFileSize = 819200;

// The output is a local, so it is destroyed on return: the callers look at the folder only after
// the commit has succeeded or the unfinished output has been dropped. A failed open short-circuits
// to false.
bool write_whole(const std::string& path, const Bytes& data) {
  Result<OutputFile> output = open_output_file(path);
  return output && commit_output_file(*output, data);
}

TEST(CommitOutputFile, WriteFailingPartWayLeavesTheOldFileWholeAndNoTemporary) {
  // Both patterns have the same length, so only a comparison of the bytes can tell an untouched
  // file from one partly overwritten.
  const Bytes old_contents = pattern_bytes(kDiskFileSize, 1);
  const Bytes new_contents = pattern_bytes(kDiskFileSize, 2);
  // Each limit is below the file's size, the last by one byte (819199 of 819200), so no write can
  // complete.
  for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, kDiskFileSize - 1}) {
    // A new folder for each limit keeps what one round leaves behind out of the next round's
    // listing.
    TempDir dir;
    write_file(dir.file("old.dsk"), old_contents);
    {
      // The scope confines the failures to the two writes; the setup before it and the checks
      // after it run normally.
      FailingWrites failing(limit);
      EXPECT_FALSE(write_whole(dir.file("old.dsk"), new_contents)) << limit;
      EXPECT_FALSE(write_whole(dir.file("new.dsk"), new_contents)) << limit;
    }
    EXPECT_EQ(read_file(dir.file("old.dsk")), old_contents) << limit;
    // Comparing the whole set of names catches a leftover temporary and a partly made new.dsk
    // alike.
    EXPECT_EQ(names_in(dir), std::set<std::string>{"old.dsk"}) << limit;
  }
}

TEST(CommitOutputFile, OutputNeverCommittedLeavesNothingBehind) {
  TempDir dir;
  write_file(dir.file("old.dsk"), std::string("old"));
  {
    // One output would replace a file and the other create one; both are destroyed uncommitted at
    // the end of this block, before the folder is examined.
    Result<OutputFile> replacing = open_output_file(dir.file("old.dsk"));
    Result<OutputFile> creating = open_output_file(dir.file("new.dsk"));
    ASSERT_TRUE(replacing && creating);
  }
  EXPECT_EQ(read_file(dir.file("old.dsk")), Bytes({'o', 'l', 'd'}));
  EXPECT_EQ(names_in(dir), std::set<std::string>{"old.dsk"});
}

TEST(CommitOutputFile, NameAsLongAsTheFolderAllowsIsStillReplacedSafely) {
  TempDir dir;
  // Common file systems allow 255 characters in a name, so 250 leave hardly any room for a
  // temporary's suffix.
  const std::string name(250, 'n');
  const Bytes contents = pattern_bytes(1000, 3);
  ASSERT_TRUE(write_whole(dir.file(name), contents));
  // The first write created the file; this one has to replace it, and its different pattern shows
  // that it did.
  ASSERT_TRUE(write_whole(dir.file(name), pattern_bytes(1000, 4)));
  EXPECT_EQ(read_file(dir.file(name)), pattern_bytes(1000, 4));
  {
    FailingWrites failing(10);
    EXPECT_FALSE(write_whole(dir.file(name), contents));
  }
  EXPECT_EQ(read_file(dir.file(name)), pattern_bytes(1000, 4));
  EXPECT_EQ(names_in(dir), std::set<std::string>{name});
}

TEST(ReadRange, ReadsExactlyTheRangeAskedForWhereverTheFileWasReadBefore) {
  TempDir dir;
  const Bytes contents = pattern_bytes(kDiskFileSize, 5);
  write_file(dir.file("image.dsk"), contents);
  Result<RangeFile> input = open_regular_file(dir.file("image.dsk"));
  ASSERT_TRUE(input);
  EXPECT_EQ(input->length, kDiskFileSize);
  struct Range {
    std::uint64_t offset;
    std::size_t size;
  };
  // Out of order, overlapping, at both ends.
  for (Range range : {Range{0, kDiskFileSize}, Range{40960, 512}, Range{0, 5120}, Range{kDiskFileSize - 5120, 5120},
                      Range{10240, 1}, Range{0, kDiskFileSize}, Range{20480, 0}}) {
    // The filler makes bytes that the read left untouched show up as differences from the file's
    // pattern.
    Bytes got(range.size, 0xEE);
    // All ranges go through the one open input, so a read that relied on the position left by the
    // previous one would return the wrong bytes. The last range is empty and must still succeed.
    ASSERT_TRUE(read_range(*input, range.offset, got)) << range.offset;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), contents.begin() + range.offset))
        << range.offset;
  }
}

TEST(ReadRange, RangeBeyondTheEndOfTheFileFails) {
  TempDir dir;
  write_file(dir.file("short.dsk"), pattern_bytes(6000, 6));
  Result<RangeFile> input = open_regular_file(dir.file("short.dsk"));
  ASSERT_TRUE(input);
  Bytes got(5120);
  EXPECT_TRUE(read_range(*input, 0, got));
  // A short read counts as failure: 5120 + 5120 is 10240, past the 6000 bytes present.
  EXPECT_FALSE(read_range(*input, 5120, got)) << "only 880 bytes are there";
  EXPECT_FALSE(read_range(*input, 6000, got));
  // 2^63 is one more than a signed 64-bit offset can hold, so converting it unchecked would give a
  // negative position.
  EXPECT_FALSE(read_range(*input, std::uint64_t{1} << 63, got));
  // Adding 5120 to this largest offset wraps round to 5119, which would pass a bounds check made
  // on the sum.
  EXPECT_FALSE(read_range(*input, ~std::uint64_t{0}, got));
}

// The one reader of whole host files (put and pack): the file, or which rule refused it, checked
// before a byte is read.
TEST(ReadHostFile, GivesTheWholeFileOrTheReasonItCannot) {
  TempDir dir;
  write_file(dir.file("four"), Bytes{1, 2, 3, 4});
  write_file(dir.file("empty"), Bytes{});
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    const char* name;
    // The limit is inclusive: four bytes pass with 4 and are refused with 3.
    std::uint64_t most;
    HostReason reason;  // kNone: read
    // For a file that is too large, the message is its actual length, not the limit.
    const char* message;
  };
  const Case cases[] = {
      {"four", 4, HostReason::kNone, ""},
      {"empty", 4, HostReason::kNone, ""},
      {"four", 3, HostReason::kTooLarge, "4"},
      {"none", 4, HostReason::kCannotOpen, "No such file or directory"},
      {"folder", 4, HostReason::kNotRegular, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of at most " + std::to_string(c.most));
    Result<std::vector<std::uint8_t>> data = read_host_file(dir.file(c.name), c.most);
    if (c.reason == HostReason::kNone) {
      ASSERT_TRUE(data) << data.failure().message;
      EXPECT_EQ(*data, read_file(dir.file(c.name)));
      continue;
    }
    ASSERT_FALSE(data);
    EXPECT_EQ(data.failure().reason_as<HostReason>(), c.reason);
    EXPECT_EQ(data.failure().message, c.message);
  }
}

// A refusal says which one it is and carries the system's error with its text.
TEST(OpenOutputFile, ARefusalCarriesTheReasonAndTheSystemsError) {
  TempDir dir;
  // The folder "missing" is never made, so the open itself fails, before any data is given.
  Result<OutputFile> output = open_output_file(dir.file("missing/new.dsk"));
  ASSERT_FALSE(output);
  EXPECT_EQ(output.failure().reason_as<HostReason>(), HostReason::kCannotWrite);
  EXPECT_EQ(output.failure().system_error, ENOENT);
  EXPECT_EQ(output.failure().message, host_error_text(ENOENT));
  EXPECT_EQ(host_error_text(0), "unknown error");
}

}  // namespace

namespace {

// A file written in parts: the old contents stay until the commit puts the whole in place.
TEST(HostFile, appended_parts_replace_the_file_only_at_the_commit) {
  TempDir dir;
  std::string path = dir.file("out.csv");
  write_file(path, std::string("old"));
  Result<OutputFile> output = open_output_file(path);
  ASSERT_TRUE(output);
  const std::string parts[] = {"image,path\n", "a.dsk,A\n", "b.dsk,B\n"};
  for (const std::string& part : parts) {
    ASSERT_TRUE(append_output_file(
        *output, {reinterpret_cast<const std::uint8_t*>(part.data()), part.size()}));
    EXPECT_EQ(read_file(path), Bytes({'o', 'l', 'd'}));
  }
  // The commit takes a last piece of data; here it is empty, so the file's contents come from the
  // appended parts alone.
  ASSERT_TRUE(commit_output_file(*output, {}));
  std::string whole = parts[0] + parts[1] + parts[2];
  EXPECT_EQ(read_file(path), Bytes(whole.begin(), whole.end()));
}

}  // namespace
