// dupes: files of a collection with the same content wherever they lie and whatever their
// names, and with disks, whole disks with the same files and disks whose files are all on
// another.
//
// Found in two passes, so that memory holds a few bytes a file and not their names: the first
// reads every image and sorts its files by a fast fingerprint of their content (content.h); the
// second reads again only the images that hold candidates, and confirms them by SHA-1 and
// length, so that what is reported rests on a cryptographic digest of the whole content.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/batch_image.h"
#include "commands/report.h"
#include "content/digests.h"
#include "image/disk_image.h"

struct DupesRequest {
  bool disks = false;  // whole disks, not files
  bool json = false;
};

class Dupes {
 public:
  explicit Dupes(const DupesRequest& request) : request_(request) {}

  // Pass one: each image of the collection in turn, read whole. Every file of content is
  // looked at (a directory or an empty file has none); a damaged one is reported and left out.
  Report add_image(const DiskImage& disk, const ShownImage& image);

  // The images that pass two must read again, by their number in pass one (0 the first image
  // added), in order; and how the front end names one to open it again (PATH, or PATH:MEMBER
  // for a zip's member).
  std::vector<std::size_t> images_to_confirm();
  const std::string& image_argument(std::size_t number) const { return images_[number].label; }

  // Pass two: each of those images, read whole again.
  Report confirm_image(std::size_t number, const DiskImage& disk);

  // The groups found: text, or a JSON line each. An image of images_to_confirm that could not
  // be read again leaves its candidates out.
  Report groups_found() const;

  // The key of a file's content or identity: SHA-1, or a fingerprint in its first 16 bytes.
  using Key = Sha1Digest;

 private:
  struct Image {
    std::string path;
    std::optional<std::string> member;
    std::string label;
  };
  // A file of pass one; in pass two, its name and its object for the output as well.
  struct FileRecord {
    Key key{};
    std::uint32_t length = 0;
    std::uint32_t image = 0;
    std::uint16_t index = 0;  // its slot
  };
  struct Confirmed {
    FileRecord record;
    std::string line;    // IMAGE: PATH
    std::string object;  // {"image", "member", "file"}
  };
  // A disk's files as keys of their identities, sorted.
  struct DiskFiles {
    std::uint32_t image = 0;
    std::vector<Key> files;
  };
  ShownImage shown(std::size_t number) const;
  std::vector<Key> disk_identities(const DiskImage& disk, const ShownImage& image, bool confirm,
                                   Report& report) const;

  DupesRequest request_;
  std::vector<Image> images_;
  std::vector<FileRecord> files_;       // pass one, files
  std::vector<DiskFiles> disks_;        // pass one, disks
  std::vector<Confirmed> confirmed_;    // pass two, files
  std::vector<DiskFiles> confirmed_disks_;
  std::vector<FileRecord> candidates_;  // pass one's files in groups, by image and slot
};
