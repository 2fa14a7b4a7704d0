// The image lock: one holder at a time, and a waiter ends up holding the file at the path.
#include "host/image_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "host/host_file.h"
#include "tests/support/test_support.h"

namespace {

// The size of a whole disk image file, the size of the host files these tests write.
constexpr std::size_t kDiskFileSize = 819200;

using namespace std::chrono_literals;

// Locks the path on a thread of its own; done says when it has the lock.
struct Waiter {
  std::optional<ImageLock> lock;
  std::atomic<bool> done{false};
  bool locked = false;  // the lock was taken and is held
  std::thread thread;

  explicit Waiter(const std::string& path)
      : thread([this, path] {
          ImageLock held;
          locked = lock_image_file(path, held) && held.held();
          lock.emplace(std::move(held));
          done = true;
        }) {}
  ~Waiter() {
    if (thread.joinable()) thread.join();
  }
};

TEST(ImageLock, AWaiterThatSeesTheImageReplacedLocksTheNewOne) {
  TempDir dir;
  std::string path = dir.file("disk.dsk");
  write_file(path, Bytes(100, 1));
  std::optional<ImageLock> first(std::in_place);
  ASSERT_TRUE(lock_image_file(path, *first));
  EXPECT_TRUE(first->held());

  Waiter second(path);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(second.done) << "a second lock was granted while the first was held";
  // The holder replaces the image by a rename, as the safe replace does, then lets go.
  write_file(dir.file("new.dsk"), Bytes(100, 2));
  std::filesystem::rename(dir.file("new.dsk"), path);
  first.reset();
  second.thread.join();
  EXPECT_TRUE(second.locked);

  // The second holds the file now at the path, so a third must wait for it.
  Waiter third(path);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(third.done) << "the second waiter locked the replaced file, not the new one";
  second.lock.reset();
  third.thread.join();
  EXPECT_TRUE(third.locked);
}

TEST(ImageLock, NothingToLockIsSaid) {
  TempDir dir;
  ImageLock missing;
  Status none = lock_image_file(dir.file("none.dsk"), missing);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.failure().reason_as<HostReason>(), HostReason::kCannotOpen);
  EXPECT_EQ(none.failure().system_error, ENOENT);
  EXPECT_FALSE(missing.held());
  ImageLock folder;
  EXPECT_TRUE(lock_image_file(dir.path().string(), folder));
  EXPECT_FALSE(folder.held());
}

// The temporary file the safe replace makes for the file at path, left behind as a change
// killed before its rename leaves it; returns its name in the folder.
std::string left_temporary(const std::string& path, const Bytes& contents) {
  std::string temporary;
  {
    Result<OutputFile> output = open_output_file(path);
    if (!output || output->temporary.empty()) return "";
    temporary = output->temporary;
  }
  write_file(temporary, contents);
  return std::filesystem::path(temporary).filename().string();
}

int remove_stale(const std::string& path) {
  ImageLock lock;
  if (!lock_image_file(path, lock) || !lock.held()) return -1;
  return remove_stale_temporary_files(path, lock);
}

// Images whose names begin alike, also where a long name is cut short in its temporary
// file's name: each image's cleanup removes its own left-over file and no other's.
TEST(StaleTemporaryFiles, OnlyTheImagesOwnAreRemoved) {
  TempDir dir;
  const std::string cut(64, 'n');
  const std::vector<std::string> images = {"disk.dsk",       "disk.dsk2",       "disk.ds",
                                           cut + "-one.dsk", cut + "-two.dsk", cut,
                                           cut.substr(1)};
  std::map<std::string, std::string> left;  // image: its left-over temporary file
  for (const std::string& image : images) {
    write_file(dir.file(image), Bytes(10, 1));
    left[image] = left_temporary(dir.file(image), Bytes(kDiskFileSize / 2, 2));
    ASSERT_FALSE(left[image].empty()) << image;
  }
  std::set<std::string> expected = names_in(dir);
  ASSERT_EQ(expected.size(), 2 * images.size());
  for (const std::string& image : images) {
    EXPECT_EQ(remove_stale(dir.file(image)), 1) << image;
    expected.erase(left[image]);
    EXPECT_EQ(names_in(dir), expected) << image;
  }
  // Without the lock held nothing is removed.
  std::string again = left_temporary(dir.file("disk.dsk"), {});
  ImageLock none;
  EXPECT_EQ(remove_stale_temporary_files(dir.file("disk.dsk"), none), 0);
  EXPECT_TRUE(file_exists(dir.file(again)));
}

// Only a regular file of this user with exactly the name the safe replace gives: not a folder,
// a symbolic link, another user's file, or a name that is one letter longer or shorter.
TEST(StaleTemporaryFiles, OnlyRegularFilesOfThisUserWithTheExactNameAreRemoved) {
  TempDir dir;
  write_file(dir.file("real.dsk"), Bytes(10, 1));
  std::filesystem::create_symlink("real.dsk", dir.path() / "link.dsk");
  write_file(dir.file("elsewhere"), Bytes(10, 3));
  // Among them the pattern without this program's marker, which other programs use for theirs.
  for (const char* name :
       {".real.dsk.dskutil-Ab12C", ".real.dsk.dskutil-Ab12Cde", ".real.dsk.dskutil-Ab_2Cd",
        "real.dsk.dskutil-Ab12Cd", ".real.dsk.dskutil-Ab12Cd.bak", ".real.dskxdskutil-Ab12Cd",
        ".real.dsk.Ab12Cd", ".real.dsk.backup", ".real.dsk.dskutilAb12Cd"})
    write_file(dir.file(name), Bytes(5, 4));
  std::filesystem::create_directory(dir.path() / ".real.dsk.dskutil-Folder");
  std::filesystem::create_symlink("elsewhere", dir.path() / ".real.dsk.dskutil-SymLnk");
  int others = 0;
  if (geteuid() == 0) {
    write_file(dir.file(".real.dsk.dskutil-Others"), Bytes(5, 5));
    ASSERT_EQ(chown(dir.file(".real.dsk.dskutil-Others").c_str(), 65534, 65534), 0);
    others = 1;
  }
  std::set<std::string> kept = names_in(dir);
  // Two left by changes, one of them empty; found through the link, beside the file it names.
  std::string first = left_temporary(dir.file("link.dsk"), Bytes(kDiskFileSize, 6));
  std::string second = left_temporary(dir.file("real.dsk"), {});
  ASSERT_TRUE(first.starts_with(".real.dsk.dskutil-")) << first;
  EXPECT_EQ(remove_stale(dir.file("link.dsk")), 2);
  EXPECT_EQ(names_in(dir), kept);
  EXPECT_EQ(read_file(dir.file("elsewhere")), Bytes(10, 3));
  EXPECT_EQ(kept.size(), 14u + static_cast<std::size_t>(others));  // every near miss was made
}

}  // namespace
