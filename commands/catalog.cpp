// catalog: every file of a collection as CSV rows and as a static site.
#include "commands/catalog.h"

#include <optional>
#include <span>

#include "commands/collection.h"
#include "commands/ls_text.h"
#include "commands/finding_text.h"
#include "commands/program_listing.h"
#include "commands/map_pictures.h"
#include "commands/markup_text.h"
#include "commands/name_text.h"
#include "content/digests.h"
#include "content/png_image.h"
#include "content/screen_pixels.h"
#include "fs/disk_info.h"
#include "fs/disk_map.h"
#include "fs/layout.h"

namespace {

// A field is quoted only when it holds a comma, a quote or a line break, and a quote inside is
// doubled: a,"b" becomes "a,""b""". Other text is returned as it is.
std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

template <typename Number>
std::string optional_text(const std::optional<Number>& number) {
  // No number gives an empty field and not 0, since 0 would read as a real address or line.
  return number ? std::to_string(*number) : std::string();
}

std::string label_of(const ShownImage& image) {
  return std::string(image.label.empty() ? image.path : image.label);
}

// What a file's row gives for its content: its MD5 and SHA-1, or none for a directory or a
// damaged file.
struct Digests {
  std::string md5, sha1;
};

Digests file_digests(const DiskImage& disk, const ShownImage& image, const FileInfo& file, Report& report) {
  // A directory has no digests by its nature, so nothing is reported, unlike the damaged file
  // below.
  if (file.type == kTypeDirectory) return {};
  ComparedContent content = compared_content(disk, file);
  if (content.fault) {
    report.error(label_of(image), shown_path(file),
                 *content.fault + "; it has no digests in the catalogue");
    // Empty digests leave the file's row in the catalogue with those two fields blank; the error
    // goes into the report.
    return {};
  }
  return {digest_hex(md5(content.bytes)), digest_hex(sha1(content.bytes))};
}

std::string page_name(std::size_t number) {
  std::string digits = std::to_string(number);
  // Pads to five digits, so that pages sort by number: 7 gives disk-00007. A longer number is kept
  // whole, as 123456 gives disk-123456; the test keeps the unsigned subtraction from wrapping
  // round.
  return "disk-" + std::string(digits.size() < 5 ? 5 - digits.size() : 0, '0') + digits;
}

// Every page's head: UTF-8, a policy that lets the page load nothing but its own pictures and
// its inline style, and the style itself, so that the site needs nothing beside its files.
std::string page_head(std::string_view title) {
  // The title is escaped here, so callers must pass it plain. The body element is left open, and
  // each page has to end with kPageEnd.
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src "
         "'self' file:; style-src 'unsafe-inline'\">\n"
         "<meta name=\"referrer\" content=\"no-referrer\">\n"
         "<title>" + markup_escaped(title) + "</title>\n<style>\n"
         "body{font-family:sans-serif;margin:1.5em;color:#222}\n"
         "table{border-collapse:collapse}\n"
         "td,th{border:1px solid #bbb;padding:2px 6px;text-align:left;vertical-align:top}\n"
         "td.n{text-align:right}\n"
         "code,pre{font-family:monospace}\n"
         "img.screen{width:256px;image-rendering:pixelated;border:1px solid #888}\n"
         "</style>\n</head>\n<body>\n";
}

constexpr const char* kPageEnd = "</body>\n</html>\n";

std::string disk_summary(const DiskInfo& info) {
  std::string text = std::string(file_system_name(info.system)) + " disk";
  if (info.label) text += ", label " + escape_name(*info.label);
  // The division drops a half: 7 free sectors are shown as 3 K.
  return text + ", " + std::to_string(info.files) + (info.files == 1 ? " file" : " files") +
         ", " + std::to_string(info.free_sectors / 2) + " K free";
}

}  // namespace

std::string catalog_csv_header() {
  // The order of these columns must match the order in which command_catalog_csv joins its fields.
  // The header is apart from the rows so that it can be written once for many images.
  return "image,member,path,type,type_name,length,start,execute,autorun,hidden,protected,date,"
         "md5,sha1\n";
}

