// Images of a batch as the commands report them.
#include "commands/batch_image.h"

#include "commands/name_text.h"

// The object is left open: the caller adds its own members and ends it, as unread_image does. A
// null form adds neither "member" nor "record".
void begin_image_object(JsonWriter& line, const ShownImage& image) {
  line.begin_object();
  line.member("image", image.path);
  if (image.form != nullptr && image.form->member)
    line.member("member", shown_member(*image.form->member));
  if (image.form != nullptr && image.form->record) line.member("record", *image.form->record);
}

Report unread_image(const ShownImage& image, std::string_view error, bool json) {
  Report report;
  report.error(image.label.empty() ? image.path : image.label, "", error);
  // The notice above is made either way; the JSON line comes in addition to it.
  if (json) {
    JsonWriter line;
    begin_image_object(line, image);
    line.member("error", error);
    line.end_object();
    line.end_line();
    report.print(line.text());
  }
  return report;
}
