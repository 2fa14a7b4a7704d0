// Deflate data (the compression of gzip and zip) inflated over zlib, step by step and never
// past kMostDecodedBytes, and compressed again.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/form_bytes.h"

// The text of a stream that would decode past the limit.
std::string too_large_text();

class RawInflater {
 public:
  // Raw deflate data from `offset` of source, at most `limit` bytes of it.
  RawInflater(FormBytes& source, std::uint64_t offset, std::uint64_t limit);
  ~RawInflater();
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  // Inflates onto the end of out until out holds at least n bytes or the stream ends; a
  // Failure on bad or missing data, or when out would pass kMostDecodedBytes.
  Status inflate_to(std::vector<std::uint8_t>& out, std::size_t n);
  bool ended() const { return ended_; }
  // The compressed bytes the stream took; its whole length once it has ended.
  std::uint64_t consumed() const { return consumed_; }

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  FormBytes& source_;
  std::uint64_t offset_;
  std::uint64_t limit_;
  std::uint64_t fed_ = 0;       // bytes of the source given to zlib
  std::uint64_t consumed_ = 0;  // of those, the ones it has used
  std::vector<std::uint8_t> input_;
  bool ended_ = false;
};

// Raw deflate data of bytes, at the best compression.
std::vector<std::uint8_t> deflate_raw(std::span<const std::uint8_t> bytes);
// The same appended to `out`, which grows only as far as the compressed bytes reach: an
// image's bound is reserved, not written, so a sparse image costs the pages it compresses to.
void append_deflated(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);

// The CRC-32 of gzip and zip.
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes);
