// grep: the files of an image whose content holds a pattern.
#include "commands/grep.h"

#include <algorithm>
#include <charconv>
#include <span>

#include "commands/collection.h"
#include "commands/ls_text.h"
#include "commands/finding_text.h"
#include "commands/program_listing.h"
#include "fs/layout.h"
#include "fs/names.h"
#include "host/escaped_text.h"

namespace {

constexpr std::size_t kShownAround = 100;  // bytes of a long text run shown on each side

// Takes two digits a byte: "41 4a" gives 0x41 and 0x4a. A space is skipped only between bytes, so
// "4 1" is refused, as are an odd count of digits and text without digits.
std::optional<std::string> parse_hex_bytes(std::string_view text) {
  std::string bytes;
  int digits = 0;
  unsigned value = 0;
  for (char c : text) {
    if (c == ' ' && digits == 0) continue;
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
    value = value * 16 + digit;
    if (++digits == 2) {
      bytes.push_back(static_cast<char>(value));
      digits = 0;
      value = 0;
    }
  }
  if (digits != 0 || bytes.empty()) return std::nullopt;
  return bytes;
}

bool printable_in_text(std::uint8_t byte) { return (byte >= 32 && byte <= 126) || byte == '\t'; }

// Where the needle next stands in the bytes from `from` on, a to z folded in the bytes when
// fold is set (the needle is folded already); npos for nowhere.
std::size_t find_from(std::span<const std::uint8_t> bytes, std::string_view needle,
                      std::size_t from, bool fold) {
  // The order matters: `from` is known to be inside the bytes before it is subtracted, so the
  // unsigned difference cannot wrap. A caller may therefore pass the end of the data and get npos.
  if (needle.empty() || from >= bytes.size() || bytes.size() - from < needle.size())
    return std::string_view::npos;
  // Only the searched byte is folded here. The cast keeps needle bytes above 127 comparable where
  // char is signed.
  auto same = [fold](std::uint8_t a, char b) {
    return (fold ? fold_letter(a) : a) == static_cast<std::uint8_t>(b);
  };
  auto found = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                           needle.begin(), needle.end(), same);
  return found == bytes.end() ? std::string_view::npos
                              : static_cast<std::size_t>(found - bytes.begin());
}

// A view, not a copy: the text must outlive the span.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The matches of one file, reported as they are found.
class FileMatches {
 public:
  FileMatches(const ShownImage& image, const FileInfo& file, const GrepRequest& request,
              GrepReport& out)
      : image_(image), file_(file), request_(request), out_(out) {}

  // One match: its BASIC line number or its offset, and the text shown for it.
  void record_match(std::optional<std::uint32_t> line, std::optional<std::size_t> offset,
           std::string_view text) {
    // With names_only the searches stop at done(), so a file adds at most one to the count however
    // often it holds the pattern.
    ++out_.matches;
    if (request_.names_only) {
      // As JSON, the one object printed for the file still carries the line or offset and the text
      // of its first match.
      if (!named_) out_.report.print(request_.json ? object(line, offset, text) : file_line(image_, file_) + "\n");
      named_ = true;
      return;
    }
    out_.report.print(request_.json ? object(line, offset, text)
                                    : file_line(image_, file_) + ": " + std::string(text) + "\n");
  }
  // The search loops test this before looking for another match, which ends a file's search early
  // once its name is out.
  bool done() const { return request_.names_only && named_; }

 private:
  std::string object(std::optional<std::uint32_t> line, std::optional<std::size_t> offset,
                     std::string_view text) {
    JsonWriter json;
    begin_file_object(json, image_, file_);
    json.member("line", line);
    json.member("offset", offset);
    json.member("text", text);
    json.end_object();
    json.end_line();
    return std::string(json.text());
  }
  const ShownImage& image_;
  const FileInfo& file_;
  const GrepRequest& request_;
  GrepReport& out_;
  bool named_ = false;
};

// Walks the listing line by line, so a pattern cannot match across a line break and a line is
// reported once however often it holds the pattern.
void search_listing(const ProgramListing& listing, const GrepRequest& request,
                    FileMatches& matches) {
  std::string_view text = listing.text;
  while (!text.empty() && !matches.done()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline takes all the text that is left, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (find_from(bytes_of(line), request.needle, 0, request.ignore_case) == std::string_view::npos)
      continue;
    // Done after the search, so a pattern that begins with spaces can still match the padding
    // before the number. For a blank line find_first_not_of gives npos, and min keeps the cut
    // within the line.
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    std::uint32_t number = 0;
    // Reads digits up to the first other character: "20 PRINT" gives 20. A line that starts with
    // no digit keeps 0.
    std::from_chars(line.data(), line.data() + line.size(), number);
    matches.record_match(number, std::nullopt, line);
  }
}

