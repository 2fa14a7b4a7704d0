// The fuzz target of the image forms: arbitrary bytes opened as an image file in every form, or
// a file in a form that the bytes describe and the target builds (fuzz/fuzz_forms.h says how),
// read as a listing reads it and whole. Besides running without a sanitizer report, a hang or
// more memory than the decoding limit allows, every input is checked for this: an image read
// whole and written back in its form reads back the same, in the same form; a change to a
// track the form holds whole reads back too; and a file of exactly an image's size is taken for
// another form than the plain one only when it reads whole as that form.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_forms.h"
#include "image/form_hfe.h"
#include "image/image_forms.h"
#include "image/inflate.h"

namespace {

using Image = std::vector<std::uint8_t>;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_forms: %s\n", what.c_str());
  std::abort();
}

std::span<std::uint8_t, kImageSize> whole(Image& image) {
  return std::span<std::uint8_t, kImageSize>(image.data(), kImageSize);
}

// A zip's image member as the target opens one: its name, and its place among the members,
// which alone tells apart two of one name.
struct MemberChoice {
  std::optional<std::string> name;
  std::optional<std::size_t> place;
};

// The calls into the reader that say how they went, in one place: whether the file opened (and
// several is whether it is a zip of several images), whether the bytes were read.
bool open_file(ImageReader& reader, std::vector<std::uint8_t> file, const std::string& name,
               const MemberChoice& member, bool& several, std::string& error) {
  if (member.place) reader.ask_member_place(*member.place);
  Status opened = reader.open_bytes(std::move(file), name, member.name);
  several = !opened && opened.failure().reason_as<ImageReason>() == ImageReason::kSeveralMembers;
  if (!opened) error = opened.failure().message;
  return opened.ok();
}

bool read_part(ImageReader& reader, std::size_t offset, std::span<std::uint8_t> into,
               std::string& error) {
  Status read = reader.read(offset, into);
  if (!read) error = read.failure().message;
  return read.ok();
}

bool read_all(ImageReader& reader, Image& into, std::string& error) {
  Status read = reader.read_whole(whole(into));
  if (!read) error = read.failure().message;
  return read.ok();
}

std::optional<std::vector<std::uint8_t>> write_back(ImageReader& reader, Image& image,
                                                    std::string& error) {
  Result<std::vector<std::uint8_t>> file = reader.encode(whole(image));
  if (!file) {
    error = file.failure().message;
    return std::nullopt;
  }
  return std::move(*file);
}

bool same_form(const ImageForm& a, const ImageForm& b) {
  return a.layout == b.layout && a.container == b.container && a.gzip_in_zip == b.gzip_in_zip &&
         a.member == b.member && a.odd_tracks == b.odd_tracks &&
         a.damaged_sectors == b.damaged_sectors;
}

// Reads the file written back and compares it with what was written.
void read_back(std::vector<std::uint8_t> file, const std::string& name,
               const MemberChoice& member, const ImageForm& form, const Image& image) {
  ImageReader again;
  std::string error;
  bool several = false;
  if (!open_file(again, std::move(file), name, member, several, error))
    fail("an image written back does not open: " + error);
  static Image back(kImageSize);
  if (!read_all(again, back, error)) fail("an image written back does not read: " + error);
  if (!same_form(again.form(), form)) fail("an image written back is in another form");
  if (back != image) fail("an image written back reads differently");
}

