// Changing an image file in place, for images too large to be replaced whole (a hard disk of
// many records): a rollback journal beside the image holds the old bytes of every range to be
// written and a checksum, and is synced before the image is touched. A change stopped at any
// moment leaves either the journal incomplete and the image untouched, or the journal whole,
// from which the next command to open the image puts the old bytes back. Every step is taken
// under the image's lock (host/image_lock.h).
//
// The journal is IMAGE.dskutil-journal beside the file the image's path leads to: 8 bytes of
// kJournalMagic, the image's length (8 bytes), the count of ranges (4), 4 zero bytes, then for
// each range its offset (8), its length (4) and its old bytes, and last a CRC-32 of all that
// (4). Numbers are little-endian.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/image_lock.h"
#include "host/result.h"

inline constexpr char kJournalMagic[8] = {'D', 'S', 'K', 'J', 'R', 'N', 'L', '1'};
inline constexpr char kJournalSuffix[] = ".dskutil-journal";
// A change is at most this many bytes, and so is a journal: a record and its name are 800K.
inline constexpr std::uint64_t kMostJournalBytes = std::uint64_t{64} << 20;

// Bytes to be written at an offset of the image file.
struct PlacedBytes {
  std::uint64_t offset = 0;
  std::span<const std::uint8_t> bytes;
};

// Which of its failures the journal met, in Failure::reason; the system's error is in
// Failure::system_error where the system refused.
enum class JournalReason {
  kNone,
  kNotLocked,     // the image's lock is not held (or the image is not a regular file)
  kCannotOpen,    // the image cannot be opened for reading and writing
  kCannotRead,    // the image or the journal cannot be read
  kCannotWrite,   // the journal or the image cannot be written or synced, or the journal removed
  kOutsideImage,  // a range that does not lie within the image's length
  kTooLarge,      // more bytes than a journal holds
  kPending,       // a journal of an interrupted change is there: the image must be recovered first
  kForeign,       // a file at the journal's name that this program did not write; it is left
  kMismatch,      // a whole journal of an image of another length; it is left, and so is the image
};

// What recovery found beside the image.
enum class JournalRecovery {
  kNone,     // no journal: no change was stopped part-way
  kUndone,   // a whole journal: the change it began was undone, the image is as it was before it
  kDropped,  // a journal stopped while it was written: the image was never touched; removed
};

// The journal's path for the image at path: beside the file its symbolic links lead to.
std::string journal_path(const std::string& path);

// Finishes what a stopped change left: puts back the old bytes of a whole journal, or removes an
// incomplete one, syncing before the journal goes. Called while holding the image's lock, before
// the image is read.
Result<JournalRecovery> recover_image_journal(const std::string& path, const ImageLock& lock);

// Writes each range's bytes at its offset of the image, in place, through the journal: the old
// bytes journalled and synced, the ranges written and synced, the journal removed. Ranges that
// already hold their bytes are left out; with none left nothing is written. Ranges may not
// overlap or reach past the image's end (kOutsideImage). kPending when a journal is there (the
// image was read before it was recovered).
Status change_image_in_place(const std::string& path, const ImageLock& lock,
                             std::span<const PlacedBytes> changes);

// Writes a new file of `size` bytes, zero but for `bytes`, through the safe replace of
// host_file.h (a temporary file beside it, synced and renamed): the zeros are never written,
// so where the file system allows, the file is sparse and costs only the bytes placed.
Status write_sparse_file(const std::string& path, std::uint64_t size,
                         std::span<const PlacedBytes> bytes);

// The moments between the steps of change_image_in_place, for tests that stop a change there.
enum class JournalStep {
  kJournalSynced,   // the journal is whole and durable; the image is untouched
  kRangeWritten,    // one more range is written in place (not yet synced)
  kImageSynced,     // every range is written and synced; the journal is still there
  kJournalRemoved,  // done
};
using JournalStepHook = void (*)(JournalStep step);
JournalStepHook set_journal_step_hook(JournalStepHook hook);  // returns the one it replaces
