// diff: what differs between two disks, file by file.
#include "commands/diff.h"

#include <algorithm>
#include <map>
#include <optional>

#include "commands/collection.h"
#include "commands/ls_text.h"
#include "commands/finding_text.h"
#include "fs/directory.h"
#include "fs/entry_fields.h"
#include "fs/layout.h"

namespace {

// Entry bytes 220 to 231: the flags byte (a compressed save's mode among them) and the type
// information (a screen's mode, a program's parts).
constexpr std::size_t kTypeInformationFirst = kEntryFlags;
// One past the last byte compared, so that the two constants bound a half-open range as std::equal
// takes it.
constexpr std::size_t kTypeInformationEnd = kEntryTypeInfo + kEntryTypeInfoSize;

std::string or_none(const std::optional<std::string>& text) { return text ? *text : "-"; }

template <typename Number>
std::optional<std::string> number_text(const std::optional<Number>& number) {
  if (!number) return std::nullopt;
  return std::to_string(*number);
}

// Gives "H", "P", "HP" or, with neither flag set, "-", so that two files' flags compare and print
// as plain text.
std::string flags_of(const FileInfo& file) {
  std::string flags;
  if (file.hidden) flags.push_back('H');
  if (file.is_protected) flags.push_back('P');
  return flags.empty() ? "-" : flags;
}

// One disk and the way it is shown. It holds references only, so both must outlive it, and
// DiffOutput tells A from B by the object's address: pass the same Side on, not a copy.
struct Side {
  const DiskImage& disk;
  const ShownImage& image;
  std::string label() const { return std::string(image.label.empty() ? image.path : image.label); }
};

// What differs between two files that stand for one another.
struct Differences {
  // Empty means that the two files do not differ: DiffOutput::both tests this list alone.
  std::vector<std::string> fields;  // the names the JSON lists
  std::vector<std::string> words;   // the text of each, in order
  std::optional<std::size_t> first_difference;
};

// Adds to both lists together, so that words[i] is always the text of fields[i].
void note_difference(Differences& differences, const char* field, std::string words) {
  differences.fields.emplace_back(field);
  differences.words.push_back(std::move(words));
}

// Notes a value only where its two texts differ, as in "length 5000 / 5120". An absent value comes
// in as "-", so absent against present counts as a difference too.
void compare_value(Differences& differences, const char* field, const std::string& a,
                   const std::string& b) {
  if (a != b) note_difference(differences, field, std::string(field) + " " + a + " / " + b);
}

// Collects the differences in the order in which they are printed. Read faults go straight to the
// report, so a damaged pair is reported even when the bytes that could be read are equal.
Differences compare_files(const Side& a, const FileInfo& file_a, const Side& b, const FileInfo& file_b,
                    Report& report) {
  Differences differences;
  // Paths can differ only for a pair that match_files joined by name alone, that is, a moved file.
  if (path_key(file_a) != path_key(file_b)) note_difference(differences, "directory", "moved to " + shown_path(file_b));
  if (file_a.type != file_b.type)
    note_difference(differences, "type", "type " + type_name(file_a.type) + " / " + type_name(file_b.type));
  ComparedContent content_a = compared_content(a.disk, file_a);
  ComparedContent content_b = compared_content(b.disk, file_b);
  // The tuples hold pointers, so the contents are not copied into the list. Each side is looked at
  // by itself, so a pair damaged on both disks gives two errors.
  for (auto [side, file, content] : {std::tuple(&a, &file_a, &content_a), std::tuple(&b, &file_b, &content_b)})
    if (content->fault)
      report.error(side->label(), shown_path(*file),
                   *content->fault + "; only the bytes that could be read are compared");
  const auto& bytes_a = content_a.bytes;
  const auto& bytes_b = content_b.bytes;
  if (bytes_a != bytes_b) {
    // With both ends given, std::mismatch stops at the end of the shorter content. When 5000 bytes
    // are the start of the other file's 5120, the first difference is therefore 5000, the offset
    // just past the shorter one.
    auto [at, ignored] = std::mismatch(bytes_a.begin(), bytes_a.end(), bytes_b.begin(), bytes_b.end());
    differences.first_difference = static_cast<std::size_t>(at - bytes_a.begin());
    note_difference(differences, "content", "content differs from byte " + std::to_string(*differences.first_difference));
  }
  // The length comes from the FileInfo, not from the count of bytes read, so it is compared apart
  // from the content.
  compare_value(differences, "length", std::to_string(file_a.length), std::to_string(file_b.length));
  compare_value(differences, "start", or_none(number_text(file_a.start)), or_none(number_text(file_b.start)));
  compare_value(differences, "execute", or_none(number_text(file_a.execute.address)),
                or_none(number_text(file_b.execute.address)));
  compare_value(differences, "autorun", or_none(number_text(file_a.execute.autorun_line)),
                or_none(number_text(file_b.execute.autorun_line)));
  compare_value(differences, "flags", flags_of(file_a), flags_of(file_b));
  compare_value(differences, "date", file_a.date ? iso_date(*file_a.date) : "-",
                file_b.date ? iso_date(*file_b.date) : "-");
  // The raw entries are needed because the values compared above come from FileInfo. Each index is
  // a slot of its own disk: a matched pair may lie in different slots.
  EntryView entry_a = directory_slot(a.disk, file_a.index);
  EntryView entry_b = directory_slot(b.disk, file_b.index);
  if (!std::equal(entry_a.begin() + kTypeInformationFirst, entry_a.begin() + kTypeInformationEnd,
                  entry_b.begin() + kTypeInformationFirst))
    note_difference(differences, "type_information", "type information (entry bytes 220 to 231) differs");
  return differences;
}

// Writes each file that differs as one line or one JSON object, and sets the report's different
// flag as it does so. It keeps references to both sides, the request and the report, which must
// outlive it.
class DiffOutput {
 public:
  DiffOutput(const Side& a, const Side& b, const DiffRequest& request, DiffReport& out)
      : a_(a), b_(b), request_(request), out_(out) {}

