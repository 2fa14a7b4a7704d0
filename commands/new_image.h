// new: an empty image made as a new file's bytes, in the form its name says; and that form,
// which convert and pack take the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/report.h"
#include "fs/file_changes.h"
#include "image/image_forms.h"

// What the front end calls each value, for the messages about it.
struct NewFieldNames {
  std::string form = "--form", label = "--label", samdos = "--samdos", masterdos = "--masterdos";
};

// The form a new image file named `path` takes: its name's (form_of_name), with the layout
// word given (one of layout_names_text(); empty for the name's). A failure, worded as a
// usage error, for an unknown word, or img for a name that does not end .img (the file would
// read back in the plain order). plain for a name ending .img writes the interleaved order
// that floppy emulators and flux tools take a .img in.
Result<ImageForm> new_image_form(const std::string& path, const std::string& layout,
                                 const NewFieldNames& called = {});

// The form of an image written into a record of a hard-disk image: the plain order, whatever
// the record's name says; a layout word other than plain is refused as a usage error.
Result<ImageForm> record_image_form(const std::string& layout, const NewFieldNames& called = {});

// What a new file named .img (perhaps inside a .gz or a zip) is told, since the name leaves
// its order open: which of the two orders it is in, and how to have the other (`form_option`
// is the option that chooses, as the front end calls it; empty for the image's name alone,
// and then convert's is named). None for any other name.
std::optional<std::string> img_order_note(const std::string& path, const ImageForm& form,
                                          std::string_view form_option);

struct NewOptions {
  std::string path;    // the new file's name, which says its form
  std::string form;    // a layout word as typed; empty for the name's
  bool samdos = false;
  bool masterdos = false;  // a MasterDos disk even of 4 directory tracks and no label
  std::optional<int> directory_tracks;  // MasterDos, 4 to 39
  std::optional<std::string> label;     // as typed, \xHH any byte
  NewFieldNames called;
};

struct NewRequest {
  std::string path;
  ImageForm form;
  NewDiskOptions disk;
  std::string form_option = "--form";  // as the front end calls it, for img_order_note
};

// The request the options make; a failure, worded as a usage error, for a form that cannot be
// written, a SAMDOS disk given directory tracks or a label, or a label that is not one.
Result<NewRequest> new_request(const NewOptions& options);

// The bytes of the new image file: the empty disk (the all-zero image the menu's N makes,
// unless the request says otherwise) in the request's form. A disk the options cannot make is
// refused (a usage error); no memory for the image is a failure about the path.
Report new_image(const NewRequest& request, std::vector<std::uint8_t>& file);

// The new disk itself, made in `disk` (allocated when it has no block yet), for a front end
// that keeps it in memory.
Report new_disk(const NewRequest& request, DiskImage& disk);
