// map: the disk as a grid of its sectors, as text or an SVG picture, showing where each file
// lies and where the damage that check finds is.
#pragma once

#include <string_view>

#include "commands/file_sink.h"
#include "commands/report.h"
#include "image/disk_image.h"

struct MapOptions {
  bool svg = false;     // the SVG picture instead of the text map
  bool colour = false;  // the text map's cells coloured: the front end's choice (a terminal?)
};

// The map printed, or with svg and `svg_into` given, the picture given to it as one file (named
// map.svg); a write that fails is reported about the image.
Report map(DiskImage& disk, std::string_view image, const MapOptions& options,
           FileSink* svg_into = nullptr);