  void only(const Side& side, const FileInfo& file) {
    out_.different = true;
    // Decided by address, so side must be one of the two objects given to the constructor.
    bool on_a = &side == &a_;
    if (!request_.json) {
      out_.report.print("only in " + printable_path(side.label()) + ": " + shown_path(file) + "\n");
      return;
    }
    // The members and their order are the same as in both(), with null or an empty list where
    // nothing applies, so a reader of the JSON meets one shape of object. A change here needs the
    // same change there.
    JsonWriter json = file_object(file);
    json.member("only_in", on_a ? "a" : "b");
    json.member("path_b", nullptr);
    json.key("differences").begin_array();
    json.end_array();
    json.member("first_difference", nullptr);
    json.key("file_a");
    if (on_a) write_file_object(json, file);
    else json.value(nullptr);
    json.key("file_b");
    if (on_a) json.value(nullptr);
    else write_file_object(json, file);
    end_file_object(json);
  }

  void both(const FileInfo& file_a, const FileInfo& file_b, const Differences& differences) {
    // An equal pair prints nothing and leaves the different flag as it was.
    if (differences.fields.empty()) return;
    out_.different = true;
    if (!request_.json) {
      // The first text follows the colon after a space and the others after "; ", as in "A: length
      // 5 / 6; flags - / P".
      std::string line = shown_path(file_a) + ":";
      for (std::size_t i = 0; i < differences.words.size(); ++i)
        line += (i ? "; " : " ") + differences.words[i];
      out_.report.print(line + "\n");
      return;
    }
    JsonWriter json = file_object(file_a);
    json.member("only_in", nullptr);
    if (path_key(file_a) != path_key(file_b)) json.member("path_b", file_path_text(file_b, false));
    else json.member("path_b", nullptr);
    json.key("differences").begin_array();
    for (const std::string& field : differences.fields) json.escaped_value(field);
    json.end_array();
    json.member("first_difference", differences.first_difference);
    json.key("file_a");
    write_file_object(json, file_a);
    json.key("file_b");
    write_file_object(json, file_b);
    end_file_object(json);
  }

