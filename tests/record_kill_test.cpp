// A record of a hard-disk image changed through the journal by a program that is killed
// (SIGKILL) at random moments: once the next run has opened the image, the record is always
// one whole contents or the other, its name in the list is that contents' name, nothing else
// of the image has changed, and no journal is left.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/image_journal.h"
#include "image/hard_disk.h"
#include "tests/support/bytes_file.h"
#include "tests/support/record_contents.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRecord = 3;

// The helper's command line: the native one, or the one RECORD_CHANGE_HELPER names, run by the
// command RECORD_CHANGE_EMULATOR names (the Windows build's, under wine), if set.
std::vector<std::string> helper_line(const std::vector<std::string>& args) {
  std::vector<std::string> line;
  if (const char* emulator = std::getenv("RECORD_CHANGE_EMULATOR")) line.push_back(emulator);
  const char* helper = std::getenv("RECORD_CHANGE_HELPER");
  line.push_back(helper != nullptr ? helper : RECORD_CHANGE_HELPER);
  line.insert(line.end(), args.begin(), args.end());
  return line;
}

// Starts the helper in the folder cwd, and kills it after `delay` unless it has ended; whether
// it was killed.
bool run_killed_after(const std::vector<std::string>& args, const std::string& cwd,
                      std::chrono::microseconds delay) {
  std::vector<std::string> line = helper_line(args);
  std::vector<char*> argv;
  for (std::string& part : line) argv.push_back(part.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) ADD_FAILURE() << "cannot start the helper";
  if (spawned != 0) return false;
  std::this_thread::sleep_for(delay);
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Runs the helper to its end in the folder cwd; what it printed (without carriage returns),
// and its exit status.
std::pair<std::string, int> run_helper(const std::vector<std::string>& args, const std::string& cwd) {
  std::string command = "cd '" + cwd + "' &&";
  for (const std::string& part : helper_line(args)) command += " '" + part + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  int status = pipe != nullptr ? pclose(pipe) : -1;
  std::erase(out, '\r');
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Which contents the record holds with its name (0 or 1; 2 for the record as it was made, empty
// and unnamed), or -1 for anything else: a mix, or a name that is not its contents'.
int state_of(const Bytes& image, const HardDiskLayout& layout, const Bytes& made_record) {
  BytesFile file(image);
  Bytes record(kImageSize);
  if (!read_record(file, layout, kRecord, 0, record)) return -1;
  Result<RecordEntry> entry = record_entry(file, layout, kRecord);
  if (!entry) return -1;
  for (int which = 0; which < 2; ++which)
    if (record == record_contents(kRecord, which))
      return entry->name == kRecordContentNames[which] ? which : -1;
  return record == made_record && entry->name.empty() ? 2 : -1;
}

// Whether the bytes outside the record and its list entry are as they were.
bool rest_unchanged(const Bytes& image, const Bytes& made, const HardDiskLayout& layout) {
  if (image.size() != made.size()) return false;
  std::uint64_t record = layout.record_offset(kRecord);
  std::uint64_t entry = layout.sector_offset(1) + 16 * (kRecord - 1);
  for (std::size_t i = 0; i < image.size(); ++i) {
    bool inside = (i >= record && i < record + kImageSize) || (i >= entry && i < entry + 16);
    if (!inside && image[i] != made[i]) return false;
  }
  return true;
}

TEST(RecordKill, AKilledChangeLeavesTheOldRecordOrTheNewOnceTheImageIsOpenedAgain) {
  TempDir dir;
  std::string path = dir.file("card.hdf");
  // A swapped HDF of 6 records, the last one partial.
  Result<NewHardDisk> made = new_hard_disk({8192, HardDiskContainer::kHdf, kHdfRevision11, true});
  ASSERT_TRUE(made);
  std::vector<PlacedBytes> placed;
  for (const ByteChange& change : made->bytes) placed.push_back({change.offset, change.bytes});
  ASSERT_TRUE(write_sparse_file(path, made->file_size, placed));
  const Bytes original = read_file(path);
  const HardDiskLayout& layout = made->layout;
  Bytes made_record(kImageSize);
  {
    BytesFile file(original);
    ASSERT_TRUE(read_record(file, layout, kRecord, 0, made_record));
  }
  ASSERT_EQ(state_of(original, layout, made_record), 2);

  constexpr int kRounds = 12;
  auto started = std::chrono::steady_clock::now();
  const std::string cwd = dir.path().string();
  ASSERT_EQ(run_helper({"card.hdf", std::to_string(kRecord), std::to_string(kRounds)}, cwd).second, 0);
  auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  ASSERT_EQ(state_of(read_file(path), layout, made_record), kRounds % 2 == 0 ? 1 : 0);  // the first round makes the first

  std::mt19937 random(17);
  std::uniform_real_distribution<double> when(0.02, 1.1);
  int killed = 0, journal_left = 0, mixed = 0, undone = 0, dropped = 0;
  const std::string journal = journal_path(path);
  // At least 40 runs, and more (up to 160) until 8 kills have come while a change was under way.
  int runs = 0;
  for (; runs < 160 && (runs < 40 || journal_left < 8); ++runs) {
    int run = runs;
    SCOPED_TRACE(run);
    auto delay = std::chrono::microseconds(static_cast<long>(static_cast<double>(whole.count()) * when(random)));
    killed += run_killed_after({"card.hdf", std::to_string(kRecord), std::to_string(kRounds)}, cwd, delay);
    Bytes after = read_file(path);
    ASSERT_TRUE(rest_unchanged(after, original, layout)) << "bytes outside the record changed";
    if (file_exists(journal)) {
      ++journal_left;
      mixed += state_of(after, layout, made_record) == -1;
    } else {
      ASSERT_NE(state_of(after, layout, made_record), -1) << "no journal, and the record is a mix";
    }
    // The next run opens the image: it finishes with what the killed one left.
    auto [said, status] = run_helper({"card.hdf", std::to_string(kRecord), "0"}, cwd);
    ASSERT_EQ(status, 0) << said;
    undone += said.find("undone") != std::string::npos;
    dropped += said.find("dropped") != std::string::npos;
    EXPECT_FALSE(file_exists(journal));
    Bytes recovered = read_file(path);
    ASSERT_TRUE(rest_unchanged(recovered, original, layout));
    ASSERT_NE(state_of(recovered, layout, made_record), -1) << "the record is a mix after recovery";
    // The lock file of a killed Windows helper may be seen until its handle is closed.
    std::set<std::string> names = names_in(dir);
    names.erase("card.hdf.lock");
    EXPECT_EQ(names, std::set<std::string>{"card.hdf"});
  }
  EXPECT_GT(killed, 0);
  EXPECT_GT(journal_left, 0) << "no kill came while a change was under way";
  EXPECT_EQ(undone + dropped, journal_left);
  std::printf("%d of %d killed, %d with a journal left (%d of them with the record a mix; %d "
              "undone, %d dropped)\n",
              killed, runs, journal_left, mixed, undone, dropped);
}

}  // namespace
