// The page's program: the library behind the page, one disk at a time, driven by page.js.
//
// The page hands over a file's bytes and the text arguments (names, each ended by a zero byte)
// through two buffers, calls one of the functions below and reads back a JSON object and, for
// a download or a picture, bytes. Every change is made in memory by the same library functions
// as the commands use, with their refusals and their messages, the messages worded as the
// commands word them (commands/ sources that open no host file and parse no command line).
// Nothing here prints: the page shows what comes back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "commands/ls_text.h"
#include "commands/finding_text.h"
#include "commands/host_names.h"
#include "commands/json_writer.h"
#include "commands/program_listing.h"
#include "commands/map_pictures.h"
#include "commands/name_text.h"
#include "commands/new_names.h"
#include "content/basic_tokeniser.h"
#include "content/basic_tokens.h"
#include "content/png_image.h"
#include "content/screen_pixels.h"
#include "fs/basic_file.h"
#include "fs/chain.h"
#include "fs/check.h"
#include "fs/directory.h"
#include "fs/disk_info.h"
#include "fs/disk_map.h"
#include "fs/file_changes.h"
#include "fs/file_data.h"
#include "fs/file_info.h"
#include "fs/layout.h"
#include "fs/repair.h"
#include "image/disk_image.h"
#include "image/image_forms.h"

#define PAGE_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

// The largest file the page takes in: a zip of many images may be larger than one image's
// 10 MB in its largest form, but what it inflates stays under image/'s 16 MiB bound.
constexpr std::size_t kMostInputBytes = std::size_t{64} << 20;
constexpr int kStatusOk = 0;
constexpr int kStatusFailed = 1;

struct Page {
  std::vector<std::uint8_t> input;  // a file's bytes, handed in
  std::string arguments;            // text arguments, each ended by a zero byte
  std::vector<std::uint8_t> file;   // the file opened last, for its zip members
  std::string file_name;            // its name
  std::string name;                 // the disk's file name, which decides the order of 819200 bytes
  std::unique_ptr<ImageReader> reader;  // the disk's file, to write it back in its form
  ImageForm form;                   // the disk's form (form_of_name's for a new disk)
  DiskImage disk;
  std::unique_ptr<std::uint8_t[]> before;  // the image before a change of several steps
  JsonWriter json;                  // the answer
  std::vector<std::uint8_t> bytes;  // bytes that come with it
};

Page& page() {
  static Page* the_page = new Page;
  return *the_page;
}

// The n-th text argument (from 0); empty when there are fewer.
std::string argument(std::size_t n) {
  const std::string& all = page().arguments;
  std::size_t at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    at = all.find('\0', at);
    if (at == std::string::npos) return {};
    ++at;
  }
  std::size_t end = all.find('\0', at);
  return all.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// "IMAGE: NAME: message" as the commands report it after "dskutil: ", the empty parts left
// out.
std::string error_text(std::string_view image, std::string_view name, std::string_view message) {
  std::string line;
  if (!image.empty()) line.append(image).append(": ");
  if (!name.empty()) line.append(name).append(": ");
  return line.append(message);
}

int answer_error(const std::string& message) {
  Page& p = page();
  p.json.clear();
  p.json.begin_object();
  p.json.member("error", message);
  p.json.end_object();
  return kStatusFailed;
}

int answer_ok(const std::string& text = {}) {
  Page& p = page();
  p.json.clear();
  p.json.begin_object();
  p.json.member("ok", true);
  if (!text.empty()) p.json.member("text", text);
  p.json.end_object();
  return kStatusOk;
}

