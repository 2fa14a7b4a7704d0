// convert: an image written as a new file in another form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/new_image.h"
#include "commands/report.h"
#include "image/disk_image.h"
#include "image/image_forms.h"

struct ConvertOptions {
  std::string out;   // the new file's name, which says its form
  std::string form;  // a layout word as typed; empty for the name's
  bool lossy = false;  // convert an image whose odd tracks would be lost
  bool into_record = false;  // out names a record of a hard-disk image: the plain form
  NewFieldNames called;
};

struct ConvertRequest {
  std::string out;
  ImageForm form;
  bool lossy = false;
  std::string form_option = "--form";  // as the front end calls it, for img_order_note
};

// The request the options make; a failure, worded as a usage error, as new_image_form gives.
Result<ConvertRequest> convert_request(const ConvertOptions& options);

// Whether an image read in the form `from` may be written in another: not when it has tracks
// this file system cannot hold (odd EDSK tracks), whose content beyond the ten sectors would be
// lost, unless lossy. The failure names those tracks, in the words convert reports after the
// image's name.
Status conversion_allowed(const ImageForm& from, bool lossy);

// The bytes of the new file: the image `disk`, read from `in` in the form `from`, in the
// request's form; refused as conversion_allowed says, reported about `in`.
Report command_convert(const DiskImage& disk, std::string_view in, const ImageForm& from,
               const ConvertRequest& request, std::vector<std::uint8_t>& file);
