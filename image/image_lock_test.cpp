// The image lock: one holder at a time, and a waiter ends up holding the file at the path.
#include "image/image_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "tests/test_support.h"

namespace {

using namespace std::chrono_literals;

// Locks the path on a thread of its own; done says when it has the lock.
struct Waiter {
  std::optional<ImageLock> lock;
  std::atomic<bool> done{false};
  LockOutcome outcome = LockOutcome::kCannotLock;
  std::thread thread;

  explicit Waiter(const std::string& path)
      : thread([this, path] {
          ImageLock held;
          outcome = lock_image_file(path, held);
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
  ASSERT_EQ(lock_image_file(path, *first), LockOutcome::kLocked);
  EXPECT_TRUE(first->held());

  Waiter second(path);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(second.done) << "a second lock was granted while the first was held";
  // The holder replaces the image by a rename, as the safe replace does, then lets go.
  write_file(dir.file("new.dsk"), Bytes(100, 2));
  std::filesystem::rename(dir.file("new.dsk"), path);
  first.reset();
  second.thread.join();
  EXPECT_EQ(second.outcome, LockOutcome::kLocked);

  // The second holds the file now at the path, so a third must wait for it.
  Waiter third(path);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(third.done) << "the second waiter locked the replaced file, not the new one";
  second.lock.reset();
  third.thread.join();
  EXPECT_EQ(third.outcome, LockOutcome::kLocked);
}

TEST(ImageLock, NothingToLockIsSaid) {
  TempDir dir;
  ImageLock missing;
  EXPECT_EQ(lock_image_file(dir.file("none.dsk"), missing), LockOutcome::kCannotOpen);
  EXPECT_FALSE(missing.held());
  ImageLock folder;
  EXPECT_EQ(lock_image_file(dir.path().string(), folder), LockOutcome::kNotNeeded);
  EXPECT_FALSE(folder.held());
}

}  // namespace
