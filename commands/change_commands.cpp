// new, put, rm, mv and attr: the commands that change an image. Each parses its arguments,
// makes its changes through fs/file_changes in memory and lets change_image write the image
// back whole, or not at all when anything failed.
#include "commands/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "commands/basic_commands.h"
#include "commands/command_support.h"
#include "commands/host_io.h"
#include "content/basic_tokens.h"
#include "commands/file_listing.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"
#include "host/host_file.h"
#include "host/image_lock.h"

namespace {

// Turns typed arguments into checked values and applies them to a disk image held in memory. Bad
// option values, bad new names and contradictions end in a UsageError before an image file is
// changed. put, rm, mv and attr work in a callback given to change_image, whose return value
// decides whether the result is kept. new and convert fill a DiskImage themselves, ask
// claim_new_image for the path and then call write_new_image, with the lock held until that
// returns.
constexpr const char* kStandardInput = "-";

// A number as typed: decimal, or hexadecimal after 0x. None for anything else or a value
// past `most`.
std::optional<std::uint32_t> parse_number(const std::string& text, std::uint32_t most) {
  // A bare "0x" is too short to count as hexadecimal; it is read as decimal and refused at the x.
  // That leaves only empty text for the length test below to catch.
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
    // The limit is tested after every digit, so value fits 32 bits before each multiplication and
    // the 64-bit sum cannot overflow, however long the text. "0x4000" goes through 4, 64, 1024 and
    // 16384.
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (value > most) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Gives none when the option was not typed; anything typed either passes or throws. parse_number
// enforces the upper bound and the comparison here the lower one: 524288 does not parse, while
// 16383 parses and is then refused.
std::optional<std::uint32_t> parse_address(const CLI::App& app, const std::string& option,
                                           const std::string& text) {
  if (app.count(option) == 0) return std::nullopt;
  std::optional<std::uint32_t> address = parse_number(text, kHighestAddress);
  if (!address || *address < kLowestAddress)
    throw UsageError{option + " '" + text + "': an address is 16384 to 524287 (decimal or 0x-hex)"};
  return address;
}

// Letters are lowered by hand, A to Z alone, so the host's locale has no say and SCREEN and Screen
// are both taken. The words are tried before parse_number, whose limit keeps the result within a
// byte; 0 parses but is refused.
std::uint8_t parse_type(const std::string& text) {
  std::string lower;
  for (char c : text) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  if (lower == "code") return kTypeCode;
  if (lower == "screen") return kTypeScreen;
  std::optional<std::uint32_t> number = parse_number(text, kTypeMask);
  if (!number || *number == 0)
    throw UsageError{"--type '" + text + "': a type is code, screen or a number from 1 to 63"};
  return static_cast<std::uint8_t>(*number);
}

// A name to be given to a file, as bytes: at most 10, neither none nor with wildcards, which
// could never name it alone again. `shown` is how the user gave it.
DosName new_file_name(const std::string& bytes, const std::string& shown_as) {
  if (bytes.empty()) throw UsageError{"a file name cannot be empty"};
  // The limit counts bytes, not characters: a letter that takes two bytes in UTF-8 uses up two of
  // the ten.
  if (bytes.size() > kDosNameSize)
    throw UsageError{"'" + shown_as + "': a name has at most 10 bytes"};
  if (has_wildcards(bytes))
    throw UsageError{"'" + shown_as + "': a file name cannot hold * or ?"};
  // The result of padded_name is dereferenced without a test, so the length check has to come
  // first.
  return *padded_name(bytes);
}

// A NAME argument for a new name: \xHH escapes read.
DosName new_file_name(const std::string& argument) {
  // The limits apply after the escapes are read, so \x41YZ counts as three bytes. The argument
  // goes along as typed for use in an error message.
  return new_file_name(parse_name_argument(argument), argument);
}

// The data of a host file (read_file_to_store), or of standard input for "-". Anything larger
// than an image could never be stored and is refused before it is read in. None, reported, on
// failure.
std::optional<std::vector<std::uint8_t>> read_host_file(const std::string& image,
                                                        const std::string& path) {
  if (path != kStandardInput) return read_file_to_store(image, path);
  std::vector<std::uint8_t> data;
  errno = 0;
  // The data can hold any byte, and a text-mode stream on Windows would turn CR LF into LF and end
  // at Ctrl-Z.
  if (!set_binary_stream(stdin)) {
    report_error(image, path, "cannot read standard input: " + host_error_text(errno));
    return std::nullopt;
  }
  std::uint8_t buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
    data.insert(data.end(), buffer, buffer + got);
    // Reading stops once the limit is passed, so endless input costs at most the limit and one
    // buffer. Exactly kImageSize bytes still pass, here and below.
    if (data.size() > kImageSize) break;
  }
  // fread gives 0 at the end of input and on an error alike; without this test, input cut short by
  // an error would be stored as if whole.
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

// One FILE argument with its name already checked. The list is complete before change_image runs,
// so a bad name among several files is refused before the first is stored.
struct PutFile {
  std::string path;
  DosName name;
};

// Whether a new image may be written at path: nothing is there, or force is set and the
// file there is locked like an image being changed, so that a command changing it at the same
// time is not lost half-way; the new image replaces it afterwards. False, reported, otherwise.
bool claim_new_image(const std::string& path, bool force, ImageLock& lock) {
  // With nothing at path, no lock is taken and force makes no difference. The caller owns lock and
  // has to keep it alive until the new image is written.
  if (!host_path_exists(path)) return true;
  if (!force) {
    report_error(path, "", "exists; -f replaces it");
    return false;
  }
  return take_image_lock(path, lock);
}

constexpr const char* kFormHelp =
    "the layout: plain, img, sad, edsk or dsk (default: as the name says; .gz and .zip wrap it)";

}  // namespace

int run_put(const CommandArgs& args) {
  CLI::App app("Stores host files in an image, by default as the menu's S stores them: "
               "CODE at 32768 with no execute address.",
               "dskutil put");
  std::string as, type, load, exec, image;
  int mode = 0;
  bool replace = false, basic = false;
  std::string autorun;
  std::vector<std::string> paths;
  app.add_option("--as", as, "the name to store one FILE under (needed for -)");
  app.add_flag("--basic", basic, "FILE is a BASIC program's text listing: store it as a program");
  app.add_option("--autorun", autorun, "with --basic: the line the program runs from when loaded");
  app.add_option("--type", type, "code (the default), screen, or a type number 1 to 63");
  app.add_option("--mode", mode, "the screen mode of a screen file, 1 to 4 (default 4)")
      ->check(CLI::Range(1, kScreenModes));
  app.add_option("--load", load, "the start address, 16384 to 524287 (decimal or 0x-hex)");
  app.add_option("--exec", exec, "the execute address, 16384 to 524287 (decimal or 0x-hex)");
  app.add_flag("--replace", replace, "replace a file of the same name");
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("FILE", paths, "host files; - is standard input")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;

  StoreOptions options;
  options.replace = replace;
  if (app.count("--type") > 0) options.type = parse_type(type);
  // A mode of 0 can only mean that --mode was not typed, since the option's range check refuses
  // it. The type has to be settled first: --mode 2 alone is refused, --type screen --mode 2 is
  // taken.
  if (mode != 0 && options.type != kTypeScreen)
    throw UsageError{"--mode is for screen files (--type screen)"};
  if (mode != 0) options.screen_mode = mode;
  options.start = parse_address(app, "--load", load);
  options.execute = parse_address(app, "--exec", exec);
  if (basic && (app.count("--type") > 0 || mode != 0 || options.start || options.execute))
    throw UsageError{"--basic stores BASIC programs: no --type, --mode, --load or --exec"};
  if (app.count("--autorun") > 0 && !basic) throw UsageError{"--autorun is for --basic"};
  std::optional<std::uint16_t> autorun_line;
  if (app.count("--autorun") > 0) {
    std::optional<std::uint32_t> line = parse_number(autorun, kBasicLastLineNumber);
    if (!line) throw UsageError{"--autorun '" + autorun + "': a line number is 0 to 65279"};
    autorun_line = static_cast<std::uint16_t>(*line);
  }
  if (app.count("--as") > 0 && paths.size() > 1)
    throw UsageError{"--as names one file; give one FILE"};
  std::vector<PutFile> files;
  for (const std::string& path : paths) {
    // Together with the test above, this means standard input is read at most once: - needs --as,
    // and --as allows a single FILE.
    if (path == kStandardInput && app.count("--as") == 0)
      throw UsageError{"standard input (-) needs --as NAME"};
    // The host file's own name is taken byte for byte; --as is a NAME argument.
    std::string base = host_base_name(path);
    files.push_back({path, app.count("--as") > 0 ? new_file_name(as)
                                                 : new_file_name(base, shown_argument(base))});
  }

  // All files go into one disk in memory, in the order given, so a later file meets the directory
  // and free space as the earlier ones left them. If the third of five fails, the two already
  // stored are not written either.
  return change_image(image, [&](DiskImage& disk) {
    for (const PutFile& file : files) {
      std::optional<std::vector<std::uint8_t>> data = read_host_file(image, file.path);
      if (!data) return kExitFailed;
      if (basic) {
        int status = store_basic_listing(disk, image, file.path, *data, file.name, autorun_line,
                                         replace);
        if (status != kExitOk) return status;
        continue;
      }
      // A ChangeOutcome tests true when it holds an error; success is the empty one.
      if (ChangeOutcome error = store_file(disk, file.name, *data, options)) {
        report_error(image, shown_name(file.name), error->message + "; the image is left as it was");
        return kExitFailed;
      }
    }
    return kExitOk;
  });
}

int run_rm(const CommandArgs& args) {
  CLI::App app("Erases files: the space they held can be stored over; the entries stay for "
               "undelete.",
               "dskutil rm");
  bool force = false;
  std::string image;
  std::vector<std::string> arguments;
  app.add_flag("-f,--force", force, "erase protected files too");
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("NAME", arguments, "the files: * and ? are wildcards, \\xHH any byte")
      ->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  std::vector<std::string> names = parse_name_arguments(arguments);

  return change_image(image, [&](DiskImage& disk) {
    bool ok = true;
    // A refusal does not end the loop, so one run reports every matched file that cannot be
    // erased. With three matches and the second refused, the first and third are erased in memory,
    // but ok is false and the image file keeps all three.
    for (const FileInfo& file : matching_files(disk, image, names, ok)) {
      if (ChangeOutcome error = erase_file(disk, file.index, force)) {
        report_error(image, shown_name(file.name), error->message);
        ok = false;
      }
    }
    if (!ok) report_error(image, "", "nothing is erased");
    return ok ? kExitOk : kExitFailed;
  });
}

int run_mv(const CommandArgs& args) {
  CLI::App app("Renames a file.", "dskutil mv");
  std::string image, old_argument, new_argument;
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("OLD", old_argument, "the file: a name or a pattern matching one file")
      ->required();
  app.add_option("NEW", new_argument, "its new name, at most 10 bytes")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  // OLD may be a pattern, so it skips the checks of new_file_name, while NEW has to pass them
  // before the image is opened.
  std::string old_name = parse_name_argument(old_argument);
  DosName new_name = new_file_name(new_argument);

  return change_image(image, [&](DiskImage& disk) {
    std::vector<FileInfo> files = find_files(disk, old_name);
    // A pattern will do as long as it matches one file, since several files given the same new
    // name could not be told apart by it.
    if (files.size() != 1) {
      report_error(image, shown_argument(old_name),
                   files.empty() ? "no such file"
                                 : "matches " + std::to_string(files.size()) +
                                       " files; mv renames one");
      return kExitFailed;
    }
    if (ChangeOutcome error = rename_file(disk, files[0].index, new_name)) {
      report_error(image, shown_name(new_name), error->message);
      return kExitFailed;
    }
    return kExitOk;
  });
}

int run_attr(const CommandArgs& args) {
  CLI::App app("Sets or clears the hidden and protected flags of files.", "dskutil attr");
  bool hidden = false, visible = false, protect = false, unprotect = false;
  std::string image;
  std::vector<std::string> arguments;
  app.add_flag("--hidden", hidden, "hide the files from the directory listing");
  app.add_flag("--visible", visible, "show them again");
  app.add_flag("--protected", protect, "protect them from being erased");
  app.add_flag("--unprotected", unprotect, "let them be erased");
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("NAME", arguments, "the files: * and ? are wildcards, \\xHH any byte")
      ->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  if ((hidden && visible) || (protect && unprotect))
    throw UsageError{"--hidden and --visible, or --protected and --unprotected, contradict"};
  if (!hidden && !visible && !protect && !unprotect)
    throw UsageError{"nothing to change: give --hidden, --visible, --protected or --unprotected"};
  // Each flag has three states: true sets it, false clears it, none leaves it as it is. With
  // --hidden alone, hide is true and guard is none.
  std::optional<bool> hide = hidden ? std::optional(true) : visible ? std::optional(false)
                                                                    : std::nullopt;
  std::optional<bool> guard = protect ? std::optional(true) : unprotect ? std::optional(false)
                                                                         : std::nullopt;
  std::vector<std::string> names = parse_name_arguments(arguments);

  return change_image(image, [&](DiskImage& disk) {
    bool ok = true;
    // The list is settled before any flag changes, so a name that fails ends the command with the
    // disk untouched.
    std::vector<FileInfo> files = matching_files(disk, image, names, ok);
    if (!ok) return kExitFailed;
    for (const FileInfo& file : files) set_file_flags(disk, file.index, hide, guard);
    return kExitOk;
  });
}

int run_new(const CommandArgs& args) {
  CLI::App app("Creates an empty image; with no options the all-zero image the menu's N makes.",
               "dskutil new");
  bool force = false, samdos = false;
  int tracks = 0;
  std::string label, image;
  app.add_flag("-f,--force", force, "replace a file that exists");
  app.add_flag("--samdos", samdos, "a SAMDOS disk (byte 255 of the first entry 255)");
  app.add_option("--dir-tracks", tracks, "a MasterDos directory of N tracks, 4 to 39")
      ->check(CLI::Range(kBaseDirectoryTracks, kMostMasterDosDirectoryTracks));
  app.add_option("--label", label, "the MasterDos disk label, at most 10 bytes");
  std::string form_option;
  app.add_option("--form", form_option, kFormHelp);
  app.add_option("IMAGE", image, "the image file to create")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  ImageForm form = new_image_form(image, form_option);

  NewDiskOptions options;
  options.samdos = samdos;
  // Tested by count and not by value, so that --dir-tracks 4, which asks for no more than a SAMDOS
  // disk has, is refused with --samdos too.
  if (samdos && (app.count("--dir-tracks") > 0 || app.count("--label") > 0))
    throw UsageError{"a SAMDOS disk has 4 directory tracks and no label"};
  if (app.count("--dir-tracks") > 0) options.directory_tracks = tracks;
  if (app.count("--label") > 0) {
    std::string bytes;
    try {
      bytes = parse_name_argument(label);
    } catch (const UsageError&) {
      throw UsageError{"--label '" + label + "': a label has at most 10 bytes (\\xHH any byte)"};
    }
    options.label = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }

  DiskImage disk;
  if (!allocate_image(disk)) {
    report_error(image, "", "not enough memory for an image");
    return kExitFailed;
  }
  // Besides the fresh image, make_new_disk gets nothing but the options, so its error is treated
  // as a usage error. It runs before claim_new_image, so that refused options leave an existing
  // file alone.
  if (ChangeOutcome error = make_new_disk(disk, options)) throw UsageError{error->message};
  // Declared in this scope so that it lasts until write_new_image has returned; in a narrower one,
  // another command could change the file between the claim and the write.
  ImageLock lock;
  if (!claim_new_image(image, force, lock)) return kExitFailed;
  return write_new_image(image, disk, form);
}

int run_convert(const CommandArgs& args) {
  CLI::App app("Writes an image in another form: OUT in the form its name says, IN in any form.",
               "dskutil convert");
  bool force = false, lossy = false;
  std::string form_option, in, out;
  app.add_flag("-f,--force", force, "replace OUT if it exists");
  app.add_option("--form", form_option, kFormHelp);
  app.add_flag("--lossy", lossy,
               "convert an image with tracks this file system cannot hold, losing what they hold "
               "beyond ten 512-byte sectors");
  app.add_option("IN", in, "the image to read")->required();
  app.add_option("OUT", out, "the image file to write")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  ImageForm form = new_image_form(out, form_option);

  DiskImage disk;
  ImageReader reader;
  std::string error;
  if (!read_image(in, reader, disk, error)) {
    report_error(in, "", error);
    return kExitFailed;
  }
  const std::vector<TrackNumber>& odd = reader.form().odd_tracks;
  if (!odd.empty() && !lossy) {
    report_error(in, "",
                 std::string(odd.size() == 1 ? "track " : "tracks ") + track_list_text(odd) +
                     (odd.size() == 1 ? " is" : " are") +
                     " not ten 512-byte sectors numbered 1 to 10, and would be lost; --lossy "
                     "converts without them");
    return kExitFailed;
  }
  // IN has been read and accepted by now, so an unreadable or refused IN leaves an existing OUT
  // alone even with -f.
  ImageLock lock;
  if (!claim_new_image(out, force, lock)) return kExitFailed;
  return write_new_image(out, disk, form);
}