// A line without its line feed.
std::string line_text(std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

bool has_disk() { return page().disk.loaded; }

// The in-use or erased file in slot `index`, as the listing gives it; none for a slot that
// is no file's.
std::optional<FileInfo> file_at(int index) {
  Page& p = page();
  for (FileInfo& file : list_files(p.disk, true))
    if (file.index == index) return file;
  return std::nullopt;
}


// Opens `file`, named `name`, as the disk, the zip member of that name when given. The disk
// open before stays as it was unless this one opens.
int open_file(const std::vector<std::uint8_t>& file, const std::string& name,
              const std::optional<std::string>& member) {
  Page& p = page();
  auto reader = std::make_unique<ImageReader>();
  if (Status opened = reader->open_bytes(file, name, member); !opened) {
    if (opened.failure().reason_as<ImageReason>() == ImageReason::kSeveralMembers) {
      // A zip of several images: the page offers its members.
      p.json.clear();
      p.json.begin_object();
      p.json.key("members").begin_array();
      for (const std::string& each : reader->members()) p.json.value(each);
      p.json.end_array();
      p.json.key("shown_members").begin_array();
      for (const std::string& each : reader->members()) p.json.value(shown_member(each));
      p.json.end_array();
      p.json.end_object();
      return kStatusOk;
    }
    return answer_error(error_text(name, "", opened.failure().message));
  }
  DiskImage disk;
  if (!allocate_image(disk))
    return answer_error(error_text(name, "", "not enough memory for an image"));
  if (Status read = reader->read_whole(image_bytes(disk)); !read)
    return answer_error(error_text(name, "", read.failure().message));
  disk.loaded = true;
  disk.unsaved = false;
  disk.recognise_bdos = true;
  p.disk = std::move(disk);
  p.name = name;
  p.form = reader->form();
  p.json.clear();
  p.json.begin_object();
  p.json.member("name", p.name);
  p.json.key("warnings").begin_array();
  for (const std::string& warning : reader->warnings())
    p.json.value(error_text(p.name, "", "warning: " + warning));
  p.json.end_array();
  p.json.end_object();
  p.reader = std::move(reader);
  return kStatusOk;
}

// The name a file is stored under, as put gives it: a typed name is a NAME argument, as --as
// takes it; the host file's own name is taken byte for byte but for the escapes get writes.
Result<DosName> put_name(const std::string& given, const std::string& host_name) {
  if (!given.empty()) return new_file_name(given);
  std::string own = disk_name_of_host(host_name);
  if (own.size() > kDosNameSize)
    return fail("'" + shown_argument(host_name) +
                "': a name has at most 10 bytes; name it with Name (one file)");
  return new_file_name(own, shown_argument(host_name));
}

// A change's failure as put, rm, mv and the others report it: the file's name and the reason.
int change_failed(const std::string& name, const std::string& message) {
  return answer_error(error_text(page().name, name, message));
}

}  // namespace

// Room for `size` bytes of a file handed in; null for a file larger than the page takes.
PAGE_EXPORT(page_input) std::uint8_t* page_input(std::size_t size) {
  Page& p = page();
  if (size > kMostInputBytes) return nullptr;
  p.input.assign(size, 0);
  return p.input.data();
}

// Room for the text arguments of the next call.
PAGE_EXPORT(page_arguments) char* page_arguments(std::size_t size) {
  Page& p = page();
  p.arguments.assign(size, '\0');
  return p.arguments.data();
}

PAGE_EXPORT(page_answer) const char* page_answer() { return page().json.text().data(); }
PAGE_EXPORT(page_answer_size) std::size_t page_answer_size() { return page().json.text().size(); }
PAGE_EXPORT(page_bytes) const std::uint8_t* page_bytes() { return page().bytes.data(); }
PAGE_EXPORT(page_bytes_size) std::size_t page_bytes_size() { return page().bytes.size(); }
PAGE_EXPORT(page_most_input) std::size_t page_most_input() { return kMostInputBytes; }

// Opens the file handed in (page_input), named by argument 0, as the disk. A zip of several
// images answers with its members instead; page_open_member opens one of them.
PAGE_EXPORT(page_open) int page_open() {
  Page& p = page();
  p.file = std::move(p.input);
  p.input = {};
  p.file_name = argument(0);
  return open_file(p.file, p.file_name, std::nullopt);
}

// Opens member `which` of the zip that page_open was given last.
PAGE_EXPORT(page_open_member) int page_open_member(int which) {
  Page& p = page();
  ImageReader probe;
  if (Status opened = probe.open_bytes(p.file, p.file_name, std::nullopt);
      opened || probe.members().empty())
    return open_file(p.file, p.file_name, std::nullopt);
  if (which < 0 || static_cast<std::size_t>(which) >= probe.members().size())
    return answer_error(error_text(p.file_name, "", "no such member"));
  return open_file(p.file, p.file_name, probe.members()[static_cast<std::size_t>(which)]);
}

