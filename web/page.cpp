// The page's program: the commands' library behind the page, two disks at once (one a pane),
// driven by page.js.
//
// The page hands over a file's bytes and the text arguments (names and the values of its fields,
// each ended by a zero byte) through two buffers, calls one of the functions below and reads
// back a JSON object and, for a download or a picture, bytes. Every action is the command's own
// core (commands/), called with options made from the page's fields, and every word the page
// shows is the report that core gives: nothing is checked or worded here. Each call names the
// pane it works on first.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/attr.h"
#include "commands/check.h"
#include "commands/convert.h"
#include "commands/cp.h"
#include "commands/file_choice.h"
#include "commands/file_sink.h"
#include "commands/folder_source.h"
#include "commands/get.h"
#include "commands/host_names.h"
#include "commands/info.h"
#include "commands/json_writer.h"
#include "commands/label.h"
#include "commands/list.h"
#include "commands/ls.h"
#include "commands/map.h"
#include "commands/mkdir.h"
#include "commands/mv.h"
#include "commands/name_text.h"
#include "commands/new_image.h"
#include "commands/pack.h"
#include "commands/put.h"
#include "commands/repair.h"
#include "commands/report.h"
#include "commands/rm.h"
#include "commands/rmdir.h"
#include "commands/screen.h"
#include "commands/shared_words.h"
#include "commands/undelete.h"
#include "commands/unpack.h"
#include "content/screen_pixels.h"
#include "fs/disk_info.h"
#include "fs/disk_kind.h"
#include "fs/file_info.h"
#include "image/container_zip.h"
#include "image/disk_image.h"
#include "image/image_forms.h"
#include "web/page_files.h"

#define PAGE_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

// The largest file the page takes in: a zip of many images may be larger than one image's
// 10 MB in its largest form, but what it inflates stays under image/'s 16 MiB bound.
constexpr std::size_t kMostInputBytes = std::size_t{64} << 20;
constexpr int kStatusOk = 0;
constexpr int kStatusFailed = 1;
constexpr int kPanes = 2;

// One disk of the page, in a pane.
struct Pane {
  std::vector<std::uint8_t> file;  // the file opened last, for its zip members
  std::string file_name;           // its name
  std::string name;                // the disk's file name, which decides the order of 819200 bytes
  std::string label;               // as notices name it: NAME, or NAME:MEMBER for a zip's member
  std::unique_ptr<ImageReader> reader;  // the disk's file, to write it back in its form
  ImageForm form;                  // the disk's form (form_of_name's for a new disk)
  DiskImage disk;
};

