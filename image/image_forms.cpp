// Choosing an image's form by its content, reading it in the plain order and writing it back.
#include "image/image_forms.h"

#include <algorithm>
#include <cstring>

#include "image/form_edsk.h"
#include "image/form_plain.h"
#include "image/form_sad.h"
#include "image/form_side_major.h"
#include "host/host_file.h"  // host_base_name

namespace {

constexpr std::size_t kSniffSize = 64;  // enough for every signature


std::string without_gz(std::string name) {
  if (name_ends_with(name, ".gz")) name.resize(name.size() - 3);
  return name;
}

// The first bytes of a form, as many as there are up to kSniffSize.
// Of bytes whose size is not known, the first of the reads tried says why none could be made.
Status sniff(FormBytes& bytes, std::vector<std::uint8_t>& first) {
  std::optional<std::uint64_t> size = bytes.known_size();
  if (size) {
    first.resize(static_cast<std::size_t>(std::min<std::uint64_t>(*size, kSniffSize)));
    return bytes.read(0, first);
  }
  std::string error;
  for (std::size_t count : {kSniffSize, std::size_t{4}, std::size_t{2}}) {
    first.resize(count);
    Status read = bytes.read(0, first);
    if (read) return {};
    if (error.empty()) error = read.failure().message;
    if (read.failure().reason_as<ImageReason>() != ImageReason::kCutShort) return fail(error);
  }
  first.clear();
  return {};
}

// Whether the first bytes are another form's signature than the plain image's (which has none).
bool looks_like_another_form(std::span<const std::uint8_t> first) {
  return starts_zip(first) || starts_gzip(first) || starts_edsk(first) || starts_dsk(first) ||
         starts_sad(first) || track_form_of(first).has_value();
}

// A zip that other bytes come before, as a self-extracting archive's program comes before its
// zip: found by its end records, as unzip finds one, in a file that starts with no form's
// signature and is not an image's size (which is a plain image, read without a look at its
// end). None for any other file.
std::shared_ptr<ZipDirectory> zip_after_prefix(FormBytes& file, std::span<const std::uint8_t> first) {
  std::optional<std::uint64_t> size = file.known_size();
  if (!size || *size == kImageSize || looks_like_another_form(first)) return nullptr;
  auto zip = std::make_shared<ZipDirectory>();
  if (!read_zip_directory(file, *zip) || zip->entries.empty()) return nullptr;
  return zip;
}

// The plans of the two 819200-byte orders, made once for every image of a run.
const LayoutPlan& plan_of(ImageLayout layout) {
  static const LayoutPlan plain = plain_plan();
  static const LayoutPlan side_major = side_major_plan();
  return layout == ImageLayout::kSideMajor ? side_major : plain;
}

// Copies the image's bytes out of a form's bytes by the plan.
void decode(const LayoutPlan& plan, std::span<const std::uint8_t> bytes,
            std::span<std::uint8_t, kImageSize> image) {
  for (std::size_t index = 0; index < kImageSectors; ++index) {
    const SectorPlace& place = plan.sectors[index];
    std::uint8_t* sector = image.data() + index * kSectorSize;
    std::memcpy(sector, bytes.data() + place.offset, place.size);
    std::memset(sector + place.size, 0, kSectorSize - place.size);
  }
}

// Places the image's sectors into a form's bytes, passing over the odd tracks.
void place_sectors(const LayoutPlan& plan, std::span<const std::uint8_t, kImageSize> image,
                   std::vector<std::uint8_t>& bytes) {
  for (std::size_t index = 0; index < kImageSectors; ++index) {
    if (std::ranges::binary_search(plan.odd_tracks, track_of_index(index))) continue;
    const SectorPlace& place = plan.sectors[index];
    std::memcpy(bytes.data() + place.offset, image.data() + index * kSectorSize, place.size);
  }
}

}  // namespace

const char* layout_name(ImageLayout layout) {
  switch (layout) {
    case ImageLayout::kPlain: return "plain";
    case ImageLayout::kSideMajor: return "img";
    case ImageLayout::kSad: return "sad";
    case ImageLayout::kEdsk: return "edsk";
    case ImageLayout::kDsk: return "dsk";
    case ImageLayout::kHfe: return "hfe";
    case ImageLayout::kHfeV3: return "hfe3";
    case ImageLayout::kTd0: return "td0";
    case ImageLayout::kImd: return "imd";
  }
  return "plain";
}

