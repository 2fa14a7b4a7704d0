// The manifest of an unpacked disk.
#include "commands/manifest.h"

#include <algorithm>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "commands/file_listing.h"
#include "commands/host_names.h"
#include "commands/json_value.h"
#include "commands/name_text.h"
#include "fs/file_info.h"
#include "fs/subdirectories.h"
#include "host/hex_digits.h"

namespace {

constexpr std::int64_t kLastAutorunLine = 65534;  // 65535 stands for none
// Written only for a native file whose header's type byte says another type than its entry:
// the entry's type as unpacked, so that pack can tell a type left alone from one changed.
constexpr const char* kHeaderDisagreed = "header_disagreed_with_type";

// Exceptions inside this file only: every public function turns them into a ManifestError.
struct Invalid {
  std::string message;
};

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    text.push_back(kLowerHexDigits[byte >> 4]);
    text.push_back(kLowerHexDigits[byte & 15]);
  }
  return text;
}

std::string folded(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return text;
}

Json date_json(DirectoryEntry entry) {
  std::optional<FileDate> date = entry_date(entry);
  return date ? Json(iso_date(*date)) : Json(nullptr);
}

template <typename T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json file_json(const ArchivedFile& archived) {
  EntryBytes entry_bytes = archived.file.entry;
  DirectoryEntry entry(entry_bytes);
  std::uint8_t status = entry_status(entry);
  std::uint8_t type = entry_type(entry);
  Json file;
  file["name"] = escape_name(trimmed_name(entry_name(entry)));
  file["file"] = archived.host_name;
  file["type"] = type;
  file["hidden"] = (status & kStatusHidden) != 0;
  file["protected"] = (status & kStatusProtected) != 0;
  if (type == kTypeDirectory) {
    // A directory has no addresses; its folder holds its files.
    file["date"] = date_json(entry);
  } else if (!is_foreign_type(type)) {
    file["start"] = entry_start_address(entry);
    ExecuteField execute = entry_execute(entry);
    if (type == kTypeBasic)
      file["autorun"] = or_null(execute.autorun_line);
    else
      file["execute"] = or_null(execute.address);
    file["date"] = date_json(entry);
  }
  file["entry"] = hex(entry_kept_bytes(entry_bytes));
  file["header"] = hex(archived.file.header);
  if (!is_foreign_type(type) && type != kTypeDirectory &&
      (header_type(archived.file.header) & kTypeMask) != type)
    file[kHeaderDisagreed] = type;
  return file;
}

// --- Reading a manifest -------------------------------------------------------------------

void allow_only(const Json& object, std::initializer_list<std::string_view> fields) {
  for (const auto& [key, value] : object.items())
    if (std::ranges::find(fields, key) == fields.end()) throw Invalid{"unknown field '" + shown_argument(key) + "'"};
}

const Json& field(const Json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end()) throw Invalid{std::string("the field '") + name + "' is missing"};
  return *found;
}

std::int64_t integer(const Json& value, const char* name, std::int64_t low, std::int64_t high) {
  if (!value.is_number_integer())
    throw Invalid{std::string(name) + ": not a whole number"};
  std::int64_t number = value.is_number_unsigned()
                            ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                  value.get<std::uint64_t>(), INT64_MAX))
                            : value.get<std::int64_t>();
  if (number < low || number > high)
    throw Invalid{std::string(name) + ": " + std::to_string(number) + " is not from " +
                  std::to_string(low) + " to " + std::to_string(high)};
  return number;
}

bool boolean(const Json& value, const char* name) {
  if (!value.is_boolean()) throw Invalid{std::string(name) + ": not true or false"};
  return value.get<bool>();
}

const std::string& text(const Json& value, const char* name) {
  if (!value.is_string()) throw Invalid{std::string(name) + ": not a string"};
  return value.get_ref<const std::string&>();
}

