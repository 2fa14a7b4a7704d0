// The forms of an image: each written and read back, changed in place, its odd tracks kept,
// and bad input refused with the reason.
#include "image/image_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "image/form_edsk.h"
#include "image/form_sad.h"
#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

namespace {

using ImageSpan = std::span<const std::uint8_t, kImageSize>;

ImageSpan whole(const Bytes& image) { return ImageSpan(image.data(), kImageSize); }

struct Read {
  bool ok = false;
  Bytes image;
  ImageForm form;
  std::string error;
  std::vector<std::string> warnings;
};

// Opens the file at path in reader from its bytes, named as the file is.
Status open_file(ImageReader& reader, const std::string& path,
                 const std::optional<std::string>& member = std::nullopt) {
  return reader.open_bytes(read_file(path), path, member);
}

// Opens and reads the whole image at path; with encode_from, then writes `changed` back in its
// form and keeps the new file's bytes in encoded.
Read read_whole_image(const std::string& path, const Bytes* changed = nullptr,
                      std::optional<Bytes>* encoded = nullptr) {
  Read read;
  ImageReader reader;
  if (Status opened = open_file(reader, path); !opened) {
    read.error = opened.failure().message;
    return read;
  }
  read.image.resize(kImageSize);
  Status whole_read =
      reader.read_whole(std::span<std::uint8_t, kImageSize>(read.image.data(), kImageSize));
  read.ok = whole_read.ok();
  if (!read.ok) read.error = whole_read.failure().message;
  read.form = reader.form();
  read.warnings = reader.warnings();
  if (read.ok && changed != nullptr) {
    Result<std::vector<std::uint8_t>> bytes = reader.encode(whole(*changed));
    if (bytes) *encoded = Bytes(bytes->begin(), bytes->end());
    else read.error = bytes.failure().message;
  }
  return read;
}

// An image with different bytes in some sectors of both sides.
Bytes changed_image(Bytes image) {
  for (std::size_t at : {std::size_t{0}, sector_position(4, 3), sector_position(130, 10) + 100,
                         sector_position(207, 10) + 511})
    image[at] ^= 0x5A;
  return image;
}

// The bytes of a form that are not the data of a sector of a track it holds whole.
Bytes outside_sectors(Bytes file, const LayoutPlan& plan) {
  for (std::size_t index = 0; index < kImageSectors; ++index) {
    if (std::ranges::binary_search(plan.odd_tracks, track_of_index(index))) continue;
    const SectorPlace& place = plan.sectors[index];
    std::memset(file.data() + place.offset, 0, place.size);
  }
  return file;
}

TEST(ImageForms, EachFormReadsBackItsImageAndIsWrittenBackInTheSameForm) {
  struct Case {
    const char* name;
    ImageLayout layout;
    ImageContainer container;
    std::optional<ImageLayout> chosen = std::nullopt;
  };
  const Case cases[] = {
      {"a.dsk", ImageLayout::kPlain, ImageContainer::kNone},
      {"a.img", ImageLayout::kSideMajor, ImageContainer::kNone},
      {"a.sad", ImageLayout::kSad, ImageContainer::kNone},
      {"a.edsk", ImageLayout::kEdsk, ImageContainer::kNone},
      {"old.dsk", ImageLayout::kDsk, ImageContainer::kNone, ImageLayout::kDsk},
      {"a.mgt.gz", ImageLayout::kPlain, ImageContainer::kGzip},
      {"a.IMG.GZ", ImageLayout::kSideMajor, ImageContainer::kGzip},
      {"a.sad.gz", ImageLayout::kSad, ImageContainer::kGzip},
      {"a.zip", ImageLayout::kPlain, ImageContainer::kZip},
      {"a.img.zip", ImageLayout::kSideMajor, ImageContainer::kZip},
      {"a.edsk.zip", ImageLayout::kEdsk, ImageContainer::kZip},
      {"a.mgt.gz.zip", ImageLayout::kPlain, ImageContainer::kZip},
  };
  TempDir dir;
  const Bytes image = pattern_bytes(kImageSize, 5);
  const Bytes changed = changed_image(image);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file(c.name);
    Bytes file = image_in_form(image, c.name, c.chosen);
    write_file(path, file);
    std::optional<Bytes> encoded;
    Read read = read_whole_image(path, &changed, &encoded);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(read.image == image);
    EXPECT_EQ(read.form.layout, c.layout);
    EXPECT_EQ(read.form.container, c.container);
    EXPECT_TRUE(read.form.odd_tracks.empty());
    ASSERT_TRUE(encoded) << read.error;
    write_file(path, *encoded);
    Read again = read_whole_image(path);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_TRUE(again.image == changed);
    EXPECT_EQ(again.form.layout, c.layout);
    EXPECT_EQ(again.form.container, c.container);
    EXPECT_EQ(again.form.member, read.form.member);
    // The headers of the forms that have them are kept byte for byte.
    if (c.container == ImageContainer::kNone && c.layout == ImageLayout::kSad) {
      EXPECT_TRUE(std::equal(file.begin(), file.begin() + kSadHeaderSize, encoded->begin()));
    }
    if (c.container == ImageContainer::kNone &&
        (c.layout == ImageLayout::kEdsk || c.layout == ImageLayout::kDsk)) {
      LayoutPlan plan = *edsk_plan(file);
      EXPECT_TRUE(outside_sectors(file, plan) == outside_sectors(*encoded, plan));
    }
  }
}

