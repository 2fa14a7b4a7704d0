// A writer that comes along to a FIFO after a while, so that a test of a read that must not wait
// on one ends either way and can say whether the read waited.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// Opens the FIFO for writing after `tenths` tenths of a second unless destroyed first.
class FifoRelease {
 public:
  explicit FifoRelease(std::string path, int tenths = 100)
      : path_(std::move(path)), thread_([this, tenths] {
          for (int tenth = 0; tenth < tenths && !stop_; ++tenth)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          if (stop_) return;
          // A reader waits in its open: the open for writing then finds it and lets it go.
          int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) {
            released_ = true;
            close(fd);
          }
        }) {}
  ~FifoRelease() {
    stop_ = true;
    thread_.join();
  }
  FifoRelease(const FifoRelease&) = delete;
  FifoRelease& operator=(const FifoRelease&) = delete;
  // Whether a reader was waiting when the time ran out.
  bool released() const { return released_; }

 private:
  std::string path_;
  std::atomic<bool> stop_{false}, released_{false};
  std::thread thread_;
};
