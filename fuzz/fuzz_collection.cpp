// The fuzz target of the collection commands: a damaged image and its copy, compared, searched
// and catalogued as find, grep, dupes, diff and catalog do. It aborts when find without tests
// does not give every file, when diff finds the image differs from its copy, when dupes does not
// give every readable file of content beside its copy and nothing else, or with --disks does
// not find the two the same, when a text line holds a control byte, when the catalogue does
// not give a row for each file, or when a file's content read from the files' sectors alone (as
// grep, dupes and the CSV catalogue read an image) is not what the whole image gives, or that
// read does not refuse a disk of another kind exactly when the whole image is one.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/catalog.h"
#include "commands/collection.h"
#include "commands/diff.h"
#include "commands/dupes.h"
#include "commands/file_sink.h"
#include "commands/find.h"
#include "commands/grep.h"
#include "fs/disk_kind.h"
#include "fs/image_parts.h"
#include "fs/layout.h"
#include "fuzz/damaged_image.h"
#include "fuzz/property_failure.h"
#include "host/host_file.h"

namespace {

bool has_control_byte(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 32 && c != '\n') || c == 127) return true;
  return false;
}

// How often `what` comes in `text`: its first byte found by memchr, the rest compared byte by
// byte (the fuzzer's hooks on memcmp would make the thousands of tags of a page slow to search).
std::size_t count_of(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what[0]); at != std::string_view::npos; at = text.find(what[0], at + 1)) {
    std::size_t same = 1;
    while (same < what.size() && at + same < text.size() && text[at + same] == what[same]) ++same;
    if (same == what.size()) ++count;
  }
  return count;
}

// The catalogue's site as it is written: the rows of the image's page counted as the page
// comes, with no copy of it kept.
class PageRows : public FileSink {
 public:
  Status folder(std::span<const std::string>) override { return {}; }
  Status file(std::span<const std::string> parts, std::span<const std::uint8_t> bytes) override {
    if (!parts.empty() && parts.back() == "disk-00001.html") {
      ++pages;
      rows = count_of({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, "<tr>");
    }
    return {};
  }
  int pages = 0;
  std::size_t rows = 0;
};

// The lines of dupes' text that name a file, each with how often it came.
std::map<std::string, int> named_lines(const std::string& text) {
  std::map<std::string, int> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("a.dsk: ") || line.starts_with("b.dsk: ")) ++lines[line];
  return lines;
}

// The fuzz image as a file read by range, as a host file is: the reader copies the sectors it
// is asked for, and no copy of the whole image is made for each input.
class ImageBytes : public FileReader {
 public:
  explicit ImageBytes(const DiskImage& disk) : bytes_(disk.bytes.get(), kImageSize) {}
  std::uint64_t size() const override { return bytes_.size(); }
  Status read(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset > bytes_.size() || into.size() > bytes_.size() - offset) return Failure{"past the image's end"};
    std::memcpy(into.data(), bytes_.data() + offset, into.size());
    return {};
  }
  void close() override {}
  Status reopen() override { return {}; }

 private:
  std::span<const std::uint8_t> bytes_;
};

Report dupes_of(DiskImage& a, DiskImage& b, const DupesRequest& request) {
  Dupes dupes(request);
  dupes.add_image(a, {"a.dsk", "a.dsk", nullptr});
  dupes.add_image(b, {"b.dsk", "b.dsk", nullptr});
  for (std::size_t number : dupes.images_to_confirm()) dupes.confirm_image(number, number == 0 ? a : b);
  return dupes.groups_found();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzCase& fuzz = decoded_case({data, size});
  DiskImage& disk = fuzz.disk;
  disk.recognise_bdos = true;  // as the commands read every image
  static DiskImage copy;
  if (!copy.bytes && !allocate_image(copy)) fail("no memory for the copy");
  std::memcpy(copy.bytes.get(), disk.bytes.get(), kImageSize);
  copy.loaded = true;
  copy.recognise_bdos = disk.recognise_bdos;
  ShownImage a{"a.dsk", "a.dsk", nullptr}, b{"b.dsk", "b.dsk", nullptr};
  std::vector<FileInfo> files = image_files(disk);

  FindReport all = command_find(disk, a, FindRequest{});
  if (all.matches != files.size()) fail("find without tests did not give every file");
  if (has_control_byte(all.report.printed())) fail("find's text holds a control byte");

  DiffReport compared = command_diff(disk, a, copy, b, {});
  if (compared.different) fail("an image differs from its copy");

  // Every file of content whose chain reads whole, on both, and nothing else.
  std::map<std::string, int> expected;
  bool any_file = false;
  std::vector<ComparedContent> contents;
  contents.reserve(files.size());
  for (const FileInfo& file : files) {
    const ComparedContent& content = contents.emplace_back(compared_content(disk, file));
    if (!content.fault) any_file = true;
    if (file.type == kTypeDirectory || content.fault || content.bytes.empty()) continue;
    ++expected["a.dsk: " + shown_path(file)];
    ++expected["b.dsk: " + shown_path(file)];
  }
  std::string grouped = dupes_of(disk, copy, {}).printed();
  if (has_control_byte(grouped)) fail("dupes' text holds a control byte");
  if (named_lines(grouped) != expected) fail("dupes did not give each file of content beside its copy alone");
  std::string disks = dupes_of(disk, copy, {.disks = true}).printed();
  if (any_file != disks.starts_with("2 disks with the same ")) fail("dupes --disks did not find the copy the same");

  std::string pattern(reinterpret_cast<const char*>(fuzz.load_name.data()), 3);
  if (Result<GrepRequest> request = grep_request({.pattern = pattern}))
    if (has_control_byte(command_grep(disk, a, *request).report.printed())) fail("grep's text holds a control byte");

  // The same image read from its files' sectors alone.
  static DiskImage part;
  static ImagePartReader part_reader;
  ImageReader image;
  if (!image.open(std::make_unique<ImageBytes>(disk), "a.dsk", std::nullopt)) fail("the image does not open");
  // A disk of another kind is refused from its sectors exactly when the whole image is one.
  bool other_kind = !judge_disk_kind(disk, &image.form());
  if (Status read = part_reader.read(image, ImagePart::kFiles, part); read.ok() == other_kind)
    fail(other_kind ? "a disk of another kind reads from its files' sectors"
                    : "the files' sectors cannot be read");
  for (std::size_t i = 0; i < files.size() && !other_kind; ++i) {
    ComparedContent sectors = compared_content(part, files[i]);
    if (contents[i].bytes != sectors.bytes || contents[i].fault != sectors.fault)
      fail("a file reads otherwise from the files' sectors than from the whole image");
  }

  std::string rows = command_catalog_csv(disk, a).printed();
  if (count_of(rows, "\n") != files.size()) fail("the catalogue's CSV has not a row for each file");
  PageRows site;
  HtmlCatalog catalogue(site);
  catalogue.add_image(disk, a);
  if (site.pages != 1) fail("the image has not one page");
  if (site.rows != files.size() + 1) fail("the image's page has not a row for each file");
  return 0;
}