TEST(ImageForms, OddEdskTracksAreListedReadForWhatTheyHoldAndNeverWritten) {
  TempDir dir;
  const Bytes image = pattern_bytes(kImageSize, 9);
  struct {
    Bytes file;
    std::vector<TrackNumber> odd;
  } edsk;
  edsk.file = edsk_with_odd_tracks(image, edsk.odd);
  EXPECT_EQ(edsk.odd, (std::vector<TrackNumber>{3, 133, 140, 207}));
  write_file(dir.file("odd.edsk"), edsk.file);

  // What the odd tracks hold is read; what they lack is zero.
  Bytes expected = image;
  // Cylinder 3 lists ids 8 to 10, then 1 to 7 (its skew): id 7 is the one left out.
  std::memset(&expected[sector_position(3, 7)], 0, kSectorSize);
  // On cylinder 12 the first listed sector, id 9 by the skew, has another cylinder's id.
  std::memset(&expected[sector_position(140, 9)], 0, kSectorSize);
  std::memset(&expected[sector_position(207, 1)], 0, kTrackSideSize);
  Bytes on_track_4 = expected;
  on_track_4[sector_position(4, 2) + 7] ^= 1;
  std::optional<Bytes> encoded;
  Read read = read_whole_image(dir.file("odd.edsk"), &on_track_4, &encoded);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.form.odd_tracks, edsk.odd);
  EXPECT_TRUE(read.image == expected);

  // A change of a whole track is written where it lies; the odd tracks' blocks stay as they were.
  ASSERT_TRUE(encoded) << read.error;
  LayoutPlan plan = *edsk_plan(edsk.file);
  EXPECT_TRUE(outside_sectors(edsk.file, plan) == outside_sectors(*encoded, plan));
  write_file(dir.file("odd.edsk"), *encoded);
  Read again = read_whole_image(dir.file("odd.edsk"));
  EXPECT_EQ(again.image[sector_position(4, 2) + 7], on_track_4[sector_position(4, 2) + 7]);

  // A change that would write on an odd track is refused, naming it.
  for (TrackNumber track : edsk.odd) {
    Bytes on_odd = expected;
    on_odd[sector_position(track, 5) + 3] ^= 1;
    std::optional<Bytes> refused;
    Read tried = read_whole_image(dir.file("odd.edsk"), &on_odd, &refused);
    EXPECT_FALSE(refused);
    EXPECT_NE(tried.error.find("track " + std::to_string(track) + ","), std::string::npos)
        << tried.error;
  }
}

// The bytes of a file with the bytes at `at` changed.
Bytes patched(Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> values) {
  for (std::uint8_t value : values) bytes.at(at++) = value;
  return bytes;
}

