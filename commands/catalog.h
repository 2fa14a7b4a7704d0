// catalog: every file of a collection, one row a file, as CSV for a spreadsheet and as a
// static site for browsing offline: an index of the images, a page for each with its files,
// its map and its screens, and a page for each BASIC listing, all linked both ways.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "commands/batch_image.h"
#include "commands/file_sink.h"
#include "commands/report.h"
#include "image/disk_image.h"

// The CSV's first row: image,member,path,type,type_name,length,start,execute,autorun,hidden,
// protected,date,md5,sha1.
std::string catalog_csv_header();

// The CSV rows of an image's files (RFC 4180: a field with a comma, a quote or a line end is
// quoted, its quotes doubled; names escaped as in every output). A directory's digests are
// empty; so are a damaged file's, which is reported.
Report command_catalog_csv(const DiskImage& disk, const ShownImage& image);

// The static site, written through a file sink as each image comes: nothing of it asks for
// anything outside its folder (no script, no font, no address), and every text from an image
// or a path is escaped for HTML, so that names that are markup show as text.
class HtmlCatalog {
 public:
  explicit HtmlCatalog(FileSink& sink) : sink_(sink) {}

  // The image's page (disk-NNNNN.html, numbered in the order images come) with its files, the
  // SVG map of map, and for each screen file its picture as screen draws it
  // (disk-NNNNN-SLOT.png, shown in the page); for each BASIC program a page of its listing
  // (disk-NNNNN-SLOT.html). The folder is asked for first (sink.folder of no parts).
  Report add_image(const DiskImage& disk, const ShownImage& image);
  // An image that could not be read, listed in the index with the reason.
  void add_unread(const ShownImage& image, std::string_view error);
  // index.html, the images in order with a link to each page.
  Report write_index();

 private:
  struct Entry {
    std::string label;
    std::string page;  // empty for an image that could not be read
    std::string summary;  // the system, label and files; or why it could not be read
  };
  Status write_site_file(const std::string& name, std::string_view text);
  bool make_site_folder(Report& report);
  FileSink& sink_;
  std::vector<Entry> entries_;
  bool folder_made_ = false;
};