const char* container_name(ImageContainer container) {
  switch (container) {
    case ImageContainer::kNone: return nullptr;
    case ImageContainer::kGzip: return "gzip";
    case ImageContainer::kZip: return "zip";
  }
  return nullptr;
}

constexpr ImageLayout kLayouts[] = {ImageLayout::kPlain, ImageLayout::kSideMajor, ImageLayout::kSad,
                                    ImageLayout::kEdsk,  ImageLayout::kDsk,       ImageLayout::kHfe,
                                    ImageLayout::kHfeV3, ImageLayout::kTd0,       ImageLayout::kImd};

std::optional<ImageLayout> layout_named(std::string_view name) {
  for (ImageLayout layout : kLayouts)
    if (name == layout_name(layout)) return layout;
  return std::nullopt;
}

std::string layout_names_text() {
  std::string text;
  for (std::size_t i = 0; i < std::size(kLayouts); ++i) {
    if (i > 0) text += i + 1 == std::size(kLayouts) ? " or " : ", ";
    text += layout_name(kLayouts[i]);
  }
  return text;
}

bool has_form_signature(std::span<const std::uint8_t> first_bytes) {
  return looks_like_another_form(first_bytes);
}

bool names_side_major(std::string_view name) {
  return name_ends_with(without_gz(std::string(name)), ".img");
}

std::string not_an_image_text(std::uint64_t size) {
  return "not a disk image: " + std::to_string(size) + " bytes, where an image has 819200";
}

ImageForm form_of_name(const std::string& path) {
  ImageForm form;
  std::string inner = host_base_name(path);
  if (name_ends_with(inner, ".zip")) {
    form.container = ImageContainer::kZip;
    inner.resize(inner.size() - 4);
    if (!is_image_member_name(inner)) inner += ".dsk";
    form.member = inner;
    form.gzip_in_zip = name_ends_with(inner, ".gz");
  } else if (name_ends_with(inner, ".gz")) {
    form.container = ImageContainer::kGzip;
  }
  inner = without_gz(inner);
  form.layout = name_ends_with(inner, ".img")    ? ImageLayout::kSideMajor
                : name_ends_with(inner, ".sad")  ? ImageLayout::kSad
                : name_ends_with(inner, ".edsk") ? ImageLayout::kEdsk
                : name_ends_with(inner, ".hfe")  ? ImageLayout::kHfe
                : name_ends_with(inner, ".td0")  ? ImageLayout::kTd0
                : name_ends_with(inner, ".imd")  ? ImageLayout::kImd
                                                   : ImageLayout::kPlain;
  return form;
}

ImageReader::ImageReader() = default;
ImageReader::~ImageReader() = default;

Status ImageReader::open(std::unique_ptr<FileReader> file, const std::string& name,
                          const std::optional<std::string>& member) {
  reader_ = std::move(file);
  file_ = std::make_unique<ReaderBytes>(*reader_);
  name_ = name;
  return open_file(member);
}

Status ImageReader::open_bytes(std::vector<std::uint8_t> bytes, const std::string& name,
                               const std::optional<std::string>& member) {
  file_ = std::make_unique<BufferBytes>(std::move(bytes));
  name_ = name;
  return open_file(member);
}

bool ImageReader::decodes_completely(std::vector<std::uint8_t> bytes, const std::string& name,
                                     const std::optional<std::string>& member) {
  ImageReader trial;
  trial.weigh_exact_size_ = false;
  Status opened = trial.open_bytes(std::move(bytes), name, member);
  if (!opened) return opened.failure().reason_as<ImageReason>() == ImageReason::kSeveralMembers;
  std::vector<std::uint8_t> image(kImageSize);
  return trial.read_whole(std::span<std::uint8_t, kImageSize>(image.data(), kImageSize)).ok();
}

