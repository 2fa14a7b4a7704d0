// map: the disk's map as text or SVG.
#include "commands/map.h"

#include <string>

#include "commands/map_pictures.h"
#include "fs/disk_map.h"

// Works out the sector state once, then draws it as text or SVG; colour affects only the text, and
// svg_into is ignored unless svg is set.
Report map(DiskImage& disk, std::string_view image, const MapOptions& options, FileSink* svg_into) {
  Report report;
  DiskMap sectors = map_disk(disk);
  if (!options.svg) {
    report.print(map_text(sectors, options.colour));
    return report;
  }
  std::string picture = map_svg(sectors);
  if (svg_into == nullptr) {
    report.print(picture);
    return report;
  }
  const std::string part = "map.svg";
  // Views the characters of picture without copying, so picture must stay alive and unchanged
  // until the sink returns.
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(picture.data()),
                                      picture.size());
  if (Status written = svg_into->file(std::span(&part, 1), bytes); !written)
    report.error(image, "", written.failure().message);
  return report;
}
