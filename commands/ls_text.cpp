// The directory and the disk as ls and info show them.
#include "commands/ls_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#include "fs/file_content.h"
#include "fs/names.h"
#include "host/hex_digits.h"

namespace {

constexpr const char* kNone = "-";  // a field that has no value, in text

// Columns of text separated by one space; a right-aligned column has its values flush right.
// The last column is not padded, so that no line ends in spaces.
class Table {
 public:
  explicit Table(std::vector<bool> right_aligned) : right_(std::move(right_aligned)) {}
  void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  std::string text() const;

 private:
  std::vector<bool> right_;
  std::vector<std::vector<std::string>> rows_;
};

std::string Table::text() const {
  std::vector<std::size_t> width(right_.size(), 0);
  for (const auto& row : rows_)
    for (std::size_t column = 0; column < row.size(); ++column)
      width[column] = std::max(width[column], row[column].size());
  // Written into the text in place: no string for each cell's padding or each line.
  std::string text;
  for (const auto& row : rows_) {
    std::size_t line_start = text.size();
    for (std::size_t column = 0; column < row.size(); ++column) {
      const std::string& cell = row[column];
      std::size_t padding = width[column] - cell.size();
      if (column > 0) text.push_back(' ');
      if (right_[column]) text.append(padding, ' ');
      text += cell;
      if (!right_[column]) text.append(padding, ' ');
    }
    while (text.size() > line_start && text.back() == ' ') text.pop_back();
    text.push_back('\n');
  }
  return text;
}

// A date as text: YYYY-MM-DD, between, HH:MM, and :SS where the date holds seconds, each
// field as %02d writes it.
struct DateText {
  char chars[64];
  std::size_t size = 0;
  std::string_view text() const { return {chars, size}; }
};

void put_number(DateText& date, int value, bool two_digits) {
  if (two_digits && value >= 0 && value <= 99) {
    std::memcpy(date.chars + date.size, kDigitPairs + 2 * value, 2);
    date.size += 2;
    return;
  }
  if (value >= 1000 && value <= 9999) {  // a year
    std::memcpy(date.chars + date.size, kDigitPairs + 2 * (value / 100), 2);
    std::memcpy(date.chars + date.size + 2, kDigitPairs + 2 * (value % 100), 2);
    date.size += 4;
    return;
  }
  char* end = std::to_chars(date.chars + date.size, std::end(date.chars), value).ptr;
  date.size = static_cast<std::size_t>(end - date.chars);
}

DateText format_date(const FileDate& date, char between) {
  DateText text;
  put_number(text, date.year, false);
  text.chars[text.size++] = '-';
  put_number(text, date.month, true);
  text.chars[text.size++] = '-';
  put_number(text, date.day, true);
  text.chars[text.size++] = between;
  put_number(text, date.hour, true);
  text.chars[text.size++] = ':';
  put_number(text, date.minute, true);
  if (date.second) {
    text.chars[text.size++] = ':';
    put_number(text, *date.second, true);
  }
  return text;
}

std::string date_text(const FileDate& date, char between) {
  return std::string(format_date(date, between).text());
}

std::string execute_text(const FileInfo& file) {
  if (file.execute.autorun_line) return "line " + std::to_string(*file.execute.autorun_line);
  if (file.execute.address) return std::to_string(*file.execute.address);
  return kNone;
}

std::string flags_text(const FileInfo& file) {
  std::string flags;
  if (file.hidden) flags.push_back('H');
  if (file.is_protected) flags.push_back('P');
  if (file.compressed != 0) flags.push_back('C');
  return flags.empty() ? kNone : flags;
}

std::vector<std::string> file_row(const FileInfo& file) {
  return {file_path_text(file, !file.erased),
          file.erased ? (file.recoverable ? "recoverable" : "erased") : type_name(file.type),
          std::to_string(file.length),
          std::to_string(file.sectors),
          file.start ? std::to_string(*file.start) : kNone,
          execute_text(file),
          flags_text(file),
          file.date ? date_text(*file.date, ' ') : kNone};
}

// The widest the NAME column may be for a line to fit in 80 columns beside the other columns
// as wide as these rows make them, and never less than a name of 10 characters.
std::size_t name_column_width(const std::vector<std::vector<std::string>>& rows) {
  constexpr std::size_t kLine = 80, kLeast = kDosNameSize;
  std::size_t others = 0;
  for (std::size_t column = 1; column < rows[0].size(); ++column) {
    std::size_t widest = 0;
    for (const auto& row : rows) widest = std::max(widest, row[column].size());
    others += 1 + widest;
  }
  return others + kLeast >= kLine ? kLeast : kLine - others;
}

// A path too wide for the NAME column, cut at the front with a mark: ".../" and as many of its
// innermost parts as fit in `width`, never part of a name, so that the file's own name (a
// directory's with its '/') is always there whole.
std::string cut_path_text(const FileInfo& file, bool mark_directory, std::size_t width) {
  constexpr std::string_view kCut = ".../";
  std::string kept = shown_name(file.name);
  if (mark_directory && file.type == kTypeDirectory) kept.push_back('/');
  for (auto directory = file.directories.rbegin(); directory != file.directories.rend(); ++directory) {
    std::string wider = shown_name(*directory) + "/" + kept;
    if (kCut.size() + wider.size() > width) break;
    kept = std::move(wider);
  }
  return std::string(kCut) + kept;
}

std::string label_text(const DiskInfo& disk) {
  return disk.label ? escape_name(*disk.label) : std::string();
}

std::string count_text(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

int kib(int sectors) { return sectors / 2; }
// Used space in kilobytes counts a half-used kilobyte as used.
int used_kib(int sectors) { return (sectors + 1) / 2; }

// The used and free space of ls and info, in JSON.
void write_space_fields(JsonWriter& json, const DiskInfo& disk) {
  json.member("free_slots", disk.free_slots);
  json.member("free_sectors", disk.free_sectors);
  json.member("free_kib", kib(disk.free_sectors));
  json.member("used_sectors", disk.used_sectors);
  json.member("used_kib", used_kib(disk.used_sectors));
}

// A file's name as shown_name shows it (a '/' of its own as \x2F), escaped for JSON as well:
// that leaves only printable ASCII, in which JSON escapes the quote and the backslash of each
// \xHH.
struct NameJson {
  char chars[kEntryNameSize * 5] = {};  // \\xHH at most for each byte
  std::size_t size = 0;
  std::string_view text() const { return {chars, size}; }
};

NameJson name_json(const FileInfo& file) {
  NameJson name;
  std::span<const std::uint8_t> trimmed = trimmed_name(file.name);
  // Most names need no escape at all: checked in one pass without a branch, and copied whole.
  bool plain = true;
  for (std::uint8_t byte : file.name)
    plain &= byte >= 32 && byte <= 126 && byte != '\\' && byte != '/' && byte != '"';
  if (plain) {
    std::memcpy(name.chars, file.name.data(), file.name.size());
    name.size = trimmed.size();
    return name;
  }
  for (std::uint8_t byte : trimmed) {
    if (byte >= 32 && byte <= 126 && byte != '\\' && byte != '/') {
      if (byte == '"') name.chars[name.size++] = '\\';
      name.chars[name.size++] = static_cast<char>(byte);
      continue;
    }
    for (char c : {'\\', '\\', 'x', kUpperHexDigits[byte >> 4], kUpperHexDigits[byte & 15]})
      name.chars[name.size++] = c;
  }
  return name;
}

// The fields of a disk that ls and info share.
void write_disk_fields(JsonWriter& json, std::string_view path, const DiskInfo& disk) {
  json.member("image", path);
  json.member("system", file_system_name(disk.system));
  if (disk.label) json.member("label", escape_name(*disk.label));
  else json.member("label", nullptr);
  json.member("directory_tracks", disk.directory_tracks);
}

// The form an image came in, for ls and info.
void write_form_fields(JsonWriter& json, const ImageForm* form) {
  if (form == nullptr) return;
  json.escaped_member("form", layout_name(form->layout));
  if (const char* container = container_name(form->container)) json.escaped_member("container", container);
  else json.member("container", nullptr);
  if (form->member) json.member("member", shown_member(*form->member));
  else json.member("member", nullptr);
  if (form->record) json.member("record", *form->record);
  json.key("odd_tracks").begin_array();
  for (TrackNumber track : form->odd_tracks) json.value(track);
  json.end_array();
}

// Constant text copied at `at`, returning its end.
template <std::size_t N>
char* put_text(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + N - 1;
}

char* put_text(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// A name's text, in room for all of NameJson's bytes: a short one (nearly all) as a block of
// fixed size.
char* put_name(char* at, const NameJson& name) {
  constexpr std::size_t kShort = 16;
  if (name.size <= kShort) std::memcpy(at, name.chars, kShort);
  else std::memcpy(at, name.chars, name.size);
  return at + name.size;
}

template <typename T>
char* put_value(char* at, const T& value) {
  return JsonWriter::write_small(at, value);
}

// The most bytes of a file's object but for its path and directory and the two that come
// with a form: its keys, 16 numbers or flags, the name, type name and date.
constexpr std::size_t kMostFileObject =
    300 + 16 * JsonWriter::kMostValueSize + sizeof(NameJson::chars) + 64 + sizeof(DateText::chars);

// The object is written in one piece of room, its keys and the punctuation between them as
// constant text: it is most of what a listing of an archive writes.
void write_file_json(JsonWriter& json, const FileInfo& file, bool show_erased) {
  NameJson name = name_json(file);
  char* at = json.begin_raw(kMostFileObject);
  at = put_value(put_text(at, "{\"slot\":"), file.slot);
  at = put_name(put_text(at, ",\"name\":\""), name);
  // At the top level the path is the name, escaped alike.
  if (file.directories.empty()) {
    at = put_name(put_text(at, "\",\"path\":\""), name);
    at = put_text(at, "\",\"directory\":null,\"type\":");
  } else {
    at = put_text(at, "\"");
    json.end_raw(at);
    json.member("path", file_path_text(file, false));
    json.member("directory", directory_path_text(file));
    at = put_text(json.begin_raw(kMostFileObject), "\"type\":");
  }
  at = put_text(put_value(at, file.type), ",\"type_name\":\"");
  if (const char* known = known_type_name(file.type)) at = put_text(at, known);
  else at = put_text(at, type_name(file.type));
  at = put_value(put_text(at, "\",\"length\":"), file.length);
  at = put_value(put_text(at, ",\"sectors\":"), file.sectors);
  at = put_value(put_text(at, ",\"start\":"), file.start);
  at = put_value(put_text(at, ",\"execute\":"), file.execute.address);
  at = put_value(put_text(at, ",\"autorun\":"), file.execute.autorun_line);
  at = put_value(put_text(at, ",\"hidden\":"), file.hidden);
  at = put_value(put_text(at, ",\"protected\":"), file.is_protected);
  if (show_erased) at = put_value(put_text(at, ",\"erased\":"), file.erased);
  if (show_erased && file.erased) at = put_value(put_text(at, ",\"recoverable\":"), file.recoverable);
  if (file.date) {
    at = put_text(put_text(at, ",\"date\":\""), format_date(*file.date, 'T').text());
    *at++ = '"';
  } else {
    at = put_text(at, ",\"date\":null");
  }
  if (file.basic) {
    at = put_value(put_text(at, ",\"program_length\":"), file.basic->program);
    at = put_value(put_text(at, ",\"variables_length\":"), file.basic->variables);
  }
  if (file.compressed != 0) {
    at = put_value(put_text(at, ",\"compressed\":"), file.compressed);
    at = put_value(put_text(at, ",\"stored_bytes\":"),
                   stored_bytes_of_sectors(static_cast<std::uint64_t>(file.sectors)));
  }
  *at++ = '}';
  json.end_raw(at);
}

}  // namespace

void write_file_object(JsonWriter& json, const FileInfo& file) { write_file_json(json, file, false); }

std::string printable_path(std::string_view path) {
  std::string text;
  for (char c : path) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 32 && byte != 127) {
      text.push_back(c);
      continue;
    }
    text += "\\x";
    text.push_back(kUpperHexDigits[byte >> 4]);
    text.push_back(kUpperHexDigits[byte & 15]);
  }
  return text;
}