// A new empty disk called argument 0 (its name says its form, as new's does), a SAMDOS disk
// or a MasterDos one of `tracks` directory tracks (0: the all-zero disk) with label argument 1
// (empty: none).
PAGE_EXPORT(page_new) int page_new(int samdos, int tracks) {
  Page& p = page();
  NewDiskOptions options;
  options.samdos = samdos != 0;
  std::string label = argument(1);
  std::string name = argument(0);
  if (options.samdos && (tracks != 0 || !label.empty()))
    return answer_error(error_text(name, "", "a SAMDOS disk has 4 directory tracks and no label"));
  if (tracks != 0) options.directory_tracks = tracks;
  if (!label.empty()) {
    Result<std::string> bytes = parse_name_argument(label);
    if (!bytes)
      return answer_error(error_text(name, "", "--label '" + label +
                                                  "': a label has at most 10 bytes (\\xHH any byte)"));
    options.label = std::vector<std::uint8_t>(bytes->begin(), bytes->end());
  }
  DiskImage disk;
  if (!allocate_image(disk)) return answer_error(error_text(name, "", "not enough memory for an image"));
  if (Status made = make_new_disk(disk, options); !made)
    return answer_error(error_text(name, "", made.failure().message));
  disk.loaded = true;
  disk.unsaved = true;
  disk.recognise_bdos = true;
  p.disk = std::move(disk);
  p.name = name;
  p.reader.reset();
  p.form = form_of_name(name);
  return answer_ok();
}

// The disk as ls --json gives it (with `all`, ls -a's erased entries, each marked recoverable
// where undelete can bring it back), with the slot index of each file for the calls below,
// info --json's figures, and check's findings and lines.
PAGE_EXPORT(page_listing) int page_listing(int all) {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  auto [info, files] = directory_summary(p.disk, all != 0);
  std::vector<int> owners = all != 0 ? sector_owners(p.disk) : std::vector<int>{};
  for (FileInfo& file : files)
    if (file.erased) file.recoverable = !undelete_refusal(p.disk, file.index, owners);
  std::vector<Finding> findings = check_image(p.disk);
  add_odd_track_findings(&p.form, findings);

  JsonWriter& json = p.json;
  json.clear();
  json.begin_object();
  json.key("ls");
  write_ls_json(json, p.name, info, files, all != 0, &p.form);
  json.key("info");
  write_info_json(json, p.name, info, &p.form);
  json.key("indexes").begin_array();
  for (const FileInfo& file : files) json.value(file.index);
  json.end_array();
  DirectoryTree tree = read_directory_tree(p.disk);
  auto path = [&](const Finding& finding) { return finding_path(p.disk, tree, finding); };
  json.key("findings").begin_array();
  for (const Finding& finding : findings) write_finding_json(json, path(finding), finding);
  json.end_array();
  json.key("check_lines").begin_array();
  for (const Finding& finding : findings)
    json.value(line_text(finding_line(p.name, path(finding), finding)));
  json.value(line_text(check_summary_line(p.name, findings)));
  json.end_array();
  json.member("listing", ls_text(info, files, all != 0));
  json.member("info_text", info_text(info, &p.form));
  json.member("unsaved", p.disk.unsaved);
  json.end_object();
  return kStatusOk;
}

// The map as map --svg draws it.
PAGE_EXPORT(page_map) int page_map() {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  std::string svg = map_svg(map_disk(p.disk));
  p.bytes.assign(svg.begin(), svg.end());
  return answer_ok();
}

