// put: files stored in an image.
#include "commands/shared_words.h"
#include "commands/put.h"

#include <charconv>

#include "commands/file_choice.h"
#include "commands/ls_text.h"
#include "commands/host_names.h"
#include "commands/name_text.h"
#include "commands/new_names.h"
#include "content/basic_tokeniser.h"
#include "content/basic_tokens.h"

namespace {

// Turns put's options, still text as typed, into a checked PutRequest, then stores the files in
// the disk image. put_request works without an image: it stops at the first bad value, but gathers
// the faults of the file names into one message. command_put takes that request and asks for each
// file's bytes by its index in request.files, so the data must keep that order. It goes on after a
// file fails, so a report that is not ok can come with a disk already changed, which the caller
// must not keep.
constexpr const char* kStandardInput = "-";

// A number as typed: decimal, or hexadecimal after 0x. None for anything else or a value
// past `most`.
std::optional<std::uint32_t> parse_number(const std::string& text, std::uint32_t most) {
  // A bare "0x" is too short to count as hexadecimal; it is read as decimal and refused at the x.
  // The prefix is skipped here because from_chars does not take one: "0x4000" is parsed from
  // "4000" and gives 16384.
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* begin = text.data() + (hex ? 2 : 0);
  const char* end = text.data() + text.size();
  std::uint64_t value = 0;
  auto [stop, fault] = std::from_chars(begin, end, value, hex ? 16 : 10);
  // Empty text and overflow come back as a fault, and `stop` short of `end` means trailing
  // characters, as in "12k". The value is held in 64 bits and compared with `most` before the cast
  // narrows it.
  if (fault != std::errc() || stop != end || value > most) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// An address not given is no fault: the Result succeeds and holds an empty optional, so a caller
// tests the Result first and the value after.
Result<std::optional<std::uint32_t>> parse_address(const std::string& called,
                                                   const std::optional<std::string>& text) {
  if (!text) return std::optional<std::uint32_t>();
  std::optional<std::uint32_t> address = parse_number(*text, kHighestAddress);
  // parse_number has checked the upper end only; 16383 parses and is refused here.
  if (!address || *address < kLowestAddress)
    return fail(called + " '" + *text + "': an address is 16384 to 524287 (decimal or 0x-hex)");
  return address;
}

Result<std::uint8_t> parse_type(const std::string& called, const std::string& text) {
  std::string lower;
  // Only A to Z are folded, whatever the locale, so "Screen" and "SCREEN" both match below.
  for (char c : text) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  if (lower == "code") return kTypeCode;
  if (lower == "screen") return kTypeScreen;
  std::optional<std::uint32_t> number = parse_number(text, kTypeMask);
  if (!number || *number == 0)
    return fail(called + " '" + text + "': a type is code, screen or a number from 1 to 63");
  // A type given as a number must also pass this check; the two words above return before it.
  if (std::optional<std::string> refused = type_refused_for_store(static_cast<std::uint8_t>(*number)))
    return fail(called + " " + text + ": " + *refused);
  return static_cast<std::uint8_t>(*number);
}

Result<int> parse_mode(const std::string& called, const std::string& text) {
  // A leading minus is let through so that "-1" is told the range, not that it is no whole number.
  // A lone "-" has no digits and fails the size test.
  std::size_t digits = text.starts_with('-') ? 1 : 0;
  // At most nine digits, so the largest value, 999999999, fits an int and the from_chars below
  // needs no check of its result.
  bool number = text.size() > digits && text.size() - digits <= 9 &&
                text.find_first_not_of("0123456789", digits) == std::string::npos;
  if (!number) return fail(called + " takes a whole number, not '" + text + "'");
  int mode = 0;
  std::from_chars(text.data(), text.data() + text.size(), mode);
  if (mode < 1 || mode > kScreenModes)
    return fail(called + " takes 1 to " + std::to_string(kScreenModes) + ", not " + text);
  return mode;
}

// The date of saving: now (the front end's clock, to the minute), YYYY-MM-DD (midnight) or
// YYYY-MM-DDTHH:MM, one that the entry's MasterDos form can hold.
Result<FileDate> parse_put_date(const std::string& called, const std::string& text,
                                const std::optional<FileDate>& now) {
  if (text == "now") {
    if (!now || !is_writable_date(*now))
      return fail(called + " now: the computer's clock gives no date from 1980 to 2079");
    return *now;
  }
  std::optional<FileDate> date = parse_iso_date(text, true, false);
  if (!date || !is_writable_date(*date))
    return fail(called + " '" + shown_argument(text) +
                "': a date is now, YYYY-MM-DD or YYYY-MM-DDTHH:MM, from 1980 to 2079");
  return *date;
}

// The name a file is stored under: the one given, or the host file's own base name with the
// escapes get writes read back.
Result<DosName> source_name(const PutSource& source, const PutFieldNames& called) {
  // A name given wins over the path, and it is the only way to name standard input.
  if (source.name) return new_file_name(*source.name);
  if (source.path == kStandardInput) return fail("standard input (-) needs " + called.as + " NAME");
  // Both separators count on any host: "a/b\c" gives "c".
  std::size_t slash = source.path.find_last_of("/\\");
  std::string base = slash == std::string::npos ? source.path : source.path.substr(slash + 1);
  std::string own = disk_name_of_host(base);
  // The length is measured after the escapes are read back, so a host name longer than the limit
  // can still fit.
  if (own.size() > kDosNameSize)
    return fail("'" + shown_argument(base) + "': a name has at most 10 bytes; " + called.rename);
  return new_file_name(own, shown_argument(base));
}

// The checks of the values themselves, before any file: the first fault, or none.
Status check_values(const PutOptions& options, PutRequest& request) {
  // The request is filled as the checks go, so after a failure it is only partly set; put_request
  // then drops it.
  const PutFieldNames& called = options.called;
  StoreOptions& store = request.store;
  store.replace = options.replace;
  if (options.type) {
    Result<std::uint8_t> type = parse_type(called.type, *options.type);
    if (!type) return std::move(type).failure();
    store.type = *type;
  }
  std::optional<int> mode;
  if (options.mode) {
    Result<int> parsed = parse_mode(called.mode, *options.mode);
    if (!parsed) return std::move(parsed).failure();
    mode = *parsed;
  }
  // This must come after the type is parsed: a mode given without a type is judged against the
  // type StoreOptions starts with.
  if (mode && store.type != kTypeScreen)
    return fail(called.mode + " is for screen files (" + called.type + " screen)");
  if (mode) store.screen_mode = *mode;
  Result<std::optional<std::uint32_t>> start = parse_address(called.load, options.load);
  if (!start) return std::move(start).failure();
  store.start = *start;
  Result<std::optional<std::uint32_t>> execute = parse_address(called.exec, options.exec);
  if (!execute) return std::move(execute).failure();
  store.execute = *execute;
  if (options.date) {
    Result<FileDate> date = parse_put_date(called.date, *options.date, options.now);
    if (!date) return std::move(date).failure();
    store.date = *date;
  }
  request.basic = options.basic;
  // options.type tells whether a type was typed at all. The date and replacing are not refused, as
  // command_put passes them on for BASIC programs too.
  if (options.basic && (options.type || mode || store.start || store.execute))
    return fail(called.basic + " stores BASIC programs: no " + called.type + ", " + called.mode +
                ", " + called.load + " or " + called.exec);
  if (options.autorun && !options.basic) return fail(called.autorun + " is for " + called.basic);
  if (options.autorun) {
    // The limit keeps the number within 16 bits, so the cast below loses nothing.
    std::optional<std::uint32_t> line = parse_number(*options.autorun, kBasicLastLineNumber);
    if (!line)
      return fail(called.autorun + " '" + *options.autorun + "': a line number is 0 to 65279");
    request.autorun = static_cast<std::uint16_t>(*line);
  }
  if (options.as && options.files.size() > 1)
    return fail(called.as + " names one file; give one FILE, or FILE=NAME for each");
  return {};
}

}  // namespace

Result<PutRequest> put_request(const PutOptions& options) {
  PutRequest request;
  if (Status values = check_values(options, request); !values) return std::move(values).failure();
  const PutFieldNames& called = options.called;
  // The directory: the one given, or the part of the name given before its last '/'.
  Result<std::string> directory = parse_path_argument(options.dir.value_or(""));
  if (!directory) return std::move(directory).failure();
  std::optional<std::string> as = options.as;
  // Split at the last slash: "games/v1/code" gives the directory "games/v1" and the name "code".
  // Only this option is split; a name that comes with its own file goes whole to new_file_name.
  if (std::size_t slash = as ? as->rfind('/') : std::string::npos; slash != std::string::npos) {
    if (!directory->empty())
      return fail("give the directory in " + called.dir + " or in " + called.as + ", not both");
    directory = parse_path_argument(as->substr(0, slash));
    if (!directory) return std::move(directory).failure();
    as = as->substr(slash + 1);
  }
  request.directory = *directory;
  request.unprotect = called.unprotect;
  // Every name that cannot be given is reported, not only the first.
  std::vector<std::string> faults;
  for (const PutSource& given : options.files) {
    PutSource source = given;
    if (as) source.name = as;
    Result<DosName> name = source_name(source, called);
    // A file whose name fails is skipped here, which would shift the indexes of those after it.
    // Any fault fails the request below, so a request that is returned has one entry for each
    // given file, in the same order.
    if (name) request.files.push_back({source.path, *name});
    else faults.push_back(name.failure().message);
  }
  int standard_inputs = 0;
  for (const PutFile& file : request.files) standard_inputs += file.path == kStandardInput;
  if (standard_inputs > 1) faults.push_back("standard input (-) can be read once");
  // Two files under one name: the second would be refused, or with replacing take the place of
  // the first.
  const std::vector<PutFile>& files = request.files;
  // Each file is compared with those before it and stops at its first match, so three files of one
  // name give two messages, not three.
  for (std::size_t i = 0; i < files.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (name_matches(files[i].name, files[j].name)) {
        faults.push_back("'" + shown_name(files[i].name) + "' is the name of two files: " +
                         shown_argument(files[j].path) + " and " + shown_argument(files[i].path));
        break;
      }
  if (!faults.empty()) {
    std::string text;
    for (const std::string& fault : faults) text += (text.empty() ? "" : "\n") + fault;
    return fail(text);
  }
  return request;
}

namespace {

// Why a file was not stored; for a protected file in the way, with the way forward.
std::string stored_failure_text(const Failure& failure, const PutRequest& request) {
  // Only a protected file gets the advice; other failures keep their own message.
  if (failure.reason_as<ChangeFault>() != ChangeFault::kProtected) return failure.message;
  return failure.message + "; " + request.unprotect + " first lets it be replaced";
}

// A BASIC program's listing tokenised and stored; a listing with an error is reported as
// `PATH:LINE: what is wrong`.
bool store_listing(DiskImage& disk, std::string_view image, const PutFile& file,
                   std::span<const std::uint8_t> text, const BasicStoreOptions& options,
                   const PutRequest& request, Report& report) {
  Result<std::vector<std::uint8_t>> program = tokenise_listing(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (!program) {
    // An error in the listing belongs to the host file, so it is reported under its path and line,
    // as in "prog.bas:12"; a failure to store is reported under the image and the disk name.
    report.error(file.path + ":" + std::to_string(program.failure().line), "",
                 program.failure().message);
    return false;
  }
  if (Status stored = store_basic_program(disk, file.name, *program, options); !stored) {
    report.error(image, shown_name(file.name), stored_failure_text(stored.failure(), request));
    return false;
  }
  return true;
}

}  // namespace

Report command_put(DiskImage& disk, std::string_view image, const PutRequest& request,
                   const PutFileData& data) {
  Report report;
  std::optional<int> holder = chosen_directory(disk, image, request.directory, report);
  if (!holder) return report;
  StoreOptions options = request.store;
  options.directory = *holder;
  for (std::size_t i = 0; i < request.files.size(); ++i) {
    const PutFile& file = request.files[i];
    // Asked for only when its turn comes, and let go of at the end of the turn. A failure here or
    // below does not end the loop, so one run reports the faults of all the files.
    Result<std::vector<std::uint8_t>> bytes = data(i);
    if (!bytes) {
      report.error(image, file.path, bytes.failure().message);
      continue;
    }
    if (request.basic) {
      // The result is not needed: a failure is already in the report, which decides the outcome
      // after the loop.
      store_listing(disk, image, file, *bytes,
                    {.autorun = request.autorun,
                     .replace = options.replace,
                     .date = options.date,
                     .directory = options.directory},
                    request, report);
      continue;
    }
    if (Status stored = store_file(disk, file.name, *bytes, options); !stored)
      report.error(image, shown_name(file.name), stored_failure_text(stored.failure(), request));
  }
  if (report.ok()) return report;
  report.error(image, "", request.files.size() > 1 ? left_as_it_was_text("nothing is stored")
                                                   : "the image is left as it was");
  return report;
}

Report command_put(DiskImage& disk, std::string_view image, const PutRequest& request,
                   std::span<const Result<std::vector<std::uint8_t>>> data) {
  // Indexed without a check, so `data` needs an element for each of request.files; the lambda
  // returns a copy of it.
  return command_put(disk, image, request, [&](std::size_t i) { return data[i]; });
}
