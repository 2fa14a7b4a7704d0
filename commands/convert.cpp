// convert: an image in another form.
#include "commands/convert.h"

#include "commands/ls_text.h"

// Turns typed options into a request, then encodes an image already in memory as the bytes of a
// new file, which the caller gets back in a vector. The request from convert_request goes to
// command_convert, which asks conversion_allowed before it encodes anything. Refusals travel back
// as a Result, a Status or an error in the Report.
Result<ConvertRequest> convert_request(const ConvertOptions& options) {
  Result<ImageForm> form = options.into_record ? record_image_form(options.form, options.called)
                                               : new_image_form(options.out, options.form, options.called);
  if (!form) return std::move(form).failure();
  return ConvertRequest{options.out, std::move(*form), options.lossy, options.called.form};
}

Status conversion_allowed(const ImageForm& from, bool lossy) {
  const std::vector<TrackNumber>& odd = from.odd_tracks;
  if (odd.empty() || lossy) return {};
  return fail(std::string(odd.size() == 1 ? "track " : "tracks ") + track_list_text(odd) +
              (odd.size() == 1 ? " is" : " are") +
              " not ten 512-byte sectors numbered 1 to 10, and would be lost; --lossy converts "
              "without them");
}

Report command_convert(const DiskImage& disk, std::string_view in, const ImageForm& from,
               const ConvertRequest& request, std::vector<std::uint8_t>& file) {
  Report report;
  // Returning here leaves `file` as the caller passed it, so the report must be looked at before
  // the bytes are used.
  if (Status allowed = conversion_allowed(from, request.lossy); !allowed) {
    report.error(in, "", allowed.failure().message);
    return report;
  }
  file = encode_new_image(image_bytes(disk), request.form, request.out);
  if (std::optional<std::string> note = img_order_note(request.out, request.form, request.form_option))
    report.note(request.out, "", *note);
  return report;
}