template <std::size_t N>
std::array<std::uint8_t, N> hex_bytes(const Json& value, const char* name) {
  const std::string& digits = text(value, name);
  if (digits.size() != 2 * N)
    throw Invalid{std::string(name) + ": not " + std::to_string(N) + " bytes of hex"};
  std::array<std::uint8_t, N> bytes{};
  for (std::size_t i = 0; i < N; ++i) {
    int high = hex_value(digits[2 * i]);
    int low = hex_value(digits[2 * i + 1]);
    if (high < 0 || low < 0) throw Invalid{std::string(name) + ": not hex"};
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return bytes;
}

// A name as the manifest writes it (\xHH escapes), up to 10 bytes.
std::string name_bytes(const Json& value, const char* name) {
  Result<std::string> bytes = parse_name_argument(text(value, name));
  if (!bytes) throw Invalid{std::string(name) + ": " + bytes.failure().message};
  return std::move(*bytes);
}

// A host file name that stays inside the folder on either system: plain names, joined by '/'
// for a file in a directory's folder.
void check_host_name(const std::string& name) {
  constexpr std::string_view kRefused = "/\\:*?\"<>|";
  bool plain = !name.empty() && folded(name) != kManifestName;
  std::size_t begin = 0;
  while (plain) {
    std::size_t slash = name.find('/', begin);
    std::string part = name.substr(begin, slash == std::string::npos ? slash : slash - begin);
    plain = !part.empty() && part != "." && part != ".." && part.back() != '.' &&
            part.back() != ' ';
    for (char c : part)
      if (c < 32 || c > 126 || kRefused.find(c) != std::string_view::npos) plain = false;
    if (slash == std::string::npos) break;
    begin = slash + 1;
  }
  if (!plain) throw Invalid{"file: '" + shown_argument(name) + "' is not a plain file name inside the folder"};
}

std::optional<FileDate> parse_date(const Json& value) {
  if (value.is_null()) return std::nullopt;
  const std::string& digits = text(value, "date");
  std::optional<FileDate> date = parse_iso_date(digits, false, true);
  if (!date)
    throw Invalid{"date: '" + shown_argument(digits) +
                  "' is not a date YYYY-MM-DDTHH:MM from 1980 to 2079"};
  return date;
}

std::string shown(const std::optional<FileDate>& date) { return date ? iso_date(*date) : ""; }

// The addresses and the date: each given value that is not what the bytes already say goes
// into the entry, and a changed start into the header too.
void apply_addresses(const Json& object, std::uint8_t type, DirectoryEntry entry,
                     HeaderBytes& header) {
  if (auto found = object.find("start"); found != object.end()) {
    std::int64_t start = integer(*found, "start", INT32_MIN, INT32_MAX);
    std::int32_t before = entry_start_address(entry);
    if (start != before) {
      integer(*found, "start", kLowestAddress, kHighestAddress);
      set_entry_start(entry, static_cast<std::uint32_t>(start));
      // A header that said what the entry said goes on saying it; one that differed stays.
      if (header_start_address(header) == before)
        set_header_start(header, static_cast<std::uint32_t>(start));
    }
  }
  if (auto found = object.find("execute"); found != object.end()) {
    if (type == kTypeBasic) throw Invalid{"execute: a BASIC program has an autorun line instead"};
    std::optional<std::int64_t> execute;
    if (!found->is_null()) execute = integer(*found, "execute", INT32_MIN, INT32_MAX);
    std::optional<std::int32_t> now = entry_execute(entry).address;
    if (execute != std::optional<std::int64_t>(now)) {
      if (execute) integer(*found, "execute", 0, kHighestAddress);
      set_entry_execute(entry, execute ? std::optional<std::uint32_t>(*execute) : std::nullopt);
    }
  }
  if (auto found = object.find("autorun"); found != object.end()) {
    if (type != kTypeBasic) throw Invalid{"autorun: only a BASIC program has an autorun line"};
    std::optional<std::uint16_t> line;
    if (!found->is_null())
      line = static_cast<std::uint16_t>(integer(*found, "autorun", 0, kLastAutorunLine));
    if (line != entry_execute(entry).autorun_line) set_entry_autorun(entry, line);
  }
  if (auto found = object.find("date"); found != object.end()) {
    // The date as the bytes say it keeps them, whatever their form; another is written in
    // MasterDos form, which holds the years 1980 to 2079 and no seconds.
    // A folder unpacked by an earlier release may give the date as that release read these
    // bytes (the year byte as 1900 + byte, say 1925 for 2025): that too is the bytes' own.
    std::optional<FileDate> first_read = entry_date_as_first_read(entry);
    bool as_first_read =
        found->is_string() && first_read && found->get<std::string>() == iso_date(*first_read);
    std::optional<FileDate> date = as_first_read ? entry_date(entry) : parse_date(*found);
    if (shown(date) != shown(entry_date(entry))) {
      if (date && !is_writable_date(*date))
        throw Invalid{"date: '" + shown(date) +
                      "' cannot be written: a date is written from 1980 to 2079, without seconds"};
      set_entry_date(entry, date);
    }
  }
}

ManifestFile parse_file(const Json& object) {
  if (!object.is_object()) throw Invalid{"not an object"};
  allow_only(object, {"name", "file", "type", "hidden", "protected", "start", "execute",
                      "autorun", "date", "entry", "header", kHeaderDisagreed});
  ManifestFile result;
  std::string name = name_bytes(field(object, "name"), "name");
  result.shown_name = shown_argument(name);
  result.host_name = text(field(object, "file"), "file");
  check_host_name(result.host_name);
  auto type = static_cast<std::uint8_t>(integer(field(object, "type"), "type", 0, kTypeMask));
  std::uint8_t status = type;
  if (boolean(field(object, "hidden"), "hidden")) status |= kStatusHidden;
  if (boolean(field(object, "protected"), "protected")) status |= kStatusProtected;
  if (status == kStatusFree) throw Invalid{"type: 0 is an erased entry, not a file"};

  DirectoryEntry bytes(result.file.entry);
  set_entry_status(bytes, status);
  set_entry_name(bytes, *padded_name(name));
  auto kept = hex_bytes<kEntryKeptSize>(field(object, "entry"), "entry");
  set_entry_kept_bytes(bytes, kept);
  result.file.header = hex_bytes<kHeaderSize>(field(object, "header"), "header");
  std::optional<std::int64_t> disagreed;
  if (auto found = object.find(kHeaderDisagreed); found != object.end())
    disagreed = integer(*found, kHeaderDisagreed, 0, kTypeMask);

  if (type == kTypeDirectory) {
    for (const char* own : {"start", "execute", "autorun"})
      if (object.contains(own)) throw Invalid{std::string(own) + ": a directory has none"};
    if (std::ranges::any_of(result.file.header, [](std::uint8_t byte) { return byte != 0; }))
      throw Invalid{"header: a directory owns no sectors and has no header; give zeros"};
    if (auto found = object.find("date"); found != object.end()) {
      std::optional<FileDate> date = parse_date(*found);
      if (shown(date) != shown(entry_date(bytes))) set_entry_date(bytes, date);
    }
    return result;
  }
  if (is_foreign_type(type)) {
    // Types without a header of their own keep their first 9 data bytes in the data file.
    if (!stored_layout(type, 0).has_header &&
        std::ranges::any_of(result.file.header, [](std::uint8_t byte) { return byte != 0; }))
      throw Invalid{"header: a file of type " + std::to_string(type) +
                    " has no header, its data starts at the first byte; give zeros"};
    for (const char* own : {"start", "execute", "autorun", "date"})
      if (object.contains(own))
        throw Invalid{std::string(own) + ": type " + std::to_string(type) +
                      " keeps its addresses in its entry bytes; give them there"};
    return result;
  }
  apply_addresses(object, type, bytes, result.file.header);
  // The header's type byte says the entry's type where it said it when unpacked, and where
  // the type has been changed since; one that said another type of an unchanged file stays.
  if (disagreed != type && (header_type(result.file.header) & kTypeMask) != type)
    set_header_type(result.file.header, type);
  return result;
}

FileSystem parse_system(const Json& value) {
  const std::string& name = text(value, "system");
  if (name == file_system_name(FileSystem::kSamdos)) return FileSystem::kSamdos;
  if (name == file_system_name(FileSystem::kMasterDos)) return FileSystem::kMasterDos;
  throw Invalid{"system: '" + shown_argument(name) + "' is not SAMDOS or MasterDos"};
}

void parse_disk(const Json& root, Manifest& manifest) {
  integer(field(root, "version"), "version", kManifestVersion, kManifestVersion);
  manifest.system = parse_system(field(root, "system"));
  const Json& label = field(root, "label");
  if (!label.is_null()) manifest.label = name_bytes(label, "label");
  const Json& serial = field(root, "serial");
  if (!serial.is_null())
    manifest.serial = static_cast<std::uint16_t>(integer(serial, "serial", 0, 65535));
  manifest.directory_tracks =
      static_cast<int>(integer(field(root, "directory_tracks"), "directory_tracks", 0, 255));
  manifest.disk_area = hex_bytes<kDiskAreaSize>(field(root, "disk"), "disk");
}

}  // namespace

