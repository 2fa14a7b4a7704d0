// The fuzz target of the image forms: arbitrary bytes opened as an image file in every form
// (fuzz/fuzz_forms.h says how), read as a listing reads it and whole. Besides running without a
// sanitizer report, a hang or more memory than the decoding limit allows, every input is checked
// for this: an image read whole and written back in its form reads back the same, in the same
// form; and a change to a track the form holds whole reads back too.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_forms.h"
#include "image/image_forms.h"

namespace {

using Image = std::vector<std::uint8_t>;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_forms: %s\n", what.c_str());
  std::abort();
}

std::span<std::uint8_t, kImageSize> whole(Image& image) {
  return std::span<std::uint8_t, kImageSize>(image.data(), kImageSize);
}

bool same_form(const ImageForm& a, const ImageForm& b) {
  return a.layout == b.layout && a.container == b.container && a.gzip_in_zip == b.gzip_in_zip &&
         a.member == b.member && a.odd_tracks == b.odd_tracks;
}

// Reads the file written back and compares it with what was written.
void read_back(std::vector<std::uint8_t> file, const std::string& name,
               const std::optional<std::string>& member, const ImageForm& form,
               const Image& image) {
  ImageReader again;
  if (Status opened = again.open_bytes(std::move(file), name, member); !opened)
    fail("an image written back does not open: " + opened.failure().message);
  static Image back(kImageSize);
  if (Status read = again.read_whole(whole(back)); !read)
    fail("an image written back does not read: " + read.failure().message);
  if (!same_form(again.form(), form)) fail("an image written back is in another form");
  if (back != image) fail("an image written back reads differently");
}

// Every image-sized buffer of the target is made once: under the sanitizers a fresh block of
// that size costs its pages' faults at every input, more than the decoding itself.
void fuzz_one(std::span<const std::uint8_t> file, const std::string& name,
              const std::optional<std::string>& member, bool change) {
  ImageReader reader;
  Status opened =
      reader.open_bytes(std::vector<std::uint8_t>(file.begin(), file.end()), name, member);
  if (!opened && opened.failure().reason_as<ImageReason>() == ImageReason::kSeveralMembers &&
      !member) {
    std::vector<std::string> members = reader.members();
    if (members.size() > 4) members.resize(4);
    for (const std::string& one : members) fuzz_one(file, name, one, change);
    return;
  }
  if (!opened) return;
  // A listing's reads: the first tracks, as far as they decode.
  static Image image(kImageSize);
  std::memset(image.data(), 0, image.size());
  (void)reader.read(0, std::span(image).first(kTrackSideSize));
  (void)reader.read(sector_position(3, 1),
                    std::span(image).subspan(sector_position(3, 1), kTrackSideSize));
  if (!reader.read_whole(whole(image))) return;
  ImageForm form = reader.form();
  Result<std::vector<std::uint8_t>> same = reader.encode(whole(image));
  if (!same)
    fail("an image read whole cannot be written back unchanged: " + same.failure().message);
  read_back(std::move(*same), name, form.member, form, image);
  if (!change) return;
  // A change on the first track the form holds whole.
  TrackNumber track = 0;
  while (std::ranges::binary_search(form.odd_tracks, track) && track <= kLastSide1Track)
    track = track == kLastSide0Track ? kSide1TrackBase : track + 1;
  if (track > kLastSide1Track) return;
  image[sector_position(track, 5) + 17] ^= 0xA5;
  Result<std::vector<std::uint8_t>> changed = reader.encode(whole(image));
  if (!changed) fail("a change on a whole track is refused: " + changed.failure().message);
  read_back(std::move(*changed), name, form.member, form, image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string name = kFuzzFormNames[(data[0] & 0x7F) % kFuzzFormNameCount];
  fuzz_one(std::span(data + 1, size - 1), name, std::nullopt, (data[0] & 0x80) == 0);
  return 0;
}
