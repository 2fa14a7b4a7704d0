// unpack: a disk's files as a folder, with the manifest that pack makes the disk from again.
#pragma once

#include <optional>
#include <string_view>

#include "commands/file_sink.h"
#include "commands/manifest.h"
#include "commands/report.h"
#include "image/disk_image.h"

struct UnpackOptions {
  bool salvage = false;  // of a damaged file, write the bytes before the break
};

// What unpack writes of the image, worked out before the folder is touched; none, reported,
// when nothing is unpacked: a BDOS disk, or a damaged chain without salvage (each one named).
std::optional<Archive> unpack_archive(DiskImage& disk, std::string_view image,
                                      const UnpackOptions& options, Report& report);

// Writes the archive of `disk` to the sink, whose place (the folder, made ready by the front
// end) holds it: each directory as a folder of its name (sink.folder), each file as its data,
// one file's bytes at a time, then the manifest as manifest.json. The first write that fails
// is reported and ends it; otherwise each damaged file is reported with what of it was written.
Report unpack(DiskImage& disk, std::string_view image, const Archive& archive, FileSink& sink);