Bytes cut(Bytes bytes, std::size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

Bytes joined(Bytes bytes, const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

// The offset of a zip's central directory (its end record's field), and of its first local
// header's fields.
std::size_t central_of(const Bytes& zip) {
  const std::uint8_t* end = &zip[zip.size() - 22];
  return end[16] | (end[17] << 8) | (end[18] << 16) | (static_cast<std::size_t>(end[19]) << 24);
}

TEST(ImageForms, BadInputIsRefusedWithTheReason) {
  const Bytes image = pattern_bytes(kImageSize, 3);
  const Bytes gz = image_in_form(image, "a.dsk.gz");
  const Bytes zip = image_in_form(image, "a.zip");
  const Bytes sad = image_in_form(image, "a.sad");
  const Bytes edsk = image_in_form(image, "a.edsk");
  const std::size_t central = central_of(zip);
  Bytes zeros(kMostDecodedBytes + 4096, 0);
  struct Case {
    const char* what;
    std::string name;
    Bytes file;
    std::string error;
  };
  const Case cases[] = {
      {"plain of another size", "a.dsk", Bytes(kImageSize - 1, 0), "819199 bytes, where an image has 819200"},
      {"gzip cut short", "a.gz", cut(gz, gz.size() / 2), "cut short"},
      {"gzip without its trailer", "a.gz", cut(gz, 8), "trailer is missing"},
      {"gzip CRC wrong", "a.gz", patched(gz, gz.size() - 8, {0x12}), "gzip CRC does not match"},
      {"gzip length wrong", "a.gz", patched(gz, gz.size() - 4, {0x01}), "gzip length does not match"},
      {"gzip followed by other bytes", "a.gz", joined(gz, {0, 0, 7}), "follow the gzip data"},
      {"gzip with reserved flags", "a.gz", patched(gz, 3, {0x80}), "reserved flags"},
      {"gzip of another method", "a.gz", patched(gz, 2, {7}), "other than deflate"},
      {"gzip bomb", "a.gz", encode_gzip(new_gzip_header(""), zeros), "more than 16 MiB"},
      {"gzip inside gzip", "a.gz", encode_gzip(new_gzip_header(""), gz), "container inside"},
      {"zip cut short", "a.zip", cut(zip, 30), "no end of central directory"},
      {"zip member CRC wrong", "a.zip",
       patched(patched(zip, 14, {0xEE}), central + 16, {0xEE}), "CRC does not match"},
      {"zip local header disagrees", "a.zip", patched(zip, 14, {0xEE}), "disagrees"},
      {"zip member encrypted", "a.zip", patched(zip, central + 8, {1}), "encrypted"},
      {"zip member of method 12", "a.zip", patched(zip, central + 10, {12}), "method 12"},
      {"zip member lying past the end", "a.zip", patched(patched(zip, 18, {0xFF, 0xFF, 0xFF}), central + 20, {0xFF, 0xFF, 0xFF}),
       "cut short"},
      {"zip with no image", "a.zip", new_zip("notes.txt", image), "holds no disk image"},
      {"zip without the data descriptor it flags", "a.zip", patched(zip, 6, {0x08}),
       "data descriptor is missing"},
      {"zip with a zip inside", "a.zip", new_zip("inner.dsk", zip), "container inside"},
      {"SAD of another geometry", "a.sad", patched(sad, 20, {9}), "another geometry"},
      {"SAD of another length", "a.sad", joined(sad, {0}), "819223 bytes"},
      {"EDSK cut short", "a.edsk", cut(edsk, 1000), "track table points past the end"},
      {"EDSK of one side", "a.edsk", patched(edsk, 0x31, {1}), "80 and 2"},
      {"EDSK sector past its block", "a.edsk", patched(edsk, 0x100 + 0x18 + 6, {0x00, 0x15}),
       "sector sizes of track 0 point past"},
      {"EDSK track header missing", "a.edsk", patched(edsk, 0x100 + 0x1500, {'X'}),
       "header of track 128 is missing"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir.file(c.name), c.file);
    Read read = read_whole_image(dir.file(c.name));
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
  }
}

// Data that ends before an image does, inside a container, is told by its reason wherever it
// is met: a container that says so is refused as it is opened, as a host file of that size
// is; one whose length field claims an image's is refused for the lie, as far as it is read.
TEST(ImageForms, AContainerWhoseDataEndsEarlyIsSaidAsAFileOfItsSize) {
  for (std::size_t size : {std::size_t{3}, std::size_t{1000}, std::size_t{6000}}) {
    SCOPED_TRACE(size);
    Bytes file = encode_gzip(new_gzip_header(""), pattern_bytes(size, 2));
    ImageReader honest;
    Status opened = honest.open_bytes(file, "a.dsk.gz", std::nullopt);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.failure().message, not_an_image_text(size));
    write_le32(std::span(file).last(4), 0, static_cast<std::uint32_t>(kImageSize));
    ImageReader reader;
    Status read = reader.open_bytes(file, "a.dsk.gz", std::nullopt);
    Bytes last(kSectorSize);
    if (read) read = reader.read(kImageSize - kSectorSize, last);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.failure().message, "the gzip length does not match the data");
  }
  // The bytes themselves say which of their failures is a shortfall.
  BufferBytes bytes(Bytes(10, 1));
  Bytes more(11);
  Status short_read = bytes.read(0, more);
  ASSERT_FALSE(short_read);
  EXPECT_EQ(short_read.failure().reason_as<ImageReason>(), ImageReason::kCutShort);
}

