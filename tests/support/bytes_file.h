// Bytes held in memory read by range as the library reads a host file, for tests of its
// readers that need no file on disk.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "host/host_file.h"
#include "host/result.h"

// Reads `bytes`, which must outlive it; a read past their end fails.
class BytesFile : public FileReader {
 public:
  explicit BytesFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  Status read(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset > bytes_.size() || bytes_.size() - offset < into.size()) return fail("past the end");
    if (!into.empty()) std::memcpy(into.data(), bytes_.data() + offset, into.size());
    return {};
  }
  void close() override {}
  Status reopen() override { return {}; }

 private:
  std::span<const std::uint8_t> bytes_;
};
