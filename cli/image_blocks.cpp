// Images of a batch in blocks headed by their paths.
#include "cli/image_blocks.h"

#include <algorithm>

#include "commands/ls_text.h"
#include "cli/output.h"

namespace {

// Whether each image's text is headed by its path: when more than one may be shown.
bool heads_blocks(const std::vector<std::string>& images) {
  return images.size() > 1 || std::ranges::find(images, "-") != images.end();
}

}  // namespace

int each_image(const std::vector<std::string>& images, ImagePart part, ReadLayout layout, bool json,
               const std::function<void(const BatchImage&, DiskImage&)>& show,
               const std::function<bool(const BatchImage&, OpenHardDisk&)>& show_hard_disk) {
  bool headed = !json && heads_blocks(images);
  bool first = true;
  return for_each_image(images, part, layout, [&](const BatchImage& image) {
    if (image.hard_disk != nullptr) {
      if (headed) print_text((first ? "" : "\n") + printable_path(batch_label(image)) + ":\n");
      first = false;
      return show_hard_disk(image, *image.hard_disk);
    }
    if (image.disk == nullptr) return report_unread(image, json);
    // A zip of several images shows each under its heading PATH:MEMBER; one named as
    // PATH:MEMBER is shown as any one image is.
    if (headed || (!json && image.zip_member))
      print_text((first ? "" : "\n") + printable_path(batch_label(image)) + ":\n");
    first = false;
    show(image, *image.disk);
    return true;
  }, WholeHardDisk::kAsOne);
}