std::string iso_date(const FileDate& date) { return date_text(date, 'T'); }

std::string directory_path_text(const FileInfo& file) {
  std::string text;
  for (const DosName& directory : file.directories) {
    if (!text.empty()) text.push_back('/');
    text += shown_name(directory);
  }
  return text;
}

std::string file_path_text(const FileInfo& file, bool mark_directory) {
  std::string text = directory_path_text(file);
  if (!text.empty()) text.push_back('/');
  text += shown_name(file.name);
  if (mark_directory && file.type == kTypeDirectory) text.push_back('/');
  return text;
}

std::optional<FileDate> parse_iso_date(std::string_view text, bool day_only, bool seconds) {
  // Each field: its digits at its place, and the separator before it.
  struct Field {
    std::size_t at, digits;
    char before;
  };
  constexpr Field kFields[] = {{0, 4, 0},   {5, 2, '-'},  {8, 2, '-'},
                               {11, 2, 'T'}, {14, 2, ':'}, {17, 2, ':'}};
  std::size_t count = text.size() == 10 && day_only ? 3
                      : text.size() == 16           ? 5
                      : text.size() == 19 && seconds ? 6
                                                     : 0;
  if (count == 0) return std::nullopt;
  unsigned values[6] = {};
  for (std::size_t i = 0; i < count; ++i) {
    const Field& field = kFields[i];
    if (field.before != 0 && text[field.at - 1] != field.before) return std::nullopt;
    // Digits only, all of the field's: an unsigned reading takes no sign.
    const char* begin = text.data() + field.at;
    const char* end = begin + field.digits;
    auto [stop, fault] = std::from_chars(begin, end, values[i]);
    if (fault != std::errc() || stop != end) return std::nullopt;
  }
  auto value = [&](std::size_t i) { return static_cast<int>(values[i]); };
  FileDate date{.year = value(0), .month = value(1), .day = value(2), .hour = value(3),
                .minute = value(4)};
  if (count == 6) date.second = value(5);
  if (!is_valid_date(date)) return std::nullopt;
  return date;
}

