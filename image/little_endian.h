// Numbers stored low byte first, as the disk's own fields and every container's records keep
// them: the one set of readers and writers that the image forms and the file system share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace little_endian {

// `size` bytes from `offset`, which the caller has checked lie within `bytes`.
constexpr std::uint64_t read(std::span<const std::uint8_t> bytes, std::size_t offset,
                             std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[offset + i];
  return value;
}

constexpr void write(std::span<std::uint8_t> bytes, std::size_t offset, std::uint64_t value,
                     std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void append(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace little_endian

constexpr std::uint16_t read_le16(std::span<const std::uint8_t> bytes, std::size_t offset = 0) {
  return static_cast<std::uint16_t>(little_endian::read(bytes, offset, 2));
}
constexpr std::uint32_t read_le32(std::span<const std::uint8_t> bytes, std::size_t offset = 0) {
  return static_cast<std::uint32_t>(little_endian::read(bytes, offset, 4));
}
constexpr std::uint64_t read_le64(std::span<const std::uint8_t> bytes, std::size_t offset = 0) {
  return little_endian::read(bytes, offset, 8);
}

constexpr void write_le16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  little_endian::write(bytes, offset, value, 2);
}
constexpr void write_le32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  little_endian::write(bytes, offset, value, 4);
}
constexpr void write_le64(std::span<std::uint8_t> bytes, std::size_t offset, std::uint64_t value) {
  little_endian::write(bytes, offset, value, 8);
}

// The number added to the end of `out`, as a record being built takes its fields in order.
inline void append_le16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  little_endian::append(out, value, 2);
}
inline void append_le32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  little_endian::append(out, value, 4);
}
inline void append_le64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  little_endian::append(out, value, 8);
}
