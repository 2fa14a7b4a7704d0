// The map of a disk as pictures: the text grid of map and its SVG picture, which the page
// shows too.
//
// The text map is 80 columns wide, one column per cylinder, so no row has room for a label:
// the cylinder's tens and units stand on two rows above the grid, a line above each side's
// ten rows names the side and its tracks, and the rows of a side are its sectors 1 to 10 from
// the top. Files are lettered A to Z, a to z and 0 to 9 in directory order; any file after
// those 62 is shown as +, and listed with + in the legend.
#include "commands/map_pictures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "commands/markup_text.h"
#include "commands/name_text.h"
#include "host/hex_digits.h"

namespace {

constexpr std::string_view kFileSymbols =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr char kSharedFileSymbol = '+';
constexpr std::size_t kLegendNameWidth = kDosNameSize;
constexpr std::size_t kCountWidth = 5;  // a space and the 4 digits of 1560

// What is not a file, with the symbol and the words of the legend.
struct UseSymbol {
  SectorUse use;
  char symbol;
  const char* words;
};
constexpr UseSymbol kUseSymbols[] = {
    {SectorUse::kFree, '.', "free"},
    {SectorUse::kErased, '-', "held by the map of an erased entry: not free"},
    {SectorUse::kDirectory, '#', "directory"},
    {SectorUse::kNotInMap, '~', "on a file's chain but not in its map, or the other way"},
    {SectorUse::kBrokenChain, '!', "of a file whose chain is broken"},
    {SectorUse::kCrossLinked, '*', "claimed by two files"},
};

char file_symbol(std::size_t file) {
  return file < kFileSymbols.size() ? kFileSymbols[file] : kSharedFileSymbol;
}

char cell_symbol(const SectorState& state) {
  if (state.use == SectorUse::kFile) return file_symbol(static_cast<std::size_t>(state.file));
  SectorUse use = state.use;
  if (use == SectorUse::kNotOnChain) use = SectorUse::kNotInMap;
  if (use == SectorUse::kPastBrokenChain) use = SectorUse::kBrokenChain;
  for (const UseSymbol& symbol : kUseSymbols)
    if (symbol.use == use) return symbol.symbol;
  return '?';
}

// The uses rank from free to a cross-link; those from kNotInMap on are the check's faults.
bool is_damage(SectorUse use) { return use >= SectorUse::kNotInMap; }

// The colours of a terminal, as SGR parameters: one for each file in turn (never red), red for
// damage, grey for free and erased sectors; none for the directory.
constexpr const char* kFileColours[] = {"32", "33", "34", "35", "36", "92", "93", "94", "95", "96"};

std::string_view terminal_colour(SectorUse use, int file) {
  if (is_damage(use)) return "1;31";
  if (use == SectorUse::kFile)
    return kFileColours[static_cast<std::size_t>(file) % std::size(kFileColours)];
  if (use == SectorUse::kFree || use == SectorUse::kErased) return "90";
  return "";
}

// Text in a colour: the SGR sequence, the text and a reset; the text alone without colour.
void append_coloured(std::string& out, std::string_view text, std::string_view colour, bool on) {
  if (!on || colour.empty()) {
    out += text;
    return;
  }
  out.append("\x1b[").append(colour).append("m").append(text).append("\x1b[0m");
}

std::string file_name(const DiskMap& map, int file) {
  return shown_name(map.files[static_cast<std::size_t>(file)].info.name);
}

std::string sectors_text(int count) {
  return std::to_string(count) + (count == 1 ? " sector" : " sectors");
}

// One row of cells, with a run of cells in one colour given one sequence.
std::string grid_row(const DiskMap& map, int side, SectorNumber sector, bool colour) {
  std::string row, run;
  std::string_view run_colour;
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    const SectorState& state = sector_state(map, cylinder, side, sector);
    std::string_view cell_colour = terminal_colour(state.use, state.file);
    if (cell_colour != run_colour) {
      append_coloured(row, run, run_colour, colour);
      run.clear();
      run_colour = cell_colour;
    }
    run.push_back(cell_symbol(state));
  }
  append_coloured(row, run, run_colour, colour);
  return row + "\n";
}