Report command_catalog_csv(const DiskImage& disk, const ShownImage& image) {
  Report report;
  std::string rows;
  // A record of a hard-disk image stands where a zip's member does, as IMAGE:N names it.
  std::string member;
  if (image.form != nullptr && image.form->member) member = shown_member(*image.form->member);
  if (image.form != nullptr && image.form->record) member = std::to_string(*image.form->record);
  // The first two fields are the same for all rows of an image, so they are made once. This start
  // is the start of the row, not a file's start address.
  std::string start = csv_field(printable_path(image.path)) + "," + csv_field(member) + ",";
  for (const FileInfo& file : image_files(disk)) {
    Digests digests = file_digests(disk, image, file, report);
    // Only the names and the type's name go through csv_field; the numbers, flags and hex digests
    // cannot hold a character that needs quoting.
    rows += start + csv_field(shown_path(file)) + "," + std::to_string(file.type) + "," +
            csv_field(type_name(file.type)) + "," + std::to_string(file.length) + "," +
            optional_text(file.start) + "," + optional_text(file.execute.address) + "," +
            optional_text(file.execute.autorun_line) + "," + (file.hidden ? "true" : "false") +
            "," + (file.is_protected ? "true" : "false") + "," +
            (file.date ? iso_date(*file.date) : "") + "," + digests.md5 + "," + digests.sha1 +
            "\n";
  }
  // The rows are printed even when some files were damaged, so the report can hold both errors and
  // a full list.
  report.print(rows);
  return report;
}

