// The images of a command over a whole collection (find, grep, dupes, catalog): paths, "-" for
// paths read from standard input, and with -r folders walked for the image files below them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/batches.h"
#include "cli/options.h"

struct CollectionArguments {
  std::vector<std::string> images;
  bool recursive = false;
};

// -r, --recursive and --form (the images themselves are declared by the command).
void add_collection_options(CommandOptions& app, CollectionArguments& arguments);

// Whether a host file's name makes it an image file of a walked folder: a name that a zip's
// image member may have (.dsk, .mgt, .img, .sad, .edsk, with or without .gz), or .zip.
bool walked_image_name(const std::string& name);

// for_each_image over the collection's images: each path in turn; with recursive, a folder
// named is walked depth first, each folder's entries in the order of their names' bytes, for
// the files whose names walked_image_name takes (links met inside are not followed). A folder
// that cannot be read is reported and makes the status 1.
int for_each_collection_image(const CollectionArguments& arguments, ImagePart part,
                              ReadLayout layout,
                              const std::function<bool(const BatchImage&)>& visit);