std::string legend_text(const DiskMap& map, bool colour) {
  std::string text;
  for (const UseSymbol& symbol : kUseSymbols) {
    append_coloured(text, std::string(1, symbol.symbol), terminal_colour(symbol.use, -1), colour);
    text.append("  ").append(symbol.words).append("\n");
  }
  std::size_t width = kLegendNameWidth;
  for (const MappedFile& file : map.files) width = std::max(width, shown_name(file.info.name).size());
  for (std::size_t file = 0; file < map.files.size(); ++file) {
    std::string name = shown_name(map.files[file].info.name);
    append_coloured(text, std::string(1, file_symbol(file)),
                    terminal_colour(SectorUse::kFile, static_cast<int>(file)), colour);
    // The count right-aligned under the widest, 1560.
    std::string count = sectors_text(map.files[file].sectors);
    std::size_t digits = count.find(' ');
    text.append("  ").append(name).append(width - name.size(), ' ');
    text.append(kCountWidth - std::min(digits, kCountWidth), ' ').append(count).append("\n");
  }
  if (map.files.empty()) text += "no files\n";
  return text;
}

}  // namespace

std::string map_text(const DiskMap& map, bool colour) {
  // The tens of cylinders 0 to 9 are blank, which leaves room for the word.
  std::string text = "cylinder  ";
  for (int cylinder = 10; cylinder < kCylinders; ++cylinder)
    text.push_back(static_cast<char>('0' + cylinder / 10));
  text += "\n";
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder)
    text.push_back(static_cast<char>('0' + cylinder % 10));
  text += "\n";
  for (int side = 0; side < kSides; ++side) {
    text += "side " + std::to_string(side) + ", tracks " + std::to_string(side_track(0, side)) +
            " to " + std::to_string(side_track(kCylinders - 1, side)) +
            ": a row for each sector, 1 to 10 down\n";
    for (SectorNumber sector = 1; sector <= kSectorsPerTrack; ++sector)
      text += grid_row(map, side, sector, colour);
  }
  return text + "\n" + legend_text(map, colour);
}

namespace {

// The SVG picture: the same grid, each sector a rectangle with a tooltip, the legend beside it.

constexpr int kCellWidth = 9;    // the pitch of the columns, in pixels
constexpr int kCellHeight = 12;  // and of the rows
constexpr int kGridLeft = 64;
constexpr int kGridTop = 40;
constexpr int kSideGap = 24;
constexpr int kLegendLine = 16;
constexpr int kLegendGap = 24;
constexpr int kCharWidth = 7;  // about, of the 12-pixel sans-serif text
// Room enough for most cells' rectangle, tooltip and symbol, and for the legend of a few
// dozen files, so that the picture's text grows once.
constexpr std::size_t kCellTextRoom = 160;
constexpr std::size_t kLegendRoom = 8192;

std::string hex_colour(double red, double green, double blue) {
  std::string text = "#";
  for (double part : {red, green, blue}) {
    int value = static_cast<int>(std::lround(part * 255));
    text.push_back(kLowerHexDigits[value >> 4]);
    text.push_back(kLowerHexDigits[value & 15]);
  }
  return text;
}

// A colour of its own for each file: hues a golden angle apart, kept clear of red, light and
// dark in turn.
std::string file_fill(int file) {
  double hue = 40 + std::fmod(file * 137.508, 280.0);
  double saturation = 0.55, lightness = file % 2 == 0 ? 0.62 : 0.45;  // neighbours differ
  double chroma = (1 - std::fabs(2 * lightness - 1)) * saturation;
  double h = hue / 60, x = chroma * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  double red = 0, green = 0, blue = 0;
  if (h < 1) red = chroma, green = x;
  else if (h < 2) red = x, green = chroma;
  else if (h < 3) green = chroma, blue = x;
  else if (h < 4) green = x, blue = chroma;
  else if (h < 5) red = x, blue = chroma;
  else red = chroma, blue = x;
  double m = lightness - chroma / 2;
  return hex_colour(red + m, green + m, blue + m);
}

std::string svg_fill(SectorUse use, int file) {
  switch (use) {
    case SectorUse::kFree: return "#f2f2f2";
    case SectorUse::kErased: return "#c8c8c8";
    case SectorUse::kDirectory: return "#505050";
    case SectorUse::kFile: return file_fill(file);
    case SectorUse::kCrossLinked: return "#b00000";
    case SectorUse::kBrokenChain:
    case SectorUse::kPastBrokenChain: return "#e02020";
    default: return "#ff6060";
  }
}

// Text gathered in a small buffer and added to a string a block at a time: the picture's 1600
// cells would otherwise cost a dozen appends to the picture each.
class TextBlocks {
 public:
  explicit TextBlocks(std::string& out) : out_(out) {}
  TextBlocks(const TextBlocks&) = delete;
  TextBlocks& operator=(const TextBlocks&) = delete;
  ~TextBlocks() { flush(); }