// A file opened: what it is shown as (kind basic, screen or data) and get's bytes in
// page_bytes; a BASIC program's listing as list gives it, a screen's two frames as pixels.
PAGE_EXPORT(page_file) int page_file(int index) {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  std::optional<FileInfo> file = file_at(index);
  if (!file) return answer_error(error_text(p.name, "", "no such file"));
  std::string shown = shown_name(file->name);
  ChainData read = read_file_chain(p.disk, directory_slot(p.disk, file->index));
  JsonWriter& json = p.json;
  json.clear();
  json.begin_object();
  json.member("name", shown);
  json.member("host_name", safe_host_name(trimmed_name(file->name)));
  json.member("type", file->type);
  json.member("type_name", type_name(file->type));
  if (read.fault) {
    // get's words for a damaged file, and get --salvage's for what it keeps of it: the bytes
    // before the break come back, to be shown and saved as --salvage saves them.
    json.member("error", error_text(p.name, shown,
                                    damaged_file_text(*read.fault, "nothing is copied (--salvage "
                                                                   "copies what can be read)")));
    json.member("salvage", error_text(p.name, shown,
                                      salvaged_file_text(*read.fault, read.data.size(), file->length)));
    json.member("kind", "data");
    json.member("length", read.data.size());
    json.end_object();
    p.bytes = std::move(read.data);
    return kStatusFailed;
  }
  std::optional<std::vector<std::uint8_t>> data = std::move(read.data);
  json.member("length", data->size());
  if (file->type == kTypeBasic || file->type == kForeignBasic) {
    // Either computer's program, as list lists it.
    BasicFileListing listed = list_basic_file(p.disk, *file);
    if (!listed.listing)
      return answer_error(error_text(
          p.name, shown,
          listed.fault ? damaged_file_text(*listed.fault, "nothing is listed")
                       : std::string("the sector chain is damaged; nothing is listed")));
    const ProgramListing& listing = *listed.listing;
    json.member("kind", "basic");
    json.member("listing", listing.text);
    if (listing.stop)
      json.member("listing_error", error_text(p.name, shown, program_listing_stop_text(listing)));
  } else if (is_screen_type(file->type)) {
    Result<Picture> first = draw_screen_file(p.disk, directory_slot(p.disk, file->index),
                                             FlashFrame::kFirst);
    Result<Picture> second = draw_screen_file(p.disk, directory_slot(p.disk, file->index),
                                              FlashFrame::kSecond);
    if (first && second) {
      json.member("kind", "screen");
      json.member("width", first->width);
      json.member("height", first->height);
      json.member("flashes", first->rgb != second->rgb);
      // get's bytes, then the two frames' pixels, three bytes each.
      json.member("pixels_at", data->size());
      data->insert(data->end(), first->rgb.begin(), first->rgb.end());
      data->insert(data->end(), second->rgb.begin(), second->rgb.end());
    } else {
      json.member("kind", "data");
      json.member("screen_error",
                  error_text(p.name, shown, (first ? second : first).failure().message +
                                                "; nothing is written"));
    }
  } else {
    json.member("kind", "data");
  }
  json.end_object();
  p.bytes = std::move(*data);
  return kStatusOk;
}

// A screen file's picture as screen writes it: PNG, the second frame when asked.
PAGE_EXPORT(page_png) int page_png(int index, int second_frame) {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  std::optional<FileInfo> file = file_at(index);
  if (!file) return answer_error(error_text(p.name, "", "no such file"));
  std::string shown = shown_name(file->name);
  Result<Picture> drawn =
      draw_screen_file(p.disk, directory_slot(p.disk, file->index),
                       second_frame != 0 ? FlashFrame::kSecond : FlashFrame::kFirst);
  if (!drawn) return change_failed(shown, drawn.failure().message + "; nothing is written");
  std::optional<std::vector<std::uint8_t>> png = png_bytes(*drawn);
  if (!png) return change_failed(shown, "the PNG picture cannot be made");
  p.bytes = std::move(*png);
  return answer_ok();
}

// Keeps the image as it is, for page_restore: a drop of several files is stored whole or not
// at all, as put stores them.
PAGE_EXPORT(page_keep) int page_keep() {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  if (!p.before) p.before = std::make_unique<std::uint8_t[]>(kImageSize);
  std::copy_n(p.disk.bytes.get(), kImageSize, p.before.get());
  return answer_ok();
}

