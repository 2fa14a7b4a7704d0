// The page's program: the commands' library behind the page, one disk at a time, driven by
// page.js.
//
// The page hands over a file's bytes and the text arguments (names and the values of its fields,
// each ended by a zero byte) through two buffers, calls one of the functions below and reads
// back a JSON object and, for a download or a picture, bytes. Every action is the command's own
// core (commands/), called with options made from the page's fields, and every word the page
// shows is the report that core gives: nothing is checked or worded here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/shared_words.h"
#include "commands/attr.h"
#include "commands/check.h"
#include "commands/convert.h"
#include "commands/file_sink.h"
#include "commands/get.h"
#include "commands/host_names.h"
#include "commands/info.h"
#include "commands/json_writer.h"
#include "commands/list.h"
#include "commands/ls.h"
#include "commands/map.h"
#include "commands/mv.h"
#include "commands/name_text.h"
#include "commands/new_image.h"
#include "commands/put.h"
#include "commands/repair.h"
#include "commands/report.h"
#include "commands/rm.h"
#include "commands/screen.h"
#include "commands/shared_words.h"
#include "commands/file_choice.h"
#include "commands/undelete.h"
#include "content/screen_pixels.h"
#include "fs/disk_info.h"
#include "fs/disk_kind.h"
#include "fs/file_info.h"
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
  std::vector<PutSource> put_sources;  // the files of the next put, as they were handed in
  std::vector<Result<std::vector<std::uint8_t>>> put_data;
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

// The n-th argument, or none when it is empty: a field left blank.
std::optional<std::string> given(std::size_t n) {
  std::string text = argument(n);
  return text.empty() ? std::nullopt : std::optional(text);
}

// The notices of a report, one line each, as the shell writes them after "dskutil: ".
std::string notices_text(const Report& report) {
  std::string text;
  for (const Notice& notice : report.notices())
    text += (text.empty() ? "" : "\n") + notice_text(notice);
  return text;
}

std::string without_last_line_feed(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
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

// A command's report as the answer: its notices as the error when it did not go, otherwise
// its text.
int answer_report(const Report& report) {
  if (!report.ok()) return answer_error(notices_text(report));
  return answer_ok(without_last_line_feed(report.printed()));
}

// A failure of a request's check, said as its report would say it.
int answer_refusal(const Failure& failure) { return answer_error(failure.message); }

bool has_disk() { return page().disk.loaded; }

// A change made by a core on the disk: kept when its report keeps it, otherwise undone.
template <typename Change>
Report changed(Change change) {
  Page& p = page();
  std::vector<std::uint8_t> before(p.disk.bytes.get(), p.disk.bytes.get() + kImageSize);
  bool unsaved = p.disk.unsaved;
  Report report = change(p.disk);
  if (!report.changes_kept()) {
    std::copy(before.begin(), before.end(), p.disk.bytes.get());
    p.disk.unsaved = unsaved;
  }
  return report;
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
    return answer_error(notice_text({name, "", opened.failure().message}));
  }
  DiskImage disk;
  if (!allocate_image(disk))
    return answer_error(notice_text({name, "", no_memory_for_image_text()}));
  if (Status read = reader->read_whole(image_bytes(disk)); !read)
    return answer_error(notice_text({name, "", read.failure().message}));
  if (Status judged = judge_disk_kind(disk, &reader->form()); !judged)
    return answer_error(notice_text({name, "", judged.failure().message}));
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
    p.json.value(notice_text({p.name, "", "warning: " + warning}));
  p.json.end_array();
  p.json.end_object();
  p.reader = std::move(reader);
  return kStatusOk;
}

ShownImage shown_disk() {
  const Page& p = page();
  return {p.name, p.name, &p.form};
}