Status ImageReader::open_file(const std::optional<std::string>& member) {
  layout_bytes_ = file_.get();
  std::vector<std::uint8_t> first;
  if (Status sniffed = sniff(*file_, first); !sniffed) return sniffed;
  // A plain image's first bytes are its first entry's, which can spell any form's signature:
  // a file of exactly an image's size is taken for another form only when it is one whole.
  // A plain or side-major file asked for is taken as one.
  bool order_asked = asked_ == ImageLayout::kPlain || asked_ == ImageLayout::kSideMajor;
  if (weigh_exact_size_ && !member && file_->known_size() == kImageSize &&
      looks_like_another_form(first)) {
    Result<const std::vector<std::uint8_t>*> all =
        order_asked ? fail("the order is asked for") : file_->whole();
    if (!all || !decodes_completely(**all, name_, member)) {
      plan_ = &plan_of(order_of_name());
      form_.layout = plan_->layout;
      return {};
    }
  }
  std::shared_ptr<ZipDirectory> after_prefix = zip_after_prefix(*file_, first);
  if (after_prefix || starts_zip(first)) {
    form_.container = ImageContainer::kZip;
    auto zip = std::move(after_prefix);
    if (!zip) {
      zip = std::make_shared<ZipDirectory>();
      if (Status read = read_zip_directory(*file_, *zip); !read) return read;
    }
    zip_ = std::move(zip);
    member_entries_ = image_members(*zip_);
    if (Status bounded = bounded_inflation(*zip_, member_entries_); !bounded) return bounded;
    for (std::size_t index : member_entries_) members_.push_back(zip_->entries[index].name);
    auto chosen = member_entries_.end();
    if (asked_place_) {
      if (*asked_place_ >= member_entries_.size())
        return fail("the zip has no disk image member of that name");
      chosen = member_entries_.begin() + static_cast<std::ptrdiff_t>(*asked_place_);
    } else if (member) {
      chosen = std::ranges::find_if(member_entries_, [&](std::size_t index) {
        return zip_->entries[index].name == *member;
      });
      if (chosen == member_entries_.end())
        return fail("the zip has no disk image member of that name");
    } else if (member_entries_.empty()) {
      return fail("the zip holds no disk image (no member named .dsk, .mgt, .img, .sad, .edsk, .hfe, .td0 or .imd)");
    } else if (member_entries_.size() > 1) {
      return fail(ImageReason::kSeveralMembers, "the zip holds several disk images");
    } else {
      chosen = member_entries_.begin();
    }
    if (Status opened = open_zip_entry(*chosen, first); !opened) return opened;
  } else if (starts_gzip(first)) {
    form_.container = ImageContainer::kGzip;
    gzip_ = std::make_unique<GzipBytes>(*file_);
  }
  return finish_open(first);
}

Status ImageReader::finish_open(std::span<const std::uint8_t> first_bytes) {
  std::vector<std::uint8_t> first(first_bytes.begin(), first_bytes.end());
  if (gzip_) {
    layout_bytes_ = gzip_.get();
    if (Status sniffed = sniff(*gzip_, first); !sniffed) return sniffed;
  }
  if (form_.container != ImageContainer::kNone && (starts_zip(first) || starts_gzip(first)))
    return fail("a container inside a container that is not a gzip inside a zip");
  return choose_layout(first);
}

Status ImageReader::open_member(const ImageReader& zip, std::size_t which) {
  if (!zip.zip_ || which >= zip.member_entries_.size())
    return fail("the zip has no disk image member of that name");
  reader_ = zip.reader_;
  file_ = zip.file_;
  zip_ = zip.zip_;
  name_ = zip.name_;
  form_.container = ImageContainer::kZip;
  std::vector<std::uint8_t> first;
  if (Status opened = open_zip_entry(zip.member_entries_[which], first); !opened) return opened;
  return finish_open(first);
}

Status ImageReader::open_zip_entry(std::size_t entry_index, std::vector<std::uint8_t>& first) {
  member_index_ = entry_index;
  const ZipEntry& entry = zip_->entries[member_index_];
  form_.member = entry.name;
  name_ = entry.name;
  Result<std::unique_ptr<FormBytes>> opened = open_zip_member(*file_, entry);
  if (!opened) return std::move(opened).failure();
  member_ = std::move(*opened);
  layout_bytes_ = member_.get();
  if (Status sniffed = sniff(*member_, first); !sniffed) return sniffed;
  if (starts_gzip(first)) {
    // A gzip inside a zip is read from the inflated member, which is checked whole first.
    Result<const std::vector<std::uint8_t>*> bytes = member_->whole();
    if (!bytes) return std::move(bytes).failure();
    inner_ = std::make_unique<BufferBytes>(**bytes);
    form_.gzip_in_zip = true;
    gzip_ = std::make_unique<GzipBytes>(*inner_);
  }
  return {};
}