struct Page {
  std::vector<std::uint8_t> input;  // a file's bytes, handed in
  std::string arguments;            // text arguments, each ended by a zero byte
  std::array<Pane, kPanes> panes;
  std::vector<PutSource> put_sources;  // the files of the next put, as they were handed in
  std::vector<Result<std::vector<std::uint8_t>>> put_data;
  HandedFolder folder{"folder"};    // the files of the next pack, as they were handed in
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

// The arguments from the n-th on, each one a value.
std::vector<std::string> arguments_from(std::size_t n) {
  std::vector<std::string> values;
  const std::string& all = page().arguments;
  std::size_t count = static_cast<std::size_t>(std::count(all.begin(), all.end(), '\0'));
  for (std::size_t i = n; i < count; ++i) values.push_back(argument(i));
  return values;
}

// The n-th argument as a count (0 for anything else).
std::uint64_t number_argument(std::size_t n) {
  std::string text = argument(n);
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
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

int answer_notes(const Report& report);

// A command's report as the answer: its notices as the error when it did not go, otherwise
// its text, and the notes that came with it.
int answer_report(const Report& report) {
  if (!report.ok()) return answer_error(notices_text(report));
  return answer_notes(report);
}

// A report whose files were given all the same (a salvage, a download of what could be read):
// its notices as notes, and its text.
int answer_notes(const Report& report) {
  Page& p = page();
  p.json.clear();
  p.json.begin_object();
  p.json.member("ok", true);
  if (std::string text = without_last_line_feed(report.printed()); !text.empty())
    p.json.member("text", text);
  if (std::string notes = notices_text(report); !notes.empty()) p.json.member("notes", notes);
  p.json.end_object();
  return kStatusOk;
}

// A failure of a request's check, said as its report would say it.
int answer_refusal(const Failure& failure) { return answer_error(failure.message); }

// The pane a call names; none for a number that names no pane.
Pane* pane_at(int which) {
  if (which < 0 || which >= kPanes) return nullptr;
  return &page().panes[static_cast<std::size_t>(which)];
}

// The pane a call names when it holds a disk.
Pane* disk_pane(int which) {
  Pane* pane = pane_at(which);
  return pane != nullptr && pane->disk.loaded ? pane : nullptr;
}

int no_disk() { return answer_error("no disk is open"); }

// A change made by a core on a pane's disk: kept when its report keeps it, otherwise undone.
template <typename Change>
Report changed(Pane& pane, Change change) {
  std::vector<std::uint8_t> before(pane.disk.bytes.get(), pane.disk.bytes.get() + kImageSize);
  bool unsaved = pane.disk.unsaved;
  Report report = change(pane.disk);
  if (!report.changes_kept()) {
    std::copy(before.begin(), before.end(), pane.disk.bytes.get());
    pane.disk.unsaved = unsaved;
  }
  return report;
}

// The members of a zip of several images, as the answer that offers them.
int answer_members(const ImageReader& reader) {
  Page& p = page();
  p.json.clear();
  p.json.begin_object();
  p.json.key("members").begin_array();
  for (const std::string& each : reader.members()) p.json.value(each);
  p.json.end_array();
  p.json.key("shown_members").begin_array();
  for (const std::string& each : reader.members()) p.json.value(shown_member(each));
  p.json.end_array();
  p.json.end_object();
  return kStatusOk;
}

// Opens `file`, named `name`, as the pane's disk, the zip member of that name when given. The
// disk open before stays as it was unless this one opens.
int open_file(Pane& pane, const std::string& name, const std::optional<std::string>& member) {
  Page& p = page();
  auto reader = std::make_unique<ImageReader>();
  if (Status opened = reader->open_bytes(pane.file, name, member); !opened) {
    if (opened.failure().reason_as<ImageReason>() == ImageReason::kSeveralMembers)
      return answer_members(*reader);  // the page offers them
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
  pane.disk = std::move(disk);
  pane.name = name;
  pane.form = reader->form();
  pane.label = member ? name + ":" + shown_member(*member) : name;
  p.json.clear();
  p.json.begin_object();
  p.json.member("name", pane.name);
  p.json.member("label", pane.label);
  p.json.key("warnings").begin_array();
  for (const std::string& warning : reader->warnings())
    p.json.value(notice_text({pane.label, "", "warning: " + warning}));
  p.json.end_array();
  p.json.end_object();
  pane.reader = std::move(reader);
  return kStatusOk;
}

ShownImage shown_disk(const Pane& pane) { return {pane.name, pane.label, &pane.form}; }

// The one file a core gave its sink; none when it gave none.
std::optional<std::vector<std::uint8_t>> the_file(KeptFiles& files) {
  for (KeptFiles::Kept& kept : files.kept)
    if (!kept.is_folder) return std::move(kept.bytes);
  return std::nullopt;
}

// The page's names of the fields put's messages name.
PutFieldNames put_field_names() {
  PutFieldNames called;
  called.as = "Name";
  called.basic = "BASIC";
  called.autorun = "Autorun line";
  called.type = "Type";
  called.mode = "Mode";
  called.load = "Start";
  called.exec = "Execute";
  called.date = "Date";
  called.dir = "the current directory";
  called.rename = "name it with Name (one file)";
  called.unprotect = "clearing its protected flag";
  return called;
}

// The selected files' paths as NAME arguments, from argument `first` on; a file by its slot
// when only one is given as a number.
std::vector<std::string> chosen_names(std::size_t first) { return arguments_from(first); }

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
// The largest host file that any disk could hold: one larger is refused without being read.
PAGE_EXPORT(page_most_file) std::size_t page_most_file() { return kImageSize; }

// A host file the page could not read (argument 0 its name, 1 the browser's reason), said as
// the commands say it.
PAGE_EXPORT(page_unread) int page_unread() {
  return answer_error(notice_text({argument(0), "", cannot_read_text(argument(1))}));
}

// Opens the file handed in (page_input), named by argument 0, as the pane's disk. A zip of
// several images answers with its members instead; page_open_member opens one of them.
PAGE_EXPORT(page_open) int page_open(int which) {
  Page& p = page();
  Pane* pane = pane_at(which);
  if (pane == nullptr) return no_disk();
  std::vector<std::uint8_t> before = std::move(pane->file);
  std::string before_name = pane->file_name;
  pane->file = std::move(p.input);
  p.input = {};
  pane->file_name = argument(0);
  int status = open_file(*pane, pane->file_name, std::nullopt);
  if (status != kStatusOk && pane->disk.loaded) {
    // The disk open before stays, and with it the file its members come from.
    pane->file = std::move(before);
    pane->file_name = before_name;
  }
  return status;
}

// Opens member `which` of the zip that page_open was given last for the pane.
PAGE_EXPORT(page_open_member) int page_open_member(int pane_number, int which) {
  Pane* pane = pane_at(pane_number);
  if (pane == nullptr) return no_disk();
  ImageReader probe;
  if (Status opened = probe.open_bytes(pane->file, pane->file_name, std::nullopt);
      opened || probe.members().empty())
    return open_file(*pane, pane->file_name, std::nullopt);
  if (which < 0 || static_cast<std::size_t>(which) >= probe.members().size())
    return answer_error(notice_text({pane->file_name, "", "no such member"}));
  return open_file(*pane, pane->file_name, probe.members()[static_cast<std::size_t>(which)]);
}

// A new empty disk called argument 0 (its name says its form, as new's does), a SAMDOS disk
// or a MasterDos one of `tracks` directory tracks (0: the all-zero disk) with label argument 1
// (empty: none): new's core.
PAGE_EXPORT(page_new) int page_new(int which, int samdos, int tracks) {
  Pane* pane = pane_at(which);
  if (pane == nullptr) return no_disk();
  NewOptions options;
  options.path = argument(0);
  options.samdos = samdos != 0;
  // The page's MasterDos disk is one even with 4 tracks and no label.
  options.masterdos = samdos == 0 && tracks != 0;
  if (tracks != 0) options.directory_tracks = tracks;
  options.label = given(1);
  options.called.label = "Label";
  Result<NewRequest> request = new_request(options);
  if (!request) return answer_refusal(request.failure());
  DiskImage disk;
  if (Report made = new_disk(*request, disk); !made.ok()) return answer_report(made);
  disk.loaded = true;
  disk.unsaved = true;
  disk.recognise_bdos = true;
  pane->disk = std::move(disk);
  pane->name = options.path;
  pane->label = options.path;
  pane->file.clear();
  pane->file_name = options.path;
  pane->reader.reset();
  pane->form = request->form;
  return answer_ok();
}

// The pane's disk as ls --json gives it (with `all`, ls -a's erased entries, each marked
// recoverable where undelete can bring them back), with the slot index of each file for the
// calls below, info --json's figures, check's findings and lines, and the text of ls and info.
PAGE_EXPORT(page_listing) int page_listing(int which, int all) {
  Page& p = page();
  Pane* pane = disk_pane(which);
  if (pane == nullptr) return no_disk();
  ShownImage image = shown_disk(*pane);
  LsOptions ls_json{.all = all != 0, .json = true};
  LsOptions ls_text{.all = all != 0};
  std::string listing_json = command_ls(pane->disk, image, ls_json).printed();
  std::string info_json = command_info(pane->disk, image, true).printed();
  std::string check_json = command_check(pane->disk, image, true).printed();
  std::string check_text = command_check(pane->disk, image, false).printed();
  JsonWriter& json = p.json;
  json.clear();
  json.begin_object();
  json.member("label", pane->label);
  json.key("ls").raw(without_last_line_feed(listing_json));
  json.key("info").raw(without_last_line_feed(info_json));
  json.key("check").raw(without_last_line_feed(check_json));
  json.key("indexes").begin_array();
  for (const FileInfo& file : directory_summary(pane->disk, all != 0).files) json.value(file.index);
  json.end_array();
  json.key("check_lines").begin_array();
  for (std::size_t at = 0, end; (end = check_text.find('\n', at)) != std::string::npos; at = end + 1)
    json.value(std::string_view(check_text).substr(at, end - at));
  json.end_array();
  json.member("listing", command_ls(pane->disk, image, ls_text).printed());
  json.member("info_text", command_info(pane->disk, image, false).printed());
  json.member("unsaved", pane->disk.unsaved);
  json.end_object();
  return kStatusOk;
}

// The map as map --svg draws it.
PAGE_EXPORT(page_map) int page_map(int which) {
  Page& p = page();
  Pane* pane = disk_pane(which);
  if (pane == nullptr) return no_disk();
  KeptFiles svg;
  Report report = command_map(pane->disk, pane->label, MapOptions{.svg = true}, &svg);
  if (!report.ok()) return answer_report(report);
  p.bytes = the_file(svg).value_or(std::vector<std::uint8_t>{});
  return answer_ok();
}

// A file opened: what it is shown as (kind basic, screen or data) and get's bytes in
// page_bytes; a BASIC program's listing as list gives it, a screen's two frames as pixels. A
// damaged file answers with get's words, and what get --salvage keeps of it.
PAGE_EXPORT(page_file) int page_file(int which, int index) {
  Page& p = page();
  Pane* pane = disk_pane(which);
  if (pane == nullptr) return no_disk();
  const std::string& image = pane->label;
  Report found;
  std::optional<FileInfo> file = file_in_slot(pane->disk, image, index, false, found);
  if (!file) file = file_in_slot(pane->disk, image, index, true, found);
  if (!file) return answer_error(notices_text(found));
  std::string shown = shown_name(file->name);
  JsonWriter& json = p.json;
  KeptFiles whole;
  Report got = command_get(pane->disk, image, GetRequest{.slot = index}, whole);
  std::optional<std::vector<std::uint8_t>> data = the_file(whole);
  json.clear();
  json.begin_object();
  json.member("name", shown);
  json.member("host_name", safe_host_name(trimmed_name(file->name)));
  json.member("type", file->type);
  json.member("type_name", type_name(file->type));
  if (!got.ok() || !data) {
    KeptFiles salvaged;
    Report salvage = command_get(pane->disk, image, GetRequest{.salvage = true, .slot = index}, salvaged);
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
    Report listed = command_list(pane->disk, image, ListRequest{.slot = index});
    json.member("kind", "basic");
    json.member("listing", listed.printed());
    if (!listed.ok()) json.member("listing_error", notices_text(listed));
    else if (!listed.notices().empty()) json.member("listing_note", notices_text(listed));
  } else if (is_screen_type(file->type)) {
    EntryView entry = directory_slot(pane->disk, index);
    Result<Picture> first = draw_screen_file(pane->disk, entry, FlashFrame::kFirst);
    Result<Picture> second = draw_screen_file(pane->disk, entry, FlashFrame::kSecond);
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
                  notices_text(command_screen(pane->disk, image, ScreenRequest{.slot = index}, none)));
    }
  } else {
    json.member("kind", "data");
  }
  json.end_object();
  p.bytes = std::move(*data);
  return kStatusOk;
}

// A screen file's picture as screen writes it: PNG, the second frame when asked.
PAGE_EXPORT(page_png) int page_png(int which, int index, int second_frame) {
  Page& p = page();
  Pane* pane = disk_pane(which);
  if (pane == nullptr) return no_disk();
  KeptFiles picture;
  Report drawn = command_screen(pane->disk, pane->label,
                        ScreenRequest{.second_frame = second_frame != 0, .one_file = true, .slot = index},
                        picture);
  if (!drawn.ok()) return answer_report(drawn);
  p.bytes = the_file(picture).value_or(std::vector<std::uint8_t>{});
  return answer_ok();
}

// The files the arguments from 0 on name (their paths as NAME arguments), as get copies them
// out, in one zip: each directory as a folder with its tree, each file at its host name.
PAGE_EXPORT(page_get_zip) int page_get_zip(int which, int salvage) {
  Page& p = page();
  Pane* pane = disk_pane(which);
  if (pane == nullptr) return no_disk();
  Result<GetRequest> request = get_request(GetOptions{.names = chosen_names(0), .salvage = salvage != 0});
  if (!request) return answer_refusal(request.failure());
  ZipOfFiles zip;
  Report got = command_get(pane->disk, pane->label, *request, zip);
  if (!got.ok() && zip.file_count() == 0) return answer_report(got);
  p.bytes = zip.finished();
  return answer_notes(got);
}

// The disk's files as unpack writes them to a folder, in one zip: the folder named argument 0,
// with every file and manifest.json, which pack makes the disk from again.
PAGE_EXPORT(page_unpack) int page_unpack(int which, int salvage) {
  Page& p = page();
  Pane* pane = disk_pane(which);
  if (pane == nullptr) return no_disk();
  Report report;
  std::optional<Archive> archive =
      unpack_archive(pane->disk, pane->label, UnpackOptions{.salvage = salvage != 0}, report);
  if (!archive) return answer_report(report);
  ZipOfFiles zip(argument(0));
  report.absorb(command_unpack(pane->disk, pane->label, *archive, zip));
  if (!report.ok() && zip.file_count() == 0) return answer_report(report);
  p.bytes = zip.finished();
  return answer_notes(report);
}

// A file for the next put: the bytes handed in, the host file's name in argument 0. The
// host file's own name names it unless page_put is given a name.
PAGE_EXPORT(page_put_file) int page_put_file() {
  Page& p = page();
  p.put_sources.push_back({argument(0), std::nullopt});
  p.put_data.emplace_back(std::move(p.input));
  p.input = {};
  return answer_ok();
}

// A host file that the page did not read, for the next page_put, which names it: named in
// argument 0, larger than any disk when argument 1 is empty, otherwise unreadable for the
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
// address, 4 the directory, 5 the type, 6 the screen mode, 7 the date, each as typed (empty:
// not given), and 8 the page's clock (YYYY-MM-DDTHH:MM) for a date of "now"; `basic` stores
// BASIC listings, `replace` replaces files of the same name. All are stored or none.
PAGE_EXPORT(page_put) int page_put(int which, int basic, int replace) {
  Page& p = page();
  std::vector<PutSource> sources = std::move(p.put_sources);
  std::vector<Result<std::vector<std::uint8_t>>> data = std::move(p.put_data);
  p.put_sources.clear();
  p.put_data.clear();
  Pane* pane = disk_pane(which);
  if (pane == nullptr) return no_disk();
  PutOptions options;
  options.files = std::move(sources);
  options.as = given(0);
  options.basic = basic != 0;
  options.autorun = given(1);
  options.load = given(2);
  options.exec = given(3);
  options.dir = given(4);
  options.type = given(5);
  options.mode = given(6);
  options.date = given(7);
  options.now = clock_date(argument(8));
  options.replace = replace != 0;
  options.called = put_field_names();
  Result<PutRequest> request = put_request(options);
  if (!request) return answer_refusal(request.failure());
  return answer_report(changed(*pane, [&](DiskImage& disk) { return command_put(disk, pane->label, *request, data); }));
}

// Renames the file in slot `index` to argument 0, as mv does.
PAGE_EXPORT(page_rename) int page_rename(int which, int index) {
  Pane* pane = disk_pane(which);
  if (pane == nullptr) return no_disk();
  Result<MvRequest> request = mv_request(MvOptions{.new_name = argument(0), .slot = index});
  if (!request) return answer_refusal(request.failure());
  return answer_report(changed(*pane, [&](DiskImage& disk) { return command_mv(disk, pane->label, *request); }));
}

// Erases the file in slot `index` (or, with a negative index, the files the arguments name),
// as rm does (protected ones with force, as rm -f).
PAGE_EXPORT(page_erase) int page_erase(int which, int index, int force) {
  Pane* pane = disk_pane(which);
  if (pane == nullptr) return no_disk();
  RmOptions options{.force = force != 0};
  if (index >= 0) options.slot = index;
  else options.names = chosen_names(0);
  Result<RmRequest> request = rm_request(options);
  if (!request) return answer_refusal(request.failure());
  return answer_report(changed(*pane, [&](DiskImage& disk) { return command_rm(disk, pane->label, *request); }));
}

// Sets (1) or clears (0) the hidden and protected flags of the file in slot `index` (or, with a
// negative index, of the files the arguments name), as attr does; a negative value leaves a
// flag as it is.
PAGE_EXPORT(page_flags) int page_flags(int which, int index, int hidden, int is_protected) {
  Pane* pane = disk_pane(which);
  if (pane == nullptr) return no_disk();
  AttrOptions options{.hidden = hidden > 0,
                      .visible = hidden == 0,
                      .is_protected = is_protected > 0,
                      .unprotected = is_protected == 0};
  if (index >= 0) options.slot = index;
  else options.names = chosen_names(0);
  options.called = {.hidden = "hidden", .visible = "not hidden", .is_protected = "protected",
                    .unprotected = "not protected"};
  Result<AttrRequest> request = attr_request(options);
  if (!request) return answer_refusal(request.failure());
  return answer_report(changed(*pane, [&](DiskImage& disk) { return command_attr(disk, pane->label, *request); }));
}

// Brings back the erased entry in slot `index`, as undelete does.
PAGE_EXPORT(page_undelete) int page_undelete(int which, int index) {
  Pane* pane = disk_pane(which);
  if (pane == nullptr) return no_disk();
  Result<UndeleteRequest> request = undelete_request(UndeleteOptions{.slot = index});
  if (!request) return answer_refusal(request.failure());
  return answer_report(changed(*pane, [&](DiskImage& disk) { return command_undelete(disk, pane->label, *request); }));
}

// Makes the directory argument 0 names (DIR, or DIR/NAME inside another), as mkdir does.
PAGE_EXPORT(page_mkdir) int page_mkdir(int which) {
  Pane* pane = disk_pane(which);
  if (pane == nullptr) return no_disk();
  Result<MkdirRequest> request = mkdir_request(MkdirOptions{.path = argument(0)});
  if (!request) return answer_refusal(request.failure());
  return answer_report(changed(*pane, [&](DiskImage& disk) { return command_mkdir(disk, pane->label, *request); }));
}

// Removes the empty directory in slot `index`, as rmdir does (a protected one with force).
PAGE_EXPORT(page_rmdir) int page_rmdir(int which, int index, int force) {
  Pane* pane = disk_pane(which);
  if (pane == nullptr) return no_disk();
  Result<RmdirRequest> request = rmdir_request(RmdirOptions{.slot = index, .force = force != 0});
  if (!request) return answer_refusal(request.failure());
  return answer_report(changed(*pane, [&](DiskImage& disk) { return command_rmdir(disk, pane->label, *request); }));
}

// Sets the disk's label to argument 0, or clears it with `clear`, as label does.
PAGE_EXPORT(page_label) int page_label(int which, int clear) {
  Pane* pane = disk_pane(which);
  if (pane == nullptr) return no_disk();
  LabelOptions options{.label = clear != 0 ? std::nullopt : std::optional(argument(0)),
                       .clear = clear != 0,
                       .called = {.label = "Label", .clear = "Clear the label"}};
  Result<LabelRequest> request = label_request(options);
  if (!request) return answer_refusal(request.failure());
  return answer_report(changed(*pane, [&](DiskImage& disk) { return command_label(disk, pane->label, *request); }));
}

// Copies the files the arguments from 1 on name (paths as NAME arguments) from pane `from`
// into the directory argument 0 names (empty: the top) of pane `to`, as cp copies them from
// one image to another; with `replace`, a file of the same name there is replaced, as cp -f.
PAGE_EXPORT(page_cp) int page_cp(int from, int to, int replace) {
  Pane* source = disk_pane(from);
  Pane* destination = disk_pane(to);
  if (source == nullptr || destination == nullptr || source == destination) return no_disk();
  CpOptions options{.names = chosen_names(1),
                    .dir = argument(0),
                    .force = replace != 0,
                    .destination = destination->label,
                    .destination_exists = true,
                    .called = {.dir = "the other pane's directory",
                               .force = "Replace",
                               .unprotect = "clearing its protected flag"}};
  Result<CpRequest> request = cp_request(options);
  if (!request) return answer_refusal(request.failure());
  return answer_report(changed(*destination, [&](DiskImage& disk) {
    return command_cp(source->disk, source->label, disk, destination->label, *request);
  }));
}

// A host file of the folder the next page_pack makes a disk from: the bytes handed in, at the
// path argument 0 gives ('/' between folders). With `unread`, a file not read: larger than any
// disk when argument 1 is empty, otherwise unreadable for the reason argument 1 gives.
PAGE_EXPORT(page_pack_file) int page_pack_file(int unread) {
  Page& p = page();
  if (unread != 0) p.folder.add_unread(argument(0), argument(1), number_argument(2));
  else p.folder.add_file(argument(0), std::move(p.input));
  p.input = {};
  return answer_ok();
}

// The files of a zip handed in (page_input), named argument 1, as the folder of the next
// page_pack: a zip that unpack made, or any zip of a folder's files.
PAGE_EXPORT(page_pack_zip) int page_pack_zip() {
  Page& p = page();
  std::vector<std::uint8_t> bytes = std::move(p.input);
  p.input = {};
  p.folder = HandedFolder(argument(1));
  if (Status read = p.folder.add_zip(std::move(bytes)); !read)
    return answer_error(notice_text({argument(1), "", read.failure().message}));
  return answer_ok();
}

// Makes a new disk, its file named argument 0, from the folder handed over (page_pack_file or
// page_pack_zip), as pack makes one, and opens it in the pane; the folder is let go of.
PAGE_EXPORT(page_pack) int page_pack(int which) {
  Page& p = page();
  Pane* pane = pane_at(which);
  HandedFolder folder = std::move(p.folder);
  p.folder = HandedFolder("folder");
  if (pane == nullptr) return no_disk();
  std::vector<std::uint8_t> file;
  Report packed = command_pack(folder, argument(0), file);
  if (!packed.ok()) return answer_report(packed);
  std::vector<std::uint8_t> before = std::move(pane->file);
  pane->file = std::move(file);
  int status = open_file(*pane, argument(0), std::nullopt);
  if (status != kStatusOk) {
    pane->file = std::move(before);
    return status;
  }
  pane->file_name = argument(0);
  pane->disk.unsaved = true;
  // The notes of what was packed and how, as the answer's text.
  std::string notes = notices_text(packed);
  std::string text = without_last_line_feed(packed.printed());
  p.json.clear();
  p.json.begin_object();
  p.json.member("name", pane->name);
  p.json.member("label", pane->label);
  if (!text.empty()) p.json.member("text", text);
  if (!notes.empty()) p.json.member("notes", notes);
  p.json.end_object();
  return kStatusOk;
}

// Mends what check finds where that needs no guess, as repair does: its lines.
PAGE_EXPORT(page_repair) int page_repair(int which) {
  Pane* pane = disk_pane(which);
  if (pane == nullptr) return no_disk();
  Report report = changed(*pane, [&](DiskImage& disk) { return command_repair(disk, pane->label); });
  // What is left alone is part of its lines: repair's outcome says only whether any is.
  return answer_ok(without_last_line_feed(report.printed()));
}

// The disk as a file: with `same`, in the form it came in (only its sectors' data new, as a
// change writes it back), otherwise as convert writes it to the name in argument 0 (in the
// layout argument 1 names, as --form gives it; refused for a file with odd tracks unless
// `lossy`).
PAGE_EXPORT(page_download) int page_download(int which, int same, int lossy) {
  Page& p = page();
  Pane* pane = disk_pane(which);
  if (pane == nullptr) return no_disk();
  if (same != 0 && pane->reader) {
    Result<std::vector<std::uint8_t>> file = pane->reader->encode(image_bytes(pane->disk));
    if (!file)
      return answer_error(
          notice_text({pane->label, "", left_as_it_was_text(file.failure().message)}));
    p.bytes = std::move(*file);
    return answer_ok(pane->name);
  }
  ConvertOptions options{.out = same != 0 ? pane->name : argument(0),
                         .form = same != 0 ? "" : argument(1),
                         .lossy = lossy != 0};
  options.called.form = "the form";
  Result<ConvertRequest> request = convert_request(options);
  if (!request) return answer_refusal(request.failure());
  std::vector<std::uint8_t> file;
  Report converted = command_convert(pane->disk, pane->label, pane->form, *request, file);
  if (!converted.ok()) return answer_report(converted);
  p.bytes = std::move(file);
  return answer_ok(options.out);
}

// After the disk was saved in its own form (downloaded, or written back to its file): no
// changes are unsaved.
PAGE_EXPORT(page_saved) void page_saved(int which) {
  if (Pane* pane = pane_at(which)) pane->disk.unsaved = false;
}

// The pane's disk closed: nothing open there.
PAGE_EXPORT(page_close) void page_close(int which) {
  if (Pane* pane = pane_at(which)) *pane = Pane{};
}