TEST(ImageForms, ListingReadsFindContainerFaultsOnlyInWhatTheyDecode) {
  TempDir dir;
  const Bytes image = pattern_bytes(kImageSize, 4);
  Bytes gz = image_in_form(image, "a.dsk.gz");
  gz[gz.size() - 8] ^= 1;  // the CRC, checked only when all is read
  write_file(dir.file("a.dsk.gz"), gz);
  ImageReader reader;
  Status opened = open_file(reader, dir.file("a.dsk.gz"));
  ASSERT_TRUE(opened) << opened.failure().message;
  Bytes track(kTrackSideSize);
  Status read = reader.read(sector_position(1, 1), track);
  ASSERT_TRUE(read) << read.failure().message;
  EXPECT_TRUE(std::equal(track.begin(), track.end(), image.begin() + sector_position(1, 1)));
  Bytes all(kImageSize);
  Status whole_read = reader.read_whole(std::span<std::uint8_t, kImageSize>(all.data(), kImageSize));
  ASSERT_FALSE(whole_read);
  EXPECT_NE(whole_read.failure().message.find("CRC"), std::string::npos);
}

// A zip written as a stream: its local header says nothing of the data, a descriptor after it
// does.
TEST(ImageForms, AZipMembersDataDescriptorIsReadAndChecked) {
  TempDir dir;
  const Bytes image = pattern_bytes(kImageSize, 8);
  Bytes zip = image_in_form(image, "a.zip");
  std::size_t central = central_of(zip);
  Bytes descriptor = {'P', 'K', 7, 8};
  descriptor.insert(descriptor.end(), zip.begin() + 14, zip.begin() + 26);  // CRC and sizes
  zip = patched(zip, 6, {0x08});
  zip = patched(zip, 14, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  zip.insert(zip.begin() + static_cast<std::ptrdiff_t>(central), descriptor.begin(), descriptor.end());
  std::size_t moved = central + descriptor.size();
  zip = patched(zip, zip.size() - 6,
                {static_cast<std::uint8_t>(moved), static_cast<std::uint8_t>(moved >> 8),
                 static_cast<std::uint8_t>(moved >> 16), static_cast<std::uint8_t>(moved >> 24)});
  write_file(dir.file("stream.zip"), zip);
  Read read = read_whole_image(dir.file("stream.zip"));
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(read.image == image);
  zip[central + 4] ^= 1;  // the descriptor's CRC
  write_file(dir.file("stream.zip"), zip);
  read = read_whole_image(dir.file("stream.zip"));
  EXPECT_NE(read.error.find("data descriptor is missing or disagrees"), std::string::npos)
      << read.error;
}

TEST(ImageForms, TrailingZerosAndSeveralGzipMembersAreOneImage) {
  TempDir dir;
  const Bytes image = pattern_bytes(kImageSize, 6);
  const Bytes half(image.begin(), image.begin() + kImageSize / 2);
  const Bytes rest(image.begin() + kImageSize / 2, image.end());
  Bytes file = joined(encode_gzip(new_gzip_header("a.dsk"), half),
                      encode_gzip(new_gzip_header(""), rest));
  file.resize(file.size() + 512, 0);
  write_file(dir.file("a.dsk.gz"), file);
  Read read = read_whole_image(dir.file("a.dsk.gz"));
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(read.image == image);
}

TEST(ImageForms, ImageMembersAreChosenByTheirWholeName) {
  const std::pair<const char*, bool> names[] = {
      {"game.dsk", true},          {"GAME.MGT", true},        {"disks/side.img", true},
      {"a.sad", true},             {"a.EDSK", true},          {"a.mgt.gz", true},
      {"a.Dsk.GZ", true},          {"notes.mgt.txt", false},  {"__MACOSX/game.dsk", false},
      {"disks/._game.dsk", false}, {".dsk", false},           {"readme.txt", false},
      {"folder.dsk/", false},
  };
  for (const auto& [name, image] : names) EXPECT_EQ(is_image_member_name(name), image) << name;
}

TEST(ImageForms, SeveralImageMembersAreOpenedOneByOneByName) {
  TempDir dir;
  const Bytes first = pattern_bytes(kImageSize, 11), second = pattern_bytes(kImageSize, 12);
  write_file(dir.file("two.zip"),
             new_zip({{"readme.txt", {1, 2, 3}, true},
                      {"one.mgt", first, false},
                      {"__MACOSX/._one.mgt", {0, 0}, true},
                      {"b/two.sad.gz", encode_gzip(new_gzip_header(""), image_in_form(second, "x.sad")), false}}));
  ImageReader reader;
  Status opened = open_file(reader, dir.file("two.zip"));
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.failure().reason_as<ImageReason>(), ImageReason::kSeveralMembers);
  EXPECT_EQ(reader.members(), (std::vector<std::string>{"one.mgt", "b/two.sad.gz"}));
  for (const auto& [member, image] : {std::pair{"one.mgt", &first}, std::pair{"b/two.sad.gz", &second}}) {
    ImageReader one;
    Status opened_one = open_file(one, dir.file("two.zip"), member);
    ASSERT_TRUE(opened_one) << opened_one.failure().message;
    Bytes all(kImageSize);
    Status read = one.read_whole(std::span<std::uint8_t, kImageSize>(all.data(), kImageSize));
    ASSERT_TRUE(read) << read.failure().message;
    EXPECT_TRUE(all == *image) << member;
  }
}

