// The SAD header.
#include "image/form_sad.h"

#include <algorithm>
#include <cstring>

#include "image/form_side_major.h"
#include "image/image_reason.h"

namespace {

// Recognises a SAD file by its 18-byte signature, checks the four geometry bytes behind it and
// places the sectors after the header. starts_sad looks at the signature alone and sad_plan at the
// geometry and length alone, so accepting a file takes both. new_sad_bytes writes the same two
// constants that they compare.
constexpr char kSignature[] = "Aley's disk backup";
constexpr std::size_t kSignatureSize = sizeof kSignature - 1;  // 18, no terminator
constexpr std::uint8_t kGeometry[4] = {kSides, kCylinders, kSectorsPerTrack, kSectorSize / 64};

}  // namespace

bool starts_sad(std::span<const std::uint8_t> first_bytes) {
  return first_bytes.size() >= kSignatureSize &&
         std::memcmp(first_bytes.data(), kSignature, kSignatureSize) == 0;
}

Result<LayoutPlan> sad_plan(std::span<const std::uint8_t> header,
                            std::optional<std::uint64_t> size) {
  if (header.size() < kSadHeaderSize) return fail(ImageReason::kCutShort, "the SAD header is cut short");
  if (!std::equal(std::begin(kGeometry), std::end(kGeometry), header.begin() + kSignatureSize)) {
    return fail("a SAD image of another geometry (" + std::to_string(header[18]) + " sides, " +
                std::to_string(header[19]) + " cylinders, " + std::to_string(header[20]) +
                " sectors of " + std::to_string(header[21] * 64) +
                " bytes), where this disk has 2, 80, 10 and 512");
  }
  // An unknown size passes: the header alone is judged then.
  if (size && *size != kSadSize)
    return fail("a SAD image of " + std::to_string(*size) + " bytes, where its header says 819222");
  // The base shifts every offset by 22: side 1 begins at 22 + 800 * 512 = 409622.
  LayoutPlan plan = side_major_plan(kSadHeaderSize);
  plan.layout = ImageLayout::kSad;
  return plan;
}

std::vector<std::uint8_t> new_sad_bytes() {
  std::vector<std::uint8_t> bytes(kSadSize, 0);
  std::memcpy(bytes.data(), kSignature, kSignatureSize);
  std::copy(std::begin(kGeometry), std::end(kGeometry), bytes.begin() + kSignatureSize);
  return bytes;
}
