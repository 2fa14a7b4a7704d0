// catalog: the shell's command line of catalog: a CSV file and a static site over a collection.
#include "cli/commands.h"

#include <optional>

#include "cli/collection.h"
#include "cli/host_io.h"
#include "cli/host_sinks.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/catalog.h"
#include "commands/ls_text.h"
#include "host/host_file.h"

namespace {

// Builds a CSV listing, a browsable site, or both, in one pass over a collection of images.
// run_catalog first claims the outputs, then hands each image to command_catalog_csv, whose text
// show_rows passes to CsvOutput, and to HtmlCatalog, which writes through a FolderSink. The site's
// index and the commit of the CSV come last, after every image has been visited. A failure in one
// output does not stop the other, but it does make the exit status kExitFailed.
constexpr const char* kIndexPage = "index.html";

// The CSV file, written row by row as the images come, and put in place only when whole.
class CsvOutput {
 public:
  // False, reported, when the file cannot be written.
  bool claim(const std::string& path, bool replace) {
    path_ = path;
    // For standard output file_ stays empty, and that is how write_rows and commit_rows tell it
    // from a host file.
    if (path == kStandardOutput) return true;
    if (!replace && host_path_exists(path)) {
      report_error(printable_path(path), "", "the file exists; -f replaces it");
      return false;
    }
    Result<OutputFile> output = open_output_file(path);
    if (!output) {
      report_error(printable_path(path), "", "cannot write: " + output.failure().message);
      return false;
    }
    file_.emplace(std::move(*output));
    return true;
  }
  bool write_rows(std::string_view text) {
    if (!file_) {
      print_text(text);
      return true;
    }
    // After one failed append the later rows are dropped, so the failure is reported once and not
    // again for each image.
    if (failed_) return false;
    Status written = append_output_file(*file_, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (!written) report_write_failure(written.failure().message);
    return written.ok();
  }
  bool commit_rows() {
    // Standard output has nothing to commit and gives true, as failed_ is set only for a host
    // file. After a failed append this gives false without committing, so a CSV with rows lost is
    // not put in place.
    if (!file_ || failed_) return !failed_;
    Status committed = commit_output_file(*file_, {});
    if (!committed) report_write_failure(committed.failure().message);
    return committed.ok();
  }

 private:
  void report_write_failure(const std::string& message) {
    failed_ = true;
    report_error(printable_path(path_), "", "cannot write: " + message);
  }
  std::string path_;
  std::optional<OutputFile> file_;
  bool failed_ = false;
};

// The report's notices shown, and its text handed to the CSV.
bool show_rows(const Report& report, CsvOutput& csv) {
  bool ok = report.ok();
  for (const Report::Piece& piece : report.pieces()) {
    // write_rows stands before && so that the rows are written even when the report already holds
    // a failure.
    if (!piece.notice) ok = csv.write_rows(piece.text) && ok;
    else report_error(piece.notice->image, piece.notice->name, piece.notice->text);
  }
  return ok;
}

}  // namespace

int run_catalog(const CommandArgs& args) {
  CommandOptions app("Lists every file of images, one row a file (image, path, type, length, "
                     "addresses, flags, date, MD5 and SHA-1 of its content) as CSV; or writes a "
                     "static site for browsing them offline: an index of the images, a page for "
                     "each with its files, its map and its screens, and a page for each BASIC "
                     "listing.",
                     "dskutil catalog");
  CollectionArguments images;
  std::string csv_path, html_folder;
  bool force = false;
  auto* csv_option = app.add_option("--csv FILE", csv_path, "the CSV file; - for standard output");
  auto* html_option = app.add_option("--html DIR", html_folder,
                                     "the folder of the site (made when missing); open "
                                     "DIR/index.html");
  app.add_flag("-f,--force", force, "replace the CSV file, or the site's files, where they exist");
  add_collection_options(app, images);
  app.add_option("IMAGE", images.images, "the images; - reads their paths from standard input")
      ->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  // Counting the uses tells an option given an empty value from one not given, so an empty --html
  // DIR gets its own message below.
  bool csv = csv_option->times_given() > 0, site = html_option->times_given() > 0;
  if (!csv && !site) return app.usage_error("give --csv FILE or --html DIR (or both)");
  if (site && html_folder.empty()) return app.usage_error("--html names the site's folder");

  CsvOutput rows;
  // The file is claimed and the header row written before any image is read; if the claim fails,
  // the header is not tried.
  if (csv && !(rows.claim(csv_path, force) && rows.write_rows(catalog_csv_header()))) return kExitFailed;
  std::string index = kIndexPage;
  // The path below the folder is passed as a list of parts, here the single part index.html, which
  // is why the constant was copied into a string.
  if (site && !force && host_path_exists_below(html_folder, std::span(&index, 1))) {
    report_error(printable_path(html_folder), "", "holds a catalogue already (index.html); -f replaces its files");
    return kExitFailed;
  }
  FolderSink folder(html_folder, force);
  // The CSV needs the files' data alone; the site's map shows every sector.
  ImagePart part = site ? ImagePart::kWhole : ImagePart::kFiles;
  HtmlCatalog catalogue(folder);
  bool ok = true;
  int status = for_each_collection_image(images, part, app.read_layout(), [&](const BatchImage& image) {
    if (image.disk == nullptr) {
      // An image that could not be read still gets its entry in the site, with the reason, but the
      // CSV has no row for it.
      if (site) catalogue.add_unread(image.shown(), image.error);
      return report_unread(image, false);
    }
    bool done = true;
    if (csv) done = show_rows(command_catalog_csv(*image.disk, image.shown()), rows) && done;
    // The call comes before && done, so the image's pages are made even if its CSV rows failed.
    if (site) done = show_report(catalogue.add_image(*image.disk, image.shown()), "catalog") == kExitOk && done;
    return done;
  });
  // Both closing steps run whatever status says, so one unreadable image does not cost the user
  // the index or the CSV of the others.
  if (site) ok = show_report(catalogue.write_index(), "catalog") == kExitOk && ok;
  if (csv) ok = rows.commit_rows() && ok;
  return status == kExitOk && ok ? kExitOk : kExitFailed;
}
