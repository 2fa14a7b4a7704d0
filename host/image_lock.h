// An advisory lock on an image file, held while a command reads, changes and writes it back,
// so that two commands changing one image at once take turns and neither change is lost.
//
// The image is replaced by renaming a new file over it, so the file a waiting command has
// locked may no longer be the one at the path when its turn comes. After locking, the file's
// identity is compared with the file now at the path; when they differ the lock is let go and
// the new file is locked instead. On POSIX systems the lock is flock on the image itself. On
// Windows, which renames nothing over a file that is open, it is LockFileEx on IMAGE.lock
// beside the image, a file that is deleted when the last command using it closes it.
// Only commands that take the lock are held back: it is advisory, and readers need none,
// since a replace never shows them half an image.
#pragma once

#include <cstdint>
#include <string>

#include "host/result.h"

enum class LockOutcome : int;  // the platform's answer (host_file_platform.h)

// Move-only; releases the lock when destroyed.
class ImageLock {
 public:
  ImageLock() = default;
  ImageLock(ImageLock&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
  ImageLock& operator=(ImageLock&&) = delete;
  ImageLock(const ImageLock&) = delete;
  ~ImageLock();

  bool held() const { return handle_ != kNone; }

 private:
  friend LockOutcome take_image_file_lock(const std::string& path, ImageLock& lock);
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;  // a file descriptor or a HANDLE
};

// Takes an exclusive lock on the file at path, waiting while another process holds one.
// On a host system's regular file, the lock lasts as long as `lock`; anything else (a device,
// a folder) has nothing to hold, and lock.held() stays false. A Failure of HostReason
// kCannotOpen or kCannotLock (host/host_file.h), with the system's error, when it fails.
Status lock_image_file(const std::string& path, ImageLock& lock);

// Removes the temporary files that changes of the image at path left beside it when they were
// stopped before their rename (a command killed part-way): the regular files of the user who
// runs this program that are named exactly as the safe replace names a temporary file for this
// image, and not for another whose name begins the same. Returns how many it removed. Only
// while `lock` holds the image's lock, which every writer of the image holds around its safe
// replace, so that none of those files can be one being written; nothing is removed otherwise.
int remove_stale_temporary_files(const std::string& path, const ImageLock& lock);

// What a front end says of those it removed, after the image's path; for 1 or more.
std::string stale_temporary_files_note(int removed);