 private:
  // Returns the writer with its object still open: the caller adds its own members and then calls
  // end_file_object, which closes the object and prints it.
  JsonWriter file_object(const FileInfo& file) {
    JsonWriter json;
    json.begin_object();
    json.member("a", a_.image.path);
    json.member("b", b_.image.path);
    json.member("path", file_path_text(file, false));
    return json;
  }
  void end_file_object(JsonWriter& json) {
    json.end_object();
    json.end_line();
    out_.report.print(json.text());
  }
  const Side& a_;
  const Side& b_;
  const DiffRequest& request_;
  DiffReport& out_;
};

// For each file of A, the file of B that stands for it, if any: the same path, or else the
// same name once on each side among the files left over.
std::vector<std::optional<std::size_t>> match_files(const std::vector<FileInfo>& a,
                                                    const std::vector<FileInfo>& b) {
  // Indexed by A's files, each value being an index into b. The taken list marks the files of B
  // used up by path, so that the second step sees only those left over.
  std::vector<std::optional<std::size_t>> matched(a.size());
  std::vector<bool> taken(b.size(), false);
  // A damaged directory may hold one path more than once: the first on A stands for the first
  // on B, and so on.
  std::map<std::string, std::vector<std::size_t>> b_by_path;
  // Filled from the last file to the first, so that back() is the lowest index left. With one path
  // at 2 and 5 of B the list is {5, 2}: the first such file of A takes 2 and the next takes 5.
  for (std::size_t j = b.size(); j-- > 0;) b_by_path[path_key(b[j])].push_back(j);
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto found = b_by_path.find(path_key(a[i]));
    if (found == b_by_path.end() || found->second.empty()) continue;
    matched[i] = found->second.back();
    taken[found->second.back()] = true;
    found->second.pop_back();
  }
  // Moved files: a name left over once on each side.
  auto name_key = [](const FileInfo& file) {
    // Clearing the directories of a copy lets path_key fold the bare name just as it folds a whole
    // path.
    FileInfo alone = file;
    alone.directories.clear();
    return path_key(alone);
  };
  std::map<std::string, std::pair<std::vector<std::size_t>, std::vector<std::size_t>>> left;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!matched[i]) left[name_key(a[i])].first.push_back(i);
  for (std::size_t j = 0; j < b.size(); ++j)
    if (!taken[j]) left[name_key(b[j])].second.push_back(j);
  // GAMES/X on A and OLD/X on B, each the only X left over, are joined as a move. With a second X
  // left over on either side the choice would be a guess, so all of them stay unmatched.
  for (const auto& [name, sides] : left)
    if (sides.first.size() == 1 && sides.second.size() == 1) matched[sides.first[0]] = sides.second[0];
  return matched;
}

}  // namespace

DiffReport command_diff(const DiskImage& a, const ShownImage& a_image, const DiskImage& b, const ShownImage& b_image,
                const DiffRequest& request) {
  DiffReport out;
  Side side_a{a, a_image}, side_b{b, b_image};
  std::vector<FileInfo> files_a = image_files(a);
  std::vector<FileInfo> files_b = image_files(b);
  std::vector<std::optional<std::size_t>> matched = match_files(files_a, files_b);
  // Marks the files of B that stand for a file of A. Those still unmarked after the first loop are
  // only on B.
  std::vector<bool> on_a(files_b.size(), false);
  DiffOutput output(side_a, side_b, request, out);
  for (std::size_t i = 0; i < files_a.size(); ++i) {
    if (!matched[i]) {
      output.only(side_a, files_a[i]);
      continue;
    }
    on_a[*matched[i]] = true;
    const FileInfo& file_b = files_b[*matched[i]];
    // compare_files is given the same report that the output prints to, so its read errors and the
    // lines of differences end up together.
    output.both(files_a[i], file_b, compare_files(side_a, files_a[i], side_b, file_b, out.report));
  }
  for (std::size_t j = 0; j < files_b.size(); ++j)
    if (!on_a[j]) output.only(side_b, files_b[j]);
  return out;
}