Status ImageReader::choose_layout(std::span<const std::uint8_t> first) {
  if (starts_edsk(first) || starts_dsk(first)) {
    // The track headers say where each sector lies: the file is read whole.
    Result<const std::vector<std::uint8_t>*> bytes = layout_bytes_->whole();
    if (!bytes) return std::move(bytes).failure();
    whole_ = *bytes;
    Result<LayoutPlan> plan = edsk_plan(*whole_);
    if (!plan) return std::move(plan).failure();
    own_plan_ = std::move(*plan);
  } else if (std::optional<ImageLayout> track_form = track_form_of(first)) {
    // Every track is decoded at once: where a sector lies is known only from its ID field.
    Result<const std::vector<std::uint8_t>*> bytes = layout_bytes_->whole();
    if (!bytes) return std::move(bytes).failure();
    Result<std::unique_ptr<TrackFile>> decoded = read_track_file(*track_form, **bytes);
    if (!decoded) return std::move(decoded).failure();
    track_file_ = std::move(*decoded);
    const PlacedTracks& placed = track_file_->placed();
    own_plan_ = plain_plan();
    own_plan_.layout = *track_form;
    own_plan_.odd_tracks = placed.odd_tracks;
    form_.damaged_sectors = placed.damage;
    track_image_ = std::make_unique<BorrowedBytes>(placed.image);
    layout_bytes_ = track_image_.get();
    whole_ = *track_image_->whole();
  } else if (starts_sad(first)) {
    Result<std::optional<std::uint64_t>> size = size_to_judge(kSadSize);
    if (!size) return std::move(size).failure();
    Result<LayoutPlan> plan = sad_plan(first, *size);
    if (!plan) return std::move(plan).failure();
    own_plan_ = std::move(*plan);
  } else {
    Result<std::optional<std::uint64_t>> size = size_to_judge(kImageSize);
    if (!size) return std::move(size).failure();
    if (*size && **size != kImageSize) return fail(not_an_image_text(**size));
    plan_ = &plan_of(order_of_name());
  }
  form_.layout = plan_->layout;
  form_.odd_tracks = plan_->odd_tracks;
  form_.track_shapes = plan_->shapes;
  if (asked_ && form_.layout != *asked_)
    return fail(std::string("the file is not in the form asked for (") + layout_name(*asked_) +
                "): it is " + layout_name(form_.layout));
  return {};
}

Result<std::optional<std::uint64_t>> ImageReader::size_to_judge(std::uint64_t expected) {
  if (std::optional<std::uint64_t> size = layout_bytes_->known_size()) return size;
  if (layout_bytes_->declared_size() == expected) return std::optional<std::uint64_t>();
  // Said otherwise, the bytes are decoded to learn their size: a file that is no image is then
  // refused by a command that reads only the directory as by one that reads it whole.
  Result<const std::vector<std::uint8_t>*> all = layout_bytes_->whole();
  if (!all) return std::move(all).failure();
  whole_ = *all;
  return std::optional<std::uint64_t>((*all)->size());
}

ImageLayout ImageReader::order_of_name() const {
  if (asked_ == ImageLayout::kPlain || asked_ == ImageLayout::kSideMajor) return *asked_;
  return names_side_major(name_) ? ImageLayout::kSideMajor : ImageLayout::kPlain;
}

void ImageReader::warn_of_order(bool contradicted) {
  if (!contradicted) return;
  bool asked = asked_.has_value();
  if (form_.layout == ImageLayout::kPlain)
    warnings_.push_back(std::string("the content looks side-major (as .img files are), but ") +
                        (asked ? "the plain order is asked for" : "the name does not end .img") +
                        ": read in the plain order");
  if (form_.layout == ImageLayout::kSideMajor)
    warnings_.push_back(std::string("the content looks plain (cylinder by cylinder), but ") +
                        (asked ? "img is asked for" : "the name ends .img") + ": read side-major");
}

