// Reading and writing gzip files.
#include "image/container_gzip.h"

#include <algorithm>
#include <cstring>

#include "image/little_endian.h"

namespace {

// Decodes gzip data on demand and writes it. decode_to reads the first header, then has a
// RawInflater append to decoded_ until enough bytes are there. When a member ends, end_member
// checks its trailer and goes on to another header, zero padding or the end. The position at_ is
// shared by these steps: it stays at the start of a member's compressed data during inflation and
// moves past it in end_member. encode_gzip builds one member from a ready header, such as
// new_gzip_header makes.
constexpr std::uint8_t kMethodDeflate = 8;
constexpr std::uint8_t kFlagHeaderCrc = 0x02;
constexpr std::uint8_t kFlagExtra = 0x04;
constexpr std::uint8_t kFlagName = 0x08;
constexpr std::uint8_t kFlagComment = 0x10;
constexpr std::uint8_t kFlagsReserved = 0xE0;
constexpr std::size_t kFixedHeaderSize = 10;
constexpr std::size_t kTrailerSize = 8;
constexpr std::size_t kMostTextBytes = 65536;  // a name or comment longer is not a real header
constexpr std::uint8_t kOsUnknown = 255;
constexpr std::uint8_t kBestCompression = 2;

}  // namespace

bool starts_gzip(std::span<const std::uint8_t> first_bytes) {
  return first_bytes.size() >= 2 && first_bytes[0] == kGzipMagic[0] &&
         first_bytes[1] == kGzipMagic[1];
}

// An unknown size counts as 0, so read_header then reports the header as cut short.
GzipBytes::GzipBytes(FormBytes& source)
    : source_(source), size_(source.known_size().value_or(0)) {}

// Takes the file's last four bytes, where a file of one member keeps its length modulo 2^32.
// Nothing is decoded or checked here.
std::optional<std::uint64_t> GzipBytes::declared_size() {
  std::uint8_t length[4];
  if (size_ < kFixedHeaderSize + kTrailerSize || !source_.read(size_ - sizeof length, length))
    return std::nullopt;
  return read_le32(length);
}

Status GzipBytes::read_header() {
  std::uint64_t start = at_;
  std::vector<std::uint8_t> header(kFixedHeaderSize);
  auto header_cut_short = [] { return fail(ImageReason::kCutShort, "the gzip header is cut short"); };
  if (size_ - at_ < kFixedHeaderSize || !source_.read(at_, header)) return header_cut_short();
  at_ += kFixedHeaderSize;
  if (header[0] != kGzipMagic[0] || header[1] != kGzipMagic[1])
    return fail("not a gzip member where one should start");
  if (header[2] != kMethodDeflate)
    return fail("gzip data compressed by a method other than deflate");
  std::uint8_t flags = header[3];
  if ((flags & kFlagsReserved) != 0) return fail("a gzip header with reserved flags set");
  // Every failure to take more of the header is said as the header being cut short.
  auto take = [&](std::size_t count) {
    if (size_ - at_ < count) return false;
    std::size_t old = header.size();
    header.resize(old + count);
    if (!source_.read(at_, std::span(header).subspan(old))) return false;
    at_ += count;
    return true;
  };
  // The field is a two-byte length and then that many bytes: with length 5 the header grows from
  // 10 to 12 to 17 bytes.
  if ((flags & kFlagExtra) != 0) {
    if (!take(2)) return header_cut_short();
    std::size_t length = read_le16(header, header.size() - 2);
    if (!take(length)) return header_cut_short();
  }
  for (std::uint8_t flag : {kFlagName, kFlagComment}) {
    if ((flags & flag) == 0) continue;
    std::size_t text_start = header.size();
    // The text has no length, so it is taken byte by byte up to its zero. 65536 bytes and the zero
    // pass; one more text byte fails.
    do {
      if (header.size() - text_start > kMostTextBytes)
        return fail("a gzip header with a name or comment of more than 64 KiB");
      if (!take(1)) return header_cut_short();
    } while (header.back() != 0);
  }
  if ((flags & kFlagHeaderCrc) != 0) {
    // Computed before take(2) appends the stored CRC, which does not cover itself.
    std::uint32_t crc = crc32_of(header) & 0xFFFF;
    if (!take(2)) return header_cut_short();
    if (read_le16(header, header.size() - 2) != crc)
      return fail("the gzip header's CRC does not match it");
  }
  if (start == 0) header_ = header;
  member_ = std::make_unique<RawInflater>(source_, at_, size_ - at_);
  member_start_ = decoded_.size();
  return {};
}

