// The fuzz target of the compressed-save decoder: any stored bytes decoded under any fields
// (fuzz/fuzz_compressed.h). Besides running without a sanitizer report (the stored bytes are
// the input's own, so a read past them is one), each input is checked for this: the content
// is exactly the file's length, or a refusal with a reason; and content that decodes decodes
// the same with more bytes after the stored ones (a sector's bytes past them), so that the
// decoder stops at its own end.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_compressed.h"
#include "fuzz/property_failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kFuzzCompressedFields) return 0;
  std::span<const std::uint8_t> input(data, size);
  const CompressedFields fields = fuzz_compressed_fields(input.first<kFuzzCompressedFields>());
  std::span<const std::uint8_t> stored = input.subspan(kFuzzCompressedFields);
  Result<std::vector<std::uint8_t>> content = decode_compressed(stored, fields);
  if (!content) {
    int reason = content.failure().reason;
    if (reason < static_cast<int>(CompressedFault::kUnknownMode) ||
        reason > static_cast<int>(CompressedFault::kChainBroken))
      fail("a refusal without a reason");
    return 0;
  }
  if (content->size() != fields.length) fail("content that is not the file's length");
  std::vector<std::uint8_t> longer(stored.begin(), stored.end());
  longer.insert(longer.end(), 64, 0xFF);
  Result<std::vector<std::uint8_t>> again = decode_compressed(longer, fields);
  if (!again || *again != *content) fail("bytes after the stored ones change the content");
  return 0;
}
