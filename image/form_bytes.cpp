// Reading the bytes of a form by offset.
#include "image/form_bytes.h"

#include <algorithm>
#include <cstring>

namespace {

std::string cut_short_text() { return "the data is cut short"; }

}  // namespace

bool ReaderBytes::read(std::uint64_t offset, std::span<std::uint8_t> into, std::string& error) {
  if (into.empty()) return true;
  if (all_) {
    if (offset > all_->size() || all_->size() - offset < into.size()) {
      error = cut_short_text();
      return false;
    }
    std::memcpy(into.data(), all_->data() + offset, into.size());
    return true;
  }
  if (offset > length_ || length_ - offset < into.size()) {
    error = cut_short_text();
    return false;
  }
  if (offset < kHeadSize) {
    if (!head_) {
      std::vector<std::uint8_t> head(
          static_cast<std::size_t>(std::min<std::uint64_t>(length_, kHeadSize)));
      if (!read_file(0, head, error)) return false;
      head_ = std::move(head);
    }
    std::size_t held = std::min(into.size(), head_->size() - static_cast<std::size_t>(offset));
    std::memcpy(into.data(), head_->data() + offset, held);
    return held == into.size() || read_file(offset + held, into.subspan(held), error);
  }
  return read_file(offset, into, error);
}

bool ReaderBytes::read_file(std::uint64_t offset, std::span<std::uint8_t> into,
                            std::string& error) {
  Status read = file_.read(offset, into);
  if (read) return true;
  error = read.failure().message;
  return false;
}

const std::vector<std::uint8_t>* ReaderBytes::whole(std::string& error) {
  if (all_) return &*all_;
  // A file of any form is at most what the largest container may hold.
  if (length_ > std::uint64_t{1} << 31) {
    error = std::to_string(length_) + " bytes, more than any disk image file this reads";
    return nullptr;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length_));
  if (!read(0, bytes, error)) return nullptr;
  all_ = std::move(bytes);
  return &*all_;
}

bool BufferBytes::read(std::uint64_t offset, std::span<std::uint8_t> into, std::string& error) {
  if (offset > bytes_.size() || bytes_.size() - offset < into.size()) {
    error = cut_short_text();
    return false;
  }
  if (!into.empty()) std::memcpy(into.data(), bytes_.data() + offset, into.size());
  return true;
}

bool DecodedBytes::read(std::uint64_t offset, std::span<std::uint8_t> into, std::string& error) {
  if (!failure_.empty()) {
    error = failure_;
    return false;
  }
  std::uint64_t end = offset + into.size();
  if (end > kMostDecodedBytes + 1) end = kMostDecodedBytes + 1;
  if (decoded_.size() < end && !finished_ && !decode_to(static_cast<std::size_t>(end), failure_)) {
    error = failure_;
    return false;
  }
  if (offset > decoded_.size() || decoded_.size() - offset < into.size()) {
    error = cut_short_text();
    return false;
  }
  if (!into.empty()) std::memcpy(into.data(), decoded_.data() + offset, into.size());
  return true;
}

const std::vector<std::uint8_t>* DecodedBytes::whole(std::string& error) {
  if (failure_.empty() && !finished_) {
    if (finish(failure_)) finished_ = true;
  }
  if (!failure_.empty()) {
    error = failure_;
    return nullptr;
  }
  return &decoded_;
}
