// put: host files stored in an image, through fs/file_changes in memory, the image written back
// whole by change_image, or not at all when anything failed.
#include "commands/commands.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "commands/basic_store.h"
#include "commands/file_listing.h"
#include "commands/host_io.h"
#include "commands/image_files.h"
#include "commands/name_text.h"
#include "commands/new_names.h"
#include "commands/options.h"
#include "commands/output.h"
#include "content/basic_tokens.h"
#include "fs/file_changes.h"
#include "fs/foreign_files.h"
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
  return static_cast<std::uint8_t>(*number);
}

// The data of a host file (read_file_to_store), or of standard input for "-". Anything larger
// than an image could never be stored and is refused before it is read in. None, reported, on
// failure.
std::optional<std::vector<std::uint8_t>> read_host_file(const std::string& image,
                                                        const std::string& path) {
  if (path != kStandardInput) return read_file_to_store(image, path);
  std::vector<std::uint8_t> data;
  errno = 0;
  if (!set_binary_stream(stdin)) {
    report_error(image, path, "cannot read standard input: " + host_error_text(errno));
    return std::nullopt;
  }
  std::uint8_t buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
    data.insert(data.end(), buffer, buffer + got);
    if (data.size() > kImageSize) break;
  }
  if (std::ferror(stdin)) {
    report_error(image, path, "cannot read standard input: " + host_error_text(errno));
    return std::nullopt;
  }
  if (data.size() > kImageSize) {
    report_error(image, path, "too large for any disk; nothing is stored");
    return std::nullopt;
  }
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
  app.add_option("--type", type, "code (the default), screen, or a type number 1 to 63");
  app.add_option("--mode N", mode, "the screen mode of a screen file, 1 to 4 (default 4)")
      ->check_range(1, kScreenModes);
  app.add_option("--load ADDR", load, "the start address, 16384 to 524287 (decimal or 0x-hex)");
  app.add_option("--exec ADDR", exec, "the execute address, 16384 to 524287 (decimal or 0x-hex)");
  app.add_flag("--replace", replace, "replace a file of the same name");
  app.add_option("--date", date, "the date of saving: now, YYYY-MM-DD or YYYY-MM-DDTHH:MM "
                                 "(default: none, as the menu's S stores)");
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("FILE", paths, "host files; - is standard input")->required();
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
    // Types 1 to 13 keep the other computer's fields there, and no date.
    if (is_foreign_type(options.type))
      return app.usage_error("--date is for this computer's types; type " +
                             std::to_string(options.type) + " keeps no date");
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
    return app.usage_error("--as names one file; give one FILE");
  std::vector<PutFile> files;
  for (const std::string& path : paths) {
    if (path == kStandardInput && app.count("--as") == 0)
      return app.usage_error("standard input (-) needs --as NAME");
    // The host file's own name is taken byte for byte; --as is a NAME argument.
    std::string base = host_base_name(path);
    Result<DosName> name = app.count("--as") > 0 ? new_file_name(as)
                                                 : new_file_name(base, shown_argument(base));
    if (!name) return app.usage_error(name.failure().message);
    files.push_back({path, *name});
  }

  return change_image(image, [&](DiskImage& disk) {
    for (const PutFile& file : files) {
      std::optional<std::vector<std::uint8_t>> data = read_host_file(image, file.path);
      if (!data) return kExitFailed;
      if (basic) {
        int status = store_basic_listing(
            disk, image, file.path, *data, file.name,
            {.autorun = autorun_line, .replace = replace, .date = options.date});
        if (status != kExitOk) return status;
        continue;
      }
      if (Status stored = store_file(disk, file.name, *data, options); !stored) {
        report_error(image, shown_name(file.name),
                     stored.failure().message + "; the image is left as it was");
        return kExitFailed;
      }
    }
    return kExitOk;
  });
}
