// The fuzz target over BASIC programs: any bytes listed as a program, and any bytes tokenised
// as a listing. Besides running without a sanitizer report or a hang, each input is checked
// for this: a listing always tokenises, and the program it gives lists as the same text (when
// the lines listed were in order of their numbers, as the tokeniser puts them); a listing that
// tokenises gives a program that lists whole, and that listing is read back the same. The same
// bytes listed as the other computer's BASIC give one text line for each line listed and no
// control byte, nor any byte above 127 but those of the pound and copyright signs in UTF-8,
// whatever the program length that the file's header gives.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "content/basic_listing.h"
#include "content/basic_tokeniser.h"
#include "content/zx_basic_listing.h"
#include "fuzz/property_failure.h"

namespace {

// Whether the listed lines' numbers rise from line to line.
bool numbers_rise(std::span<const std::uint8_t> data, std::size_t lines) {
  int before = -1;
  for (std::size_t at = 0; lines-- > 0;) {
    int number = data[at] << 8 | data[at + 1];
    if (number <= before) return false;
    before = number;
    at += 4 + (data[at + 2] | static_cast<std::size_t>(data[at + 3]) << 8);
  }
  return true;
}

// The listing tokenises, and what it gives lists whole as the same text.
void check_reads_back(const std::string& text, bool same_text) {
  Result<std::vector<std::uint8_t>> back = tokenise_listing(text);
  if (!back) fail("a listing does not tokenise");
  ProgramListing again = list_program(*back);
  if (again.stop) fail("a tokenised listing does not list whole");
  if (same_text && again.text != text) fail("a listing reads back as other text");
}

// The other computer's listing of the bytes, its program length the whole input and, as a
// header may give it, the first two bytes read as a length.
void check_zx_listing(std::span<const std::uint8_t> bytes) {
  std::size_t lengths[] = {bytes.size(),
                           bytes.size() >= 2 ? static_cast<std::size_t>(bytes[0] | bytes[1] << 8) : 0};
  for (std::size_t length : lengths) {
    ProgramListing listing = list_zx_program(bytes, length);
    const std::string& text = listing.text;
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      auto c = static_cast<unsigned char>(text[i]);
      if (c == '\n') ++lines;
      else if (c < 32 || c == 127) fail("a ZX BASIC listing has a control byte");
      else if (c > 127) {
        auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c != 0xC2 || (next != 0xA3 && next != 0xA9))
          fail("a ZX BASIC listing has a byte above 127 that is not a pound or copyright sign");
        ++i;
      }
    }
    if (lines != listing.lines) fail("a ZX BASIC listing's lines are not the lines it counts");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  ProgramListing listing = list_program(bytes);
  for (char c : listing.text)
    if ((c < 32 && c != '\n') || static_cast<unsigned char>(c) > 126) fail("a listing is not plain ASCII");
  check_reads_back(listing.text, numbers_rise(bytes, listing.lines));
  check_zx_listing(bytes);

  Result<std::vector<std::uint8_t>> program =
      tokenise_listing(std::string_view(reinterpret_cast<const char*>(data), size));
  if (program) {
    ProgramListing listed = list_program(*program);
    if (listed.stop) fail("a tokenised program does not list whole");
    check_reads_back(listed.text, true);
  }
  return 0;
}
