// new: an empty image as a new file's bytes.
#include "commands/shared_words.h"
#include "commands/new_image.h"

#include "commands/name_text.h"

// Makes an empty image in stages: new_request checks the options and settles the form, new_disk
// fills a disk in memory, and new_image encodes it as the file's bytes. Bad options come back as a
// failure before any disk exists; later trouble goes into the Report. The form starts from what
// the path says, and a layout word replaces only its layout.
Result<ImageForm> new_image_form(const std::string& path, const std::string& layout_word,
                                 const NewFieldNames& called) {
  ImageForm form = form_of_name(path);
  if (layout_word.empty()) return form;
  std::optional<ImageLayout> layout = layout_named(layout_word);
  if (!layout)
    return fail(called.form + " '" + layout_word + "': a form is " + layout_names_text());
  // The name that says the order: a zip's member, or the file's own (whose ending is all that
  // counts, so the whole path does).
  std::string inner = form.member.value_or(path);
  // The check runs one way: another layout under a name ending .img passes, and img_order_note
  // tells the user about it instead.
  if (*layout == ImageLayout::kSideMajor && !names_side_major(inner))
    return fail(called.form + " img: the name does not end .img, so the image would read back in "
                "the plain order");
  form.layout = *layout;
  return form;
}

// Only an empty word or the plain layout's name passes. Other words are not looked up, so an
// unknown one gets the same refusal as a known one.
Result<ImageForm> record_image_form(const std::string& layout_word, const NewFieldNames& called) {
  if (!layout_word.empty() && layout_word != layout_name(ImageLayout::kPlain))
    return fail(called.form + " '" + layout_word +
                "': a record of a hard-disk image holds the plain form");
  return ImageForm{};
}

std::optional<std::string> img_order_note(const std::string& path, const ImageForm& form,
                                          std::string_view form_option) {
  // Only a name that would be read side-major needs the note; inside a zip the member's name
  // decides, not the path.
  if (!names_side_major(form.member.value_or(path))) return std::nullopt;
  std::string option = form_option.empty() ? "convert --form" : std::string(form_option);
  if (form.layout == ImageLayout::kSideMajor)
    return "side-major (all of side 0, then side 1), as another disk system of this file "
           "system keeps .img files; " + option + " plain gives the interleaved order that floppy emulators and "
           "flux tools take";
  return "interleaved (cylinder by cylinder), as floppy emulators and flux tools take .img "
         "files; a name ending .img is read side-major, so read it back with --form plain";
}

Result<NewRequest> new_request(const NewOptions& options) {
  Result<ImageForm> form = new_image_form(options.path, options.form, options.called);
  if (!form) return std::move(form).failure();
  NewRequest request{options.path, std::move(*form), {}, options.called.form};
  request.disk.samdos = options.samdos;
  request.disk.masterdos = options.masterdos;
  // Tested before the SAMDOS limits, so both systems given with a label are reported as a
  // contradiction.
  if (options.samdos && options.masterdos)
    return fail(options.called.samdos + " and " + options.called.masterdos +
                " contradict: a disk is one or the other");
  if (options.samdos && (options.directory_tracks || options.label))
    return fail("a SAMDOS disk has 4 directory tracks and no label");
  request.disk.directory_tracks = options.directory_tracks;
  if (options.label) {
    Result<std::string> bytes = parse_name_argument(*options.label);
    // The parser's own message speaks of a name, so it is replaced by one that names the label
    // option.
    if (!bytes)
      return fail(options.called.label + " '" + *options.label +
                  "': a label has at most 10 bytes (\\xHH any byte)");
    request.disk.label = std::vector<std::uint8_t>(bytes->begin(), bytes->end());
  }
  return request;
}

Report new_disk(const NewRequest& request, DiskImage& disk) {
  Report report;
  // A disk that already has bytes keeps its buffer; only one without is allocated here.
  if (!disk.bytes && !allocate_image(disk)) {
    report.error(request.path, "", no_memory_for_image_text());
    return report;
  }
  if (Status made = make_new_disk(disk, request.disk); !made) report.refuse(made.failure().message);
  return report;
}

Report new_image(const NewRequest& request, std::vector<std::uint8_t>& file) {
  DiskImage disk;
  Report report = new_disk(request, disk);
  // `file` is assigned only past this point, so a failure leaves the caller's bytes as they were.
  if (!report.ok()) return report;
  file = encode_new_image(image_bytes(disk), request.form, request.path);
  if (std::optional<std::string> note = img_order_note(request.path, request.form, request.form_option))
    report.note(request.path, "", *note);
  return report;
}
