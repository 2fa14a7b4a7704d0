// The manifest of an unpacked disk.
#include "commands/manifest.h"

#include <algorithm>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "commands/ls_text.h"
#include "commands/host_names.h"
#include "commands/json_value.h"
#include "commands/name_text.h"
#include "fs/compressed_save.h"
#include "fs/file_info.h"
#include "fs/foreign_files.h"
#include "fs/subdirectories.h"
#include "host/hex_digits.h"

namespace {

constexpr std::int64_t kLastAutorunLine = 65534;  // 65535 stands for none
// Written only for a native file whose header's type byte says another type than its entry:
// the entry's type as unpacked, so that pack can tell a type left alone from one changed.
constexpr const char* kHeaderDisagreed = "header_disagreed_with_type";
// Written only for a compressed save: its save mode, 2 or 3, the data file holding its stored
// bytes as the chain holds them.
constexpr const char* kCompressed = "compressed";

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

Json date_json(EntryView entry) {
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
  std::span<const std::uint8_t> name = trimmed_name(entry_name(entry));
  file["name"] = shown_name(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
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
  // The data file holds a compressed save's stored bytes; its length is the content's.
  if (archived.file.compressed != 0) file[kCompressed] = archived.file.compressed;
  file["entry"] = hex(entry_kept_bytes(entry_bytes));
  file["header"] = hex(archived.file.header);
  if (!is_foreign_type(type) && type != kTypeDirectory &&
      (header_type(archived.file.header) & kTypeMask) != type)
    file[kHeaderDisagreed] = type;
  return file;
}

// --- Reading a manifest -------------------------------------------------------------------
// Each step gives its value or what is wrong, in the words the front end prints after the file
// it is about.

Status allow_only(const Json& object, std::initializer_list<std::string_view> fields) {
  for (const auto& [key, value] : object.items())
    if (std::ranges::find(fields, key) == fields.end())
      return fail("unknown field '" + shown_argument(key) + "'");
  return {};
}

Result<const Json*> field(const Json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end()) return fail(std::string("the field '") + name + "' is missing");
  return &*found;
}

Result<std::int64_t> integer(const Json& value, const char* name, std::int64_t low,
                             std::int64_t high) {
  if (!value.is_number_integer()) return fail(std::string(name) + ": not a whole number");
  std::int64_t number = value.is_number_unsigned()
                            ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                  value.get<std::uint64_t>(), INT64_MAX))
                            : value.get<std::int64_t>();
  if (number < low || number > high)
    return fail(std::string(name) + ": " + std::to_string(number) + " is not from " +
                std::to_string(low) + " to " + std::to_string(high));
  return number;
}

Result<std::int64_t> integer_field(const Json& object, const char* name, std::int64_t low,
                                   std::int64_t high) {
  Result<const Json*> value = field(object, name);
  if (!value) return std::move(value).failure();
  return integer(**value, name, low, high);
}

Result<bool> boolean_field(const Json& object, const char* name) {
  Result<const Json*> value = field(object, name);
  if (!value) return std::move(value).failure();
  if (!(*value)->is_boolean()) return fail(std::string(name) + ": not true or false");
  return (*value)->get<bool>();
}

Result<std::string> text(const Json& value, const char* name) {
  if (!value.is_string()) return fail(std::string(name) + ": not a string");
  return value.get<std::string>();
}

Result<std::string> text_field(const Json& object, const char* name) {
  Result<const Json*> value = field(object, name);
  if (!value) return std::move(value).failure();
  return text(**value, name);
}

