// ls and info of a whole hard-disk image.
#include "commands/hard_disk_list.h"

#include <algorithm>

#include "commands/json_writer.h"
#include "commands/ls_text.h"
#include "fs/disk_info.h"
#include "fs/image_parts.h"
#include "host/escaped_text.h"
#include "image/image_forms.h"

namespace {

// Stands in a text row for a value the record does not have; the JSON line gives null there
// instead.
constexpr const char* kNone = "-";
// Serves both the NAME and the LABEL column. An escaped name longer than this is not cut, so it
// pushes the rest of its row to the right.
constexpr std::size_t kNameColumn = kRecordNameSize;
constexpr std::size_t kFormattedColumn = 9;  // "FORMATTED"
constexpr std::size_t kFilesColumn = 5;
constexpr std::size_t kFreeColumn = 6;       // "1560 K"

// Text as wide as the column or wider comes back whole, which also keeps the subtraction below
// from wrapping round. With `right` the blanks go in front: "775 K" in a column of 6 becomes " 775
// K".
std::string padded(std::string text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  std::string padding(width - text.size(), ' ');
  return right ? padding + text : text + padding;
}

// What a formatted record's directory says: its system, files and free room.
struct RecordFigures {
  FileSystem system = FileSystem::kBdos;
  int files = 0;
  int free_slots = 0;
  // Counted in sectors of 512 bytes, so half of it is the free room in K: 1550 sectors are 775 K.
  int free_sectors = 0;
};

// The record's directory read into `disk` (one block for every record) as an image of the
// plain order, and its figures.
Result<RecordFigures> record_figures(std::shared_ptr<FileReader> drive, const HardDiskLayout& layout,
                                     std::uint32_t record, std::string_view path,
                                     ImagePartReader& reader, DiskImage& disk) {
  // A new reader for each record, while the block it fills is the caller's and is used again.
  ImageReader image;
  image.ask_layout(ImageLayout::kPlain);
  // RecordFile lets one record be opened as if it were an image file of its own. The name given
  // with it is the form a user types, such as card.hdf:4. Only this function's own copy of the
  // drive pointer is moved away.
  if (Status opened = image.open(std::make_unique<RecordFile>(std::move(drive), layout, record),
                                 std::string(path) + ":" + std::to_string(record), std::nullopt);
      !opened)
    return std::move(opened).failure();
  // Asking for the directory alone keeps a listing from reading the contents of every record.
  // `disk` is filled anew here, so figures must be taken from it before the next record is read.
  if (Status read = reader.read(image, ImagePart::kDirectory, disk); !read)
    return std::move(read).failure();
  DiskInfo info = disk_info(disk);
  return RecordFigures{info.system, info.files, info.free_slots, info.free_sectors};
}

// Heading and rows both go through row(), so a change of width or order there moves the titles and
// the values together.
class RecordTable {
 public:
  // Six is the length of "RECORD". The highest record number equals the count, so its digits are
  // the most a row can need: 1234567 records would widen the column to 7.
  explicit RecordTable(const HardDiskLayout& layout)
      : number_width_(std::max<std::size_t>(6, std::to_string(layout.records).size())) {}

  std::string heading() const {
    return row("RECORD", "NAME", "FORMATTED", "LABEL", "FILES", "FREE");
  }
  // `figures` is null for an unformatted record and also for a formatted one whose directory could
  // not be read. The FORMATTED column still says yes for the second, which tells the two apart.
  std::string line(const RecordEntry& entry, const RecordFigures* figures) const {
    return row(std::to_string(entry.number), entry.name.empty() ? kNone : escape_name(entry.name),
               entry.formatted ? "yes" : "no",
               entry.label.empty() ? kNone : escape_name(entry.label),
               figures ? std::to_string(figures->files) : kNone,
               figures ? std::to_string(figures->free_sectors / 2) + " K" : kNone);
  }