std::vector<std::string> distinct_host_names(const std::vector<DosName>& names) {
  std::set<std::string> taken = {kManifestName};
  std::vector<std::string> hosts;
  for (const DosName& name : names) {
    std::string base = safe_host_name(trimmed_name(name));
    std::string candidate = base;
    for (int n = 2; taken.contains(folded(candidate)); ++n) candidate = base + "~" + std::to_string(n);
    taken.insert(folded(candidate));
    hosts.push_back(candidate);
  }
  return hosts;
}

std::optional<Archive> archive_of_image(DiskImage& disk, ManifestError& error) {
  if (file_system(disk) == FileSystem::kBdos) {
    error = {"", "a BDOS disk cannot be unpacked"};
    return std::nullopt;
  }
  Archive archive;
  archive.disk_area = read_disk_area(disk);
  std::vector<FileInfo> listed;  // the files kept, in the archive's order
  for (const FileInfo& info : list_files(disk, false)) {
    std::optional<ChainFault> fault;
    KeptFile file = *read_kept_file(disk, info.index, &fault);
    if (fault) {
      DamagedFile damaged{.name = shown_name(info.name),
                          .fault = *fault,
                          .length = data_layout(directory_slot(disk, info.index)).length,
                          .kept = file.data.size(),
                          .left_out = {}};
      // The length fields follow the bytes kept, as pack sets them from a file's size.
      ManifestFile kept{.host_name = "", .shown_name = damaged.name, .file = std::move(file)};
      std::vector<std::uint8_t> data = std::move(kept.file.data);
      ManifestError why;
      bool held = set_file_data(kept, std::move(data), why);
      if (!held) damaged.left_out = why.message;
      archive.damaged.push_back(std::move(damaged));
      if (!held) continue;
      file = std::move(kept.file);
    }
    file.data.clear();
    file.data.shrink_to_fit();
    archive.files.push_back({"", std::move(file), info.index});
    listed.push_back(info);
  }
  // Host names are told apart within each folder: the top one, and one for each directory
  // (by its slot index), named after the directory in the folder of the one holding it.
  std::map<int, std::vector<std::size_t>> in_folder;
  std::map<int, std::size_t> listed_at;  // slot index -> position in listed
  for (std::size_t i = 0; i < listed.size(); ++i) listed_at[listed[i].index] = i;
  // A directory that is not listed (behind the end mark) has its files at the top.
  for (FileInfo& info : listed)
    if (!listed_at.contains(info.parent)) info.parent = -1;
  for (std::size_t i = 0; i < listed.size(); ++i) in_folder[listed[i].parent].push_back(i);
  std::map<int, std::string> folder_of;  // slot index of a directory -> its folder's path
  // Outer folders first: a directory's path needs the one holding it, and its depth bounds it.
  std::vector<std::size_t> order(listed.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto depth = [&](std::size_t i) {
    std::size_t levels = 0;
    for (int at = listed[i].parent; at >= 0 && levels <= listed.size(); at = listed[listed_at[at]].parent)
      ++levels;
    return levels;
  };
  std::vector<std::size_t> depths(listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) depths[i] = depth(i);
  std::ranges::stable_sort(order, {}, [&](std::size_t i) { return depths[i]; });
  std::map<int, std::vector<std::string>> names_in;
  for (auto& [parent, members] : in_folder) {
    std::vector<DosName> names;
    for (std::size_t i : members) names.push_back(listed[i].name);
    names_in[parent] = distinct_host_names(names);
  }
  for (std::size_t i : order) {
    const FileInfo& info = listed[i];
    const std::vector<std::size_t>& members = in_folder[info.parent];
    std::size_t position = static_cast<std::size_t>(std::ranges::find(members, i) - members.begin());
    std::string host = names_in[info.parent][position];
    auto outer = folder_of.find(info.parent);
    if (outer != folder_of.end()) host = outer->second + "/" + host;
    if (info.type == kTypeDirectory) folder_of[info.index] = host;
    archive.files[i].host_name = host;
  }
  return archive;
}

std::vector<std::uint8_t> archived_data(DiskImage& disk, const ArchivedFile& file) {
  std::optional<ChainFault> fault;
  std::optional<KeptFile> kept = read_kept_file(disk, file.slot, &fault);
  return kept ? std::move(kept->data) : std::vector<std::uint8_t>{};
}

std::string manifest_text(DiskImage& disk, const Archive& archive) {
  DiskInfo info = disk_info(disk);
  Json root;
  root["version"] = kManifestVersion;
  root["system"] = file_system_name(info.system);
  root["label"] = info.label ? Json(escape_name(*info.label)) : Json(nullptr);
  root["serial"] = or_null(info.serial);
  root["directory_tracks"] = info.directory_tracks;
  root["disk"] = hex(archive.disk_area);
  Json files = Json::array();
  for (const ArchivedFile& file : archive.files) files.push_back(file_json(file));
  root["files"] = files;
  return root.dump(2) + "\n";
}

namespace {

// Builds the document as Json::parse does, but keeps the parser's words for the first error
// (a syntax error, or a number no double holds) instead of throwing them.
class DocumentBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  explicit DocumentBuilder(Json& document) : json_sax_dom_parser(document, false) {}

  template <typename Error>
  bool parse_error(std::size_t position, const std::string& token, const Error& failure) {
    if (what_.empty()) what_ = failure.what();
    return json_sax_dom_parser::parse_error(position, token, failure);
  }
  const std::string& what() const { return what_; }

 private:
  std::string what_;
};

}  // namespace