Status HtmlCatalog::write_site_file(const std::string& name, std::string_view text) {
  // The name is given to the sink as a single part, with no folder before it, so all pages and
  // pictures lie side by side and can link to each other by name alone.
  std::string part = name;
  return sink_.file(std::span(&part, 1),
                    {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Both add_image and write_index call this, so a catalogue in which no image could be read still
// gets its folder. The flag is set only on success, so after a failure the next call tries again.
bool HtmlCatalog::make_site_folder(Report& report) {
  if (folder_made_) return true;
  if (Status made = sink_.folder({}); !made) {
    report.error("", "", made.failure().message);
    return false;
  }
  folder_made_ = true;
  return true;
}

void HtmlCatalog::add_unread(const ShownImage& image, std::string_view error) {
  // The empty page tells write_index to show the label without a link. The entry still takes a
  // number: if the second of three images is unread, the pages are disk-00001 and disk-00003.
  entries_.push_back({label_of(image), "", "cannot be read: " + std::string(error)});
}

Report HtmlCatalog::add_image(const DiskImage& disk, const ShownImage& image) {
  Report report;
  if (!make_site_folder(report)) return report;
  std::string label = label_of(image);
  // The number must be taken before the entry is added on the line below, as it is the count of
  // entries so far plus one.
  std::string page = page_name(entries_.size() + 1);
  DirectorySummary summary = directory_summary(disk, false);
  entries_.push_back({label, page + ".html", disk_summary(summary.disk)});

  std::string body = page_head(printable_path(label));
  body += "<p><a href=\"index.html\">All images</a></p>\n<h1>" + markup_escaped(printable_path(label)) +
          "</h1>\n<p>" + markup_escaped(disk_summary(summary.disk)) + "</p>\n";
  body += "<table>\n<tr><th>path</th><th>type</th><th>length</th><th>start</th><th>execute</th>"
          "<th>flags</th><th>date</th><th>MD5</th><th>SHA-1</th><th>shown</th></tr>\n";
  // The pictures are gathered apart while the table's rows are made, since they stand below the
  // table and the map.
  std::string screens;
  for (const FileInfo& file : summary.files) {
    std::string path = shown_path(file);
    std::string shown_as;
    // The file's index keeps the names apart within a disk: index 4 on the third page gives
    // disk-00003-4. With only letters, digits and hyphens it can go into links and ids without
    // escaping.
    std::string file_page = page + "-" + std::to_string(file.index);
    bool basic = file.type == kTypeBasic || file.type == kForeignBasic;
    if (basic) {
      BasicFileListing listed = list_basic_file(disk, file);
      std::string listing_page = page_head(path) + "<p><a href=\"" + page + ".html\">" +
                                 markup_escaped(printable_path(label)) + "</a> &middot; <a href=\"index.html\">All images</a></p>\n<h1>" +
                                 markup_escaped(path) + "</h1>\n";
      // Without a listing, damage holds the reason. The page is written in both cases, so the link
      // leads to the text or to an explanation.
      if (listed.listing) {
        listing_page += "<pre>" + markup_escaped(listed.listing->text) + "</pre>\n";
        // A program that stops part way has its lines shown first and the reason after them.
        if (listed.listing->stop)
          listing_page += "<p>" + markup_escaped(program_listing_stop_text(*listed.listing)) + "</p>\n";
      } else {
        listing_page += "<p>" + markup_escaped(*listed.damage + "; nothing is listed") + "</p>\n";
      }
      // shown_as is filled only after the page is written, so a failed write leaves the cell empty
      // and not a link to a page that is not there.
      if (Status written = write_site_file(file_page + ".html", listing_page + kPageEnd); !written)
        report.error(label, path, written.failure().message);
      else
        shown_as = "<a href=\"" + file_page + ".html\">listing</a>";
    } else if (is_screen_type(file.type)) {
      Result<Picture> drawn = draw_screen_file(disk, directory_slot(disk, file.index), FlashFrame::kFirst);
      // A screen that cannot be drawn or encoded adds no notice here; its row stays, with nothing
      // in the last column.
      std::optional<std::vector<std::uint8_t>> png = drawn ? png_bytes(*drawn) : std::nullopt;
      if (png) {
        std::string name = file_page + ".png";
        if (Status written = sink_.file(std::span(&name, 1), *png); !written) {
          report.error(label, path, written.failure().message);
        } else {
          // The link leads to the figure further down on the same page, whose id must be the same
          // file_page.
          shown_as = "<a href=\"#" + file_page + "\">screen</a>";
          screens += "<figure id=\"" + file_page + "\"><img class=\"screen\" src=\"" + name +
                     "\" alt=\"" + markup_escaped(path) + "\"><figcaption>" + markup_escaped(path) +
                     "</figcaption></figure>\n";
        }
      }
    }
    Digests digests = file_digests(disk, image, file, report);
    // An autorun line is shown in place of an address, with the word "line" before it so that the
    // two are not confused.
    std::string execute = file.execute.autorun_line ? "line " + std::to_string(*file.execute.autorun_line)
                                                    : optional_text(file.execute.address);
    std::string flags = std::string(file.hidden ? "H" : "") + (file.is_protected ? "P" : "");
    body += "<tr><td><code>" + markup_escaped(path) + "</code></td><td>" + markup_escaped(type_name(file.type)) +
            "</td><td class=\"n\">" + std::to_string(file.length) + "</td><td class=\"n\">" +
            optional_text(file.start) + "</td><td class=\"n\">" + execute + "</td><td>" + flags +
            "</td><td>" + (file.date ? iso_date(*file.date) : "") + "</td><td><code>" +
            digests.md5 + "</code></td><td><code>" + digests.sha1 + "</code></td><td>" +
            shown_as + "</td></tr>\n";
  }
  body += "</table>\n<h2>Map</h2>\n";
  // The map is put into the page as an SVG element, so it needs no picture file of its own.
  append_map_svg_element(body, map_disk(disk));
  // The heading appears only when at least one picture was written.
  if (!screens.empty()) body += "<h2>Screens</h2>\n" + screens;
  body += kPageEnd;
  if (Status written = write_site_file(page + ".html", body); !written)
    report.error(label, "", written.failure().message);
  return report;
}

// Must be called after the last add_image or add_unread, since it lists the entries gathered until
// then, in the order they were added.
Report HtmlCatalog::write_index() {
  Report report;
  if (!make_site_folder(report)) return report;
  std::string body = page_head("Disk images") + "<h1>Disk images</h1>\n<p>" +
                     std::to_string(entries_.size()) + (entries_.size() == 1 ? " image" : " images") +
                     "</p>\n<table>\n<tr><th>image</th><th>what it holds</th></tr>\n";
  for (const Entry& entry : entries_) {
    std::string shown = markup_escaped(printable_path(entry.label));
    body += "<tr><td>" +
            (entry.page.empty() ? shown : "<a href=\"" + entry.page + "\">" + shown + "</a>") +
            "</td><td>" + markup_escaped(entry.summary) + "</td></tr>\n";
  }
  body += "</table>\n";
  body += kPageEnd;
  if (Status written = write_site_file("index.html", body); !written)
    report.error("", "", written.failure().message);
  return report;
}