void search_text(std::span<const std::uint8_t> data, const GrepRequest& request,
                 FileMatches& matches) {
  std::size_t at = 0;
  while (!matches.done()) {
    std::size_t found = find_from(data, request.needle, at, request.ignore_case);
    if (found == std::string_view::npos) return;
    std::size_t end = found + request.needle.size();
    // A hit equals the needle but for folded letters, so this turns it down when the pattern
    // itself holds a byte that is not printable.
    if (!std::all_of(data.begin() + static_cast<std::ptrdiff_t>(found),
                     data.begin() + static_cast<std::ptrdiff_t>(end), printable_in_text)) {
      at = found + 1;
      continue;
    }
    // Say a run covers bytes 0 to 499 and a 5-byte needle stands at 300. Then start is 200, end
    // 305, stop 500 and shown_stop 405: 205 bytes are shown, and the search goes on from 500. stop
    // has to reach the run's real end, or the same run would be reported again.
    std::size_t start = found;
    while (start > 0 && found - start < kShownAround && printable_in_text(data[start - 1])) --start;
    std::size_t stop = end;
    while (stop < data.size() && printable_in_text(data[stop])) ++stop;
    std::size_t shown_stop = std::min(stop, end + kShownAround);
    // The offset is that of the match, not of the first byte shown.
    matches.record_match(std::nullopt, found, escape_name(data.subspan(start, shown_stop - start)));
    at = stop;  // one line for each run, however often it holds the pattern
  }
}

// Matches do not overlap: the bytes 00 00 in a file of four zeros are found at 0 and 2, not at 1.
// The step is never zero, because grep_request refuses an empty needle.
void search_bytes(std::span<const std::uint8_t> data, const GrepRequest& request,
                  FileMatches& matches) {
  for (std::size_t at = 0; !matches.done();) {
    std::size_t found = find_from(data, request.needle, at, false);
    if (found == std::string_view::npos) return;
    matches.record_match(std::nullopt, found, "offset " + std::to_string(found));
    at = found + request.needle.size();
  }
}

}  // namespace

Result<GrepRequest> grep_request(const GrepOptions& options) {
  GrepRequest request;
  request.ignore_case = options.ignore_case;
  request.names_only = options.names_only;
  request.json = options.json;
  if (options.pattern && options.bytes)
    return fail("give " + options.called.pattern + " or " + options.called.bytes + ", not both");
  if (options.bytes) {
    std::optional<std::string> bytes = parse_hex_bytes(*options.bytes);
    if (!bytes)
      return fail(options.called.bytes + ": '" + *options.bytes +
                  "' is not bytes in hex (two digits a byte, spaces between them allowed)");
    // Checked after the hex is parsed, so malformed bytes are reported first. search_bytes relies
    // on this refusal and always searches without folding.
    if (options.ignore_case) return fail("-i folds letters of text; " + options.called.bytes + " are bytes");
    request.needle = *bytes;
    request.bytes = true;
    return request;
  }
  if (!options.pattern || options.pattern->empty())
    return fail("give a " + options.called.pattern + " to search for, or " +
                options.called.bytes + " HEX");
  request.needle = *options.pattern;
  // Folded once here, because find_from folds only the file's side; a needle left in lower case
  // would miss its letters.
  if (request.ignore_case)
    for (char& c : request.needle) c = static_cast<char>(fold_letter(static_cast<unsigned char>(c)));
  return request;
}

GrepReport command_grep(const DiskImage& disk, const ShownImage& image, const GrepRequest& request) {
  GrepReport out;
  std::string_view label = image.label.empty() ? image.path : image.label;
  for (const FileInfo& file : image_files(disk)) {
    if (file.type == kTypeDirectory) continue;
    // Made anew for each file, so that names_only starts again, while the count and the report in
    // `out` run through the whole image.
    FileMatches matches(image, file, request, out);
    bool basic = file.type == kTypeBasic || file.type == kForeignBasic;
    // With bytes a BASIC program is searched in its stored data like any other file, not in its
    // listing.
    if (basic && !request.bytes) {
      BasicFileListing listed = list_basic_file(disk, file);
      // A damaged program is skipped whole, unlike other files, whose readable bytes are still
      // searched below. Past this point the listing is dereferenced without another check.
      if (listed.damage) {
        out.report.error(label, shown_path(file), *listed.damage + "; it is not searched");
        continue;
      }
      search_listing(*listed.listing, request, matches);
      // A listing that stops early is a note, not an error, and the lines listed up to there have
      // been searched.
      if (listed.listing->stop)
        out.report.note(label, shown_path(file),
                        "warning: " + program_listing_stop_text(*listed.listing) + "; those are searched");
      continue;
    }
    ComparedContent content = compared_content(disk, file);
    if (request.bytes) search_bytes(content.bytes, request, matches);
    else search_text(content.bytes, request, matches);
    // Reported after the search, so matches in the readable part are kept along with the error.
    if (content.fault)
      out.report.error(label, shown_path(file),
                       *content.fault + "; only the bytes that could be read are searched");
  }
  return out;
}