// Every image-sized buffer of the target is made once: under the sanitizers a fresh block of
// that size costs its pages' faults at every input, more than the decoding itself. make_file
// gives the file afresh (the reader takes it), once for each member read.
void fuzz_one(const std::function<std::vector<std::uint8_t>()>& make_file,
              const std::string& name, const MemberChoice& member, bool change) {
  ImageReader reader;
  std::string error;
  bool several = false;
  std::vector<std::uint8_t> file = make_file();
  bool image_sized = file.size() == kImageSize;
  // What was opened, kept to compare with what is written back (in a block made once).
  static std::vector<std::uint8_t> opened;
  opened.assign(file.begin(), file.end());
  if (!open_file(reader, std::move(file), name, member, several, error)) {
    if (!several || member.name) return;
    // Each of the first few members by its name and its place: a later one of a name already
    // taken is reached by its place alone, and written back there.
    std::vector<std::string> members = reader.members();
    for (std::size_t place = 0; place < members.size() && place < 4; ++place)
      fuzz_one(make_file, name, {members[place], place}, change);
    return;
  }
  // A listing's reads: the first tracks, as far as they decode.
  static Image image(kImageSize);
  std::memset(image.data(), 0, image.size());
  read_part(reader, 0, std::span(image).first(kTrackSideSize), error);
  read_part(reader, sector_position(3, 1),
            std::span(image).subspan(sector_position(3, 1), kTrackSideSize), error);
  bool whole = read_all(reader, image, error);
  // A file of exactly an image's size is taken for another form only when it is one whole.
  if (image_sized && !member.name && !whole &&
      (reader.form().container != ImageContainer::kNone ||
       (reader.form().layout != ImageLayout::kPlain &&
        reader.form().layout != ImageLayout::kSideMajor)))
    fail("a file of an image's size taken for another form does not read whole: " + error);
  if (!whole) return;
  ImageForm form = reader.form();
  std::optional<std::vector<std::uint8_t>> same = write_back(reader, image, error);
  if (!same) fail("an image read whole cannot be written back unchanged: " + error);
  // Read back as the member it was, by the name it has and, where asked, its place.
  const MemberChoice again{member.name ? member.name : form.member, member.place};
  // Bytes written back exactly as they were opened, asked for by the same member name, read as
  // they did (a reader's result is its bytes' and names' alone): only those need no reading.
  if (*same != opened || again.name != member.name)
    read_back(std::move(*same), name, again, form, image);
  if (!change) return;
  // A change on the first track the form holds whole.
  TrackNumber track = 0;
  while (std::ranges::binary_search(form.odd_tracks, track) && track <= kLastSide1Track)
    track = track == kLastSide0Track ? kSide1TrackBase : track + 1;
  if (track > kLastSide1Track) return;
  image[sector_position(track, 5) + 17] ^= 0xA5;
  std::optional<std::vector<std::uint8_t>> changed = write_back(reader, image, error);
  if (!changed) fail("a change on a whole track is refused: " + error);
  read_back(std::move(*changed), name, again, form, image);
}

// The bytes of a description, front to back; past its end every byte is 0.
struct Description {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;

  bool done() const { return at >= bytes.size(); }
  std::uint8_t byte() { return at < bytes.size() ? bytes[at++] : 0; }
  std::size_t le(int count) {
    std::size_t value = 0;
    for (int i = 0; i < count; ++i) value |= std::size_t{byte()} << (8 * i);
    return value;
  }
  std::span<const std::uint8_t> take(std::size_t count) {
    std::size_t from = std::min(at, bytes.size());
    count = std::min(count, bytes.size() - from);
    at = from + count;
    return bytes.subspan(from, count);
  }
};

struct Patch {
  std::uint8_t tag;
  std::size_t offset;
  std::span<const std::uint8_t> bytes;
};

