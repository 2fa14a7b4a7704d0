// find: the files of an image that pass the tests asked.
#include "commands/find.h"

#include <charconv>

#include "commands/collection.h"
#include "commands/ls_text.h"
#include "commands/name_text.h"
#include "fs/layout.h"
#include "fs/names.h"
#include "fs/subdirectories.h"

namespace {

// A type's name as --type compares it: a to z as A to Z, '-' and '_' as spaces, no '$'.
std::string type_word(std::string_view text) {
  // Both the typed text and the names from type_name pass through here before they are compared,
  // so "number-array" and "NUMBER_ARRAY$" both become "NUMBER ARRAY" and are equal.
  std::string word;
  for (char c : text) {
    if (c == '$') continue;
    if (c == '-' || c == '_') c = ' ';
    word.push_back(static_cast<char>(fold_letter(static_cast<unsigned char>(c))));
  }
  return word;
}

// A size in bytes: digits, perhaps with K for 1024 bytes.
std::optional<std::uint32_t> parse_size(std::string_view text) {
  std::uint64_t unit = 1;
  // The suffix is taken off before the digits are read; a lone "K" leaves empty text, which is
  // refused below.
  if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) {
    unit = 1024;
    text.remove_suffix(1);
  }
  std::uint64_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The number must use up the whole text, so "12x" fails. The limit is divided by the unit
  // instead of multiplying first, so the product cannot overflow: 4194303K is the largest size
  // with K, and 4194304K is refused.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      number > UINT32_MAX / unit)
    return std::nullopt;
  return static_cast<std::uint32_t>(number * unit);
}

// A date as a number that orders dates as time does.
std::int64_t date_order(const FileDate& date) {
  // Each factor is above the largest value of the field it makes room for (12 months, 31 days), so
  // a later field never outweighs an earlier one: January 31 gives 1 * 32 + 31 = 63, February 1
  // gives 65. The number has gaps and is good for comparing only, not for a span of time. A
  // missing second counts as 0.
  return ((((std::int64_t{date.year} * 13 + date.month) * 32 + date.day) * 24 + date.hour) * 60 +
          date.minute) * 60 + date.second.value_or(0);
}

bool matches_name(const FileInfo& file, const std::vector<std::string>& parts) {
  // No parts means that no name was asked for, so every file passes.
  if (parts.empty()) return true;
  // The last part is the file's own name. When it is the only part, the directories are not looked
  // at and the file may lie anywhere.
  if (!name_matches_pattern(file.name, parts.back())) return false;
  if (parts.size() == 1) return true;
  // A path pattern: as many directories as it names, each matching its part.
  if (file.directories.size() != parts.size() - 1) return false;
  // The equal counts checked above keep parts[i] within the directory parts: for DIR/SUB/NAME,
  // parts 0 and 1 are compared and part 2 was the name.
  for (std::size_t i = 0; i < file.directories.size(); ++i)
    if (!name_matches_pattern(file.directories[i], parts[i])) return false;
  return true;
}

bool passes(const FileInfo& file, const FindRequest& request) {
  if (!matches_name(file, request.name_parts)) return false;
  if (request.type && file.type != *request.type) return false;
  // Both size limits are strict: a file of exactly the given length is neither larger nor smaller.
  if (request.larger && !(file.length > *request.larger)) return false;
  if (request.smaller && !(file.length < *request.smaller)) return false;
  // A file without a date fails either date test. This must come before the comparisons, which
  // read the date without checking it.
  if ((request.newer || request.older) && !file.date) return false;
  if (request.newer && !(date_order(*file.date) > date_order(*request.newer))) return false;
  if (request.older && !(date_order(*file.date) < date_order(*request.older))) return false;
  // A flag left false means the test was not asked for, not that the file must lack the flag.
  if (request.hidden && !file.hidden) return false;
  if (request.is_protected && !file.is_protected) return false;
  return true;
}

}  // namespace

std::optional<std::uint8_t> type_named(std::string_view text) {
  std::uint32_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Text that is wholly a number is settled here: 0 or 64 names no type and is not tried as a
  // name. "type 40" does not start with a digit and goes on to the names.
  if (!text.empty() && error == std::errc() && end == text.data() + text.size())
    return number >= 1 && number <= kTypeMask ? std::optional(static_cast<std::uint8_t>(number))
                                              : std::nullopt;
  std::string word = type_word(text);
  // This computer's types first: DIR is type 21 before it is the third-party system's 12.
  for (std::uint8_t type = kFirstNativeType; type <= kTypeMask; ++type)
    if (type_word(type_name(type)) == word) return type;
  // Reached only when no native type has the name, so the third-party DIR has to be asked for by
  // its number, 12.
  for (std::uint8_t type = 1; type < kFirstNativeType; ++type)
    if (type_word(type_name(type)) == word) return type;
  return std::nullopt;
}

Result<FindRequest> find_request(const FindOptions& options) {
  FindRequest request;
  std::string faults;
  // Faults are gathered, not returned at the first, so that one run tells of all of them; the line
  // break goes between faults, with none at the end.
  auto fault = [&](const std::string& field, const std::string& text) {
    faults += (faults.empty() ? "" : "\n") + field + ": " + text;
  };
  if (options.name) {
    Result<std::string> bytes = parse_path_argument(*options.name);
    if (!bytes) fault(options.called.name, bytes.failure().message);
    else request.name_parts = path_parts(*bytes);
  }
  if (options.type) {
    request.type = type_named(*options.type);
    if (!request.type)
      fault(options.called.type, "'" + *options.type +
                                     "' names no type (a number 1 to 63, or a name as ls "
                                     "shows it: basic, code, screen, dir, zx-basic...)");
  }
  // A value that cannot be read leaves `into` empty, which by itself would mean that the test was
  // not asked for; the fault recorded with it keeps such a request from being used.
  auto size = [&](const std::optional<std::string>& text, const std::string& field,
                  std::optional<std::uint32_t>& into) {
    if (!text) return;
    into = parse_size(*text);
    if (!into) fault(field, "'" + *text + "' is not a number of bytes (digits, K for 1024)");
  };
  size(options.larger, options.called.larger, request.larger);
  size(options.smaller, options.called.smaller, request.smaller);
  auto date = [&](const std::optional<std::string>& text, const std::string& field,
                  std::optional<FileDate>& into) {
    if (!text) return;
    into = parse_iso_date(*text, true, false);
    if (!into) fault(field, "'" + *text + "' is not a date (YYYY-MM-DD or YYYY-MM-DDTHH:MM)");
  };
  date(options.newer, options.called.newer, request.newer);
  date(options.older, options.called.older, request.older);
  // Must follow every parse above: a half-filled request would drop the faulty tests and match too
  // many files.
  if (!faults.empty()) return fail(faults);
  request.hidden = options.hidden;
  request.is_protected = options.is_protected;
  request.json = options.json;
  return request;
}

FindReport command_find(const DiskImage& disk, const ShownImage& image, const FindRequest& request) {
  FindReport found;
  std::string text;
  JsonWriter json;
  for (const FileInfo& file : image_files(disk)) {
    if (!passes(file, request)) continue;
    ++found.matches;
    if (!request.json) {
      text += file_line(image, file) + "\n";
      continue;
    }
    // Each match is a complete object on its own line, with no array around them, so a reader can
    // take the output line by line.
    begin_file_object(json, image, file);
    json.end_object();
    json.end_line();
  }
  found.report.print(request.json ? std::string(json.text()) : text);
  return found;
}
