// Inflating and deflating over zlib.
#include "image/inflate.h"

#include <zlib.h>

#include <algorithm>

namespace {

// Raw deflate data goes through zlib in both directions. RawInflater pulls compressed bytes from
// its source a chunk at a time and grows the caller's vector; its zlib state and counters last
// between calls, so a later inflate_to with a larger n carries on where the earlier one stopped.
// Deflating takes a whole span in one call and keeps nothing afterwards.
constexpr std::size_t kInputChunk = 16384;
constexpr std::size_t kOutputStep = 65536;

}  // namespace

std::string too_large_text() {
  return "it decompresses to more than 16 MiB, more than any disk image; not read further";
}

struct RawInflater::Stream {
  z_stream z{};
  bool ready = false;
};

RawInflater::RawInflater(FormBytes& source, std::uint64_t offset, std::uint64_t limit)
    : stream_(std::make_unique<Stream>()), source_(source), offset_(offset), limit_(limit) {
  // Negative window bits select raw deflate, with no header or checksum. A failed start is kept in
  // ready, for inflate_to to report.
  stream_->ready = inflateInit2(&stream_->z, -MAX_WBITS) == Z_OK;
}

RawInflater::~RawInflater() {
  if (stream_->ready) inflateEnd(&stream_->z);
}

Status RawInflater::inflate_to(std::vector<std::uint8_t>& out, std::size_t n) {
  z_stream& z = stream_->z;
  if (!stream_->ready) return fail("not enough memory to decompress");
  while (!ended_ && out.size() < n) {
    if (z.avail_in == 0) {
      std::uint64_t left = limit_ - fed_;
      if (left == 0) return fail(ImageReason::kCutShort, "the compressed data is cut short");
      input_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, kInputChunk)));
      if (!source_.read(offset_ + fed_, input_)) return fail(ImageReason::kCutShort, "the compressed data is cut short");
      fed_ += input_.size();
      z.next_in = input_.data();
      z.avail_in = static_cast<uInt>(input_.size());
    }
    // This must come before room is worked out: with out already past the limit, the subtraction
    // there would give 0 or wrap round.
    if (out.size() > kMostDecodedBytes) return fail(too_large_text());
    // Only as far as asked: a listing inflates no more than its directory. One byte past the
    // limit is room enough to see that a stream goes past it.
    std::size_t room = std::min({kOutputStep, n - out.size(), kMostDecodedBytes + 1 - out.size()});
    std::size_t before = out.size();
    out.resize(before + room);
    z.next_out = out.data() + before;
    z.avail_out = static_cast<uInt>(room);
    int status = inflate(&z, Z_NO_FLUSH);
    out.resize(before + room - z.avail_out);
    // Input still waiting in zlib is not counted: 16384 fed with 384 left gives 16000.
    consumed_ = fed_ - z.avail_in;
    // Z_BUF_ERROR only means that no progress was possible this time, so the loop goes round for
    // more input or room.
    if (status == Z_STREAM_END) {
      ended_ = true;
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      return fail("the compressed data is damaged");
    }
    if (out.size() > kMostDecodedBytes) return fail(too_large_text());
  }
  return {};
}

std::vector<std::uint8_t> deflate_raw(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  append_deflated(bytes, out);
  return out;
}

void append_deflated(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    return;
  out.reserve(out.size() + deflateBound(&z, static_cast<uLong>(bytes.size())));
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  for (;;) {
    std::size_t before = out.size();
    out.resize(before + kOutputStep);
    z.next_out = out.data() + before;
    z.avail_out = static_cast<uInt>(kOutputStep);
    // Z_OK under Z_FINISH means the output space ran out, so another step follows: 150000
    // compressed bytes come out as 65536, 65536 and 18928.
    int status = deflate(&z, Z_FINISH);
    out.resize(before + kOutputStep - z.avail_out);
    // Done, or no progress left to make (a stream error, which a valid stream never gives).
    if (status == Z_STREAM_END || (status != Z_OK && z.avail_out != 0)) break;
  }
  deflateEnd(&z);
}

std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}
