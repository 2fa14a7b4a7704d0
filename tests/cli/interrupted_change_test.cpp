// End-to-end tests of changes that are stopped part-way, across the commands that change an
// image and the menu's W: the image stays whole, and the temporary files a killed change left
// beside it are removed by the next change of that image (and of no other), only while it holds
// the image's lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fs/file_data.h"
#include "fs/file_info.h"
#include "tests/support/fixture_image.h"
#include "tests/support/image_invariants.h"
#include "tests/support/menu_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using namespace std::chrono_literals;

// The name that the safe replace gives a temporary file of `image` on the system under test,
// as a change killed before its rename leaves it; n tells several apart.
std::string left_name(const std::string& image, int n) {
  if (testing_windows_build())
    return image + ".dskutil-" + std::to_string(4000 + n) + "-" + std::to_string(n) + ".tmp";
  return "." + image + ".dskutil-Ab12C" + static_cast<char>('a' + n);
}

const std::string kRemovedOne =
    "dskutil: disk.dsk: removed 1 temporary file left by an interrupted change\n";
const std::string kRemovedTwo =
    "dskutil: disk.dsk: removed 2 temporary files left by interrupted changes\n";

struct Change {
  const char* what;
  std::vector<std::string> args;  // none: the menu, with `script`
  std::string script;
  std::string menu_out;           // what the menu prints, exactly as it does without them
};

// Every command that changes an image, and the menu's W, removes what interrupted changes of
// that image left, says so on standard error, and keeps the temporary files of other images
// whose names begin alike.
TEST(InterruptedChange, TheNextChangeRemovesWhatInterruptedOnesLeft) {
  const std::string menu = kMenu;
  const Change changes[] = {
      {"put", {"put", "disk.dsk", "host"}, "", ""},
      {"put --replace", {"put", "--replace", "--as", "FIRST", "disk.dsk", "host"}, "", ""},
      {"rm", {"rm", "disk.dsk", "FIRST"}, "", ""},
      {"mv", {"mv", "disk.dsk", "FIRST", "OTHER"}, "", ""},
      {"attr", {"attr", "--hidden", "disk.dsk", "FIRST"}, "", ""},
      {"repair, with nothing to mend", {"repair", "disk.dsk"}, "", ""},
      {"new -f", {"new", "-f", "disk.dsk"}, "", ""},
      {"pack -f", {"pack", "-f", "folder", "disk.dsk"}, "", ""},
      {"the menu's W",
       {},
       "o\ndisk.dsk\nw\ndisk.dsk\nq\n",
       menu + "? O\nOpen file name:.DSK loaded\n? W\nSave file as:OK\n? Q\n"},
  };
  for (int left = 1; left <= 2; ++left) {
    for (const Change& change : changes) {
      std::string what = std::string(change.what) + ", " + std::to_string(left) + " left";
      TempDir dir;
      FixtureImage image;
      image.add_file(0, "FIRST", pattern_bytes(3000, 1), FixtureImage::data_sectors(6));
      image.save(dir.file("disk.dsk"));
      write_file(dir.file("host"), pattern_bytes(2000, 2));
      ASSERT_EQ(run_command({"unpack", "disk.dsk", "folder"}, "", dir.path().string()).exit_code, 0);
      for (const char* other : {"disk.dsk2", "disk.ds", "isk.dsk"}) {
        write_file(dir.file(other), Bytes(kImageSize, 0));
        write_file(dir.file(left_name(other, 0)), Bytes(kImageSize, 3));
      }
      std::set<std::string> kept = names_in(dir);
      // One as big as an image, written wholly before the kill; one killed just after it was made.
      write_file(dir.file(left_name("disk.dsk", 0)), Bytes(kImageSize, 4));
      if (left == 2) write_file(dir.file(left_name("disk.dsk", 1)), Bytes{});

      ProgramRun run = change.args.empty() ? run_program(change.script, dir.path().string())
                                           : run_command(change.args, "", dir.path().string());
      EXPECT_EQ(run.exit_code, 0) << what << "\n" << run.err;
      EXPECT_EQ(run.err, left == 1 ? kRemovedOne : kRemovedTwo) << what;
      if (change.args.empty()) EXPECT_EQ(run.out, change.menu_out) << what;
      EXPECT_EQ(names_in(dir), kept) << what;
      EXPECT_EQ(read_file(dir.file("disk.dsk")).size(), kImageSize) << what;
    }
  }
}