  void put(std::string_view text) {
    if (text.size() > kRoom - used_) flush();
    if (text.size() > kRoom) {
      out_.append(text);
      return;
    }
    std::memcpy(block_ + used_, text.data(), text.size());
    used_ += text.size();
  }
  void put_number(int number) {
    if (kRoom - used_ < kNumberRoom) flush();
    used_ = static_cast<std::size_t>(std::to_chars(block_ + used_, block_ + kRoom, number).ptr - block_);
  }
  void flush() {
    out_.append(block_, used_);
    used_ = 0;
  }

 private:
  static constexpr std::size_t kRoom = 4096;
  static constexpr std::size_t kNumberRoom = 12;  // a sign and the digits of any int
  std::string& out_;
  char block_[kRoom];
  std::size_t used_ = 0;
};

// What a sector is, in words, escaped for markup: the file's name, or what is wrong there and
// with which file. `names` are the files' names and `words` those of kUseSymbols, escaped.
void put_sector_words(TextBlocks& out, const std::vector<std::string>& names,
                      const std::vector<std::string>& words, const SectorState& state) {
  auto name = [&](int file) -> std::string_view { return names[static_cast<std::size_t>(file)]; };
  switch (state.use) {
    case SectorUse::kFile: out.put(name(state.file)); return;
    case SectorUse::kNotInMap: out.put(name(state.file)); out.put(": on the chain, not in the map"); return;
    case SectorUse::kNotOnChain: out.put(name(state.file)); out.put(": in the map, not on the chain"); return;
    case SectorUse::kBrokenChain: out.put(name(state.file)); out.put(": on a broken chain"); return;
    case SectorUse::kPastBrokenChain:
      out.put(name(state.file));
      out.put(": in the map, where the broken chain does not reach");
      return;
    case SectorUse::kCrossLinked:
      out.put("claimed by ");
      out.put(name(state.file));
      out.put(" and ");
      out.put(name(state.other));
      return;
    default:
      for (std::size_t use = 0; use < std::size(kUseSymbols); ++use)
        if (kUseSymbols[use].use == state.use) return out.put(words[use]);
  }
}

// How a cell's symbol is drawn: small, centred, and never in the way of the tooltip of the
// rectangle under it. Written as attributes, not CSS classes, which some renderers take for
// nested drawing contexts (ImageMagick's own: "vector graphics nested too deeply").
constexpr std::string_view kSymbolLook =
    "font-family=\"monospace\" font-size=\"9\" text-anchor=\"middle\" pointer-events=\"none\"";

// A symbol's colour: white on the dark fills of the directory and of damage.
std::string symbol_fill(SectorUse use) {
  return use == SectorUse::kDirectory || is_damage(use) ? "fill=\"white\"" : "";
}

std::string svg_text(int x, int y, std::string_view text, std::string_view extra = "") {
  std::string out = "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"";
  if (!extra.empty()) out.append(" ").append(extra);
  return out + ">" + markup_escaped(text) + "</text>\n";
}

int side_top(int side) { return kGridTop + side * (kSectorsPerTrack * kCellHeight + kSideGap); }

// The 1600 cells are most of the picture: each is written straight into the text, which is
// made room for once, and what repeats (a file's fill and escaped name, the cells' size) is
// worked out once.
void append_svg_grid(std::string& out, const DiskMap& map) {
  std::string symbols;
  constexpr std::size_t kCells = std::size_t{kCylinders} * kSides * kSectorsPerTrack;
  out.reserve(out.size() + kCells * kCellTextRoom + kLegendRoom);
  std::vector<std::string> fills, names, words;
  for (std::size_t file = 0; file < map.files.size(); ++file) {
    fills.push_back(file_fill(static_cast<int>(file)));
    names.push_back(markup_escaped(file_name(map, static_cast<int>(file))));
  }
  for (const UseSymbol& symbol : kUseSymbols) words.push_back(markup_escaped(symbol.words));
  const std::string cell_size = "\" width=\"" + std::to_string(kCellWidth - 1) + "\" height=\"" +
                                std::to_string(kCellHeight - 1) + "\" fill=\"";
  out += svg_text(kGridLeft, kGridTop - 22, "cylinder");
  for (int cylinder = 0; cylinder < kCylinders; cylinder += 5)
    out += svg_text(kGridLeft + cylinder * kCellWidth + kCellWidth / 2, kGridTop - 6,
                    std::to_string(cylinder), "text-anchor=\"middle\"");
  for (int side = 0; side < kSides; ++side) {
    int top = side_top(side);
    out += svg_text(4, top + 5 * kCellHeight, "side " + std::to_string(side));
    for (SectorNumber sector = 1; sector <= kSectorsPerTrack; ++sector)
      out += svg_text(kGridLeft - 6, top + sector * kCellHeight - 2, std::to_string(sector),
                      "text-anchor=\"end\"");
    TextBlocks cells(out), marks(symbols);
    for (int cylinder = 0; cylinder < kCylinders; ++cylinder)
      for (SectorNumber sector = 1; sector <= kSectorsPerTrack; ++sector) {
        const SectorState& state = sector_state(map, cylinder, side, sector);
        int x = kGridLeft + cylinder * kCellWidth;
        int y = top + (sector - 1) * kCellHeight;
        cells.put("<rect x=\"");
        cells.put_number(x);
        cells.put("\" y=\"");
        cells.put_number(y);
        cells.put(cell_size);
        if (state.use == SectorUse::kFile) cells.put(fills[static_cast<std::size_t>(state.file)]);
        else cells.put(svg_fill(state.use, state.file));
        cells.put("\"><title>track ");
        cells.put_number(side_track(cylinder, side));
        cells.put(" sector ");
        cells.put_number(sector);
        cells.put(": ");
        put_sector_words(cells, names, words, state);
        cells.put("</title></rect>\n");
        if (state.use != SectorUse::kFree) {
          marks.put("<text x=\"");
          marks.put_number(x + kCellWidth / 2);
          marks.put("\" y=\"");
          marks.put_number(y + kCellHeight - 3);
          marks.put(symbol_fill(state.use).empty() ? "\">" : "\" fill=\"white\">");
          char symbol = cell_symbol(state);
          marks.put(markup_escaped(std::string_view(&symbol, 1)));
          marks.put("</text>\n");
        }
      }
  }
  // The symbols after the rectangles, in one group that gives them their look.
  out.append("<g ").append(kSymbolLook).append(">\n").append(symbols).append("</g>\n");
}

// The legend's lines: a swatch and its words. Returns where the lines end.
int svg_legend(const DiskMap& map, int left, std::string& out) {
  int y = kGridTop;
  auto line = [&](SectorUse use, int file, char symbol, const std::string& words) {
    out += "<rect x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(y) +
           "\" width=\"" + std::to_string(kCellWidth - 1) + "\" height=\"" +
           std::to_string(kCellHeight - 1) + "\" fill=\"" + svg_fill(use, file) + "\"/>\n";
    if (use != SectorUse::kFree)
      out += svg_text(left + kCellWidth / 2, y + kCellHeight - 3, std::string(1, symbol),
                      std::string(kSymbolLook) + (symbol_fill(use).empty() ? "" : " ") +
                          symbol_fill(use));
    out += svg_text(left + 2 * kCellWidth, y + kCellHeight - 2, words);
    y += kLegendLine;
  };
  for (const UseSymbol& symbol : kUseSymbols) line(symbol.use, -1, symbol.symbol, symbol.words);
  for (std::size_t file = 0; file < map.files.size(); ++file)
    line(SectorUse::kFile, static_cast<int>(file), file_symbol(file),
         file_name(map, static_cast<int>(file)) + ", " + sectors_text(map.files[file].sectors));
  return y;
}

}  // namespace

std::string map_svg(const DiskMap& map) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  append_map_svg_element(out, map);
  return out;
}

void append_map_svg_element(std::string& out, const DiskMap& map) {
  int grid_right = kGridLeft + kCylinders * kCellWidth;
  int legend_left = grid_right + kLegendGap;
  std::string legend;
  int legend_bottom = svg_legend(map, legend_left, legend);
  std::size_t widest = 0;
  for (const UseSymbol& symbol : kUseSymbols) widest = std::max(widest, std::string_view(symbol.words).size());
  for (const MappedFile& file : map.files)
    widest = std::max(widest, shown_name(file.info.name).size() + 14);
  int width = legend_left + 2 * kCellWidth + static_cast<int>(widest) * kCharWidth + 8;
  int height = std::max(side_top(kSides), legend_bottom) + 8;
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n"
         "<title>map of the disk</title>\n"
         "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  append_svg_grid(out, map);
  out.append(legend).append("</svg>\n");
}