// Puts back the image page_keep kept, with whether it was unsaved (`unsaved`).
PAGE_EXPORT(page_restore) int page_restore(int unsaved) {
  Page& p = page();
  if (!has_disk() || !p.before) return answer_error("nothing was kept");
  std::copy_n(p.before.get(), kImageSize, p.disk.bytes.get());
  p.disk.unsaved = unsaved != 0;
  return answer_ok();
}

// Stores the bytes handed in as a file named argument 0 (a NAME as put --as takes it; when it
// is empty, the host file's name, argument 1, as put takes it): CODE
// at `start` (or put's 32768 when negative) with execute address `execute` (none when
// negative), or with `basic` the bytes as a BASIC program's text, tokenised as put --basic
// does, autorunning from line `execute` when it is not negative. Argument 1 is the host
// file's name, for the message about a listing's line.
PAGE_EXPORT(page_put) int page_put(int basic, int start, int execute, int replace) {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  std::string given = argument(0);
  std::string host_name = argument(1);
  Result<DosName> name = put_name(given, host_name);
  if (!name) return answer_error(name.failure().message);
  std::vector<std::uint8_t> data = std::move(p.input);
  p.input = {};
  std::string shown = shown_name(*name);
  if (basic != 0) {
    if (execute > kBasicLastLineNumber)
      return answer_error("--autorun '" + std::to_string(execute) + "': a line number is 0 to 65279");
    Result<std::vector<std::uint8_t>> program = tokenise_listing(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!program)
      return answer_error(error_text(host_name + ":" + std::to_string(program.failure().line), "",
                                     program.failure().message));
    BasicStoreOptions options;
    if (execute >= 0) options.autorun = static_cast<std::uint16_t>(execute);
    options.replace = replace != 0;
    if (Status stored = store_basic_program(p.disk, *name, *program, options); !stored)
      return change_failed(shown, stored.failure().message);
    return answer_ok();
  }
  StoreOptions options;
  options.replace = replace != 0;
  for (auto [value, option, field] :
       {std::tuple{start, "--load", &options.start}, std::tuple{execute, "--exec", &options.execute}}) {
    if (value < 0) continue;
    if (static_cast<std::uint32_t>(value) < kLowestAddress ||
        static_cast<std::uint32_t>(value) > kHighestAddress)
      return answer_error(std::string(option) + " '" + std::to_string(value) +
                          "': an address is 16384 to 524287 (decimal or 0x-hex)");
    *field = static_cast<std::uint32_t>(value);
  }
  if (Status stored = store_file(p.disk, *name, data, options); !stored)
    return change_failed(shown, stored.failure().message);
  return answer_ok();
}

// The name page_put would store the file under (arguments as page_put takes them), shown, or
// why it cannot be given: put checks every name before it stores any file.
PAGE_EXPORT(page_put_name) int page_put_name() {
  Result<DosName> name = put_name(argument(0), argument(1));
  if (!name) return answer_error(name.failure().message);
  return answer_ok(shown_name(*name));
}

// Renames the file in slot `index` to argument 0, as mv does.
PAGE_EXPORT(page_rename) int page_rename(int index) {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  std::optional<FileInfo> file = file_at(index);
  if (!file || file->erased) return answer_error(error_text(p.name, "", "no such file"));
  Result<DosName> name = new_file_name(argument(0));
  if (!name) return answer_error(name.failure().message);
  if (Status renamed = rename_file(p.disk, index, *name); !renamed)
    return change_failed(shown_name(*name), renamed.failure().message);
  return answer_ok();
}

// Erases the file in slot `index`, as rm does (a protected one with force, as rm -f).
PAGE_EXPORT(page_erase) int page_erase(int index, int force) {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  std::optional<FileInfo> file = file_at(index);
  if (!file || file->erased) return answer_error(error_text(p.name, "", "no such file"));
  if (Status erased = erase_file(p.disk, index, force != 0); !erased)
    return answer_error(error_text(p.name, shown_name(file->name), erased.failure().message) +
                        "\n" + error_text(p.name, "", "nothing is erased"));
  return answer_ok();
}