// An image named with its folder: the files beside it are found there, on Windows with either
// slash and its name in either case, as Windows matches names.
TEST(InterruptedChange, AnImageInAnotherFolderHasItsOwnRemoved) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "sub");
  FixtureImage().save(dir.file("sub/disk.dsk"));
  write_file(dir.file("host"), pattern_bytes(100, 1));
  std::vector<std::string> paths = {"sub/disk.dsk"};
  if (testing_windows_build()) paths.push_back("sub\\disk.dsk");
  for (const std::string& path : paths) {
    write_file(dir.file("sub/" + left_name("disk.dsk", 0)), Bytes(kImageSize, 4));
    write_file(dir.file(left_name("disk.dsk", 1)), Bytes(kImageSize, 4));  // beside another disk.dsk
    std::string upper = left_name("DISK.DSK", 2);
    write_file(dir.file("sub/" + upper), Bytes{});
    ProgramRun run = run_command({"put", "--replace", "--as", "F", path, "host"}, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 0) << path << run.err;
    std::set<std::string> expected = {"disk.dsk"};
    if (!testing_windows_build()) expected.insert(upper);  // another image's on POSIX
    EXPECT_EQ(names_in(dir.path() / "sub"), expected) << path;
    EXPECT_EQ(run.err, "dskutil: " + path + ": removed " + (testing_windows_build() ? "2" : "1") +
                           (testing_windows_build() ? " temporary files left by interrupted changes\n"
                                                    : " temporary file left by an interrupted change\n"))
        << path;
    EXPECT_TRUE(file_exists(dir.file(left_name("disk.dsk", 1)))) << path;
    std::filesystem::remove(dir.path() / "sub" / upper);
  }
}

// Reading an image, or a change that cannot take the lock, removes nothing: only a change that
// holds the image's lock knows that no other change is writing one of those files.
TEST(InterruptedChange, NothingIsRemovedWithoutTheLock) {
  TempDir dir;
  FixtureImage().save(dir.file("disk.dsk"));
  write_file(dir.file(left_name("disk.dsk", 0)), Bytes(kImageSize, 4));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"ls", "disk.dsk"}, std::vector<std::string>{"check", "disk.dsk"},
        std::vector<std::string>{"info", "disk.dsk"}, std::vector<std::string>{"unpack", "disk.dsk", "out"}}) {
    ProgramRun run = run_command(args, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 0) << args[0] << run.err;
    EXPECT_TRUE(file_exists(dir.file(left_name("disk.dsk", 0)))) << args[0];
  }
  if (testing_windows_build()) {
    // A file of the lock's name that holds data is someone's own: the lock cannot be had.
    write_file(dir.file("disk.dsk.lock"), std::string("my notes"));
    write_file(dir.file("host"), pattern_bytes(100, 1));
    ProgramRun run = run_command({"put", "disk.dsk", "host"}, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(file_exists(dir.file(left_name("disk.dsk", 0))));
  }
}

