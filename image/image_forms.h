// Every form an image file comes in, chosen by its content in this one place: the plain
// 819200 bytes, the side-major order (.img), SAD, EDSK and the older DSK, and the track forms
// HFE, Teledisk and ImageDisk, each as it is or inside gzip or zip (and gzip inside zip). An image is read into its 819200 bytes in the
// plain order the rest of the program knows, as far as a command asks, and written back in
// the form it came in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/container_gzip.h"
#include "image/container_zip.h"
#include "image/disk_image.h"
#include "image/form_bytes.h"
#include "image/form_layout.h"
#include "image/form_side_major.h"
#include "image/image_reason.h"
#include "image/track_file.h"

enum class ImageContainer { kNone, kGzip, kZip };

// The names info and ls give them: plain, img, sad, edsk, dsk, hfe, hfe3, td0, imd; gzip, zip
// (none for kNone).
const char* layout_name(ImageLayout layout);
const char* container_name(ImageContainer container);
// The layout a name of layout_name stands for; none for any other text.
std::optional<ImageLayout> layout_named(std::string_view name);
// Every layout's name, for help and errors: "plain, img, ... or imd".
std::string layout_names_text();

struct ImageForm {
  ImageLayout layout = ImageLayout::kPlain;
  ImageContainer container = ImageContainer::kNone;  // the outermost one
  bool gzip_in_zip = false;
  std::optional<std::string> member;   // the zip member the image is, as stored
  std::vector<TrackNumber> odd_tracks; // known once the image is read whole, or for EDSK
  // In a track form: the sectors missing or damaged as the disk was read (all on odd tracks).
  std::vector<SectorDamage> damaged_sectors;
  // The record of a hard-disk image (image/hard_disk.h) the image was read from, by number.
  std::optional<std::uint32_t> record;
  std::optional<TrackShapes> track_shapes;  // EDSK and DSK: what their tracks hold
};

// The form a new file takes from its name: .img side-major, .sad SAD, .edsk EDSK, .hfe HFE
// (v1), .td0 Teledisk, .imd ImageDisk, otherwise plain; a final .gz gzips it, a final .zip makes a zip of one member named as the rest of
// the name (game.mgt.zip holds game.mgt; a bare game.zip holds game.dsk).
ImageForm form_of_name(const std::string& path);
// Whether the first bytes of a file are the signature of a form other than the plain image
// (which has none) or of a container: such a file is never a raw hard-disk image.
bool has_form_signature(std::span<const std::uint8_t> first_bytes);
// Whether the name (without a final .gz) ends .img, in any case: the side-major order.
bool names_side_major(std::string_view name);


// An image file opened in its form. It reads the file through a FileReader (form_bytes.h) or
// from bytes held in memory, and opens no file itself.
class ImageReader {
 public:
  ImageReader();
  ~ImageReader();
  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;
  // Opens the file that `file` reads, named `name` (which decides the order of 819200 bytes);
  // member names the zip member to read, by its whole name as stored (none: the zip's only
  // image member). kSeveralMembers for a zip of several image members and no member named.
  Status open(std::unique_ptr<FileReader> file, const std::string& name,
              const std::optional<std::string>& member);
  // The same for a file's bytes held in memory.
  Status open_bytes(std::vector<std::uint8_t> bytes, const std::string& name,
                    const std::optional<std::string>& member);
  // Opens image member `which` (an index into zip.members()) of the zip that `zip` opened,
  // sharing its file and its parsed directory: a batch reads a zip of many images with one
  // parse of it, and finds each member without a search. `zip` must outlive this reader.
  Status open_member(const ImageReader& zip, std::size_t which);
  // Reads the file in this layout, whatever its name implies, before open: plain or img sets
  // the order of a file of 819200 bytes (and takes one that spells another form's signature
  // as it is); any other layout must be what the content is, or open fails.
  void ask_layout(ImageLayout layout) { asked_ = layout; }
  // Opens the image member at this place among members() (from 0), before open, whatever
  // member is named: a zip may hold two members of one name, and only their places tell them
  // apart. Out of range: open fails as for a name it does not hold.
  void ask_member_place(std::size_t place) { asked_place_ = place; }
  // The zip entry (its index in the zip's central directory) of the member opened; none for an
  // image that is no zip's member. Two readers of one host file with the same entry read the
  // same image.
  std::optional<std::size_t> zip_entry() const {
    return zip_ && form_.member ? std::optional<std::size_t>(member_index_) : std::nullopt;
  }
  const ImageForm& form() const { return form_; }
  // After open: the image is record `record` of a hard-disk image (ImageForm::record).
  void mark_record(std::uint32_t record) { form_.record = record; }
  // The names of a zip's image members, in its order; empty for any other file.
  const std::vector<std::string>& members() const { return members_; }
  // Copies the image's bytes from offset on (in the plain order), decoding only as far as
  // they lie; a container's faults are found only in what is decoded.
  Status read(std::size_t offset, std::span<std::uint8_t> into);
  // The whole image, with every check of the form and its containers made. The file is
  // closed after it (encode opens a zip again for its other members).
  Status read_whole(std::span<std::uint8_t, kImageSize> into);
  // After read_whole, or look_at_order: warnings about the file (the order the content
  // suggests).
  const std::vector<std::string>& warnings() const { return warnings_; }
  // For a reader of only part of the image: the same warnings from a look at the first
  // tracks (the first entry and the sector each order puts after the directory). `held`
  // copies image bytes (by their offset in the plain order) that were read already, false
  // for those that were not: the file is read only where they leave the order open.
  using HeldImageBytes = std::function<bool(std::size_t offset, std::span<std::uint8_t> into)>;
  void look_at_order(const HeldImageBytes& held);
  // After read_whole: the bytes of the file with its image replaced by `image`, in the same
  // form; a Failure when a changed sector lies on an odd track.
  Result<std::vector<std::uint8_t>> encode(std::span<const std::uint8_t, kImageSize> image);