std::optional<Manifest> parse_manifest(std::string_view text_in, ManifestError& error) {
  Json root;
  DocumentBuilder builder(root);
  if (!Json::sax_parse(text_in, &builder) || builder.is_errored()) {
    std::string what = builder.what();
    std::size_t cut = what.find("] ");
    // The parser quotes what it last read, which can be any bytes of the file.
    error = {"", "not JSON: " + shown_argument(cut == std::string::npos ? what : what.substr(cut + 2))};
    return std::nullopt;
  }
  Manifest manifest;
  try {
    if (!root.is_object()) throw Invalid{"not a JSON object"};
    allow_only(root, {"version", "system", "label", "serial", "directory_tracks", "disk", "files"});
    parse_disk(root, manifest);
  } catch (const Invalid& invalid) {
    error = {"", invalid.message};
    return std::nullopt;
  }
  const Json& files = root.contains("files") ? root["files"] : Json();
  if (!files.is_array()) {
    error = {"", "files: not a list"};
    return std::nullopt;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string where = "file " + std::to_string(i + 1);
    if (files[i].is_object() && files[i].contains("name") && files[i]["name"].is_string())
      where = files[i]["name"].get<std::string>();
    // Names the same but for case are kept as the disk held them.
    try {
      manifest.files.push_back(parse_file(files[i]));
    } catch (const Invalid& invalid) {
      error = {where, invalid.message};
      return std::nullopt;
    }
  }
  return manifest;
}

