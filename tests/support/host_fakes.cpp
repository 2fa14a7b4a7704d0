// The host file functions' stand-ins. Not in the WebAssembly build, whose host has no files of
// its own; no test of the library there uses them.
#include "tests/support/host_fakes.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

std::size_t write_limit = 0;

std::size_t write_up_to_limit(const std::uint8_t* data, std::size_t size, std::FILE* file) {
  return std::fwrite(data, 1, std::min(size, write_limit), file);
}

}  // namespace

FailingWrites::FailingWrites(std::size_t limit) : before_(set_write_function(write_up_to_limit)) {
  write_limit = limit;
}

FailingWrites::~FailingWrites() { set_write_function(before_); }

namespace {

ReadRangeFunction recorded_read_before = nullptr;
std::vector<ReadRecord> recorded_reads;
std::size_t recorded_fail_from = SIZE_MAX;

bool record_read(std::intptr_t file, std::uint64_t offset, std::uint8_t* data, std::size_t size) {
  recorded_reads.push_back(ReadRecord{offset, size});
  if (recorded_reads.size() > recorded_fail_from) return false;
  return recorded_read_before(file, offset, data, size);
}

}  // namespace

RecordedReads::RecordedReads(std::size_t fail_from) : before_(set_read_range_function(record_read)) {
  recorded_read_before = before_;
  recorded_fail_from = fail_from;
  recorded_reads.clear();
}

RecordedReads::~RecordedReads() { set_read_range_function(before_); }

std::vector<ReadRecord> RecordedReads::take() { return std::exchange(recorded_reads, {}); }
