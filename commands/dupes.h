// dupes: files of a collection with the same content wherever they lie and whatever their
// names, and with disks, whole disks with the same files and disks whose files are all on
// another.
//
// Found in two passes, so that memory holds a few bytes a file and not their names: the first
// reads every image and sorts its files by a fast fingerprint of their content (for disks, by
// what their directory entries say alone); the second reads again only the images that hold
// candidates, and confirms them by SHA-1 and length, so that what is reported rests on a
// cryptographic digest of the whole content.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "commands/batch_image.h"
#include "commands/report.h"
#include "content/digests.h"
#include "fs/image_parts.h"
#include "image/disk_image.h"

struct DupesRequest {
  bool disks = false;  // whole disks, not files
  bool json = false;
};

class Dupes {
 public:
  explicit Dupes(const DupesRequest& request) : request_(request) {}

  // What pass one reads of each image: the files' data, or for disks the directory alone.
  ImagePart first_pass_part() const;
  // Pass one: each image of the collection in turn, read as first_pass_part says. Every file of
  // content is looked at (a directory or an empty file has none); a damaged one is reported and
  // left out. For disks every file is, by its entry.
  Report add_image(const DiskImage& disk, const ShownImage& image);

  // The images that pass two must read again (their files' data), by their number in pass one
  // (0 the first image added), in order; and how the front end names one to open it again
  // (PATH, or PATH:MEMBER for a zip's member).
  std::vector<std::size_t> images_to_confirm();
  const std::string& image_argument(std::size_t number) const { return images_[number].label; }

  // Pass two: each of those images, its files' data read.
  Report confirm_image(std::size_t number, const DiskImage& disk);

  // The groups found: text, or a JSON line each. An image of images_to_confirm that could not
  // be read again leaves its candidates out.
  Report groups_found() const;

 private:
  struct Image {
    std::string label;  // PATH, or PATH:MEMBER
    std::string path;   // the host file when it is not the label, else empty
    std::optional<std::string> member;
  };
  // A file of pass one: 12 bytes, however long its name. The print of its content holds its
  // length too (it enters the fingerprint first).
  struct FileRecord {
    std::uint32_t print_low = 0, print_high = 0;
    std::uint32_t image = 0;
    std::uint64_t print() const { return std::uint64_t{print_high} << 32 | print_low; }
  };
  struct Confirmed {
    Sha1Digest sha1{};
    std::uint32_t length = 0;
    std::uint32_t image = 0;
    std::uint16_t index = 0;  // its slot
    std::string line;    // IMAGE: PATH
    std::string object;  // {"image", "member", "file"}
  };
  // A disk's files as keys of their identities, sorted: in pass one of their entries alone, in
  // pass two with their content's SHA-1.
  template <typename Key>
  struct DiskFiles {
    std::uint32_t image = 0;
    std::vector<Key> files;
  };
  ShownImage shown(std::size_t number) const;

  DupesRequest request_;
  std::vector<Image> images_;
  std::deque<FileRecord> files_;          // pass one, files: no copy as it grows
  std::vector<std::uint64_t> candidates_;  // the prints that more than one file has, sorted
  std::vector<DiskFiles<std::uint64_t>> disks_;  // pass one, disks
  std::vector<Confirmed> confirmed_;      // pass two, files
  std::vector<DiskFiles<Sha1Digest>> confirmed_disks_;
};
