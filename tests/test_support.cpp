// Shared test helpers.
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <utility>

namespace fs = std::filesystem;

// The counter keeps names apart within one process and the random number between processes.
// create_directory returns false when the folder already exists, so a taken name leads to another
// try; other failures throw.
TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (;;) {
    fs::path candidate = fs::temp_directory_path() /
                         ("dskutil-test-" + std::to_string(random()) + "-" +
                          std::to_string(counter++));
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
}

// The error_code overloads keep the destructor from throwing. Owner rights are added first, to the
// top folder alone, so that one a test made read-only can still be emptied.
TempDir::~TempDir() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

// A failed ASSERT leaves only this helper; the calling test carries on.
void write_file(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

void write_file(const std::string& path, const std::string& text) {
  write_file(path, Bytes(text.begin(), text.end()));
}

// A file that cannot be opened gives empty bytes, just as an empty file does.
Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Links are not followed, so a dangling one counts as existing.
bool file_exists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

Bytes pattern_bytes(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    // Arithmetic wraps at 32 bits, and the top byte is taken because the low bits repeat soonest.
    // Seed 0 starts at state 1, which becomes 1015568748 and gives byte 60.
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder))
    names.insert(item.path().filename().string());
  return names;
}

std::set<std::string> names_in(const TempDir& dir) { return names_in(dir.path()); }

namespace {

std::size_t write_limit = 0;

// The limit holds for each call, not in total: at 100, a 512-byte write returns 100, but a
// following 60-byte one passes whole.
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

bool record_read(std::FILE* file, std::uint64_t offset, std::uint8_t* data, std::size_t size) {
  recorded_reads.push_back(ReadRecord{offset, size});
  // The read is already recorded here, so with 2 the third fails yet is listed.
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

// Emptying the list also restarts the count towards the failing read.
std::vector<ReadRecord> RecordedReads::take() { return std::exchange(recorded_reads, {}); }
