// The map of a disk as map shows it: the text grid with its legend, and the SVG picture.
#pragma once

#include <string>

#include "fs/disk_map.h"

// The text map: the cylinders' numbers, for each side a row of cells for each sector, then
// the legend; each cell and symbol of the legend coloured with SGR sequences when colour is on.
std::string map_text(const DiskMap& map, bool colour);

// The SVG picture: the same grid, each sector a rectangle with a tooltip, the legend beside it.
std::string map_svg(const DiskMap& map);
// The same picture without the XML declaration, as an element of a page, added to `out`
// (a page of the catalogue holds one, and writes it in place rather than copying it in).
void append_map_svg_element(std::string& out, const DiskMap& map);