// The menu's W and commands changing one image at once: W holds the lock around its safe
// replace, so no command takes its temporary file for a stale one, and every W and every
// command succeeds, leaving nothing beside the image.
TEST(InterruptedChange, TheMenusWriteTakesTurnsWithTheCommands) {
  constexpr int kEach = 8;
  TempDir dir;
  ASSERT_EQ(run_command({"new", "disk.dsk"}, "", dir.path().string()).exit_code, 0);
  write_file(dir.file("host"), pattern_bytes(5000, 1));
  const std::set<std::string> expected = names_in(dir);
  std::vector<ProgramRun> puts(kEach), writes(kEach);
  std::vector<std::thread> threads;
  for (int i = 0; i < kEach; ++i) {
    threads.emplace_back([&, i] {
      puts[static_cast<std::size_t>(i)] =
          run_command({"put", "--as", "f" + std::to_string(i), "disk.dsk", "host"}, "", dir.path().string());
    });
    threads.emplace_back([&, i] {
      // The last n answers the question a failed W would leave.
      writes[static_cast<std::size_t>(i)] = run_program("n\nw\ndisk.dsk\nq\nn\n", dir.path().string());
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kEach; ++i) {
    EXPECT_EQ(puts[static_cast<std::size_t>(i)].exit_code, 0) << puts[static_cast<std::size_t>(i)].err;
    EXPECT_EQ(writes[static_cast<std::size_t>(i)].out,
              std::string(kMenu) + "? N\n? W\nSave file as:OK\n? Q\n");
  }
  EXPECT_EQ(names_in(dir), expected);
  FixtureImage image(read_file(dir.file("disk.dsk")));
  EXPECT_TRUE(invariant_faults(image.disk()).empty());
}

// The data of the one file of the image, or none when the image is not whole.
std::optional<Bytes> file_in(const Bytes& bytes) {
  if (bytes.size() != kImageSize) return std::nullopt;
  FixtureImage image(bytes);
  if (!invariant_faults(image.disk()).empty()) return std::nullopt;
  std::vector<FileInfo> files = find_files(image.disk(), "F");
  if (files.size() != 1) return std::nullopt;
  return read_file_contents(image.disk(), image.slot(files[0].index));
}

// put --replace killed at random moments: each time the image is whole, either as it was or
// with the new file; afterwards the next change leaves no file beside it that was not there.
// The moments home in on the last part of a run, where the temporary file is written: a put
// that ended, or was killed after its rename, moves the next kill earlier; one killed before
// it left anything moves the next later.
TEST(InterruptedChange, AKilledPutLeavesTheImageWholeAndTheNextChangeNothingStray) {
  TempDir dir;
  const Bytes data[2] = {pattern_bytes(200000, 1), pattern_bytes(300000, 2)};
  write_file(dir.file("a"), data[0]);
  write_file(dir.file("b"), data[1]);
  ASSERT_EQ(run_command({"new", "disk.dsk"}, "", dir.path().string()).exit_code, 0);
  ASSERT_EQ(run_command({"put", "--as", "F", "disk.dsk", "a"}, "", dir.path().string()).exit_code, 0);
  const std::set<std::string> expected = names_in(dir);
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(run_command({"put", "--replace", "--as", "F", "disk.dsk", "a"}, "", dir.path().string())
                .exit_code,
            0);
  double delay = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now() - started)
                                         .count()) * 0.8;
  std::mt19937 random(25);
  std::uniform_real_distribution<double> jitter(0.7, 1.3);
  int runs = testing_windows_build() ? 16 : 40, killed = 0, left = 0;
  std::set<std::string> names = expected;
  for (int i = 0; i < runs; ++i) {
    int next = i % 2;
    Bytes before = read_file(dir.file("disk.dsk"));
    bool was_killed = run_command_killed_after(
        {"put", "--replace", "--as", "F", "disk.dsk", next ? "b" : "a"}, dir.path().string(),
        std::chrono::microseconds(static_cast<long>(delay * jitter(random))));
    killed += was_killed;
    Bytes after = read_file(dir.file("disk.dsk"));
    std::optional<Bytes> file = file_in(after);
    ASSERT_TRUE(file) << "run " << i << ": the image is not whole";
    if (after != before) EXPECT_EQ(*file, data[next]) << "run " << i;
    else EXPECT_EQ(*file, file_in(before).value_or(Bytes{})) << "run " << i;
    // The lock file of a killed Windows command may still be seen until its handle is closed.
    std::set<std::string> now = names_in(dir);
    now.erase("disk.dsk.lock");
    std::size_t made = std::ranges::count_if(now, [&](const std::string& name) { return !names.contains(name); });
    left += static_cast<int>(made);
    // A put that got as far as its temporary file held the lock, and removed those before it.
    if (made > 0) EXPECT_EQ(now.size(), expected.size() + made) << "run " << i;
    if (made == 0 && (!was_killed || after != before)) delay *= 0.85;
    else if (made == 0) delay *= 1.15;
    names = now;
  }
  std::size_t stray = names.size() - expected.size();
  EXPECT_GT(killed, 0);
  if (!testing_windows_build()) EXPECT_GT(left, 0) << "no kill came while a put was writing";
  ProgramRun next = run_command({"put", "--replace", "--as", "F", "disk.dsk", "a"}, "", dir.path().string());
  EXPECT_EQ(next.exit_code, 0) << next.err;
  if (stray > 0)
    EXPECT_NE(next.err.find("removed " + std::to_string(stray) + " temporary file"), std::string::npos)
        << next.err;
  EXPECT_EQ(names_in(dir), expected) << killed << " killed, " << stray << " left";
  EXPECT_EQ(file_in(read_file(dir.file("disk.dsk"))), data[0]);
}

}  // namespace
