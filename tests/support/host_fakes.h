// Stand-ins for the host file functions, for tests of how the code meets a write that stops
// part-way or a read that fails.
#pragma once

#include <cstdint>
#include <vector>

#include "host/host_file.h"

// While one lives, host files are written by a function that stops after `limit` bytes, as a
// disk that fills up or fails part-way through a transfer would.
class FailingWrites {
 public:
  explicit FailingWrites(std::size_t limit);
  ~FailingWrites();
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;

 private:
  WriteFunction before_;
};

// While one lives, every positioned read of a host file (read_range) is recorded, and from
// the fail_from'th read on (counting from 0) each read fails, as an unreadable disk would.
struct ReadRecord {
  std::uint64_t offset;
  std::size_t size;
  bool operator==(const ReadRecord&) const = default;
};
class RecordedReads {
 public:
  explicit RecordedReads(std::size_t fail_from = SIZE_MAX);
  ~RecordedReads();
  RecordedReads(const RecordedReads&) = delete;
  RecordedReads& operator=(const RecordedReads&) = delete;
  // The reads since it was made or last taken.
  std::vector<ReadRecord> take();

 private:
  ReadRangeFunction before_;
};
