// screen: screen files drawn as PNG pictures.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/file_sink.h"
#include "commands/report.h"
#include "image/disk_image.h"

struct ScreenOptions {
  std::vector<std::string> names;  // as typed: DIR/NAME, * and ?, \xHH
  bool second_frame = false;  // the other frame of flashing colours and cells
  bool one_file = false;      // the picture goes to one place the user named: one NAME, one file
  // The file by its slot index instead of names, for a front end that shows the slots.
  std::optional<int> slot;
};

struct ScreenRequest {
  std::vector<std::string> patterns;  // the names' bytes
  bool second_frame = false;
  bool one_file = false;
  std::optional<int> slot;
};

// The request the options make; a failure, worded as a usage error, for a malformed name or
// several names for one picture.
Result<ScreenRequest> screen_request(const ScreenOptions& options);

// Draws each file the patterns match and gives its PNG to the sink as NAME.png (its safe host
// name with the picture's extension), one picture at a time: each that can be drawn is
// written, and each that cannot is named. With one_file, a pattern that matches several files
// is refused before any is drawn.
Report screen(DiskImage& disk, std::string_view image, const ScreenRequest& request,
              FileSink& sink);