template <std::size_t N>
Result<std::array<std::uint8_t, N>> hex_field(const Json& object, const char* name) {
  Result<std::string> digits = text_field(object, name);
  if (!digits) return std::move(digits).failure();
  if (digits->size() != 2 * N)
    return fail(std::string(name) + ": not " + std::to_string(N) + " bytes of hex");
  std::array<std::uint8_t, N> bytes{};
  for (std::size_t i = 0; i < N; ++i) {
    int high = hex_value((*digits)[2 * i]);
    int low = hex_value((*digits)[2 * i + 1]);
    if (high < 0 || low < 0) return fail(std::string(name) + ": not hex");
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return bytes;
}

// A name as the manifest writes it (\xHH escapes), up to 10 bytes.
Result<std::string> name_bytes(const Json& value, const char* name) {
  Result<std::string> written = text(value, name);
  if (!written) return written;
  Result<std::string> bytes = parse_name_argument(*written);
  if (!bytes) return fail(std::string(name) + ": " + bytes.failure().message);
  return bytes;
}

// A host file name that stays inside the folder on either system: plain names, joined by '/'
// for a file in a directory's folder.
Status check_host_name(const std::string& name) {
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
  if (!plain)
    return fail("file: '" + shown_argument(name) + "' is not a plain file name inside the folder");
  return {};
}

Result<std::optional<FileDate>> parse_date(const Json& value) {
  if (value.is_null()) return std::optional<FileDate>();
  Result<std::string> digits = text(value, "date");
  if (!digits) return std::move(digits).failure();
  std::optional<FileDate> date = parse_iso_date(*digits, false, true);
  if (!date)
    return fail("date: '" + shown_argument(*digits) +
                "' is not a date YYYY-MM-DDTHH:MM from 1980 to 2079");
  return date;
}

std::string shown(const std::optional<FileDate>& date) { return date ? iso_date(*date) : ""; }

// The start given: where it is not what the bytes say, it goes into the entry, and into the
// header where that said what the entry said.
Status apply_start(const Json& given, DirectoryEntry entry, HeaderBytes& header) {
  Result<std::int64_t> start = integer(given, "start", INT32_MIN, INT32_MAX);
  if (!start) return std::move(start).failure();
  std::int32_t before = entry_start_address(entry);
  if (*start == before) return {};
  if (Result<std::int64_t> in_range = integer(given, "start", kLowestAddress, kHighestAddress);
      !in_range)
    return std::move(in_range).failure();
  set_entry_start(entry, static_cast<std::uint32_t>(*start));
  // A header that said what the entry said goes on saying it; one that differed stays.
  if (header_start_address(header) == before)
    set_header_start(header, static_cast<std::uint32_t>(*start));
  return {};
}

Status apply_execute(const Json& given, std::uint8_t type, DirectoryEntry entry) {
  if (type == kTypeBasic) return fail("execute: a BASIC program has an autorun line instead");
  std::optional<std::int64_t> execute;
  if (!given.is_null()) {
    Result<std::int64_t> address = integer(given, "execute", INT32_MIN, INT32_MAX);
    if (!address) return std::move(address).failure();
    execute = *address;
  }
  std::optional<std::int32_t> now = entry_execute(entry).address;
  if (execute == std::optional<std::int64_t>(now)) return {};
  if (execute)
    if (Result<std::int64_t> in_range = integer(given, "execute", 0, kHighestAddress); !in_range)
      return std::move(in_range).failure();
  set_entry_execute(entry, execute ? std::optional<std::uint32_t>(*execute) : std::nullopt);
  return {};
}

Status apply_autorun(const Json& given, std::uint8_t type, DirectoryEntry entry) {
  if (type != kTypeBasic) return fail("autorun: only a BASIC program has an autorun line");
  std::optional<std::uint16_t> line;
  if (!given.is_null()) {
    Result<std::int64_t> number = integer(given, "autorun", 0, kLastAutorunLine);
    if (!number) return std::move(number).failure();
    line = static_cast<std::uint16_t>(*number);
  }
  if (line != entry_execute(entry).autorun_line) set_entry_autorun(entry, line);
  return {};
}

Status apply_date(const Json& given, DirectoryEntry entry) {
  // The date as the bytes say it keeps them, whatever their form; another is written in
  // MasterDos form, which holds the years 1980 to 2079 and no seconds.
  // A folder unpacked by an earlier release may give the date as that release read these
  // bytes (the year byte as 1900 + byte, say 1925 for 2025): that too is the bytes' own.
  std::optional<FileDate> first_read = entry_date_as_first_read(entry);
  bool as_first_read =
      given.is_string() && first_read && given.get<std::string>() == iso_date(*first_read);
  Result<std::optional<FileDate>> date =
      as_first_read ? Result<std::optional<FileDate>>(entry_date(entry)) : parse_date(given);
  if (!date) return std::move(date).failure();
  if (shown(*date) == shown(entry_date(entry))) return {};
  if (*date && !is_writable_date(**date))
    return fail("date: '" + shown(*date) +
                "' cannot be written: a date is written from 1980 to 2079, without seconds");
  set_entry_date(entry, *date);
  return {};
}

// The addresses and the date: each given value that is not what the bytes already say goes
// into the entry, and a changed start into the header too.
Status apply_addresses(const Json& object, std::uint8_t type, DirectoryEntry entry,
                       HeaderBytes& header) {
  if (auto found = object.find("start"); found != object.end())
    if (Status applied = apply_start(*found, entry, header); !applied) return applied;
  if (auto found = object.find("execute"); found != object.end())
    if (Status applied = apply_execute(*found, type, entry); !applied) return applied;
  if (auto found = object.find("autorun"); found != object.end())
    if (Status applied = apply_autorun(*found, type, entry); !applied) return applied;
  if (auto found = object.find("date"); found != object.end())
    if (Status applied = apply_date(*found, entry); !applied) return applied;
  return {};
}

bool any_byte(std::span<const std::uint8_t> bytes) {
  return std::ranges::any_of(bytes, [](std::uint8_t byte) { return byte != 0; });
}

// A compressed save: its save mode goes into bits 2 and 3 of entry byte 220, and its data
// file is taken as its stored bytes.
Status apply_compressed(const Json& given, std::uint8_t type, KeptFile& file) {
  Result<std::int64_t> mode = integer(given, kCompressed, 2, 3);
  if (!mode) return std::move(mode).failure();
  if (type < kTypeBasic || type > kTypeScreen)
    return fail("compressed: only BASIC, arrays, CODE and SCREEN$ files are saved compressed");
  DirectoryEntry entry(file.entry);
  SaveMode bits = *mode == 3 ? SaveMode::kNibbles : SaveMode::kBytes;
  set_entry_flags(entry, static_cast<std::uint8_t>((entry_flags(entry) & ~kSaveModeMask) |
                                                   static_cast<int>(bits) << kSaveModeShift));
  file.compressed = static_cast<int>(*mode);
  return {};
}

// What a directory's object may say besides its kept bytes: its date.
Status parse_directory(const Json& object, ManifestFile& result) {
  for (const char* own : {"start", "execute", "autorun"})
    if (object.contains(own)) return fail(std::string(own) + ": a directory has none");
  if (any_byte(result.file.header))
    return fail("header: a directory owns no sectors and has no header; give zeros");
  // Its date as a file's: one the entry cannot hold is refused, not written as another.
  if (auto found = object.find("date"); found != object.end())
    return apply_date(*found, DirectoryEntry(result.file.entry));
  return {};
}

// A file of types 1 to 13 says everything in its kept bytes.
Status check_foreign(const Json& object, std::uint8_t type, const ManifestFile& result) {
  // Types without a header of their own keep their first 9 data bytes in the data file.
  if (!stored_layout(type, 0).has_header && any_byte(result.file.header))
    return fail("header: a file of type " + std::to_string(type) +
                " has no header, its data starts at the first byte; give zeros");
  for (const char* own : {"start", "execute", "autorun", "date"})
    if (object.contains(own))
      return fail(std::string(own) + ": type " + std::to_string(type) +
                  " keeps its addresses in its entry bytes; give them there");
  return {};
}

// The fields every file has: its names, its type and flags, and its kept bytes.
Status parse_file_fields(const Json& object, ManifestFile& result, std::uint8_t& type) {
  Result<const Json*> name_field = field(object, "name");
  if (!name_field) return std::move(name_field).failure();
  Result<std::string> name = name_bytes(**name_field, "name");
  if (!name) return std::move(name).failure();
  result.shown_name = shown_argument(*name);
  Result<std::string> host = text_field(object, "file");
  if (!host) return std::move(host).failure();
  result.host_name = std::move(*host);
  if (Status plain = check_host_name(result.host_name); !plain) return plain;
  Result<std::int64_t> type_number = integer_field(object, "type", 0, kTypeMask);
  if (!type_number) return std::move(type_number).failure();
  type = static_cast<std::uint8_t>(*type_number);
  std::uint8_t status = type;
  for (auto [flag, bit] : {std::pair{"hidden", kStatusHidden}, std::pair{"protected", kStatusProtected}}) {
    Result<bool> on = boolean_field(object, flag);
    if (!on) return std::move(on).failure();
    if (*on) status |= bit;
  }
  if (status == kStatusFree) return fail("type: 0 is an erased entry, not a file");
  DirectoryEntry bytes(result.file.entry);
  set_entry_status(bytes, status);
  set_entry_name(bytes, *padded_name(*name));
  Result<std::array<std::uint8_t, kEntryKeptSize>> kept = hex_field<kEntryKeptSize>(object, "entry");
  if (!kept) return std::move(kept).failure();
  set_entry_kept_bytes(bytes, *kept);
  Result<HeaderBytes> header = hex_field<kHeaderSize>(object, "header");
  if (!header) return std::move(header).failure();
  result.file.header = *header;
  return {};
}

Result<ManifestFile> parse_file(const Json& object) {
  if (!object.is_object()) return fail("not an object");
  if (Status known = allow_only(object, {"name", "file", "type", "hidden", "protected", "start",
                                         "execute", "autorun", "date", "entry", "header",
                                         kHeaderDisagreed, kCompressed});
      !known)
    return std::move(known).failure();
  ManifestFile result;
  std::uint8_t type = 0;
  if (Status fields = parse_file_fields(object, result, type); !fields)
    return std::move(fields).failure();
  std::optional<std::int64_t> disagreed;
  if (auto found = object.find(kHeaderDisagreed); found != object.end()) {
    Result<std::int64_t> said = integer(*found, kHeaderDisagreed, 0, kTypeMask);
    if (!said) return std::move(said).failure();
    disagreed = *said;
  }
  if (type == kTypeDirectory) {
    if (Status directory = parse_directory(object, result); !directory)
      return std::move(directory).failure();
    return result;
  }
  if (is_foreign_type(type)) {
    if (Status foreign = check_foreign(object, type, result); !foreign)
      return std::move(foreign).failure();
    return result;
  }
  if (Status applied = apply_addresses(object, type, DirectoryEntry(result.file.entry), result.file.header);
      !applied)
    return std::move(applied).failure();
  if (auto found = object.find(kCompressed); found != object.end())
    if (Status compressed = apply_compressed(*found, type, result.file); !compressed)
      return std::move(compressed).failure();
  // The header's type byte says the entry's type where it said it when unpacked, and where
  // the type has been changed since; one that said another type of an unchanged file stays.
  if (disagreed != type && (header_type(result.file.header) & kTypeMask) != type)
    set_header_type(result.file.header, type);
  return result;
}

Result<FileSystem> parse_system(const Json& root) {
  Result<std::string> name = text_field(root, "system");
  if (!name) return std::move(name).failure();
  if (*name == file_system_name(FileSystem::kSamdos)) return FileSystem::kSamdos;
  if (*name == file_system_name(FileSystem::kMasterDos)) return FileSystem::kMasterDos;
  if (*name == file_system_name(FileSystem::kSamdosOrMasterDos))
    return FileSystem::kSamdosOrMasterDos;
  return fail("system: '" + shown_argument(*name) + "' is not SAMDOS or MasterDos");
}

// Whether a disk called `disk` is the system a manifest names. A disk that either system could
// be is either one's, as manifests written before it was called by both names said.
bool system_agrees(FileSystem disk, FileSystem manifest) {
  return disk == manifest || (disk == FileSystem::kSamdosOrMasterDos &&
                              (manifest == FileSystem::kSamdos || manifest == FileSystem::kMasterDos));
}

Status parse_disk(const Json& root, Manifest& manifest) {
  if (!root.is_object()) return fail("not a JSON object");
  if (Status known = allow_only(root, {"version", "system", "label", "serial", "directory_tracks",
                                       "disk", "files"});
      !known)
    return known;
  if (Result<std::int64_t> version =
          integer_field(root, "version", kManifestVersion, kManifestVersion);
      !version)
    return std::move(version).failure();
  Result<FileSystem> system = parse_system(root);
  if (!system) return std::move(system).failure();
  manifest.system = *system;
  Result<const Json*> label = field(root, "label");
  if (!label) return std::move(label).failure();
  if (!(*label)->is_null()) {
    Result<std::string> bytes = name_bytes(**label, "label");
    if (!bytes) return std::move(bytes).failure();
    manifest.label = std::move(*bytes);
  }
  Result<const Json*> serial = field(root, "serial");
  if (!serial) return std::move(serial).failure();
  if (!(*serial)->is_null()) {
    Result<std::int64_t> number = integer(**serial, "serial", 0, 65535);
    if (!number) return std::move(number).failure();
    manifest.serial = static_cast<std::uint16_t>(*number);
  }
  Result<std::int64_t> tracks = integer_field(root, "directory_tracks", 0, 255);
  if (!tracks) return std::move(tracks).failure();
  manifest.directory_tracks = static_cast<int>(*tracks);
  Result<DiskArea> area = hex_field<kDiskAreaSize>(root, "disk");
  if (!area) return std::move(area).failure();
  manifest.disk_area = *area;
  return {};
}

// The words for text that is not JSON, from where the reader stopped and the token it read
// last: the line and column of that place (counted as the reader counts them, from 1, the end
// of the text being one place more), and the number too large for a double or the token.
class NotJson : public nlohmann::json_sax<Json> {
 public:
  explicit NotJson(std::string_view text) : text_(text) {}

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }

  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::json::exception& error) override {
    if (words_.empty()) words_ = words_for(position, last_token, error.id);
    return false;
  }

  const std::string& words() const { return words_; }

 private:
  // The reader's number of the error of a number that no double holds.
  static constexpr int kNumberOverflow = 406;

  std::string words_for(std::size_t position, const std::string& token, int id) const {
    if (id == kNumberOverflow) return "number overflow parsing '" + token + "'";
    std::string_view read = text_.substr(0, std::min(position, text_.size()));
    std::size_t line_start = read.rfind('\n');
    line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
    std::string place = "parse error at line " +
                        std::to_string(1 + std::ranges::count(read, '\n')) + ", column " +
                        std::to_string(position - line_start) + ": syntax error";
    if (position > text_.size()) return place + ": unexpected end of input";
    return place + "; last read: '" + token + "'";
  }

  std::string_view text_;
  std::string words_;
};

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