Status GzipBytes::end_member() {
  // The consumed count must be read before the inflater is destroyed.
  at_ += member_->consumed();
  member_.reset();
  std::uint8_t trailer[kTrailerSize];
  if (size_ - at_ < kTrailerSize || !source_.read(at_, trailer))
    return fail(ImageReason::kCutShort, "the gzip data is cut short: its trailer is missing");
  at_ += kTrailerSize;
  // decoded_ joins the data of all members, but a trailer covers its own: after a member of 100
  // bytes, the next one's data starts at 100.
  std::span<const std::uint8_t> data(decoded_.data() + member_start_,
                                     decoded_.size() - member_start_);
  if (read_le32(trailer) != crc32_of(data)) return fail("the gzip CRC does not match the data");
  if (read_le32(trailer, 4) != static_cast<std::uint32_t>(data.size()))
    return fail("the gzip length does not match the data");
  // Another member, zero padding to the end, or bytes that belong to nothing.
  if (at_ == size_) {
    done_ = true;
    return {};
  }
  std::uint8_t next[2] = {0, 0};
  // A single byte left cannot start a member, so it goes to the zero check.
  std::size_t count = size_ - at_ >= 2 ? 2 : 1;
  if (Status read = source_.read(at_, std::span(next, count)); !read) return read;
  if (count == 2 && starts_gzip(next)) return read_header();
  std::vector<std::uint8_t> rest(4096);
  for (std::uint64_t at = at_; at < size_; at += rest.size()) {
    rest.resize(static_cast<std::size_t>(std::min<std::uint64_t>(4096, size_ - at)));
    if (Status read = source_.read(at, rest); !read) return read;
    if (std::ranges::any_of(rest, [](std::uint8_t byte) { return byte != 0; }))
      return fail("bytes that are not gzip data follow the gzip data");
  }
  done_ = true;
  return {};
}

Status GzipBytes::decode_to(std::size_t n) {
  if (!member_ && !done_ && at_ == 0) {
    if (Status header = read_header(); !header) return header;
  }
  // Stopping at n may leave a member's trailer unchecked until a later call. Success with fewer
  // than n bytes means the data has ended.
  while (!done_ && decoded_.size() < n) {
    if (Status inflated = member_->inflate_to(decoded_, n); !inflated) return inflated;
    if (member_->ended()) {
      if (Status ended = end_member(); !ended) return ended;
    }
  }
  return {};
}

// Asking for one byte past the limit makes data of exactly the limit run on to its trailer check.
Status GzipBytes::finish() {
  if (Status decoded = decode_to(kMostDecodedBytes + 1); !decoded) return decoded;
  if (!done_) return Failure{};  // stopped at the limit: what was decoded stands as the whole
  return {};
}

std::vector<std::uint8_t> encode_gzip(std::span<const std::uint8_t> header,
                                      std::span<const std::uint8_t> data) {
  // The header is copied unchanged; a CRC within it covers only header bytes, so new data does not
  // upset it.
  std::vector<std::uint8_t> out(header.begin(), header.end());
  append_deflated(data, out);
  append_le32(out, crc32_of(data));
  append_le32(out, static_cast<std::uint32_t>(data.size()));
  return out;
}

std::vector<std::uint8_t> new_gzip_header(const std::string& name) {
  // The four zero bytes after the flags are the time, where 0 means none given. The name "a.dsk"
  // makes a header of 10 + 5 + 1 = 16 bytes.
  std::vector<std::uint8_t> header = {kGzipMagic[0], kGzipMagic[1], kMethodDeflate,
                                      static_cast<std::uint8_t>(name.empty() ? 0 : kFlagName),
                                      0, 0, 0, 0, kBestCompression, kOsUnknown};
  if (!name.empty()) {
    for (char c : name) header.push_back(static_cast<std::uint8_t>(c));
    header.push_back(0);
  }
  return header;
}