void ImageReader::look_at_order(const HeldImageBytes& held) {
  warnings_.clear();
  if (form_.layout != ImageLayout::kPlain && form_.layout != ImageLayout::kSideMajor) return;
  // The pieces are offsets in the file's bytes, before any order is applied; each lies within
  // one sector, whose place in the image the plan gives.
  auto held_piece = [&](std::size_t offset, std::span<std::uint8_t> into) {
    std::size_t within = offset % kSectorSize;
    for (std::size_t index = 0; index < kImageSectors; ++index)
      if (plan_->sectors[index].offset == offset - within)
        return held(index * kSectorSize + within, into);
    return false;
  };
  warn_of_order(contradicts_order(form_.layout, held_piece,
                                  [&](std::size_t offset, std::span<std::uint8_t> into) {
                                    return layout_bytes_->read(offset, into).ok();
                                  }));
}

Status ImageReader::read(std::size_t offset, std::span<std::uint8_t> into) {
  if (offset > kImageSize || kImageSize - offset < into.size()) return fail("outside the image");
  std::string error;
  // Pieces that lie one after another in the form are read as one.
  std::uint64_t run_from = 0;
  std::size_t run_size = 0;
  std::uint8_t* run_into = nullptr;
  auto flush = [&] {
    Status read =
        run_size == 0 ? Status() : layout_bytes_->read(run_from, std::span(run_into, run_size));
    run_size = 0;
    if (read) return true;
    error = read.failure().message;
    // Bytes that end too soon in a container: said as for a host file, by their size.
    if (read.failure().reason_as<ImageReason>() == ImageReason::kCutShort)
      if (Result<const std::vector<std::uint8_t>*> all = layout_bytes_->whole())
        error = not_an_image_text((*all)->size());
    return false;
  };
  for (std::size_t done = 0; done < into.size();) {
    std::size_t at = offset + done;
    const SectorPlace& place = plan_->sectors[at / kSectorSize];
    std::size_t within = at % kSectorSize;
    std::size_t take = std::min(kSectorSize - within, into.size() - done);
    std::size_t held = within < place.size ? std::min<std::size_t>(take, place.size - within) : 0;
    if (held > 0) {
      std::uint64_t from = place.offset + within;
      if (run_size > 0 && run_from + run_size != from && !flush()) return fail(error);
      if (run_size == 0) {
        run_from = from;
        run_into = into.data() + done;
      }
      run_size += held;
    }
    if (held < take) {
      if (!flush()) return fail(error);
      std::memset(into.data() + done + held, 0, take - held);
    }
    done += take;
  }
  if (!flush()) return fail(error);
  return {};
}

Status ImageReader::read_whole(std::span<std::uint8_t, kImageSize> into) {
  warnings_.clear();
  std::span<const std::uint8_t> bytes;
  if (form_.container == ImageContainer::kNone && form_.layout == ImageLayout::kPlain) {
    // Straight into the image: no copy.
    if (Status read = file_->read(0, into); !read) return read;
    bytes = into;
  } else {
    if (whole_ == nullptr) {
      Result<const std::vector<std::uint8_t>*> all = layout_bytes_->whole();
      if (!all) return std::move(all).failure();
      whole_ = *all;
    }
    bool sad = form_.layout == ImageLayout::kSad;
    if ((form_.layout == ImageLayout::kPlain || form_.layout == ImageLayout::kSideMajor || sad) &&
        whole_->size() != (sad ? kSadSize : kImageSize)) {
      return fail(sad ? "a SAD image of " + std::to_string(whole_->size()) +
                            " bytes, where its header says 819222"
                      : not_an_image_text(whole_->size()));
    }
    decode(*plan_, *whole_, into);
    bytes = *whole_;
  }
  // The readers of a zip's other members may still read the file.
  if (reader_ && reader_.use_count() == 1) reader_->close();
  if (form_.layout == ImageLayout::kPlain || form_.layout == ImageLayout::kSideMajor)
    warn_of_order(contradicts_order(form_.layout, bytes));
  return {};
}