// The order the content suggests: a first file whose first sector links to track 4 sector 2.
TEST(ImageForms, TheNameDecidesTheOrderAndContentPointingTheOtherWayIsAWarning) {
  FixtureImage fixture;
  fixture.add_file(0, "FIRST", pattern_bytes(3000, 1), FixtureImage::data_sectors(6));
  const Bytes image = fixture.bytes();
  TempDir dir;
  struct Case {
    const char* name;
    Bytes file;
    bool warned;
  };
  const Case cases[] = {
      {"plain.dsk", image, false},
      {"side.img", image_in_form(image, "x.img"), false},
      {"side-named-plain.mgt", image_in_form(image, "x.img"), true},
      {"plain-named-side.img", image, true},
      {"plain-named-side.img.gz", image_in_form(image, "x.gz"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir.file(c.name), c.file);
    Read read = read_whole_image(dir.file(c.name));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(!read.warnings.empty(), c.warned);
  }
}

// A file as a front end gives one: every read it is asked for kept, and what it holds when it
// is opened again set by the test.
class KeptFile : public FileReader {
 public:
  struct Range {
    std::uint64_t offset;
    std::size_t size;
  };
  explicit KeptFile(Bytes bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  Status read(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (closed_) return fail("cannot read: the file is closed");
    reads.push_back(Range{offset, into.size()});
    if (offset > bytes_.size() || bytes_.size() - offset < into.size()) return fail("cannot read");
    std::memcpy(into.data(), bytes_.data() + offset, into.size());
    return {};
  }
  void close() override { closed_ = true; }
  Status reopen() override {
    ++reopened;
    if (!again) return fail("cannot open: it is gone");
    bytes_ = *again;
    closed_ = false;
    return {};
  }
  bool closed() const { return closed_; }

  std::vector<Range> reads;
  std::optional<Bytes> again;  // what reopen finds; none: it cannot be opened
  int reopened = 0;

 private:
  Bytes bytes_;
  bool closed_ = false;
};

// A listing's read comes through the reader as the ranges it needs, and nothing is read of the
// file once it is read whole and let go.
TEST(ImageReaderOverAFile, ReadsOnlyWhatIsAskedAndLetsTheFileGoOnceReadWhole) {
  const Bytes image = pattern_bytes(kImageSize, 21);
  auto owned = std::make_unique<KeptFile>(image);
  KeptFile& file = *owned;
  ImageReader reader;
  ASSERT_TRUE(reader.open(std::move(owned), "a.dsk", std::nullopt));
  const std::size_t track_2 = sector_position(2, 1);
  Bytes track(kTrackSideSize);
  ASSERT_TRUE(reader.read(track_2, track));
  EXPECT_TRUE(std::equal(track.begin(), track.end(), image.begin() + track_2));
  for (const KeptFile::Range& range : file.reads)
    EXPECT_TRUE(range.offset + range.size <= kTrackSideSize ||
                (range.offset >= track_2 && range.offset + range.size <= track_2 + kTrackSideSize))
        << range.offset << " + " << range.size;
  Bytes all(kImageSize);
  ASSERT_TRUE(reader.read_whole(std::span<std::uint8_t, kImageSize>(all.data(), kImageSize)));
  EXPECT_EQ(all, image);
  EXPECT_TRUE(file.closed());
  EXPECT_EQ(file.reopened, 0);
  Result<Bytes> written = reader.encode(whole(changed_image(image)));
  ASSERT_TRUE(written) << written.failure().message;
  EXPECT_EQ(*written, changed_image(image));
  EXPECT_EQ(file.reopened, 0) << "a plain image is written from the image alone";
}

// A zip's other members are copied from the file opened again, which must be the file read.
TEST(ImageReaderOverAFile, AZipIsOpenedAgainForItsOtherMembers) {
  const Bytes image = pattern_bytes(kImageSize, 22);
  const Bytes zip = new_zip({{"readme.txt", {1, 2, 3}, true}, {"one.mgt", image, true}});
  struct Case {
    const char* what;
    std::optional<Bytes> again;
    const char* error;  // empty: written
  };
  const Case cases[] = {
      {"the same file", zip, ""},
      {"a file grown meanwhile", joined(zip, Bytes{0}), "the zip changed while it was read"},
      {"no file to open", std::nullopt, "cannot open: it is gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto owned = std::make_unique<KeptFile>(zip);
    KeptFile& file = *owned;
    file.again = c.again;
    ImageReader reader;
    ASSERT_TRUE(reader.open(std::move(owned), "a.zip", std::nullopt));
    Bytes all(kImageSize);
    ASSERT_TRUE(reader.read_whole(std::span<std::uint8_t, kImageSize>(all.data(), kImageSize)));
    EXPECT_TRUE(file.closed());
    Result<Bytes> written = reader.encode(whole(changed_image(image)));
    EXPECT_EQ(file.reopened, 1);
    EXPECT_TRUE(file.closed()) << "the file opened again is let go before it is replaced";
    if (std::string(c.error).empty()) {
      ASSERT_TRUE(written) << written.failure().message;
      ImageReader back;
      ASSERT_TRUE(back.open_bytes(*written, "a.zip", std::nullopt));
      ASSERT_TRUE(back.read_whole(std::span<std::uint8_t, kImageSize>(all.data(), kImageSize)));
      EXPECT_EQ(all, changed_image(image));
      EXPECT_EQ(back.form().member, "one.mgt");
    } else {
      ASSERT_FALSE(written);
      EXPECT_EQ(written.failure().message, c.error);
    }
  }
}

}  // namespace
