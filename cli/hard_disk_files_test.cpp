// Hard-disk images opened for a command over a host file: a record read as an image, written
// back in place with its name, and a change stopped part-way undone by the next open.
#include "cli/hard_disk_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/test_support.h"

namespace {

// Makes a formatted drive from the ranges that new_hard_disk returns, placed in a file of the full
// size. The first test checks that it has six records, so records 2, 3 and 4 used below all exist.
std::string new_card(const TempDir& dir) {
  std::string path = dir.file("card.hdf");
  Result<NewHardDisk> made = new_hard_disk({8192, HardDiskContainer::kHdf, kHdfRevision11, true});
  EXPECT_TRUE(made);
  std::vector<PlacedBytes> placed;
  for (const ByteChange& change : made->bytes) placed.push_back({change.offset, change.bytes});
  EXPECT_TRUE(write_sparse_file(path, made->file_size, placed));
  return path;
}

// A function that returns a value cannot use ASSERT, so a failed open is recorded with EXPECT and
// the image comes back unfilled, which leaves the caller's comparison to fail as well.
Bytes read_record_image(OpenHardDisk& disk, std::uint32_t record) {
  ImageReader reader;
  Bytes image(kImageSize);
  Status opened = disk.open_record(reader, record);
  EXPECT_TRUE(opened) << opened.failure().message;
  if (!opened) return image;
  EXPECT_TRUE(reader.read_whole(std::span<std::uint8_t, kImageSize>(image.data(), kImageSize)));
  return image;
}

using ImageSpan = std::span<const std::uint8_t, kImageSize>;

TEST(OpenHardDisk, ARecordIsReadAsAnImageAndWrittenBackInPlace) {
  TempDir dir;
  std::string path = new_card(dir);
  write_file(dir.file("floppy.dsk"), Bytes(kImageSize, 0));
  EXPECT_TRUE(is_hard_disk_file(path));
  EXPECT_FALSE(is_hard_disk_file(dir.file("floppy.dsk")));
  EXPECT_FALSE(is_hard_disk_file(dir.file("missing.hdf")));
  struct stat was;
  // The inode number is kept for the end of the test: a write that put a new file under the old
  // name would change it, a write in place does not.
  ASSERT_EQ(stat(path.c_str(), &was), 0);
  Bytes after = pattern_bytes(kImageSize, 4);
  std::memcpy(after.data() + 232, "BDOS", 4);  // still formatted, so that it reads as a disk
  {
    // The block destroys this first open before the image is opened again, so the name and bytes
    // checked afterwards come from the file and not from anything the object kept.
    Result<std::unique_ptr<OpenHardDisk>> disk = OpenHardDisk::open(path);
    ASSERT_TRUE(disk) << disk.failure().message;
    EXPECT_EQ((*disk)->recovered(), JournalRecovery::kNone);
    EXPECT_EQ((*disk)->layout().records, 6u);
    Bytes before = read_record_image(**disk, 2);
    EXPECT_EQ(std::string(before.begin() + 232, before.begin() + 236), "BDOS");
    ASSERT_TRUE((*disk)->write_record(2, ImageSpan(before.data(), kImageSize),
                                      ImageSpan(after.data(), kImageSize), "GAMES"));
  }
  Result<std::unique_ptr<OpenHardDisk>> again = OpenHardDisk::open(path);
  ASSERT_TRUE(again);
  // The name was written as GAMES and is looked up as games, so this also checks that letter case
  // does not matter.
  Result<std::uint32_t> named = (*again)->record_number("games");
  ASSERT_TRUE(named);
  EXPECT_EQ(*named, 2u);
  EXPECT_EQ(read_record_image(**again, 2), after);
  struct stat is;
  ASSERT_EQ(stat(path.c_str(), &is), 0);
  EXPECT_EQ(is.st_ino, was.st_ino);
  // No journal or temporary file may stay beside the image once the change is complete.
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"card.hdf", "floppy.dsk"}));
  // An unformatted record is not opened as a disk unless asked.
  Bytes blank(kImageSize, 0), record(kImageSize);
  ASSERT_TRUE(read_record((*again)->file(), (*again)->layout(), 3, 0, record));
  ASSERT_TRUE((*again)->write_record(3, ImageSpan(record.data(), kImageSize),
                                     ImageSpan(blank.data(), kImageSize), std::nullopt));
  ImageReader reader;
  Status refused = (*again)->open_record(reader, 3);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.failure().reason_as<HardDiskReason>(), HardDiskReason::kUnformatted);
  EXPECT_TRUE((*again)->open_record(reader, 3, true));
}

// Ends the process as soon as one range is in place. _exit runs no destructors, so nothing gets
// the chance to tidy up the journal.
void stop_after_first_range(JournalStep step) {
  if (step == JournalStep::kRangeWritten) _exit(0);
}

TEST(OpenHardDisk, TheNextOpenUndoesAChangeStoppedPartWay) {
  TempDir dir;
  std::string path = new_card(dir);
  const Bytes card = read_file(path);
  // The write is cut short in a child process, so that the test itself lives on to open the image
  // afterwards.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Result<std::unique_ptr<OpenHardDisk>> disk = OpenHardDisk::open(path);
    if (!disk) _exit(2);
    Bytes before(kImageSize), after = pattern_bytes(kImageSize, 8);
    if (!read_record((*disk)->file(), (*disk)->layout(), 4, 0, before)) _exit(3);
    set_journal_step_hook(stop_after_first_range);
    (void)(*disk)->write_record(4, ImageSpan(before.data(), kImageSize),
                                ImageSpan(after.data(), kImageSize), "NEVER");
    // Reached only if the write returned without the hook stopping it. Each exit code tells the
    // parent how far the child came: 2 for a failed open, 3 for a failed read, 4 for this, and 0
    // from the hook.
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // The file must differ here, or the undo checked below would have had nothing to undo.
  EXPECT_NE(read_file(path), card);
  Result<std::unique_ptr<OpenHardDisk>> disk = OpenHardDisk::open(path);
  ASSERT_TRUE(disk) << disk.failure().message;
  EXPECT_EQ((*disk)->recovered(), JournalRecovery::kUndone);
  EXPECT_EQ(read_file(path), card);
  EXPECT_EQ(names_in(dir), std::set<std::string>{"card.hdf"});
}

}  // namespace
