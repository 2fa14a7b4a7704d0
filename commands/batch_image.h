// One image of a batch (ls, info, check over many images) as the commands name it in what they
// report, and the report of one that could not be read.
#pragma once

#include <string_view>

#include "commands/json_writer.h"
#include "commands/report.h"
#include "image/image_forms.h"

struct ShownImage {
  std::string_view path;   // as given; a zip's path for each of its members
  std::string_view label;  // PATH, or PATH:MEMBER for a member of a zip: headings and notices
  const ImageForm* form = nullptr;  // its form, as far as it is known
};

// Begins the JSON object of an image of a batch with the members that say which image it is:
// "image", its path, and "member", the zip member it is, when it is one.
void begin_image_object(JsonWriter& line, const ShownImage& image);

// An image of a batch that could not be read: the error as its notice, and with json the
// image's object too ({"image", "member", "error"}), so that every image has its line.
Report unread_image(const ShownImage& image, std::string_view error, bool json);