std::string manifest_text(const DiskImage& disk, const Archive& archive) {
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

std::optional<Manifest> parse_manifest(std::string_view text_in, ManifestError& error) {
  Json root = Json::parse(text_in, nullptr, false);
  if (root.is_discarded()) {
    // Read again for where it stops: the document is built only from text that is JSON.
    NotJson not_json(text_in);
    Json::sax_parse(text_in, &not_json);
    // The token read last can be any bytes of the file.
    error = {"", "not JSON: " + shown_argument(not_json.words())};
    return std::nullopt;
  }
  Manifest manifest;
  if (Status disk = parse_disk(root, manifest); !disk) {
    error = {"", disk.failure().message};
    return std::nullopt;
  }
  auto files = root.find("files");
  if (files == root.end() || !files->is_array()) {
    error = {"", "files: not a list"};
    return std::nullopt;
  }
  for (std::size_t i = 0; i < files->size(); ++i) {
    const Json& object = (*files)[i];
    std::string where = "file " + std::to_string(i + 1);
    if (auto name = object.find("name"); object.is_object() && name != object.end() && name->is_string())
      where = name->get<std::string>();
    // Names the same but for case are kept as the disk held them.
    Result<ManifestFile> file = parse_file(object);
    if (!file) {
      error = {where, file.failure().message};
      return std::nullopt;
    }
    manifest.files.push_back(std::move(*file));
  }
  return manifest;
}

bool apply_disk_fields(const Manifest& manifest, DiskImage& disk, ManifestError& error) {
  write_disk_area(disk, manifest.disk_area);
  DirectoryEntry first = directory_slot(disk, 0);
  // A disk that read as SAMDOS or MasterDos is judged as it reads with its first file in place:
  // the other computer's file there keeps fields of its own in bytes 210 to 219, which then are
  // no label. The slot is left free again for the store.
  struct FirstFileInPlace {
    DirectoryEntry slot;
    explicit FirstFileInPlace(DirectoryEntry entry, const Manifest& manifest) : slot(entry) {
      if (manifest.system != FileSystem::kSamdosOrMasterDos || manifest.files.empty()) return;
      std::uint8_t type = entry_type(manifest.files.front().file.entry);
      if (is_foreign_type(type)) set_entry_type(slot, type);
    }
    ~FirstFileInPlace() { set_entry_status(slot, kStatusFree); }
  } in_place(first, manifest);
  // A disk that read as SAMDOS or MasterDos had nothing in bytes 210 to 219 that reads as a
  // label; bytes there that would, with no file of the other computer's in place (its first file
  // was left out, damaged), are not written as the disk's.
  if (manifest.system == FileSystem::kSamdosOrMasterDos && file_system(disk) == FileSystem::kMasterDos)
    set_entry_disk_name(first, std::span<const std::uint8_t>());
  bool samdos = manifest.system == FileSystem::kSamdos;
  int tracks = manifest.directory_tracks;
  auto fail = [&](std::string message) {
    error = {"", std::move(message)};
    return false;
  };
  if (!system_agrees(file_system(disk), manifest.system))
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
  // As the disk reads once the manifest's files are in: a directory among them makes a disk of
  // 4 tracks and no label MasterDos's, with its serial.
  if (info.system == FileSystem::kSamdosOrMasterDos &&
      std::ranges::any_of(manifest.files, [](const ManifestFile& file) {
        return entry_type(file.file.entry) == kTypeDirectory;
      })) {
    info.system = FileSystem::kMasterDos;
    info.serial = entry_serial(first);
  }
  // A disk either system could be has no serial, as SAMDOS keeps none.
  bool serial_lost = info.system == FileSystem::kSamdosOrMasterDos && manifest.serial;
  if (!system_agrees(info.system, manifest.system) || serial_lost)
    return fail("system: the disk reads as " + std::string(file_system_name(info.system)) +
                (serial_lost ? ", which has no serial; a MasterDos disk of 4 directory tracks "
                               "needs a label, or MasterDos's mark of none ('*') there"
                             : ""));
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
  Status set = set_kept_data(file.file, std::move(data));
  if (!set) error = {file.shown_name, set.failure().message};
  return set.ok();
}
