// gzip: a deflate stream between a header and a trailer of CRC-32 and length; several members
// one after another hold the join of their data.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/form_bytes.h"
#include "image/inflate.h"

inline constexpr std::uint8_t kGzipMagic[2] = {0x1F, 0x8B};

bool starts_gzip(std::span<const std::uint8_t> first_bytes);

// The data of the gzip file in source, decoded as far as it is read. finish checks each
// member's CRC-32 and length, and that only zero bytes follow the last member.
class GzipBytes : public DecodedBytes {
 public:
  explicit GzipBytes(FormBytes& source);
  // The first member's header, byte for byte: it is written again in front of new data.
  const std::vector<std::uint8_t>& header() const { return header_; }
  // The length in the trailer at the end of the file: of the last member only, and modulo 2^32.
  std::optional<std::uint64_t> declared_size() override;

 protected:
  Status decode_to(std::size_t n) override;
  Status finish() override;

 private:
  Status read_header();
  Status end_member();
  FormBytes& source_;
  std::uint64_t size_;
  std::uint64_t at_ = 0;  // the next byte of the source to read
  std::unique_ptr<RawInflater> member_;
  std::size_t member_start_ = 0;  // where this member's data begins in decoded_
  bool done_ = false;
  std::vector<std::uint8_t> header_;
};

// A gzip file of data behind the given header (a header of a file read before, or
// new_gzip_header's).
std::vector<std::uint8_t> encode_gzip(std::span<const std::uint8_t> header,
                                      std::span<const std::uint8_t> data);

// A header naming the data as `name` (left out when empty), with no time.
std::vector<std::uint8_t> new_gzip_header(const std::string& name);
