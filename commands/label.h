// label: the disk's label of an image in memory set or cleared.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/report.h"
#include "image/disk_image.h"

// What the front end calls each value, for the messages about them.
struct LabelFieldNames {
  std::string label = "LABEL", clear = "--clear";
};

struct LabelOptions {
  std::optional<std::string> label;  // as typed, \xHH any byte; none when not given
  bool clear = false;
  LabelFieldNames called;
};

struct LabelRequest {
  std::optional<std::vector<std::uint8_t>> label;  // none clears it
};

// The request the options make; a failure, worded as a usage error, when neither or both of
// a label and the clearing are given, or for a label the entry cannot hold.
Result<LabelRequest> label_request(const LabelOptions& options);

// Sets or clears the label; refused, reported, on a disk that keeps none there.
Report label(DiskImage& disk, std::string_view image, const LabelRequest& request);