// The one file a core gave its sink; none when it gave none.
std::optional<std::vector<std::uint8_t>> the_file(KeptFiles& files) {
  for (KeptFiles::Kept& kept : files.kept)
    if (!kept.is_folder) return std::move(kept.bytes);
  return std::nullopt;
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
    return answer_error(notice_text({p.file_name, "", "no such member"}));
  return open_file(p.file, p.file_name, probe.members()[static_cast<std::size_t>(which)]);
}

// A new empty disk called argument 0 (its name says its form, as new's does), a SAMDOS disk
// or a MasterDos one of `tracks` directory tracks (0: the all-zero disk) with label argument 1
// (empty: none): new's core.
PAGE_EXPORT(page_new) int page_new(int samdos, int tracks) {
  Page& p = page();
  NewOptions options;
  options.path = argument(0);
  options.samdos = samdos != 0;
  // The page's MasterDos disk is one even with 4 tracks and no label.
  options.masterdos = samdos == 0 && tracks != 0;
  if (tracks != 0) options.directory_tracks = tracks;
  options.label = given(1);
  Result<NewRequest> request = new_request(options);
  if (!request) return answer_refusal(request.failure());
  DiskImage disk;
  if (Report made = new_disk(*request, disk); !made.ok()) return answer_report(made);
  disk.loaded = true;
  disk.unsaved = true;
  disk.recognise_bdos = true;
  p.disk = std::move(disk);
  p.name = options.path;
  p.reader.reset();
  p.form = request->form;
  return answer_ok();
}

// The disk as ls --json gives it (with `all`, ls -a's erased entries, each marked recoverable
// where undelete can bring them back), with the slot index of each file for the calls below,
// info --json's figures, check's findings and lines, and the text of ls and info.
PAGE_EXPORT(page_listing) int page_listing(int all) {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  ShownImage image = shown_disk();
  LsOptions ls_json{.all = all != 0, .json = true};
  LsOptions ls_text{.all = all != 0};
  std::string listing_json = command_ls(p.disk, image, ls_json).printed();
  std::string info_json = command_info(p.disk, image, true).printed();
  std::string check_json = command_check(p.disk, image, true).printed();
  std::string check_text = command_check(p.disk, image, false).printed();
  JsonWriter& json = p.json;
  json.clear();
  json.begin_object();
  json.key("ls").raw(without_last_line_feed(listing_json));
  json.key("info").raw(without_last_line_feed(info_json));
  json.key("check").raw(without_last_line_feed(check_json));
  json.key("indexes").begin_array();
  for (const FileInfo& file : directory_summary(p.disk, all != 0).files) json.value(file.index);
  json.end_array();
  json.key("check_lines").begin_array();
  for (std::size_t at = 0, end; (end = check_text.find('\n', at)) != std::string::npos; at = end + 1)
    json.value(std::string_view(check_text).substr(at, end - at));
  json.end_array();
  json.member("listing", command_ls(p.disk, image, ls_text).printed());
  json.member("info_text", command_info(p.disk, image, false).printed());
  json.member("unsaved", p.disk.unsaved);
  json.end_object();
  return kStatusOk;
}

// The map as map --svg draws it.
PAGE_EXPORT(page_map) int page_map() {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  KeptFiles svg;
  Report report = command_map(p.disk, p.name, MapOptions{.svg = true}, &svg);
  if (!report.ok()) return answer_report(report);
  p.bytes = the_file(svg).value_or(std::vector<std::uint8_t>{});
  return answer_ok();
}