 private:
  std::string row(const std::string& number, const std::string& name, const std::string& formatted,
                  const std::string& label, const std::string& files, const std::string& free) const {
    // Numbers are set to the right and names to the left, with one blank between columns, so that
    // even a value filling its column stays apart from the next.
    std::string text = padded(number, number_width_, true) + " " + padded(name, kNameColumn, false) +
                       " " + padded(formatted, kFormattedColumn, false) + " " +
                       padded(label, kNameColumn, false) + " " + padded(files, kFilesColumn, true) +
                       " " + padded(free, kFreeColumn, true);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text + "\n";
  }
  std::size_t number_width_;
};

// Each line has the same keys in the same order whatever the record holds, with null for what is
// missing, so a reader of the output need not test for absent keys.
void write_record_json(JsonWriter& json, std::string_view path, const RecordEntry& entry,
                       const RecordFigures* figures) {
  json.begin_object();
  json.member("image", path);
  json.member("record", entry.number);
  if (entry.name.empty()) json.member("name", nullptr);
  else json.member("name", escape_name(entry.name));
  json.member("formatted", entry.formatted);
  if (entry.label.empty()) json.member("label", nullptr);
  else json.member("label", escape_name(entry.label));
  json.member("sectors", entry.sectors);
  // The five values from the directory stand or fall together. With "formatted" true and these
  // null, the record's directory could not be read.
  if (figures) {
    json.escaped_member("system", file_system_name(figures->system));
    json.member("files", figures->files);
    json.member("free_slots", figures->free_slots);
    json.member("free_sectors", figures->free_sectors);
    // Whole K, rounded down: 1550 sectors give 775, and 1551 would too.
    json.member("free_kib", figures->free_sectors / 2);
  } else {
    json.member("system", nullptr);
    json.member("files", nullptr);
    json.member("free_slots", nullptr);
    json.member("free_sectors", nullptr);
    json.member("free_kib", nullptr);
  }
  json.end_object();
  json.end_line();
}

// Only a count of exactly one takes the singular, so nothing found reads "0 files".
std::string plural(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string hard_disk_form_text(const HardDiskLayout& layout) {
  // The revision is one number with the major part above the low four bits and the minor part in
  // them: 17 is 1 and 1, shown as "1.1".
  std::string text = layout.container == HardDiskContainer::kHdf
                         ? "HDF " + std::to_string(layout.hdf_revision >> 4) + "." +
                               std::to_string(layout.hdf_revision & 15)
                         : std::string("raw");
  if (layout.swapped) text += ", byte-swapped";
  return text;
}

std::string name_a_record_text(std::string_view path, const HardDiskLayout& layout) {
  // The path is made printable once and put into the message three times, so the names it suggests
  // match the command it suggests.
  std::string shown = printable_path(path);
  return "a hard-disk image of " + plural(layout.records, "record", "records") +
         ": name one as " + shown + ":N or " + shown + ":NAME ('dskutil ls " + shown +
         "' lists them)";
}

// Shows a heading (text only), then one piece for each record, then a closing piece. The drive is
// shared because each formatted record is opened through its own copy of the pointer while the
// walk over the list still uses it.
Outcome command_ls_hard_disk(std::shared_ptr<FileReader> drive, const HardDiskLayout& layout,
                             std::string_view path, bool json,
                             const std::function<void(const Report&)>& show) {
  RecordTable table(layout);
  if (!json) {
    Report head;
    std::string what = hard_disk_form_text(layout) + " hard disk, " +
                       plural(layout.records, "record", "records");
    // The count of records is tested first because an empty list has no last record to speak of.
    if (layout.records > 0 && layout.last_record_sectors < kRecordSectors)
      what += ", the last a partial one of " + std::to_string(layout.last_record_sectors) + " sectors";
    head.print(what + "\n" + table.heading());
    show(head);
  }
  Outcome outcome = Outcome::kDone;
  // The reader, the image block and the JSON writer live outside the loop and serve every record
  // in turn.
  ImagePartReader reader;
  DiskImage disk;
  JsonWriter line;
  std::uint64_t formatted = 0, named = 0, files = 0, free_sectors = 0;
  // The callback works on the locals above by reference: totals, outcome and the shared buffers.
  Status listed = each_record(*drive, layout, 1, layout.records, [&](const RecordEntry& entry) {
    Report piece;
    // Stays empty for an unformatted record or a failed read, and both the row and the JSON line
    // take that as a null pointer.
    std::optional<RecordFigures> figures;
    if (entry.formatted) {
      // `drive` is copied here, not moved: the later records and the walk itself still need it.
      Result<RecordFigures> read = record_figures(drive, layout, entry.number, path, reader, disk);
      // The failure goes into this record's own piece and the row is printed all the same, so the
      // listing keeps its place and its count.
      if (read) figures = *read;
      else piece.error(std::string(path) + ":" + std::to_string(entry.number), "", read.failure().message);
    }
    formatted += entry.formatted;
    named += !entry.name.empty();
    // A formatted record that could not be read counts as formatted, but adds nothing to the files
    // and free room.
    if (figures) {
      files += static_cast<std::uint64_t>(figures->files);
      // Sectors are summed and halved only in the closing line, so odd counts do not each lose
      // half a K.
      free_sectors += static_cast<std::uint64_t>(figures->free_sectors);
    }
    if (json) {
      // The writer is shared by all records; without this the line would still carry the records
      // before it.
      line.clear();
      write_record_json(line, path, entry, figures ? &*figures : nullptr);
      piece.print(line.text());
    } else {
      piece.print(table.line(entry, figures ? &*figures : nullptr));
    }
    // One failed record makes the whole command fail, and no later success sets the outcome back.
    if (!piece.ok()) outcome = Outcome::kFailed;
    show(piece);
    return true;
  });
  Report tail;
  // A failure of the walk itself is reported under the image's path, not a record's, and takes the
  // place of the counts, which would be incomplete.
  if (!listed) tail.error(path, "", listed.failure().message);
  else if (!json)
    tail.print(plural(layout.records, "record", "records") + ", " + std::to_string(formatted) +
               " formatted, " + std::to_string(named) + " named; " +
               plural(files, "file", "files") + ", " + std::to_string(free_sectors / 2) +
               " K free\n");
  if (!tail.ok()) outcome = Outcome::kFailed;
  // Given to `show` in every case; with json and no failure it is a piece with nothing printed.
  show(tail);
  return outcome;
}

// Needs only one walk over the record list and opens no record's directory, so a plain reference
// to the drive is enough and the answer is a single report.
Report command_info_hard_disk(FileReader& drive, const HardDiskLayout& layout,
                              std::string_view path, bool json) {
  Report report;
  std::uint32_t formatted = 0, named = 0;
  Status listed = each_record(drive, layout, 1, layout.records, [&](const RecordEntry& entry) {
    formatted += entry.formatted;
    named += !entry.name.empty();
    return true;
  });
  // Without the full counts nothing is printed, neither text nor a JSON line with wrong totals.
  if (!listed) {
    report.error(path, "", listed.failure().message);
    return report;
  }
  bool by_geometry = layout.sizing == RecordSizing::kGeometry;
  if (json) {
    JsonWriter line;
    line.begin_object();
    line.member("image", path);
    line.escaped_member("hard_disk", layout.container == HardDiskContainer::kHdf ? "hdf" : "raw");
    if (layout.container == HardDiskContainer::kHdf)
      line.member("hdf_revision", std::to_string(layout.hdf_revision >> 4) + "." +
                                      std::to_string(layout.hdf_revision & 15));
    else
      line.member("hdf_revision", nullptr);
    line.member("swapped", layout.swapped);
    line.member("cylinders", layout.geometry.cylinders);
    line.member("heads", layout.geometry.heads);
    line.member("sectors_per_track", layout.geometry.sectors);
    line.member("data_sectors", layout.data_sectors);
    line.escaped_member("sized_by", by_geometry ? "geometry" : "sector_count");
    line.member("sized_sectors", layout.sized_sectors);
    line.member("list_sectors", layout.list_sectors);
    line.member("records", layout.records);
    // With no records this is 0, where the text form leaves its row out.
    line.member("last_record_sectors", layout.records > 0 ? layout.last_record_sectors : 0u);
    line.member("formatted_records", formatted);
    line.member("named_records", named);
    line.member("known_by_boot_sector", layout.boot_only);
    line.member("cut_short", layout.cut_short);
    line.end_object();
    line.end_line();
    report.print(line.text());
    return report;
  }
  // Rows print in the order they stand here, followed by those pushed below, some of which apply
  // only to certain images.
  std::vector<std::pair<std::string, std::string>> rows = {
      {"form", hard_disk_form_text(layout)},
      {"geometry", std::to_string(layout.geometry.cylinders) + " cylinders, " +
                       plural(layout.geometry.heads, "head", "heads") + ", " +
                       std::to_string(layout.geometry.sectors) + " sectors a track"},
      {"sectors", std::to_string(layout.data_sectors) + " in the file"},
      {"records sized by", std::to_string(layout.sized_sectors) +
                               (by_geometry ? " sectors, the geometry's"
                                            : " sectors, the drive's count")},
      {"record list", plural(layout.list_sectors, "sector", "sectors")},
      {"records", std::to_string(layout.records)},
  };
  if (layout.records > 0)
    rows.push_back({"last record", std::to_string(layout.last_record_sectors) + " sectors" +
                                       (layout.last_record_sectors < kRecordSectors ? ", partial" : "")});
  rows.push_back({"formatted", std::to_string(formatted)});
  rows.push_back({"named", std::to_string(named)});
  if (layout.boot_only) rows.push_back({"known by", "its boot sector (record 1 is not formatted)"});
  if (layout.cut_short) rows.push_back({"cut short", "the file ends before the drive does"});
  std::string text;
  // The column is one wider than the longest title, "records sized by" with its 16 characters.
  for (const auto& [name, value] : rows) text += padded(name, 17, false) + value + "\n";
  report.print(text);
  return report;
}