void put_patches(const std::vector<Patch>& patches, std::uint8_t tag,
                 std::vector<std::uint8_t>& file) {
  if (file.empty()) return;
  for (const Patch& patch : patches) {
    if (patch.tag != tag) continue;
    std::size_t at = patch.offset % file.size();
    std::size_t count = std::min(patch.bytes.size(), file.size() - at);
    std::copy_n(patch.bytes.begin(), count, file.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

// The finished file with the patches to it put in.
std::vector<std::uint8_t> patched(std::vector<std::uint8_t> file, const std::vector<Patch>& patches) {
  put_patches(patches, kDescribedFilePatch, file);
  return file;
}

// A gzip of data in stored blocks: the reader's inflating of it costs a copy, where a
// compressed one would cost building it.
std::vector<std::uint8_t> stored_gzip(const std::string& name, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out = new_gzip_header(name);
  out.reserve(out.size() + data.size() + data.size() / 65535 * 5 + 16);
  auto le = [&out](std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  std::size_t at = 0;
  do {
    std::size_t count = std::min<std::size_t>(data.size() - at, 65535);
    out.push_back(at + count == data.size() ? 1 : 0);  // the last block, or not; stored
    le(static_cast<std::uint32_t>(count), 2);
    le(static_cast<std::uint32_t>(~count & 0xFFFF), 2);
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + count));
    at += count;
  } while (at < data.size());
  le(crc32_of(data), 4);
  le(static_cast<std::uint32_t>(data.size()), 4);
  return out;
}

// A described HFE file, built as new_hfe builds it but from the streams of empty track sides
// kept from the first input; as fuzz/fuzz_forms.h says, it ends at the last cylinder holding
// a byte that is not zero, and a cylinder before it that holds none is left unrecorded. A
// description holds a few sectors, and laying out and decoding the cells of all 160 track
// sides for each made most of the target's time. A side holding such a byte is laid out
// again only when it differs from what that side held last (an input mutated from another
// shares most of its sectors).
class HfeBuilder {
 public:
  explicit HfeBuilder(bool v3) : v3_(v3) {
    static Image zero(kImageSize);
    std::vector<std::uint8_t> made = new_hfe(whole(zero), v3_);
    empty_.resize(kCylinders);
    for (int cylinder = 0; cylinder < kCylinders; ++cylinder)
      for (int side = 0; side < kSides; ++side)
        empty_[static_cast<std::size_t>(cylinder)][static_cast<std::size_t>(side)] =
            stream(cylinder, side, whole(zero));
    if (hfe_from_streams(empty_, v3_) != made) fail("the empty HFE streams are not new_hfe's");
    // And one side that holds data, against new_hfe's laying out of it.
    static Image one(kImageSize);
    std::fill_n(one.begin() + static_cast<std::ptrdiff_t>(sector_position(kSide1TrackBase + 3, 1)),
                kTrackSideSize, std::uint8_t{0x5A});
    if (build(whole(one), kCylinders, false) != new_hfe(whole(one), v3_))
      fail("a built HFE file is not new_hfe's");
  }

  // The file of the image's first `cylinders` cylinders, those after them left out, and where
  // asked the cylinders that hold only zeros left unrecorded (no cells).
  std::vector<std::uint8_t> build(std::span<const std::uint8_t, kImageSize> image,
                                  int cylinders, bool unrecorded_empty_cylinders) {
    std::vector<HfeCylinder> streams(empty_.begin(), empty_.begin() + cylinders);
    for (int cylinder = 0; cylinder < cylinders; ++cylinder) {
      auto& both = streams[static_cast<std::size_t>(cylinder)];
      if (unrecorded_empty_cylinders && empty_side(cylinder, 0, image) &&
          empty_side(cylinder, 1, image)) {
        both = {};
        continue;
      }
      for (int side = 0; side < kSides; ++side) {
        if (empty_side(cylinder, side, image)) continue;
        both[static_cast<std::size_t>(side)] = held_stream(cylinder, side, image);
      }
    }
    return hfe_from_streams(streams, v3_);
  }

  // Cylinders up to the last that holds a byte that is not zero; at least one.
  static int cylinders_held(std::span<const std::uint8_t, kImageSize> image) {
    int last = 0;
    for (int cylinder = 0; cylinder < kCylinders; ++cylinder)
      if (!empty_side(cylinder, 0, image) || !empty_side(cylinder, 1, image)) last = cylinder;
    return last + 1;
  }

 private:
  static bool empty_side(int cylinder, int side, std::span<const std::uint8_t, kImageSize> image) {
    return std::ranges::all_of(side_data(cylinder, side, image),
                               [](std::uint8_t byte) { return byte == 0; });
  }
  static std::span<const std::uint8_t> side_data(int cylinder, int side,
                                                 std::span<const std::uint8_t, kImageSize> image) {
    TrackNumber track = static_cast<TrackNumber>(side == 0 ? cylinder : kSide1TrackBase + cylinder);
    return image.subspan(sector_position(track, 1), kTrackSideSize);
  }
  std::vector<std::uint8_t> stream(int cylinder, int side,
                                   std::span<const std::uint8_t, kImageSize> image) const {
    return hfe_track_stream(cylinder, side, side_data(cylinder, side, image), v3_);
  }
  // The stream of a side that holds data, laid out only when it is not what the side held last.
  const std::vector<std::uint8_t>& held_stream(int cylinder, int side,
                                               std::span<const std::uint8_t, kImageSize> image) {
    Held& held = last_[static_cast<std::size_t>(cylinder * kSides + side)];
    std::span<const std::uint8_t> data = side_data(cylinder, side, image);
    if (!std::ranges::equal(held.data, data)) {
      held.data.assign(data.begin(), data.end());
      held.stream = stream(cylinder, side, image);
    }
    return held.stream;
  }

  struct Held {
    std::vector<std::uint8_t> data;  // empty until the side first holds data
    std::vector<std::uint8_t> stream;
  };
  bool v3_;
  std::vector<HfeCylinder> empty_;
  std::array<Held, std::size_t{kCylinders} * kSides> last_;
};

std::vector<std::uint8_t> new_described_hfe(std::span<const std::uint8_t, kImageSize> image,
                                            bool v3) {
  static HfeBuilder v1_builder(false), v3_builder(true);
  return (v3 ? v3_builder : v1_builder).build(image, HfeBuilder::cylinders_held(image), true);
}

ImageLayout described_layout(std::uint8_t form_byte) {
  return static_cast<ImageLayout>((form_byte & 0x0F) % kDescribedLayouts);
}

// The layout's file as a described file names it.
const char* described_base(std::uint8_t form_byte) {
  switch (described_layout(form_byte)) {
    case ImageLayout::kSideMajor: return "disk.img";
    case ImageLayout::kSad: return "disk.sad";
    case ImageLayout::kEdsk: return "disk.edsk";
    case ImageLayout::kHfe:
    case ImageLayout::kHfeV3: return "disk.hfe";
    case ImageLayout::kTd0: return "disk.td0";
    case ImageLayout::kImd: return "disk.imd";
    default: return "disk.dsk";
  }
}

// The name a described file is read under.
std::string described_name(std::uint8_t form_byte) {
  std::string base = described_base(form_byte);
  int container = form_byte >> kDescribedContainerShift;
  if (container == kDescribedGzip) return base + ".gz";
  return container < kDescribedNoContainer ? "disk.zip" : base;
}

// The file a description gives.
std::vector<std::uint8_t> described_file(std::span<const std::uint8_t> description) {
  Description in{description};
  std::uint8_t form_byte = in.byte();
  int container = form_byte >> kDescribedContainerShift;
  static Image image(kImageSize);
  std::memset(image.data(), 0, image.size());
  std::vector<Patch> patches;
  while (!in.done()) {
    std::uint8_t tag = in.byte() % 4;
    if (tag % 2 == kDescribedSector) {
      std::size_t sector = in.le(2) % kImageSectors;
      std::span<const std::uint8_t> bytes = in.take(kSectorSize);
      std::ranges::copy(bytes, image.begin() + static_cast<std::ptrdiff_t>(sector * kSectorSize));
    } else {
      std::size_t offset = in.le(3);
      patches.push_back({tag, offset, in.take(in.byte())});
    }
  }
  ImageForm form;
  form.layout = described_layout(form_byte);
  std::string base = described_base(form_byte);
  std::vector<std::uint8_t> file =
      form.layout == ImageLayout::kHfe || form.layout == ImageLayout::kHfeV3
          ? new_described_hfe(whole(image), form.layout == ImageLayout::kHfeV3)
          : encode_new_image(whole(image), form, base);
  put_patches(patches, kDescribedLayoutPatch, file);
  if (container == kDescribedGzip) return patched(stored_gzip(base, file), patches);
  if (container >= kDescribedNoContainer) return patched(std::move(file), patches);
  // One stored member, moved in (a list of braces would copy it).
  std::vector<NewZipMember> members(1);
  members[0].deflate = false;
  if (container == kDescribedGzipInZip) {
    members[0].name = base + ".gz";
    members[0].data = stored_gzip(base, file);
  } else {
    members[0].name = base;
    members[0].data = std::move(file);
  }
  return patched(new_zip(members), patches);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  bool change = (data[0] & kFuzzNoChange) == 0;
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  if (data[0] & kFuzzDescribed) {
    std::string name = described_name(rest.empty() ? 0 : rest[0]);
    fuzz_one([&] { return described_file(rest); }, name, {}, change);
  } else {
    std::string name = kFuzzFormNames[(data[0] & 0x3F) % kFuzzFormNameCount];
    fuzz_one([&] { return std::vector<std::uint8_t>(rest.begin(), rest.end()); }, name, {},
             change);
  }
  return 0;
}