// A file opened: what it is shown as (kind basic, screen or data) and get's bytes in
// page_bytes; a BASIC program's listing as list gives it, a screen's two frames as pixels. A
// damaged file answers with get's words, and what get --salvage keeps of it.
PAGE_EXPORT(page_file) int page_file(int index) {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  Report found;
  std::optional<FileInfo> file = file_in_slot(p.disk, p.name, index, false, found);
  if (!file) file = file_in_slot(p.disk, p.name, index, true, found);
  if (!file) return answer_error(notices_text(found));
  std::string shown = shown_name(file->name);
  JsonWriter& json = p.json;
  KeptFiles whole;
  Report got = command_get(p.disk, p.name, GetRequest{.slot = index}, whole);
  std::optional<std::vector<std::uint8_t>> data = the_file(whole);
  json.clear();
  json.begin_object();
  json.member("name", shown);
  json.member("host_name", safe_host_name(trimmed_name(file->name)));
  json.member("type", file->type);
  json.member("type_name", type_name(file->type));
  if (!got.ok() || !data) {
    KeptFiles salvaged;
    Report salvage = command_get(p.disk, p.name, GetRequest{.salvage = true, .slot = index}, salvaged);
    p.bytes = the_file(salvaged).value_or(std::vector<std::uint8_t>{});
    json.member("error", notices_text(got));
    json.member("salvage", notices_text(salvage));
    json.member("kind", "data");
    json.member("length", p.bytes.size());
    json.end_object();
    return kStatusFailed;
  }
  json.member("length", data->size());
  if (file->type == kTypeBasic || file->type == kForeignBasic) {
    Report listed = command_list(p.disk, p.name, ListRequest{.slot = index});
    json.member("kind", "basic");
    json.member("listing", listed.printed());
    if (!listed.ok()) json.member("listing_error", notices_text(listed));
  } else if (is_screen_type(file->type)) {
    Result<Picture> first = draw_screen_file(p.disk, directory_slot(p.disk, index), FlashFrame::kFirst);
    Result<Picture> second = draw_screen_file(p.disk, directory_slot(p.disk, index), FlashFrame::kSecond);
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
      // What screen says of the file.
      KeptFiles none;
      json.member("kind", "data");
      json.member("screen_error",
                  notices_text(command_screen(p.disk, p.name, ScreenRequest{.slot = index}, none)));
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
  KeptFiles picture;
  Report drawn = command_screen(p.disk, p.name,
                        ScreenRequest{.second_frame = second_frame != 0, .one_file = true, .slot = index},
                        picture);
  if (!drawn.ok()) return answer_report(drawn);
  p.bytes = the_file(picture).value_or(std::vector<std::uint8_t>{});
  return answer_ok();
}

// A file for the next page_put: the bytes handed in, the host file's name in argument 0. The
// host file's own name names it unless page_put is given a name.
PAGE_EXPORT(page_put_file) int page_put_file() {
  Page& p = page();
  p.put_sources.push_back({argument(0), std::nullopt});
  p.put_data.emplace_back(std::move(p.input));
  p.input = {};
  return answer_ok();
}

// A host file that the page could not read, for the next page_put, which names it: named in
// argument 0, too large for the page when argument 1 is empty, otherwise unreadable for the
// reason argument 1 gives.
PAGE_EXPORT(page_put_unread) int page_put_unread() {
  Page& p = page();
  p.put_sources.push_back({argument(0), std::nullopt});
  std::string why = argument(1);
  p.put_data.emplace_back(fail(why.empty() ? too_large_for_any_disk_text() : cannot_read_text(why)));
  return answer_ok();
}

// Stores the files page_put_file gave, as put stores host files: argument 0 the name (for one
// file; empty: the host file's own), 1 the autorun line, 2 the start address, 3 the execute
// address, 4 the directory, each as typed (empty: not given); `basic` stores BASIC listings,
// `replace` replaces files of the same name. All are stored or none.
PAGE_EXPORT(page_put) int page_put(int basic, int replace) {
  Page& p = page();
  std::vector<PutSource> sources = std::move(p.put_sources);
  std::vector<Result<std::vector<std::uint8_t>>> data = std::move(p.put_data);
  p.put_sources.clear();
  p.put_data.clear();
  if (!has_disk()) return answer_error("no disk is open");
  PutOptions options;
  options.files = std::move(sources);
  options.as = given(0);
  options.basic = basic != 0;
  options.autorun = given(1);
  options.load = given(2);
  options.exec = given(3);
  options.dir = given(4);
  options.replace = replace != 0;
  options.called.rename = "name it with Name (one file)";
  options.called.unprotect = "clearing its protected flag";
  Result<PutRequest> request = put_request(options);
  if (!request) return answer_refusal(request.failure());
  return answer_report(changed([&](DiskImage& disk) { return command_put(disk, p.name, *request, data); }));
}

// Renames the file in slot `index` to argument 0, as mv does.
PAGE_EXPORT(page_rename) int page_rename(int index) {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  Result<MvRequest> request = mv_request(MvOptions{.new_name = argument(0), .slot = index});
  if (!request) return answer_refusal(request.failure());
  return answer_report(changed([&](DiskImage& disk) { return command_mv(disk, p.name, *request); }));
}

// Erases the file in slot `index`, as rm does (a protected one with force, as rm -f).
PAGE_EXPORT(page_erase) int page_erase(int index, int force) {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  Result<RmRequest> request = rm_request(RmOptions{.force = force != 0, .slot = index});
  if (!request) return answer_refusal(request.failure());
  return answer_report(changed([&](DiskImage& disk) { return command_rm(disk, p.name, *request); }));
}

// Sets (1) or clears (0) the hidden and protected flags of the file in slot `index`, as attr
// does; a negative value leaves a flag as it is.
PAGE_EXPORT(page_flags) int page_flags(int index, int hidden, int is_protected) {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  AttrOptions options{.slot = index,
                      .hidden = hidden > 0,
                      .visible = hidden == 0,
                      .is_protected = is_protected > 0,
                      .unprotected = is_protected == 0};
  Result<AttrRequest> request = attr_request(options);
  if (!request) return answer_refusal(request.failure());
  return answer_report(changed([&](DiskImage& disk) { return command_attr(disk, p.name, *request); }));
}

// Brings back the erased entry in slot `index`, as undelete does.
PAGE_EXPORT(page_undelete) int page_undelete(int index) {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  Result<UndeleteRequest> request = undelete_request(UndeleteOptions{.slot = index});
  if (!request) return answer_refusal(request.failure());
  return answer_report(changed([&](DiskImage& disk) { return command_undelete(disk, p.name, *request); }));
}

// Mends what check finds where that needs no guess, as repair does: its lines.
PAGE_EXPORT(page_repair) int page_repair() {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  Report report = changed([&](DiskImage& disk) { return command_repair(disk, p.name); });
  // What is left alone is part of its lines: repair's outcome says only whether any is.
  return answer_ok(without_last_line_feed(report.printed()));
}

// The disk as a file: with `same`, in the form it came in (only its sectors' data new, as a
// change writes it back), otherwise as convert writes it to the name in argument 0 (in the
// layout argument 1 names, as --form gives it; refused for a file with odd tracks unless
// `lossy`).
PAGE_EXPORT(page_download) int page_download(int same, int lossy) {
  Page& p = page();
  if (!has_disk()) return answer_error("no disk is open");
  if (same != 0 && p.reader) {
    Result<std::vector<std::uint8_t>> file = p.reader->encode(image_bytes(p.disk));
    if (!file)
      return answer_error(
          notice_text({p.name, "", left_as_it_was_text(file.failure().message)}));
    p.bytes = std::move(*file);
    return answer_ok(p.name);
  }
  ConvertOptions options{.out = same != 0 ? p.name : argument(0),
                         .form = same != 0 ? "" : argument(1),
                         .lossy = lossy != 0};
  Result<ConvertRequest> request = convert_request(options);
  if (!request) return answer_refusal(request.failure());
  std::vector<std::uint8_t> file;
  Report converted = command_convert(p.disk, p.name, p.form, *request, file);
  if (!converted.ok()) return answer_report(converted);
  p.bytes = std::move(file);
  return answer_ok(options.out);
}

// After a download in the disk's own form: the disk is saved.
PAGE_EXPORT(page_saved) void page_saved() { page().disk.unsaved = false; }
