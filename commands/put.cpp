// put: host files stored in an image, through fs/file_changes in memory, the image written back
// whole by change_image, or not at all when anything failed.
#include "commands/commands.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "commands/basic_store.h"
#include "commands/file_listing.h"
#include "commands/host_io.h"
#include "commands/file_choice.h"
#include "commands/host_names.h"
#include "commands/image_files.h"
#include "commands/name_text.h"
#include "commands/new_names.h"
#include "commands/options.h"
#include "commands/output.h"
#include "content/basic_tokens.h"
#include "fs/file_changes.h"
#include "host/host_file.h"

namespace {

constexpr const char* kStandardInput = "-";

// A number as typed: decimal, or hexadecimal after 0x. None for anything else or a value
// past `most`.
std::optional<std::uint32_t> parse_number(const std::string& text, std::uint32_t most) {
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  std::size_t first = hex ? 2 : 0;
  if (text.size() <= first) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = first; i < text.size(); ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9'                 ? c - '0'
                : hex && c >= 'a' && c <= 'f'        ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F'        ? c - 'A' + 10
                                                     : -1;
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (value > most) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

Result<std::optional<std::uint32_t>> parse_address(const CommandOptions& app,
                                                   const std::string& option,
                                                   const std::string& text) {
  if (app.count(option) == 0) return std::optional<std::uint32_t>();
  std::optional<std::uint32_t> address = parse_number(text, kHighestAddress);
  if (!address || *address < kLowestAddress)
    return fail(option + " '" + text + "': an address is 16384 to 524287 (decimal or 0x-hex)");
  return address;
}

Result<std::uint8_t> parse_type(const std::string& text) {
  std::string lower;
  for (char c : text) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  if (lower == "code") return kTypeCode;
  if (lower == "screen") return kTypeScreen;
  std::optional<std::uint32_t> number = parse_number(text, kTypeMask);
  if (!number || *number == 0)
    return fail("--type '" + text + "': a type is code, screen or a number from 1 to 63");
  if (std::optional<std::string> refused = type_refused_for_store(static_cast<std::uint8_t>(*number)))
    return fail("--type " + text + ": " + *refused);
  return static_cast<std::uint8_t>(*number);
}

// The data of a host file (read_file_to_store), or of standard input for "-". Anything larger
// than an image could never be stored and is refused before it is read in. A Failure, its
// message what put reports after the image and the path, when it cannot be had.
Result<std::vector<std::uint8_t>> read_host_file(const std::string& path) {
  if (path != kStandardInput) return read_file_to_store(path);
  std::vector<std::uint8_t> data;
  errno = 0;
  if (!set_binary_stream(stdin)) return fail("cannot read standard input: " + host_error_text(errno));
  std::uint8_t buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
    data.insert(data.end(), buffer, buffer + got);
    if (data.size() > kImageSize) break;
  }
  if (std::ferror(stdin)) return fail("cannot read standard input: " + host_error_text(errno));
  if (data.size() > kImageSize) return fail("too large for any disk; nothing is stored");
  return data;
}

// The date of --date: now (the computer's local time, to the minute), YYYY-MM-DD (midnight)
// or YYYY-MM-DDTHH:MM, one that the entry's MasterDos form can hold.
Result<FileDate> parse_put_date(const std::string& text) {
  std::optional<FileDate> date;
  if (text == "now") {
    std::time_t now = std::time(nullptr);
    if (const std::tm* local = std::localtime(&now))
      date = FileDate{.year = local->tm_year + 1900, .month = local->tm_mon + 1,
                      .day = local->tm_mday, .hour = local->tm_hour, .minute = local->tm_min};
    if (!date || !is_writable_date(*date))
      return fail("--date now: the computer's clock gives no date from 1980 to 2079");
    return *date;
  }
  date = parse_iso_date(text, true, false);
  if (!date || !is_writable_date(*date))
    return fail("--date '" + shown_argument(text) +
                "': a date is now, YYYY-MM-DD or YYYY-MM-DDTHH:MM, from 1980 to 2079");
  return *date;
}

struct PutFile {
  std::string path;
  DosName name;
};

// Where a FILE argument names its file's new name: FILE=NAME, split at the last '=' (a name
// with '=' in it is written \x3D). An argument that is a host path as given is a FILE alone,
// so a host file whose name holds '=' is stored under its own name.
std::optional<std::size_t> name_separator(const std::string& argument) {
  std::size_t equals = argument.rfind('=');
  if (equals == std::string::npos || host_path_exists(argument)) return std::nullopt;
  return equals;
}

// The file an argument names and the name it is stored under: the one --as gives, the one
// after FILE=, or the host file's own base name with the escapes get writes read back. A
// failure, in the words of a usage error, for a name that cannot be given.
Result<PutFile> put_file(const std::string& argument, const std::optional<std::string>& as) {
  std::optional<std::size_t> equals = as ? std::nullopt : name_separator(argument);
  std::string path = equals ? argument.substr(0, *equals) : argument;
  if (path.empty()) return fail("'" + shown_argument(argument) + "': FILE=NAME needs a FILE");
  Result<DosName> name = [&]() -> Result<DosName> {
    if (as) return new_file_name(*as);
    if (equals && argument.find('/', *equals) != std::string::npos)
      return fail("'" + shown_argument(argument) +
                  "': FILE=NAME names a file at one place; give a directory with --dir");
    if (equals) return new_file_name(argument.substr(*equals + 1));
    if (path == kStandardInput) return fail("standard input (-) needs --as NAME");
    // The host file's own name is taken byte for byte, but for the escapes get writes.
    std::string base = host_base_name(path);
    std::string own = disk_name_of_host(base);
    if (own.size() > kDosNameSize)
      return fail("'" + shown_argument(base) +
                  "': a name has at most 10 bytes; name it with FILE=NAME or --as NAME");
    return new_file_name(own, shown_argument(base));
  }();
  if (!name) return std::move(name).failure();
  return PutFile{std::move(path), *name};
}

}  // namespace

