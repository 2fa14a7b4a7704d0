// Changes in place through the journal: made whole, stopped between any two steps and then
// recovered, and refused where they would not be safe.
#include "host/image_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "host/host_file.h"
#include "tests/support/test_support.h"

namespace {

constexpr std::size_t kImage = 64 * 1024;

struct Fixture {
  TempDir dir;
  std::string image = dir.file("card.hdf");
  Bytes before = pattern_bytes(kImage, 1);
  Bytes a = pattern_bytes(3000, 2), b = pattern_bytes(512, 3), c = pattern_bytes(100, 4);
  std::vector<PlacedBytes> changes = {{512, a}, {20000, b}, {kImage - 100, c}};
  Fixture() { write_file(image, before); }
  Bytes after() const {
    Bytes bytes = before;
    for (const PlacedBytes& change : changes)
      std::ranges::copy(change.bytes, bytes.begin() + static_cast<std::ptrdiff_t>(change.offset));
    return bytes;
  }
};

TEST(ImageJournal, AChangeIsWrittenInPlaceAndLeavesNoJournal) {
  Fixture f;
  ImageLock lock;
  ASSERT_TRUE(lock_image_file(f.image, lock));
  struct stat was;
  ASSERT_EQ(stat(f.image.c_str(), &was), 0);
  ASSERT_TRUE(change_image_in_place(f.image, lock, f.changes));
  EXPECT_EQ(read_file(f.image), f.after());
  EXPECT_EQ(names_in(f.dir), std::set<std::string>{"card.hdf"});
  struct stat now;
  ASSERT_EQ(stat(f.image.c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, was.st_ino) << "the image was replaced, not changed in place";
  Result<JournalRecovery> again = recover_image_journal(f.image, lock);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, JournalRecovery::kNone);
}

int steps_seen = 0;
int stop_after = 0;
void count_steps(JournalStep) { ++steps_seen; }
void stop_at_step(JournalStep) {
  if (++steps_seen == stop_after) _exit(0);
}

// Bytes that hold their contents already are not journalled or written: with none to write,
// no journal is made at all.
TEST(ImageJournal, BytesAlreadyThereAreNotWritten) {
  Fixture f;
  ImageLock lock;
  ASSERT_TRUE(lock_image_file(f.image, lock));
  std::vector<PlacedBytes> same = {{0, std::span(f.before).first(4096)}};
  JournalStepHook before = set_journal_step_hook(count_steps);
  steps_seen = 0;
  EXPECT_TRUE(change_image_in_place(f.image, lock, same));
  EXPECT_EQ(steps_seen, 0);
  set_journal_step_hook(before);
  EXPECT_EQ(read_file(f.image), f.before);
}

// A change stopped after each of its steps (the journal synced, each range written, the image
// synced, the journal removed): the next recovery leaves the image as it was before, or, once
// the journal is gone, as the change made it; never a mix, and the journal is gone after it.
TEST(ImageJournal, AChangeStoppedAfterAnyStepIsUndoneOrDone) {
  for (int stop = 1; stop <= 6; ++stop) {
    SCOPED_TRACE(stop);
    Fixture f;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ImageLock lock;
      if (!lock_image_file(f.image, lock)) _exit(2);
      steps_seen = 0;
      stop_after = stop;
      set_journal_step_hook(stop_at_step);
      _exit(change_image_in_place(f.image, lock, f.changes) ? 3 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Steps: journal synced (1), three ranges (2 to 4), image synced (5), journal removed (6).
    bool journal_left = stop < 6;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(file_exists(journal_path(f.image)), journal_left);
    Bytes stopped = read_file(f.image);
    if (stop == 1) {
      EXPECT_EQ(stopped, f.before);
    } else if (stop >= 5) {
      EXPECT_EQ(stopped, f.after());
    }

    ImageLock lock;
    ASSERT_TRUE(lock_image_file(f.image, lock));
    Result<JournalRecovery> recovered = recover_image_journal(f.image, lock);
    ASSERT_TRUE(recovered) << recovered.failure().message;
    EXPECT_EQ(*recovered, journal_left ? JournalRecovery::kUndone : JournalRecovery::kNone);
    EXPECT_EQ(read_file(f.image), journal_left ? f.before : f.after());
    EXPECT_EQ(names_in(f.dir), std::set<std::string>{"card.hdf"});
  }
}

// A journal cut short anywhere while it was written (the image not yet touched) is removed,
// and the image is left as it is.
TEST(ImageJournal, AJournalCutShortIsDroppedAndTheImageLeft) {
  Fixture f;
  std::string journal = journal_path(f.image);
  Bytes whole;
  {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ImageLock lock;
      if (!lock_image_file(f.image, lock)) _exit(2);
      steps_seen = 0;
      stop_after = 1;
      set_journal_step_hook(stop_at_step);
      _exit(change_image_in_place(f.image, lock, f.changes) ? 3 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    whole = read_file(journal);
  }
  ASSERT_EQ(whole.size(), 24 + 3 * 12 + f.a.size() + f.b.size() + f.c.size() + 4);
  EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + 8, "DSKJRNL1"));
  ImageLock lock;
  ASSERT_TRUE(lock_image_file(f.image, lock));
  for (std::size_t length : {std::size_t{0}, std::size_t{3}, std::size_t{8}, std::size_t{24},
                             std::size_t{40}, whole.size() / 2, whole.size() - 4, whole.size() - 1}) {
    SCOPED_TRACE(length);
    write_file(journal, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
    Bytes image = pattern_bytes(kImage, 9);  // what the image holds now, whatever the journal says
    write_file(f.image, image);
    Result<JournalRecovery> recovered = recover_image_journal(f.image, lock);
    ASSERT_TRUE(recovered) << recovered.failure().message;
    EXPECT_EQ(*recovered, JournalRecovery::kDropped);
    EXPECT_FALSE(file_exists(journal));
    EXPECT_EQ(read_file(f.image), image);
  }
}

// What recovery and a change will not touch: a file at the journal's name that this program
// did not write, a journal of an image of another length, and anything without the lock.
TEST(ImageJournal, WhatIsNotSafeIsRefusedAndLeft) {
  Fixture f;
  std::string journal = journal_path(f.image);
  std::optional<ImageLock> held(std::in_place);
  ASSERT_TRUE(lock_image_file(f.image, *held));

  write_file(journal, std::string("my own notes"));
  Result<JournalRecovery> foreign = recover_image_journal(f.image, *held);
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.failure().reason_as<JournalReason>(), JournalReason::kForeign);
  Status pending = change_image_in_place(f.image, *held, f.changes);
  ASSERT_FALSE(pending);
  EXPECT_EQ(pending.failure().reason_as<JournalReason>(), JournalReason::kPending);
  EXPECT_EQ(read_file(f.image), f.before);
  EXPECT_TRUE(file_exists(journal));
  std::filesystem::remove(journal);
  std::filesystem::create_directory(journal);
  EXPECT_EQ(recover_image_journal(f.image, *held).failure().reason_as<JournalReason>(),
            JournalReason::kForeign);
  std::filesystem::remove(journal);

  // A whole journal, then the image made longer behind the program's back.
  held.reset();  // the child takes the lock
  {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ImageLock child_lock;
      if (!lock_image_file(f.image, child_lock)) _exit(2);
      steps_seen = 0;
      stop_after = 2;
      set_journal_step_hook(stop_at_step);
      _exit(change_image_in_place(f.image, child_lock, f.changes) ? 3 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
  }
  held.emplace();
  ASSERT_TRUE(lock_image_file(f.image, *held));
  Bytes longer = read_file(f.image);
  longer.resize(kImage + 512);
  write_file(f.image, longer);
  Result<JournalRecovery> mismatch = recover_image_journal(f.image, *held);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.failure().reason_as<JournalReason>(), JournalReason::kMismatch);
  EXPECT_EQ(read_file(f.image), longer);
  EXPECT_TRUE(file_exists(journal));
  std::filesystem::remove(journal);

  ImageLock none;
  EXPECT_EQ(recover_image_journal(f.image, none).failure().reason_as<JournalReason>(),
            JournalReason::kNotLocked);
  EXPECT_EQ(change_image_in_place(f.image, none, f.changes).failure().reason_as<JournalReason>(),
            JournalReason::kNotLocked);
  write_file(f.image, f.before);
  Bytes one(10, 1);
  for (std::vector<PlacedBytes> bad :
       {std::vector<PlacedBytes>{{kImage - 5, one}}, std::vector<PlacedBytes>{{~0ull - 3, one}},
        std::vector<PlacedBytes>{{100, one}, {105, one}}}) {
    Status refused = change_image_in_place(f.image, *held, bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().reason_as<JournalReason>(), JournalReason::kOutsideImage);
  }
  EXPECT_EQ(read_file(f.image), f.before);
  EXPECT_EQ(names_in(f.dir), std::set<std::string>{"card.hdf"});
}

// The journal is not one of the temporary files that the clean-up after a stopped safe replace
// removes, which a command does when it takes the lock, before recovery reads the journal.
TEST(ImageJournal, TheCleanUpOfTemporaryFilesLeavesTheJournal) {
  Fixture f;
  std::string journal = journal_path(f.image);
  write_file(journal, std::string("DSKJRNL1"));
  ImageLock lock;
  ASSERT_TRUE(lock_image_file(f.image, lock));
  EXPECT_EQ(remove_stale_temporary_files(f.image, lock), 0);
  EXPECT_TRUE(file_exists(journal));
}

// An image named through a symbolic link has its journal beside the file the link leads to,
// where a command naming the file itself finds it.
TEST(ImageJournal, TheJournalLiesBesideTheLinkedFile) {
  Fixture f;
  std::filesystem::create_directory(f.dir.path() / "links");
  std::filesystem::create_symlink(f.image, f.dir.path() / "links" / "card.hdf");
  std::string linked = f.dir.file("links/card.hdf");
  EXPECT_EQ(journal_path(linked), journal_path(f.image));
  EXPECT_EQ(journal_path(f.image), std::filesystem::canonical(f.image).string() + ".dskutil-journal");
}

// A new file of any length costs only the bytes placed in it.
TEST(SparseFile, IsWrittenWithItsBytesPlacedAndNothingElse) {
  TempDir dir;
  std::string path = dir.file("new.hdf");
  write_file(path, std::string("an older file"));
  Bytes head = pattern_bytes(534, 1), mark = {'B', 'D', 'O', 'S'};
  constexpr std::uint64_t kSize = std::uint64_t{4} << 30;
  std::vector<PlacedBytes> bytes = {{0, head}, {kSize - 4, mark}};
  ASSERT_TRUE(write_sparse_file(path, kSize, bytes));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), kSize);
  EXPECT_LT(static_cast<std::uint64_t>(info.st_blocks) * 512, std::uint64_t{1} << 20);
  Result<RangeFile> input = open_regular_file(path);
  ASSERT_TRUE(input);
  Bytes got(534), tail(4), middle(4096);
  ASSERT_TRUE(read_range(*input, 0, got));
  ASSERT_TRUE(read_range(*input, kSize - 4, tail));
  ASSERT_TRUE(read_range(*input, kSize / 2, middle));
  EXPECT_EQ(got, head);
  EXPECT_EQ(tail, mark);
  EXPECT_EQ(middle, Bytes(4096, 0));
  EXPECT_EQ(names_in(dir), std::set<std::string>{"new.hdf"});
  EXPECT_FALSE(write_sparse_file(path, 100, std::vector<PlacedBytes>{{98, mark}}));
}

}  // namespace
