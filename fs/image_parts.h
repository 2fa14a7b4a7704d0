// Reading only the part of an image a command needs, into one image block kept for a batch.
#pragma once

#include <cstddef>
#include <vector>

#include "host/result.h"
#include "image/disk_image.h"
#include "image/image_forms.h"

// What of an image a command needs: ls reads only the directory, info the directory and
// the boot sector, a command over the files' data (grep, dupes, the CSV catalogue) the directory
// and every sector the files in use reach, the others the whole image. Bytes not read are zero.
enum class ImagePart { kDirectory, kDirectoryAndBoot, kFiles, kWhole };

// Reads images one after another into the same DiskImage, in whichever form each comes
// (image/image_forms.h), through the ImageReader a front end opened each with. For
// ImagePart::kDirectory it reads the directory tracks, whose number the first track tells; for
// kDirectoryAndBoot the boot sector (track 4 sector 1) as well; for kFiles the sectors that the
// maps of the entries in use name, read as runs of neighbouring sectors, and then every sector
// their chains reach that no map named, so that a file's data, or the fault of its chain, reads
// as the whole image gives it; for kWhole all 819200 bytes,
// with every check of the form made. Of a compressed image only as much is inflated as the
// bytes read need.
// Every byte not read for the current image is zero, whatever the images before it held: the
// ranges an earlier image filled that this one does not read again are cleared, so the cost
// of a partial read stays that of the bytes it reads. The caller must not change the bytes.
class ImagePartReader {
 public:
  // Reads the part of an opened image; a Failure (not enough memory for the block, what the
  // image's reader met, with its reason, or a disk of another kind, judge_disk_kind's) when it
  // cannot be read, and the image is not loaded.
  Status read(ImageReader& image, ImagePart part, DiskImage& disk);

 private:
  struct Range {
    std::size_t offset;
    std::size_t size;
  };
  Status read_part(ImageReader& image, ImagePart part, DiskImage& disk);
  Status read_file_sectors(ImageReader& image, DiskImage& disk, int directory_tracks);
  Status read_range(ImageReader& image, DiskImage& disk, std::size_t offset, std::size_t size);
  void clear_left_over(DiskImage& disk, const std::vector<Range>& before);
  // The ranges of the block that may hold bytes of an image, in order, not overlapping.
  std::vector<Range> filled_;
};