// Sets (1) or clears (0) the hidden and protected flags of the file in slot `index`, as attr
// does; a negative value leaves a flag as it is.
PAGE_EXPORT(page_flags) int page_flags(int index, int hidden, int is_protected) {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  std::optional<FileInfo> file = file_at(index);
  if (!file || file->erased) return answer_error(error_text(p.name, "", "no such file"));
  auto flag = [](int value) { return value < 0 ? std::nullopt : std::optional<bool>(value != 0); };
  set_file_flags(p.disk, index, flag(hidden), flag(is_protected));
  return answer_ok();
}

// Brings back the erased entry in slot `index`, as undelete does.
PAGE_EXPORT(page_undelete) int page_undelete(int index) {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  std::optional<FileInfo> file = file_at(index);
  if (!file || !file->erased)
    return answer_error(error_text(p.name, "", "no erased file of that name"));
  std::vector<int> owners = sector_owners(p.disk);
  if (std::optional<Message> reason = undelete_refusal(p.disk, index, owners))
    return answer_error(
        error_text(p.name, shown_name(file->name), "cannot be brought back: " + message_text(*reason)) +
        "\n" + error_text(p.name, "", "nothing was brought back"));
  undelete_file(p.disk, index, owners);
  FileInfo back = file_info(p.disk, index, file->slot);
  return answer_ok(line_start(p.name, back.name) + "brought back: " + type_name(back.type) + ", " +
                   std::to_string(back.length) + " bytes in " + std::to_string(back.sectors) +
                   (back.sectors == 1 ? " sector" : " sectors"));
}

// Mends what check finds where that needs no guess, as repair does: its lines.
PAGE_EXPORT(page_repair) int page_repair() {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  bool unsaved = p.disk.unsaved;
  p.disk.unsaved = false;
  std::string text;
  for (const RepairAction& action : repair_image(p.disk))
    text += line_start(p.name, action.name) + "mended: " + message_text(action.message) + "\n";
  for (const Finding& finding : check_image(p.disk))
    text += line_start(p.name, finding.name) + "left alone: " + severity_name(finding.severity) +
            ": " + message_text(finding.message) + "\n";
  if (!p.disk.unsaved) text += printable_path(p.name) + ": nothing to mend\n";
  p.disk.unsaved = p.disk.unsaved || unsaved;
  if (!text.empty()) text.pop_back();
  return answer_ok(text);
}

// The disk as a file: with `same`, in the form it came in (only its sectors' data new, as a
// change writes it back), otherwise in the form that the name in argument 0 says (its layout
// argument 1 when given, as --form gives it), as convert writes it (refused for a file with odd tracks unless `lossy`, as convert refuses it).
PAGE_EXPORT(page_download) int page_download(int same, int lossy) {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  if (same != 0 && p.reader) {
    Result<std::vector<std::uint8_t>> file = p.reader->encode(image_bytes(p.disk));
    if (!file) return answer_error(error_text(p.name, "", file.failure().message + "; the image is left as it was"));
    p.bytes = std::move(*file);
    return answer_ok(p.name);
  }
  std::string name = same != 0 ? p.name : argument(0);
  const std::vector<TrackNumber>& odd = p.form.odd_tracks;
  if (same == 0 && !odd.empty() && lossy == 0)
    return answer_error(error_text(
        p.name, "",
        std::string(odd.size() == 1 ? "track " : "tracks ") + track_list_text(odd) +
            (odd.size() == 1 ? " is" : " are") +
            " not ten 512-byte sectors numbered 1 to 10, and would be lost; --lossy converts "
            "without them"));
  ImageForm form = form_of_name(name);
  // The layout --form gives, for the one a name cannot say (the older DSK).
  if (std::string layout = argument(1); same == 0 && !layout.empty()) {
    std::optional<ImageLayout> named = layout_named(layout);
    if (!named) return answer_error("--form '" + layout + "': no such layout");
    form.layout = *named;
  }
  p.bytes = encode_new_image(image_bytes(p.disk), form, name);
  return answer_ok(name);
}

// After a download in the disk's own form: the disk is saved.
PAGE_EXPORT(page_saved) void page_saved() { page().disk.unsaved = false; }