bool apply_disk_fields(const Manifest& manifest, DiskImage& disk, ManifestError& error) {
  write_disk_area(disk, manifest.disk_area);
  DirectoryEntry first = directory_slot(disk, 0);
  bool samdos = manifest.system == FileSystem::kSamdos;
  int tracks = manifest.directory_tracks;
  auto fail = [&](std::string message) {
    error = {"", std::move(message)};
    return false;
  };
  if (file_system(disk) != manifest.system)
    set_entry_kind(first, samdos ? kSamdosKind
                                 : static_cast<std::uint8_t>(
                                       tracks >= kBaseDirectoryTracks &&
                                               tracks <= kMostMasterDosDirectoryTracks
                                           ? tracks - kBaseDirectoryTracks
                                           : 0));
  if (directory_tracks(disk) != tracks) {
    if (samdos) return fail("directory_tracks: a SAMDOS disk has 4");
    if (tracks < kBaseDirectoryTracks || tracks > kMostMasterDosDirectoryTracks)
      return fail("directory_tracks: " + std::to_string(tracks) + " is not from 4 to 39");
    set_entry_kind(first, static_cast<std::uint8_t>(tracks - kBaseDirectoryTracks));
  }
  DiskInfo info = disk_info(disk);
  std::optional<std::vector<std::uint8_t>> label;
  if (manifest.label) label.emplace(manifest.label->begin(), manifest.label->end());
  if (info.label != label) {
    if (samdos) return fail("label: a SAMDOS disk has none");
    set_entry_disk_name(first, label ? std::span<const std::uint8_t>(*label)
                                     : std::span<const std::uint8_t>());
  }
  if (info.serial != manifest.serial) {
    if (samdos) return fail("serial: a SAMDOS disk has none");
    if (!manifest.serial) return fail("serial: a MasterDos disk has one, a number from 0 to 65535");
    set_entry_serial(first, *manifest.serial);
  }
  info = disk_info(disk);
  if (info.system != manifest.system)
    return fail("system: the disk reads as " + std::string(file_system_name(info.system)) +
                (samdos ? "" : "; a MasterDos disk of 4 directory tracks needs a label"));
  if (info.label != label)
    return fail("label: '" + (label ? escape_name(*label) : std::string("none")) +
                "' reads back as '" +
                (info.label ? escape_name(*info.label) : std::string("none")) +
                "' (a label has no zero byte and does not start with \\xFF)");
  if (info.directory_tracks != tracks || info.serial != manifest.serial)
    return fail("system, directory_tracks and serial do not read back as given");
  return true;
}

bool set_file_data(ManifestFile& file, std::vector<std::uint8_t> data, ManifestError& error) {
  DirectoryEntry entry(file.file.entry);
  auto length = static_cast<std::uint32_t>(data.size());
  std::uint8_t type = entry_type(entry);
  if (type == kTypeDirectory) return true;  // its folder holds its files, not data
  if (is_foreign_type(type)) {
    if (!set_foreign_length(entry, file.file.header, length)) {
      error = {file.shown_name,
               stored_layout(type, length).chained
                   ? "a file of type " + std::to_string(type) +
                         " cannot have 0 bytes: a length of 0 in its entry stands for another"
                   : "a file of type " + std::to_string(type) +
                         " is whole 512-byte sectors; its " + std::to_string(length) +
                         " bytes are not a multiple of 512"};
      return false;
    }
    file.file.data = std::move(data);
    return true;
  }
  std::uint32_t before = entry_length(entry);
  if (before != length) {
    set_entry_length(entry, length);
    if (header_length(file.file.header) == before) set_header_length(file.file.header, length);
  }
  file.file.data = std::move(data);
  return true;
}
