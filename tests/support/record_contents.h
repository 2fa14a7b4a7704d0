// The two contents that the record kill test turns a record between, and the names the list
// gives them: every sector of one differs from the same sector of the other, so a record made
// of parts of both is seen at once.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

inline constexpr const char* kRecordContentNames[2] = {"FIRST", "SECOND"};

inline std::vector<std::uint8_t> record_contents(std::uint32_t record, int which) {
  std::vector<std::uint8_t> bytes(819200);
  std::uint32_t state = 0x9E3779B9u * (record * 2 + static_cast<std::uint32_t>(which) + 1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    bytes[i] = static_cast<std::uint8_t>(state);
  }
  // Each sector's first byte says which contents it is from.
  for (std::size_t sector = 0; sector < 1600; ++sector) bytes[sector * 512] = static_cast<std::uint8_t>(which + 1);
  std::memcpy(bytes.data() + 232, "BDOS", 4);  // still a formatted record
  return bytes;
}
