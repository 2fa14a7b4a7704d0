// clear_to_zero over blocks of many sizes and alignments: every byte of the block becomes zero,
// every byte beside it stays.
#include "host/zero_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

struct FreeBytes {
  void operator()(std::uint8_t* bytes) const { std::free(bytes); }
};

TEST(ClearToZero, ClearsTheBlockAndNothingBesideIt) {
  constexpr std::size_t kGuard = 8192;  // untouched bytes on both sides of each block
  struct Case {
    std::size_t offset;  // of the block within the allocation, after the guard
    std::size_t size;
  };
  const Case cases[] = {
      {0, 0},    {0, 1},         {1, 4095},     {17, 4096},   {4080, 32},   {0, 8192},
      {16, 819200}, {4095, 12290}, {100, 2 << 20}, {0, 3 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", size " << c.size);
    const std::size_t total = kGuard + c.offset + c.size + kGuard;
    std::unique_ptr<std::uint8_t[], FreeBytes> memory(static_cast<std::uint8_t*>(std::malloc(total)));
    ASSERT_NE(memory, nullptr);
    for (std::size_t i = 0; i < total; ++i) memory[i] = static_cast<std::uint8_t>(i % 251 + 1);
    const std::size_t first = kGuard + c.offset;
    clear_to_zero(std::span<std::uint8_t>(memory.get() + first, c.size));
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < total; ++i) {
      const bool inside = i >= first && i < first + c.size;
      const std::uint8_t expected = inside ? 0 : static_cast<std::uint8_t>(i % 251 + 1);
      if (memory[i] != expected && wrong++ == 0) ADD_FAILURE() << "byte " << i << " is wrong";
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// A fresh block with some of its pages written, cleared, written and cleared again, as N
// clears the one image block of a session again and again: pages in memory and pages never
// written lie side by side.
TEST(ClearToZero, AFreshBlockPartlyWrittenReadsAsZeroAfterEachClear) {
  constexpr std::size_t kSize = 819200;
  for (std::size_t stride : {std::size_t{997}, std::size_t{4096 * 3 + 5}, std::size_t{65536}}) {
    SCOPED_TRACE(testing::Message() << "a byte written every " << stride);
    std::unique_ptr<std::uint8_t[], FreeBytes> block(
        static_cast<std::uint8_t*>(std::calloc(kSize, 1)));
    ASSERT_NE(block, nullptr);
    const std::span<std::uint8_t> bytes(block.get(), kSize);
    for (std::size_t round = 0; round < 3; ++round) {
      for (std::size_t i = round * 4096; i < kSize; i += stride) bytes[i] = 0xE5;
      clear_to_zero(bytes);
      std::size_t nonzero = 0;
      for (std::uint8_t byte : bytes) nonzero += byte != 0;
      EXPECT_EQ(nonzero, 0u) << "round " << round;
    }
  }
}

}  // namespace
