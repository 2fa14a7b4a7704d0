// put: the shell's command line of put, and the host files it stores.
#include "commands/shared_words.h"
#include "cli/commands.h"

#include <cerrno>
#include <cstdio>

#include "cli/host_io.h"
#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/name_text.h"
#include "commands/put.h"
#include "host/clock.h"
#include "host/host_file.h"

namespace {

constexpr const char* kStandardInput = "-";

// The data of a host file (file_to_store), or of standard input for "-". Anything larger than
// an image could never be stored and is refused before it is read in.
Result<std::vector<std::uint8_t>> read_put_file(const std::string& path) {
  if (path != kStandardInput) return file_to_store(path);
  std::vector<std::uint8_t> data;
  errno = 0;
  if (!set_binary_stream(stdin)) return fail("cannot read standard input: " + host_error_text(errno));
  std::uint8_t buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
    data.insert(data.end(), buffer, buffer + got);
    if (data.size() > kImageSize) break;
  }
  if (std::ferror(stdin)) return fail("cannot read standard input: " + host_error_text(errno));
  if (data.size() > kImageSize) return fail(too_large_for_any_disk_text());
  return data;
}

// A FILE argument as the file it names and the name typed for it: FILE=NAME, split at the last
// '=' (a name with '=' in it is written \x3D), unless the whole argument is a host path as
// given, so that a host file whose name holds '=' is stored under its own name. A failure, in
// the words of a usage error, for FILE=NAME that cannot be given.
Result<PutSource> put_source(const std::string& argument) {
  std::size_t equals = argument.rfind('=');
  if (equals == std::string::npos || host_path_exists(argument)) return PutSource{argument, {}};
  std::string path = argument.substr(0, equals);
  if (path.empty()) return fail("'" + shown_argument(argument) + "': FILE=NAME needs a FILE");
  if (argument.find('/', equals) != std::string::npos)
    return fail("'" + shown_argument(argument) +
                "': FILE=NAME names a file at one place; give a directory with --dir");
  return PutSource{path, argument.substr(equals + 1)};
}

// Every FILE argument's source; a failure names each that cannot be given, one a line.
Result<std::vector<PutSource>> put_sources(const std::vector<std::string>& arguments, bool as) {
  std::vector<PutSource> sources;
  std::string faults;
  for (const std::string& argument : arguments) {
    Result<PutSource> source = as ? Result<PutSource>(PutSource{argument, {}}) : put_source(argument);
    if (source) sources.push_back(std::move(*source));
    else faults += (faults.empty() ? "" : "\n") + source.failure().message;
  }
  if (!faults.empty()) return fail(faults);
  return sources;
}

std::optional<FileDate> clock_date() {
  std::optional<LocalTime> now = local_time_now();
  if (!now) return std::nullopt;
  return FileDate{.year = now->year, .month = now->month, .day = now->day, .hour = now->hour,
                  .minute = now->minute};
}

// A request refused (`refusal`), put as a usage error; but where some files cannot be opened
// and the rest is sound without them, those files are what is wrong, and are named: a file
// that is not there is missing, whatever its name.
int refused(CommandOptions& app, const std::string& image, const PutOptions& options,
            const Failure& refusal) {
  Report unread;
  PutOptions readable = options;
  readable.files.clear();
  for (const PutSource& source : options.files) {
    if (source.path == kStandardInput || host_path_exists(source.path)) {
      readable.files.push_back(source);
      continue;
    }
    Result<std::vector<std::uint8_t>> data = read_put_file(source.path);
    if (data) readable.files.push_back(source);
    else unread.error(image, source.path, data.failure().message);
  }
  if (unread.ok() || !put_request(readable)) return app.usage_error(refusal.message);
  unread.error(image, "", "the image is left as it was");
  return show_report(unread, "put");
}

}  // namespace

int run_put(const CommandArgs& args) {
  CommandOptions app("Stores host files in an image, by default as the menu's S stores them: "
                     "CODE at 32768 with no execute address.",
                     "dskutil put");
  PutOptions options;
  std::string as, type, mode, load, exec, autorun, date, into, image;
  std::vector<std::string> paths;
  app.add_option("--as NAME", as, "the name to store one FILE under (needed for -)");
  app.add_flag("--basic", options.basic, "FILE is a BASIC program's text listing: store it as a program");
  app.add_option("--autorun LINE", autorun, "with --basic: the line the program runs from when loaded");
  app.add_option("--type", type, "code (the default), screen, or a type number 14 to 63, not 21");
  app.add_option("--mode N", mode, "the screen mode of a screen file, 1 to 4 (default 4)");
  app.add_option("--load ADDR", load, "the start address, 16384 to 524287 (decimal or 0x-hex)");
  app.add_option("--exec ADDR", exec, "the execute address, 16384 to 524287 (decimal or 0x-hex)");
  app.add_flag("--replace", options.replace, "replace a file of the same name");
  app.add_option("--date", date, "the date of saving: now, YYYY-MM-DD or YYYY-MM-DDTHH:MM "
                                 "(default: none, as the menu's S stores)");
  app.add_option("--dir", into, "the directory to store into (or --as DIR/NAME)");
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("FILE", paths,
                 "host files (- is standard input);\nFILE=NAME stores FILE as NAME")
      ->required();
  app.footer("A FILE's own name is stored with the %HH escapes get writes read back.\n"
             "FILE=NAME splits at the last '=', unless FILE=NAME is a host file's path.");
  if (std::optional<int> status = parse_options(app, args)) return *status;
  auto given = [&](const char* name, const std::string& value) {
    return app.times_given(name) > 0 ? std::optional<std::string>(value) : std::nullopt;
  };
  options.as = given("--as", as);
  options.autorun = given("--autorun", autorun);
  options.type = given("--type", type);
  options.mode = given("--mode", mode);
  options.load = given("--load", load);
  options.exec = given("--exec", exec);
  options.date = given("--date", date);
  options.dir = given("--dir", into);
  if (options.date == "now") options.now = clock_date();
  Result<std::vector<PutSource>> sources = put_sources(paths, options.as.has_value());
  if (!sources) return app.usage_error(sources.failure().message);
  options.files = std::move(*sources);

  Result<PutRequest> request = put_request(options);
  if (!request) return refused(app, image, options, request.failure());

  // The files are read before the image is locked, so that a slow one (standard input, a file
  // on a network) holds up no other change of the image, and one that cannot be read (a FIFO,
  // refused without waiting for a writer) never holds the lock; put names it in its turn. Only
  // as many as one disk could hold are read ahead: those after them (a put that cannot fit)
  // are read in their turn, and each file's bytes go once the disk has them, so that memory
  // stays within two disks' bytes however many files are named.
  const std::vector<PutFile>& files = request->files;
  std::vector<std::optional<Result<std::vector<std::uint8_t>>>> ahead(files.size());
  std::size_t read_ahead = 0;
  for (std::size_t i = 0; i < files.size() && read_ahead <= kImageSize; ++i) {
    ahead[i] = read_put_file(files[i].path);
    if (*ahead[i]) read_ahead += (*ahead[i])->size();
  }
  auto in_turn = [&](std::size_t i) {
    Result<std::vector<std::uint8_t>> data = ahead[i] ? std::move(*ahead[i]) : read_put_file(files[i].path);
    ahead[i].reset();
    return data;
  };
  return show_report(change_image(image, app.read_layout(), [&](DiskImage& disk) { return command_put(disk, image, *request, in_turn); }),
                     "put");
}