 private:
  // Whether bytes open and read whole in the form their first bytes name (a zip of several
  // images counts), as a trial: an image file of exactly an image's size is plain otherwise.
  static bool decodes_completely(std::vector<std::uint8_t> bytes, const std::string& name,
                                 const std::optional<std::string>& member);
  Status open_file(const std::optional<std::string>& member);
  Status open_zip_entry(std::size_t entry_index, std::vector<std::uint8_t>& first);
  Status finish_open(std::span<const std::uint8_t> first);
  Status choose_layout(std::span<const std::uint8_t> first);
  // The size of the layout's bytes, for judging them against the `expected` size of their form:
  // known, or found by decoding them whole where a container says another; none while a
  // container says `expected` (read_whole checks what it holds).
  Result<std::optional<std::uint64_t>> size_to_judge(std::uint64_t expected);
  // The order of 819200 bytes: the one asked for, or the name's.
  ImageLayout order_of_name() const;
  void warn_of_order(bool contradicted);
  // The file, when it is read through a FileReader; shared with the readers of a zip's other
  // members (open_member), and then closed only by the last of them.
  std::shared_ptr<FileReader> reader_;
  std::shared_ptr<FormBytes> file_;
  std::unique_ptr<FormBytes> member_;
  std::unique_ptr<FormBytes> inner_;  // a gzip member of a zip, inflated
  std::unique_ptr<GzipBytes> gzip_;
  std::unique_ptr<TrackFile> track_file_;  // a track form's file, decoded
  std::unique_ptr<FormBytes> track_image_;  // the image its tracks hold, which reads come from
  FormBytes* layout_bytes_ = nullptr;
  std::string name_;  // the name that decides the order
  std::shared_ptr<const ZipDirectory> zip_;
  std::size_t member_index_ = 0;
  std::vector<std::string> members_;
  std::vector<std::size_t> member_entries_;  // the zip entry of each of members()
  ImageForm form_;
  LayoutPlan own_plan_;                   // a SAD's or an EDSK's
  const LayoutPlan* plan_ = &own_plan_;  // own_plan_, or the plain or side-major one
  const std::vector<std::uint8_t>* whole_ = nullptr;
  std::vector<std::string> warnings_;
  bool weigh_exact_size_ = true;  // false in decodes_completely's trial
  std::optional<ImageLayout> asked_;
  std::optional<std::size_t> asked_place_;
};

// A new file holding image in the given form (form_of_name's, its layout perhaps chosen).
std::vector<std::uint8_t> encode_new_image(std::span<const std::uint8_t, kImageSize> image,
                                           const ImageForm& form, const std::string& path);

// The text of a host file that is in no form: its size.
std::string not_an_image_text(std::uint64_t size);