void write_ls_json(JsonWriter& json, std::string_view path, const DiskInfo& disk,
                        const std::vector<FileInfo>& files, bool show_erased,
                        const ImageForm* form) {
  json.begin_object();
  write_disk_fields(json, path, disk);
  json.key("files").begin_array();
  for (const FileInfo& file : files) write_file_json(json, file, show_erased);
  json.end_array();
  write_space_fields(json, disk);
  write_form_fields(json, form);
  json.end_object();
}

void write_info_json(JsonWriter& json, std::string_view path, const DiskInfo& disk,
                     const ImageForm* form) {
  json.begin_object();
  write_disk_fields(json, path, disk);
  json.member("serial", disk.serial);
  json.member("files", disk.files);
  json.member("compressed_saves", disk.compressed_saves);
  write_space_fields(json, disk);
  json.member("bootable", disk.bootable);
  write_form_fields(json, form);
  json.end_object();
}

std::string ls_text(const DiskInfo& disk, const std::vector<FileInfo>& files,
                         bool show_erased) {
  std::string text = std::string(file_system_name(disk.system)) + " disk";
  text += disk.label ? ", label " + label_text(disk) + "\n" : ", no label\n";
  if (!files.empty()) {
    std::vector<std::vector<std::string>> rows{
        {"NAME", "TYPE", "LENGTH", "SECT", "START", "EXECUTE", "FLAGS", "DATE"}};
    for (const FileInfo& file : files) rows.push_back(file_row(file));
    std::size_t name_width = name_column_width(rows);
    Table table({false, false, true, true, true, true, false, false});
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i > 0 && rows[i][0].size() > name_width) {
        std::string cut = cut_path_text(files[i - 1], !files[i - 1].erased, name_width);
        if (cut.size() < rows[i][0].size()) rows[i][0] = std::move(cut);
      }
      table.add(std::move(rows[i]));
    }
    text += table.text();
  }
  auto erased = std::ranges::count_if(files, [](const FileInfo& file) { return file.erased; });
  text += count_text(static_cast<int>(files.size() - static_cast<std::size_t>(erased)), "file",
                     "files");
  if (show_erased) text += ", " + std::to_string(erased) + " erased";
  text += ", " + count_text(disk.free_slots, "free slot", "free slots") + ", " +
          std::to_string(used_kib(disk.used_sectors)) + " K used, " +
          std::to_string(kib(disk.free_sectors)) + " K free\n";
  return text;
}

