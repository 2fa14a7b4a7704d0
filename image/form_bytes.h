// The bytes an image form is read from: the file itself, a buffer, or what a container
// decodes, reachable by offset and read only as far as a command asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/host_file.h"
#include "host/result.h"
#include "image/disk_image.h"
#include "image/image_reason.h"

// Nothing a container holds is decoded past this many bytes: the largest image of this
// geometry in any form (an extended CPC disk file of 160 full tracks) is about 10 MB.
inline constexpr std::size_t kMostDecodedBytes = std::size_t{16} << 20;

class FormBytes {
 public:
  virtual ~FormBytes() = default;
  // Copies into.size() bytes from offset on; a Failure when they are not all there (the bytes
  // end first, or the container is bad in what was decoded to reach them).
  virtual Status read(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
  // All the bytes, with every check of their container made (a CRC, a length, what follows);
  // a Failure when any fails.
  virtual Result<const std::vector<std::uint8_t>*> whole() = 0;
  // The number of bytes when it is known without decoding them all (a host file's length).
  virtual std::optional<std::uint64_t> known_size() const = 0;
  // The number of bytes a container says it holds, for a first judgement only: what whole()
  // finds is the size, and a container that says otherwise is bad. By default known_size().
  virtual std::optional<std::uint64_t> declared_size() { return known_size(); }
};

// The bytes of a FileReader. Its first kHeadSize bytes, which tell the form and hold an
// image's first track, are read once and kept.
class ReaderBytes : public FormBytes {
 public:
  explicit ReaderBytes(FileReader& file) : length_(file.size()), file_(file) {}
  Status read(std::uint64_t offset, std::span<std::uint8_t> into) override;
  Result<const std::vector<std::uint8_t>*> whole() override;
  std::optional<std::uint64_t> known_size() const override { return length_; }

 private:
  static constexpr std::size_t kHeadSize = 5120;
  std::uint64_t length_;
  FileReader& file_;
  // The first kHeadSize bytes (fewer in a shorter file), once read: not cleared before.
  std::unique_ptr<std::uint8_t[]> head_;
  std::size_t head_size_ = 0;
  std::optional<std::vector<std::uint8_t>> all_;
};

// Bytes held in memory.
class BufferBytes : public FormBytes {
 public:
  explicit BufferBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  Status read(std::uint64_t offset, std::span<std::uint8_t> into) override;
  Result<const std::vector<std::uint8_t>*> whole() override { return &bytes_; }
  std::optional<std::uint64_t> known_size() const override { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Bytes held in memory by another object, which outlives this one: a track form's image,
// which its decoded file keeps, is read without a copy of it.
class BorrowedBytes : public FormBytes {
 public:
  explicit BorrowedBytes(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  Status read(std::uint64_t offset, std::span<std::uint8_t> into) override;
  Result<const std::vector<std::uint8_t>*> whole() override { return &bytes_; }
  std::optional<std::uint64_t> known_size() const override { return bytes_.size(); }

 private:
  const std::vector<std::uint8_t>& bytes_;
};

// Bytes decoded from a container as they are asked for: decode_to makes at least n bytes
// ready (fewer only where the data ends), finish decodes the rest and checks the container.
class DecodedBytes : public FormBytes {
 public:
  // Room for an image is taken at once: growing the bytes step by step would copy them each
  // time, and pages of the room that are never written are never made resident.
  DecodedBytes() { decoded_.reserve(kImageSize); }
  Status read(std::uint64_t offset, std::span<std::uint8_t> into) override;
  Result<const std::vector<std::uint8_t>*> whole() override;
  std::optional<std::uint64_t> known_size() const override { return std::nullopt; }

 protected:
  // What a container decodes: by default nothing more than the bytes it was given.
  virtual Status decode_to(std::size_t n);
  // A Failure with an empty message leaves the bytes decoded so far as the whole. By default,
  // the bytes decoded as far as they go are the whole.
  virtual Status finish();
  std::vector<std::uint8_t> decoded_;
  bool finished_ = false;
  std::optional<Failure> failure_;  // once decoding has failed, every later read fails with it
};
