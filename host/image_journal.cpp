// Changing an image in place through a rollback journal, and recovering from a change that was
// stopped part-way.
#include "host/image_journal.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "host/host_file.h"
#include "host/host_file_platform.h"
#include "host/image_journal_platform.h"

namespace {

// Overwrites byte ranges of an image in such a way that a change stopped part-way can be undone.
// change_image_in_place saves the old bytes in a journal file and syncs it, writes and syncs the
// image, then removes the journal, which makes the change final. recover_image_journal deals with
// a journal left behind: a whole one is played back into the image, a partial one is dropped,
// since the image is not touched before its journal is complete. Both need the image's lock held.
// write_sparse_file stands apart, making a new file without a journal.
constexpr std::size_t kHeaderSize = 24;
// The magic fills bytes 0 to 7, the image's length 8 to 15, the count of ranges 16 to 19 and zeros
// 20 to 23. The writer appends these in turn while the parser reads at fixed places, so the two
// must change together.
constexpr std::size_t kImageLengthField = 8;
constexpr std::size_t kRangeCountField = 16;
constexpr std::size_t kRangeHeaderSize = 12;  // offset (8), length (4)
constexpr std::size_t kChecksumSize = 4;

// One hook for the whole process; while it is null, reached does nothing.
JournalStepHook step_hook = nullptr;

void reached(JournalStep step) {
  if (step_hook != nullptr) step_hook(step);
}

// Lowest byte first whatever the host's own order: 0x0102 in 4 bytes becomes 02 01 00 00.
void put_le(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Goes from the last byte to the first, so the highest comes in first: 02 01 00 00 gives 0, 0, 1
// and then 0x0102. The caller makes sure that the bytes are there.
std::uint64_t get_le(const std::uint8_t* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

std::uint32_t checksum(std::span<const std::uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes a length of 32 bits at a time.
  for (std::size_t at = 0; at < bytes.size();) {
    // At most 1 GiB a turn, which fits uInt; crc is carried from part to part, so the result is
    // that of a single pass.
    std::size_t part = std::min<std::size_t>(bytes.size() - at, std::size_t{1} << 30);
    crc = crc32(crc, bytes.data() + at, static_cast<uInt>(part));
    at += part;
  }
  return static_cast<std::uint32_t>(crc);
}

Failure journal_failure(JournalReason reason, const std::string& what) {
  // Taken before any string is built, since an allocation or the lookup of the text could change
  // errno.
  int error = errno;
  return fail(reason, what + ": " + host_error_text(error), error);
}

// The image open for update, closed when it goes.
class OpenImage {
 public:
  // Takes over the handle, and may be given kNoUpdateHandle from a failed open, which the
  // destructor then leaves alone. Copying is deleted so that no handle is closed twice.
  explicit OpenImage(UpdateHandle handle) : handle_(handle) {}
  ~OpenImage() {
    if (handle_ != kNoUpdateHandle) close_update(handle_);
  }
  OpenImage(const OpenImage&) = delete;
  OpenImage& operator=(const OpenImage&) = delete;
  UpdateHandle handle() const { return handle_; }

 private:
  UpdateHandle handle_;
};

Result<std::uint64_t> length_of(const OpenImage& image) {
  std::uint64_t length = 0;
  if (!update_length(image.handle(), length))
    return journal_failure(JournalReason::kCannotRead, "cannot read the image's length");
  return length;
}

// One range of a whole journal: where, and the old bytes (a view into the journal).
struct JournalRange {
  std::uint64_t offset;
  std::span<const std::uint8_t> old_bytes;
};

// The ranges point into the bytes given to parse_journal, so those bytes must outlive this.
struct ParsedJournal {
  std::uint64_t image_length = 0;
  std::vector<JournalRange> ranges;
};

// Whether the bytes begin as a journal does (as far as they go): an empty file or a part of the
// magic is one stopped as it was made.
bool begins_as_journal(std::span<const std::uint8_t> bytes) {
  std::size_t n = std::min(bytes.size(), sizeof kJournalMagic);
  // With no bytes the data pointer may be null, which memcmp does not allow even for a length of
  // 0.
  return n == 0 || std::memcmp(bytes.data(), kJournalMagic, n) == 0;
}

// The journal, when it is whole: every range there and the checksum right; none otherwise.
std::optional<ParsedJournal> parse_journal(std::span<const std::uint8_t> bytes) {
  // At least 28 bytes, so that the subtraction below cannot wrap and the header fields can be
  // read.
  if (bytes.size() < kHeaderSize + kChecksumSize) return std::nullopt;
  std::span<const std::uint8_t> body = bytes.first(bytes.size() - kChecksumSize);
  // Checked before any field is used: a journal that was cut short or only partly reached the disk
  // normally ends here.
  if (get_le(bytes.data() + body.size(), 4) != checksum(body)) return std::nullopt;
  ParsedJournal journal;
  journal.image_length = get_le(body.data() + kImageLengthField, 8);
  std::uint64_t count = get_le(body.data() + kRangeCountField, 4);
  std::size_t at = kHeaderSize;
  for (std::uint64_t i = 0; i < count; ++i) {
    // at never passes body.size(), so the subtraction cannot wrap. With one range of 3 bytes the
    // body has 39: 15 are left at 24, enough for the range header; 3 are left at 36, enough for
    // the old bytes; and at ends on 39.
    if (body.size() - at < kRangeHeaderSize) return std::nullopt;
    std::uint64_t offset = get_le(body.data() + at, 8);
    std::uint64_t length = get_le(body.data() + at + 8, 4);
    at += kRangeHeaderSize;
    if (body.size() - at < length) return std::nullopt;
    journal.ranges.push_back({offset, body.subspan(at, static_cast<std::size_t>(length))});
    at += static_cast<std::size_t>(length);
  }
  // Bytes left over mean that the count does not match the contents, so the journal is not used at
  // all.
  if (at != body.size()) return std::nullopt;
  return journal;
}

bool within(std::uint64_t offset, std::uint64_t size, std::uint64_t length) {
  // Written without offset + size, which could overflow. In an image of 100 bytes, 3 bytes at 98
  // are refused, since only 2 remain; an empty range at 100 is accepted.
  return offset <= length && length - offset >= size;
}

// The journal's bytes as a file holding them would have them.
Result<std::vector<std::uint8_t>> read_journal(const std::string& path) {
  errno = 0;
  Result<std::vector<std::uint8_t>> bytes = read_host_file(path, kMostJournalBytes);
  if (bytes) return bytes;
  // change_image_in_place refuses a change whose journal would pass the same limit, so a larger
  // file cannot come from it.
  if (bytes.failure().reason_as<HostReason>() == HostReason::kTooLarge)
    return fail(JournalReason::kForeign,
                "'" + path + "' is larger than any journal of a change; it is left as it is");
  return fail(JournalReason::kCannotRead, "cannot read the journal '" + path + "': " +
                                              bytes.failure().message,
              bytes.failure().system_error);
}

Status put_back(const std::string& path, const ParsedJournal& journal) {
  errno = 0;
  OpenImage image(open_for_update(path));
  if (image.handle() == kNoUpdateHandle)
    return journal_failure(JournalReason::kCannotOpen, "cannot open the image to undo a change");
  Result<std::uint64_t> length = length_of(image);
  if (!length) return std::move(length).failure();
  // Old bytes belong only in the image they were taken from. A change here never alters the
  // length, so another length means another image.
  if (*length != journal.image_length)
    return fail(JournalReason::kMismatch,
                "the journal '" + journal_path(path) + "' is of an image of " +
                    std::to_string(journal.image_length) + " bytes, and this one has " +
                    std::to_string(*length) + "; both are left as they are");
  // Every range is checked before the first is written, so a journal refused here leaves the image
  // untouched.
  for (const JournalRange& range : journal.ranges)
    if (!within(range.offset, range.old_bytes.size(), *length))
      return fail(JournalReason::kForeign, "the journal '" + journal_path(path) +
                                               "' names bytes outside the image; it is left");
  // Writing the old bytes again does no harm, so an undo that is itself stopped can be run anew
  // from the same journal.
  for (const JournalRange& range : journal.ranges)
    if (!write_in_place(image.handle(), range.offset, range.old_bytes))
      return journal_failure(JournalReason::kCannotWrite, "cannot undo an interrupted change");
  // Has to succeed before the caller removes the journal, or a crash could lose both the restored
  // bytes and the means to restore them.
  if (!sync_update(image.handle()))
    return journal_failure(JournalReason::kCannotWrite, "cannot undo an interrupted change");
  return {};
}

// After a write in place failed: the old bytes put back from the journal just written, and the
// journal removed, so that the image is as it was; failing that, the journal stays for the next
// command to undo the change.
Failure undo_at_once(const std::string& path, const std::string& journal,
                     std::span<const std::uint8_t> bytes, Failure failed) {
  std::optional<ParsedJournal> parsed = parse_journal(bytes);
  // The order matters: the journal goes only after the old bytes are back and synced. Whichever
  // way this ends, the caller gets the first failure, with only its message extended.
  if (parsed && put_back(path, *parsed) && remove_synced_file(journal)) {
    failed.message += "; it is left as it was";
    return failed;
  }
  failed.message += "; the next command to open it undoes the change";
  return failed;
}

}  // namespace

// Recovery, change and messages all take the journal's name from here, so they agree on one place
// for an image.
std::string journal_path(const std::string& path) { return linked_file_path(path) + kJournalSuffix; }

// Returns the hook that was set before, so that the caller can put it back.
JournalStepHook set_journal_step_hook(JournalStepHook hook) { return std::exchange(step_hook, hook); }

Result<JournalRecovery> recover_image_journal(const std::string& path, const ImageLock& lock) {
  // Without the lock, a journal found here could belong to a change still under way elsewhere, and
  // playing it back would spoil that change.
  if (!lock.held())
    return fail(JournalReason::kNotLocked, "the image is not locked, so its journal is not read");
  std::string journal = journal_path(path);
  switch (journal_file_kind(journal)) {
    case JournalFileKind::kMissing:
      return JournalRecovery::kNone;
    case JournalFileKind::kOther:
      return fail(JournalReason::kForeign,
                  "'" + journal + "' is not a regular file; it is left as it is");
    case JournalFileKind::kRegular:
      break;
  }
  Result<std::vector<std::uint8_t>> bytes = read_journal(journal);
  if (!bytes) return std::move(bytes).failure();
  // parse_journal does not look at the magic, so a file that is something else must be turned away
  // here, before it could be taken for a partial journal and removed.
  if (!begins_as_journal(*bytes))
    return fail(JournalReason::kForeign,
                "'" + journal + "' is not a journal of this program; it is left as it is");
  std::optional<ParsedJournal> parsed = parse_journal(*bytes);
  // A journal that is not whole was stopped while being made, before the first write to the image,
  // so there is nothing to undo and removing it is enough.
  JournalRecovery outcome = JournalRecovery::kDropped;
  if (parsed) {
    // On failure the journal stays where it is, and a later recovery can try again.
    if (Status undone = put_back(path, *parsed); !undone) return std::move(undone).failure();
    outcome = JournalRecovery::kUndone;
  }
  errno = 0;
  if (!remove_synced_file(journal))
    return journal_failure(JournalReason::kCannotWrite, "cannot remove the journal '" + journal + "'");
  return outcome;
}

// The changes may come in any order, but must lie inside the image and not overlap; its length
// stays as it is. All of this is checked before anything is written.
Status change_image_in_place(const std::string& path, const ImageLock& lock,
                             std::span<const PlacedBytes> changes) {
  if (!lock.held())
    return fail(JournalReason::kNotLocked, "the image is not locked, so it is not changed");
  std::string journal = journal_path(path);
  // An older journal may hold the only copy of the bytes an interrupted change overwrote, so it
  // must not be replaced.
  if (journal_file_kind(journal) != JournalFileKind::kMissing)
    return fail(JournalReason::kPending,
                "'" + journal + "' is there: an interrupted change must be undone first");
  errno = 0;
  OpenImage image(open_for_update(path));
  if (image.handle() == kNoUpdateHandle)
    return journal_failure(JournalReason::kCannotOpen, "cannot open the image for writing");
  Result<std::uint64_t> length = length_of(image);
  if (!length) return std::move(length).failure();
  std::uint64_t total = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  for (const PlacedBytes& change : changes) {
    if (!within(change.offset, change.bytes.size(), *length))
      return fail(JournalReason::kOutsideImage,
                  "a change at byte " + std::to_string(change.offset) +
                      " reaches past the image's end");
    // Counts ranges that may later prove unchanged, so it is an upper bound: changes of 3 and 5
    // bytes count as 8 + 24 = 32.
    total += change.bytes.size() + kRangeHeaderSize;
    spans.emplace_back(change.offset, change.offset + change.bytes.size());
  }
  if (total > kMostJournalBytes - kHeaderSize - kChecksumSize)
    return fail(JournalReason::kTooLarge, "a change of " + std::to_string(total) +
                                              " bytes, more than one change may be");
  // Once sorted by start, only neighbours need comparing. 10 to 14 and 14 to 16 merely touch, as
  // the end is exclusive; 10 to 14 and 13 to 16 are refused, naming byte 13.
  std::ranges::sort(spans);
  for (std::size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second)
      return fail(JournalReason::kOutsideImage, "two changes overlap at byte " +
                                                    std::to_string(spans[i].first));

  // The old bytes of each range that changes, journalled in one piece.
  std::vector<std::uint8_t> bytes(kJournalMagic, kJournalMagic + sizeof kJournalMagic);
  put_le(bytes, *length, 8);
  put_le(bytes, 0, 8);  // the count, set below, and 4 zero bytes
  std::vector<const PlacedBytes*> writes;
  std::vector<std::uint8_t> old;
  for (const PlacedBytes& change : changes) {
    old.resize(change.bytes.size());
    if (!read_for_update(image.handle(), change.offset, old))
      return journal_failure(JournalReason::kCannotRead, "cannot read the image");
    // Bytes already as wanted are neither journalled nor written; if that holds for all the
    // changes, no journal is made.
    if (std::ranges::equal(old, change.bytes)) continue;
    put_le(bytes, change.offset, 8);
    put_le(bytes, change.bytes.size(), 4);
    bytes.insert(bytes.end(), old.begin(), old.end());
    writes.push_back(&change);
  }
  if (writes.empty()) return {};
  // The count is known only now, and has to be set before the checksum, which covers it. 300
  // ranges are stored as 2C 01 00 00.
  for (int i = 0; i < 4; ++i)
    bytes[kRangeCountField + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(writes.size() >> (8 * i));
  put_le(bytes, checksum(bytes), 4);

  errno = 0;
  // Must be complete before the first write below; from here until the journal is removed, a stop
  // at any step is undone by recovery.
  if (!create_synced_file(journal, bytes, image.handle()))
    return journal_failure(JournalReason::kCannotWrite,
                           "cannot write the journal '" + journal + "'; the image is left as it was");
  reached(JournalStep::kJournalSynced);
  bool written = true;
  for (const PlacedBytes* change : writes) {
    written = write_in_place(image.handle(), change->offset, change->bytes);
    if (!written) break;
    reached(JournalStep::kRangeWritten);
  }
  if (!written || !sync_update(image.handle())) {
    // Built before the undo, whose own calls could replace the errno of the failed write.
    Failure failed = journal_failure(JournalReason::kCannotWrite, "cannot write the image");
    return undo_at_once(path, journal, bytes, std::move(failed));
  }
  reached(JournalStep::kImageSynced);
  // Only this makes the change final. A stop just before it leaves a whole journal, so recovery
  // puts the old bytes back even though all the new ones are already synced.
  if (!remove_synced_file(journal))
    return journal_failure(JournalReason::kCannotWrite,
                           "the image is written, but its journal '" + journal +
                               "' cannot be removed; the next command to open the image undoes "
                               "the change");
  reached(JournalStep::kJournalRemoved);
  return {};
}

// Sets the length first and then places the given bytes; the gaps are never written. Overlaps are
// not refused here: the later entry wins.
Status write_sparse_file(const std::string& path, std::uint64_t size,
                         std::span<const PlacedBytes> bytes) {
  for (const PlacedBytes& placed : bytes)
    if (!within(placed.offset, placed.bytes.size(), size))
      return fail(JournalReason::kOutsideImage,
                  "bytes at " + std::to_string(placed.offset) + " lie past the file's end");
  Result<OutputFile> output = open_output_file(path);
  if (!output) return std::move(output).failure();
  errno = 0;
  bool written = set_output_length(output->file, size);
  for (const PlacedBytes& placed : bytes)
    written = written && write_output_at(output->file, placed.offset, placed.bytes);
  // Returns without the commit, which is reached only when the length and all the bytes were
  // written.
  if (!written) return host_failure(HostReason::kCannotWrite);
  return commit_output_file(*output, {});
}
