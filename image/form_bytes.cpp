// Reading the bytes of a form by offset.
#include "image/form_bytes.h"

#include <algorithm>
#include <cstring>

namespace {

// Serves reads by offset from a file, from memory, or from bytes decoded on demand. Each read
// compares the offset with the size before subtracting, so the unsigned difference cannot wrap,
// and fails with kCutShort when the bytes end early. ReaderBytes keeps the head, and after whole()
// the entire file, for later reads; DecodedBytes extends decoded_ through decode_to and keeps a
// decoding failure.
Failure cut_short() { return fail(ImageReason::kCutShort, "the data is cut short"); }

}  // namespace

Status ReaderBytes::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  // An empty read succeeds at any offset here, whereas read_held and DecodedBytes still refuse an
  // offset past the end.
  if (into.empty()) return {};
  if (all_) {
    if (offset > all_->size() || all_->size() - offset < into.size()) return cut_short();
    std::memcpy(into.data(), all_->data() + offset, into.size());
    return {};
  }
  if (offset > length_ || length_ - offset < into.size()) return cut_short();
  if (offset < kHeadSize) {
    if (!head_) {
      std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(length_, kHeadSize));
      auto head = std::make_unique_for_overwrite<std::uint8_t[]>(size);
      if (Status read = file_.read(0, std::span(head.get(), size)); !read) return read;
      head_ = std::move(head);
      head_size_ = size;
    }
    // A read may run past the head: 512 bytes from offset 5000 take 120 from the head and 392 from
    // the file at 5120.
    std::size_t held = std::min(into.size(), head_size_ - static_cast<std::size_t>(offset));
    std::memcpy(into.data(), head_.get() + offset, held);
    if (held == into.size()) return {};
    return file_.read(offset + held, into.subspan(held));
  }
  return file_.read(offset, into);
}

Result<const std::vector<std::uint8_t>*> ReaderBytes::whole() {
  if (all_) return &*all_;
  // A file of any form is at most what the largest container may hold.
  if (length_ > std::uint64_t{1} << 31)
    return fail(std::to_string(length_) + " bytes, more than any disk image file this reads");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length_));
  if (Status read = this->read(0, bytes); !read) return std::move(read).failure();
  // Set only once the full read has succeeded, so a failed attempt leaves later reads on the head
  // and the file.
  all_ = std::move(bytes);
  return &*all_;
}

namespace {

Status read_held(const std::vector<std::uint8_t>& bytes, std::uint64_t offset,
                 std::span<std::uint8_t> into) {
  if (offset > bytes.size() || bytes.size() - offset < into.size()) return cut_short();
  if (!into.empty()) std::memcpy(into.data(), bytes.data() + offset, into.size());
  return {};
}

}  // namespace

Status BufferBytes::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  return read_held(bytes_, offset, into);
}

Status BorrowedBytes::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  return read_held(bytes_, offset, into);
}

Status DecodedBytes::decode_to(std::size_t) { return {}; }

Status DecodedBytes::finish() { return decode_to(kMostDecodedBytes + 1); }

Status DecodedBytes::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (failure_) return *failure_;
  std::uint64_t end = offset + into.size();
  // The cap keeps a far offset from asking decode_to for more than one byte past the limit; the
  // size test below then judges by what was really decoded.
  if (end > kMostDecodedBytes + 1) end = kMostDecodedBytes + 1;
  if (decoded_.size() < end && !finished_) {
    if (Status decoded = decode_to(static_cast<std::size_t>(end)); !decoded) {
      failure_ = decoded.failure();
      return *failure_;
    }
  }
  if (offset > decoded_.size() || decoded_.size() - offset < into.size())
    return cut_short();
  if (!into.empty()) std::memcpy(into.data(), decoded_.data() + offset, into.size());
  return {};
}

Result<const std::vector<std::uint8_t>*> DecodedBytes::whole() {
  if (!failure_ && !finished_) {
    Status finished = finish();
    // A Failure with an empty message sets neither finished_ nor failure_ here, so the bytes so
    // far are returned and the next call runs finish again.
    if (finished) finished_ = true;
    else if (!finished.failure().message.empty()) failure_ = finished.failure();
  }
  if (failure_) return *failure_;
  return &decoded_;
}