int run_put(const CommandArgs& args) {
  CommandOptions app("Stores host files in an image, by default as the menu's S stores them: "
                     "CODE at 32768 with no execute address.",
                     "dskutil put");
  std::string as, type, load, exec, image;
  int mode = 0;
  bool replace = false, basic = false;
  std::string autorun, date;
  std::vector<std::string> paths;
  app.add_option("--as NAME", as, "the name to store one FILE under (needed for -)");
  app.add_flag("--basic", basic, "FILE is a BASIC program's text listing: store it as a program");
  app.add_option("--autorun LINE", autorun, "with --basic: the line the program runs from when loaded");
  app.add_option("--type", type, "code (the default), screen, or a type number 14 to 63, not 21");
  app.add_option("--mode N", mode, "the screen mode of a screen file, 1 to 4 (default 4)")
      ->check_range(1, kScreenModes);
  app.add_option("--load ADDR", load, "the start address, 16384 to 524287 (decimal or 0x-hex)");
  app.add_option("--exec ADDR", exec, "the execute address, 16384 to 524287 (decimal or 0x-hex)");
  app.add_flag("--replace", replace, "replace a file of the same name");
  app.add_option("--date", date, "the date of saving: now, YYYY-MM-DD or YYYY-MM-DDTHH:MM "
                                 "(default: none, as the menu's S stores)");
  std::string into;
  app.add_option("--dir", into, "the directory to store into (or --as DIR/NAME)");
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("FILE", paths,
                 "host files (- is standard input);\nFILE=NAME stores FILE as NAME")
      ->required();
  app.footer("A FILE's own name is stored with the %HH escapes get writes read back.\n"
             "FILE=NAME splits at the last '=', unless FILE=NAME is a host file's path.");
  if (std::optional<int> status = parse_options(app, args)) return *status;

  StoreOptions options;
  options.replace = replace;
  if (app.count("--type") > 0) {
    Result<std::uint8_t> type_number = parse_type(type);
    if (!type_number) return app.usage_error(type_number.failure().message);
    options.type = *type_number;
  }
  if (mode != 0 && options.type != kTypeScreen)
    return app.usage_error("--mode is for screen files (--type screen)");
  if (mode != 0) options.screen_mode = mode;
  Result<std::optional<std::uint32_t>> start = parse_address(app, "--load", load);
  if (!start) return app.usage_error(start.failure().message);
  options.start = *start;
  Result<std::optional<std::uint32_t>> execute = parse_address(app, "--exec", exec);
  if (!execute) return app.usage_error(execute.failure().message);
  options.execute = *execute;
  if (app.count("--date") > 0) {
    Result<FileDate> put_date = parse_put_date(date);
    if (!put_date) return app.usage_error(put_date.failure().message);
    options.date = *put_date;
  }
  if (basic && (app.count("--type") > 0 || mode != 0 || options.start || options.execute))
    return app.usage_error("--basic stores BASIC programs: no --type, --mode, --load or --exec");
  if (app.count("--autorun") > 0 && !basic) return app.usage_error("--autorun is for --basic");
  std::optional<std::uint16_t> autorun_line;
  if (app.count("--autorun") > 0) {
    std::optional<std::uint32_t> line = parse_number(autorun, kBasicLastLineNumber);
    if (!line) return app.usage_error("--autorun '" + autorun + "': a line number is 0 to 65279");
    autorun_line = static_cast<std::uint16_t>(*line);
  }
  if (app.count("--as") > 0 && paths.size() > 1)
    return app.usage_error("--as names one file; give one FILE, or FILE=NAME for each");
  // The directory: --dir, or the part of --as before its last '/'.
  Result<std::string> directory = parse_path_argument(into);
  if (!directory) return app.usage_error(directory.failure().message);
  if (std::size_t slash = as.rfind('/'); app.count("--as") > 0 && slash != std::string::npos) {
    if (!directory->empty()) return app.usage_error("give the directory in --dir or in --as, not both");
    directory = parse_path_argument(as.substr(0, slash));
    if (!directory) return app.usage_error(directory.failure().message);
    as = as.substr(slash + 1);
  }
  std::optional<std::string> as_name;
  if (app.count("--as") > 0) as_name = as;
  // Every name that cannot be given is reported, not only the first.
  std::vector<PutFile> files;
  std::vector<std::string> faults;
  for (const std::string& path : paths) {
    Result<PutFile> file = put_file(path, as_name);
    if (file) files.push_back(std::move(*file));
    else faults.push_back(file.failure().message);
  }
  int standard_inputs = 0;
  for (const PutFile& file : files) standard_inputs += file.path == kStandardInput;
  if (standard_inputs > 1) faults.push_back("standard input (-) can be read once");
  // Two files under one name: the second would be refused, or with --replace take the place
  // of the first.
  for (std::size_t i = 0; i < files.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (name_matches(files[i].name, files[j].name)) {
        faults.push_back("'" + shown_name(files[i].name) + "' is the name of two files: " +
                         shown_argument(files[j].path) + " and " + shown_argument(files[i].path));
        break;
      }
  if (!faults.empty()) {
    for (std::size_t i = 0; i + 1 < faults.size(); ++i) report_error("put", "", faults[i]);
    return app.usage_error(faults.back());
  }

  // The host files are read before the image's lock is taken, so that a slow one (standard
  // input, a file on a network) holds up no other change of the image; each one's failure is
  // reported in its turn below, once the image is open. Only as many as one disk could hold
  // are read ahead: those after them (a put that cannot fit) are read in their turn, so that
  // memory stays within two images whatever the files.
  std::vector<std::optional<Result<std::vector<std::uint8_t>>>> contents(files.size());
  std::size_t read_ahead = 0;
  for (std::size_t i = 0; i < files.size() && read_ahead <= kImageSize; ++i) {
    contents[i] = read_host_file(files[i].path);
    if (*contents[i]) read_ahead += (*contents[i])->size();
  }
  return change_image(image, [&](DiskImage& disk) {
    std::optional<int> holder = chosen_directory(disk, image, *directory);
    if (!holder) return kExitFailed;
    options.directory = *holder;
    // Each file is tried, so that every one that cannot be stored is named; the image is
    // written only when all of them are.
    bool stored_all = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const PutFile& file = files[i];
      // Taken out of contents, so that each file's bytes go once the disk has them.
      Result<std::vector<std::uint8_t>> data =
          contents[i] ? std::move(*contents[i]) : read_host_file(file.path);
      contents[i].reset();
      if (!data) {
        report_error(image, file.path, data.failure().message);
        stored_all = false;
        continue;
      }
      if (basic) {
        stored_all = store_basic_listing(disk, image, file.path, *data, file.name,
                                         {.autorun = autorun_line,
                                          .replace = replace,
                                          .date = options.date,
                                          .directory = options.directory}) == kExitOk &&
                     stored_all;
        continue;
      }
      if (Status stored = store_file(disk, file.name, *data, options); !stored) {
        report_error(image, shown_name(file.name), stored.failure().message);
        stored_all = false;
      }
    }
    if (stored_all) return kExitOk;
    if (files.size() > 1) report_error(image, "", "nothing is stored; the image is left as it was");
    else report_error(image, "", "the image is left as it was");
    return kExitFailed;
  });
}