std::string track_list_text(const std::vector<TrackNumber>& tracks) {
  std::string text;
  for (std::size_t i = 0; i < tracks.size();) {
    // A run of three or more tracks one after another is said as its ends.
    std::size_t end = i + 1;
    while (end < tracks.size() && tracks[end] == tracks[end - 1] + 1) ++end;
    if (!text.empty()) text += ", ";
    if (end - i >= 3) {
      text += std::to_string(tracks[i]) + " to " + std::to_string(tracks[end - 1]);
      i = end;
    } else {
      text += std::to_string(tracks[i++]);
    }
  }
  return text;
}

std::string info_text(const DiskInfo& disk, const ImageForm* form) {
  Table table({false, false});
  table.add({"system", file_system_name(disk.system)});
  table.add({"label", disk.label ? label_text(disk) : kNone});
  table.add({"serial", disk.serial ? std::to_string(*disk.serial) : kNone});
  table.add({"directory tracks", std::to_string(disk.directory_tracks)});
  table.add({"files", std::to_string(disk.files)});
  // Files saved compressed, whose lengths are their contents' in memory: only where there are.
  if (disk.compressed_saves > 0) table.add({"compressed saves", std::to_string(disk.compressed_saves)});
  table.add({"free slots", std::to_string(disk.free_slots)});
  table.add({"free sectors", std::to_string(disk.free_sectors)});
  table.add({"free", std::to_string(kib(disk.free_sectors)) + " K"});
  table.add({"used sectors", std::to_string(disk.used_sectors)});
  table.add({"used", std::to_string(used_kib(disk.used_sectors)) + " K"});
  table.add({"bootable", disk.bootable ? "yes" : "no"});
  if (form != nullptr && (form->layout != ImageLayout::kPlain ||
                          form->container != ImageContainer::kNone || form->record)) {
    const char* container = container_name(form->container);
    table.add({"form", layout_name(form->layout)});
    table.add({"container", container != nullptr ? container : kNone});
    if (form->member) table.add({"member", shown_member(*form->member)});
    if (form->record) table.add({"record", std::to_string(*form->record) + " of a hard disk"});
    table.add({"odd tracks", form->odd_tracks.empty() ? kNone : track_list_text(form->odd_tracks)});
  }
  return table.text();
}
