// A record of a hard-disk image written by the built program (convert -f DISK card.hdf:3) that
// is killed (SIGKILL) at random moments: the image is never changed outside the record, the
// record is one whole disk or the other whenever no journal is left, and the next command that
// opens the image leaves it one whole disk or the other, says what it did, and removes the
// journal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "image/hard_disk.h"
#include "tests/support/bytes_file.h"
#include "tests/support/program_runner.h"
#include "tests/support/record_contents.h"
#include "tests/support/test_support.h"

namespace {

constexpr std::uint32_t kRecord = 3;

// Which of the two disks record 3 holds (0 or 1), 2 for the empty one it was made with, or -1
// for anything else: a mix.
int state_of(const Bytes& card, const HardDiskLayout& layout, const Bytes& made) {
  BytesFile file(card);
  Bytes record(kImageSize);
  if (!read_record(file, layout, kRecord, 0, record)) return -1;
  for (int which = 0; which < 2; ++which)
    if (record == record_contents(kRecord, which)) return which;
  return record == made ? 2 : -1;
}

bool same_outside_record(const Bytes& card, const Bytes& made, const HardDiskLayout& layout) {
  if (card.size() != made.size()) return false;
  std::uint64_t from = layout.record_offset(kRecord);
  for (std::size_t i = 0; i < card.size(); ++i)
    if ((i < from || i >= from + kImageSize) && card[i] != made[i]) return false;
  return true;
}

TEST(HardDiskKill, AKilledChangeOfARecordLeavesOneDiskOrTheOtherOnceTheImageIsOpenedAgain) {
  TempDir dir;
  const std::string cwd = dir.path().string();
  ASSERT_EQ(run_command({"new", "--size", "4M", "--swapped", "card.hdf"}, "", cwd).exit_code, 0);
  write_file(dir.file("a.mgt"), record_contents(kRecord, 0));
  write_file(dir.file("b.mgt"), record_contents(kRecord, 1));
  const Bytes made_card = read_file(dir.file("card.hdf"));
  BytesFile made_file(made_card);
  Result<HardDiskLayout> recognised = recognise_hard_disk(made_file);
  ASSERT_TRUE(recognised);
  const HardDiskLayout layout = *recognised;
  Bytes made_record(kImageSize);
  ASSERT_TRUE(read_record(made_file, layout, kRecord, 0, made_record));
  const std::string journal = dir.file("card.hdf.dskutil-journal");

  auto change = [](int which) {
    return std::vector<std::string>{"convert", "-f", which == 0 ? "a.mgt" : "b.mgt",
                                    "card.hdf:" + std::to_string(kRecord)};
  };
  auto started = std::chrono::steady_clock::now();
  ProgramRun whole = run_command(change(0), "", cwd);
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  ASSERT_EQ(state_of(read_file(dir.file("card.hdf")), layout, made_record), 0);

  std::mt19937 random(39);
  // Half the kills come at any moment of the run; the other half soon after the journal
  // appears, within the change's own writing, which is a sliver of the run where the program
  // takes long to start (a Windows program under wine).
  const double whole_run = static_cast<double>(took.count());
  std::uniform_real_distribution<double> any_moment(0.02 * whole_run, 1.1 * whole_run),
      while_writing(0.0, 1.0);
  auto journal_begun = [&] { return file_exists(journal); };
  const bool windows = testing_windows_build();
  const int least = windows ? 16 : 40, most = windows ? 60 : 160, wanted = windows ? 3 : 8;
  int runs = 0, killed = 0, journal_left = 0, undone = 0, dropped = 0;
  for (; runs < most && (runs < least || journal_left < wanted); ++runs) {
    SCOPED_TRACE(runs);
    int before = state_of(read_file(dir.file("card.hdf")), layout, made_record);
    ASSERT_NE(before, -1);
    int next = before == 0 ? 1 : 0;
    if (runs % 2 == 0) {
      auto at = std::chrono::microseconds(static_cast<long>(any_moment(random)));
      killed += run_command_killed_after(change(next), cwd, at);
    } else {
      // Most of them very soon: the journal may stand for less than a millisecond.
      double share = while_writing(random);
      auto at = std::chrono::microseconds(static_cast<long>(0.25 * whole_run * share * share * share));
      killed += run_command_killed_after_moment(change(next), cwd, journal_begun, at);
    }
    Bytes after = read_file(dir.file("card.hdf"));
    ASSERT_TRUE(same_outside_record(after, made_card, layout)) << "bytes outside the record changed";
    bool left = file_exists(journal);
    journal_left += left;
    if (!left) {
      int state = state_of(after, layout, made_record);
      ASSERT_TRUE(state == before || state == next) << "no journal, and the record is a mix";
    }
    // The next command finishes with what the killed one left.
    ProgramRun opened = run_command({"info", "card.hdf"}, "", cwd);
    ASSERT_EQ(opened.exit_code, 0) << opened.err;
    bool said_undone = opened.err.find("stopped part-way is undone") != std::string::npos;
    bool said_dropped = opened.err.find("before it wrote anything") != std::string::npos;
    undone += said_undone;
    dropped += said_dropped;
    EXPECT_EQ(said_undone || said_dropped, left) << opened.err;
    EXPECT_FALSE(file_exists(journal));
    Bytes recovered = read_file(dir.file("card.hdf"));
    ASSERT_TRUE(same_outside_record(recovered, made_card, layout));
    int state = state_of(recovered, layout, made_record);
    ASSERT_TRUE(state == before || state == next) << "the record is a mix after the next command";
    // A change undone is the disk as it was.
    if (said_undone) {
      EXPECT_EQ(state, before);
    }
    // The lock file of a killed Windows command may be seen until its handle is closed.
    std::set<std::string> names = names_in(dir);
    names.erase("card.hdf.lock");
    EXPECT_EQ(names, (std::set<std::string>{"a.mgt", "b.mgt", "card.hdf"}));
  }
  EXPECT_GT(killed, 0);
  EXPECT_GT(journal_left, 0) << "no kill came while a change was under way";
  std::printf("%d of %d killed, %d with a journal left (%d undone, %d dropped)\n", killed, runs,
              journal_left, undone, dropped);
}

}  // namespace