Result<std::vector<std::uint8_t>> ImageReader::encode(
    std::span<const std::uint8_t, kImageSize> image) {
  bool plain_file = form_.layout == ImageLayout::kPlain;
  if (!plan_->odd_tracks.empty()) {
    std::vector<std::uint8_t> before(kImageSize);
    decode(*plan_, *whole_, std::span<std::uint8_t, kImageSize>(before.data(), kImageSize));
    for (TrackNumber track : plan_->odd_tracks) {
      std::size_t first = sector_position(track, 1);
      if (std::memcmp(before.data() + first, image.data() + first, kTrackSideSize) != 0) {
        return fail("the change would write track " + std::to_string(track) +
                    ", which is not ten 512-byte sectors numbered 1 to 10 in this file and is "
                    "kept as it is");
      }
    }
  }
  std::vector<std::uint8_t> layout;
  if (track_file_) {
    Result<std::vector<std::uint8_t>> file = track_file_->encode(image);
    if (!file) return std::move(file).failure();
    layout = std::move(*file);
  } else if (plain_file) {
    layout.assign(image.begin(), image.end());
    // Written as it is, a plain image whose first entry spells another form's signature must
    // not become a whole file of that form, which every later read would take it for.
    if (form_.container == ImageContainer::kNone && looks_like_another_form(layout) &&
        decodes_completely(layout, name_, std::nullopt))
      return fail("the changed image would read as another form than a plain image");
  } else {
    layout = form_.layout == ImageLayout::kSideMajor ? std::vector<std::uint8_t>(kImageSize)
                                                     : *whole_;
    place_sectors(*plan_, image, layout);
  }
  if (form_.container == ImageContainer::kNone) return layout;
  if (form_.container == ImageContainer::kGzip) return encode_gzip(gzip_->header(), layout);
  if (form_.gzip_in_zip) layout = encode_gzip(gzip_->header(), layout);
  // The other members are copied from the file as it is: read again, whole, as the lock held
  // while it is changed keeps it as it was read.
  std::unique_ptr<ReaderBytes> again;
  FormBytes* zip_file = file_.get();
  std::optional<std::uint64_t> size_read = file_->known_size();
  if (reader_) {
    if (Status reopened = reader_->reopen(); !reopened) return std::move(reopened).failure();
    again = std::make_unique<ReaderBytes>(*reader_);
    zip_file = again.get();
  }
  Result<const std::vector<std::uint8_t>*> file = zip_file->whole();
  if (reader_) reader_->close();  // as after read_whole: the file is to be replaced
  if (!file) return std::move(file).failure();
  if (reader_ && (*file)->size() != size_read) return fail("the zip changed while it was read");
  return replace_zip_member(**file, *zip_, member_index_, layout);
}

std::vector<std::uint8_t> encode_new_image(std::span<const std::uint8_t, kImageSize> image,
                                           const ImageForm& form, const std::string& path) {
  std::vector<std::uint8_t> layout;
  switch (form.layout) {
    case ImageLayout::kPlain:
      layout.assign(image.begin(), image.end());
      break;
    case ImageLayout::kSideMajor:
      layout.resize(kImageSize);
      place_sectors(side_major_plan(), image, layout);
      break;
    case ImageLayout::kSad:
      layout = new_sad_bytes();
      place_sectors(*sad_plan(layout, layout.size()), image, layout);
      break;
    case ImageLayout::kEdsk:
    case ImageLayout::kDsk:
      layout = new_edsk_bytes(form.layout == ImageLayout::kEdsk);
      place_sectors(*edsk_plan(layout), image, layout);
      break;
    case ImageLayout::kHfe:
    case ImageLayout::kHfeV3:
    case ImageLayout::kTd0:
    case ImageLayout::kImd:
      layout = new_track_file(form.layout, image);
      break;
  }
  if (form.container == ImageContainer::kGzip)
    return encode_gzip(new_gzip_header(without_gz(host_base_name(path))), layout);
  if (form.container == ImageContainer::kZip) {
    std::string member = form.member.value_or("image.dsk");
    if (form.gzip_in_zip) {
      std::size_t slash = member.find_last_of('/');
      layout = encode_gzip(
          new_gzip_header(without_gz(slash == std::string::npos ? member : member.substr(slash + 1))),
          layout);
    }
    return new_zip(member, layout);
  }
  return layout;
}
