// cp: files copied from one image to another, or within one under new names.
#include "commands/shared_words.h"
#include "commands/cp.h"

#include <algorithm>
#include <map>
#include <utility>

#include "commands/file_choice.h"
#include "commands/ls_text.h"
#include "commands/finding_text.h"
#include "commands/name_text.h"
#include "commands/new_names.h"
#include "fs/allocation.h"
#include "fs/entry_fields.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"
#include "fs/subdirectories.h"
#include "image/container_zip.h"

namespace {

// Whether the destination argument of a three-argument cp is a new name in the source image
// rather than another image: no host path of that name (the front end's finding), no folder in
// it, no image's ending, and a name a file can take.
bool is_new_name_argument(const std::string& argument, bool exists) {
  if (exists) return false;
  if (argument.find('/') != std::string::npos) return false;
  std::string lower;
  for (char c : argument) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  if (is_image_member_name(lower) || lower.ends_with(".zip") || lower.ends_with(".gz"))
    return false;
  return static_cast<bool>(new_file_name(argument));
}

// A NAME argument with its new name after the last '='. A failure, worded as a usage error,
// for a malformed name.
Result<CpName> parse_name(const std::string& argument) {
  std::size_t equals = argument.rfind('=');
  std::string pattern_text = equals == std::string::npos ? argument : argument.substr(0, equals);
  Result<std::string> pattern = parse_path_argument(pattern_text);
  if (!pattern) return std::move(pattern).failure();
  if (pattern->empty()) return fail("'" + argument + "': NAME=NEW needs a NAME");
  CpName name{argument, *pattern, std::nullopt, ""};
  if (equals != std::string::npos) {
    Result<std::string> target = parse_path_argument(argument.substr(equals + 1));
    if (!target) return std::move(target).failure();
    TargetPath path = split_target(*target);
    Result<DosName> new_name = new_file_name(path.name, shown_name(path.name));
    if (!new_name) return std::move(new_name).failure();
    name.new_name = *new_name;
    name.directory = path.directory;
  }
  return name;
}

// The plans for the directory in slot `directory` of the source, whose plan is `plan`: each
// entry it holds, and below each directory what that holds, in directory order.
void plan_tree(const DiskImage& source, const DirectoryTree& tree, int directory, int plan,
               std::vector<CpPlan>& plans) {
  for (int index : directory_contents(source, tree, directory)) {
    EntryView entry = directory_slot(source, index);
    DosName name{};
    std::ranges::copy(entry_name(entry), name.begin());
    bool is_directory = is_directory_type(entry_type(entry));
    plans.push_back({index, directory,
                     plans[static_cast<std::size_t>(plan)].shown + "/" + shown_name(name), name,
                     name, is_directory, plan, ""});
    if (is_directory) plan_tree(source, tree, index, static_cast<int>(plans.size()) - 1, plans);
  }
}

// The files of the source that the names match, each with the name its copy takes, and for a
// directory the whole tree below it: the one place a NAME argument is looked up in the source.
// Every name that matches nothing and every new name given to a pattern of several files is
// reported; none then.
std::optional<std::vector<CpPlan>> plan_copies(const DiskImage& source, std::string_view image,
                                               const CpRequest& request, Report& report) {
  std::vector<CpPlan> plans;
  DirectoryTree tree = read_directory_tree(source);
  bool ok = true;
  for (const CpName& name : request.names) {
    std::vector<FileInfo> files = find_files(source, name.pattern);
    if (files.empty()) {
      report.error(image, shown_pattern(name.pattern),
                   not_found_text(source, name.pattern, SuggestAmong::kFiles, "no such file"));
      ok = false;
      continue;
    }
    if (name.new_name && files.size() > 1) {
      report.error(image, shown_pattern(name.pattern),
                   "matches " + std::to_string(files.size()) + " files; a new name is for one");
      ok = false;
      continue;
    }
    for (const FileInfo& file : files) {
      bool is_directory = is_directory_type(entry_type(directory_slot(source, file.index)));
      plans.push_back({file.index, tree.parent[static_cast<std::size_t>(file.index)],
                       file_path_text(file, false), file.name, name.new_name.value_or(file.name),
                       is_directory, -1, name.directory.empty() ? request.into : name.directory});
      if (is_directory)
        plan_tree(source, tree, file.index, static_cast<int>(plans.size()) - 1, plans);
    }
  }
  if (!ok) return std::nullopt;
  return plans;
}

// The files read out of the source, in the order of the plans, each entry named as its copy,
// their data let go again (read_copy_data reads it as each is stored); false, reported for each
// file whose chain is damaged, when any cannot be read.
bool read_copies(const DiskImage& source, std::string_view image, CpFiles& copies,
                 Report& report) {
  copies.source = &source;
  bool ok = true;
  for (const CpPlan& plan : copies.plans) {
    std::optional<ChainFault> fault;
    std::optional<KeptFile> file = read_kept_file(source, plan.index, &fault);
    if (fault || !file) {
      report.error(image, plan.shown,
                   fault ? damaged_file_text(*fault, "it is not copied")
                         : "its sector chain is damaged; it is not copied");
      ok = false;
      continue;
    }
    set_entry_name(DirectoryEntry(file->entry), plan.name);
    std::vector<std::uint8_t>().swap(file->data);
    copies.files.push_back(std::move(*file));
  }
  return ok;
}

// The data of copy i, read again from the source (read_copies found its chain sound).
std::vector<std::uint8_t> read_copy_data(const CpFiles& copies, std::size_t i) {
  std::optional<KeptFile> file = read_kept_file(*copies.source, copies.plans[i].index);
  return file ? std::move(file->data) : std::vector<std::uint8_t>{};
}

// Why a kept file is not stored, for a message after the destination and the file's name.
std::string store_fault_text(const Failure& failure, std::size_t length) {
  switch (failure.reason_as<StoreFault>()) {
    case StoreFault::kDirectoryFull: return "the directory is full";
    case StoreFault::kDiskNameTaken:
      return "it would be the first file, whose bytes 210 to 219 are the disk's label, and "
             "its own (its length and addresses) differ";
    default: return "no room on the disk for its " + std::to_string(length) + " bytes";
  }
}

// The directories of the destination that the plans go into, by their paths (-1 the top
// level). None, each fault reported, when a path names no one directory that can hold files,
// or when a directory is wanted (a path or a copied directory) on a disk that has none.
std::optional<std::map<std::string, int>> target_directories(DiskImage& disk,
                                                              std::string_view image,
                                                              const std::vector<CpPlan>& plans,
                                                              Report& report) {
  std::map<std::string, int> targets;
  bool ok = true;
  std::optional<std::string> refused = directories_refused(disk);
  DirectoryTree tree = read_directory_tree(disk);
  for (const CpPlan& plan : plans) {
    if (plan.parent_plan >= 0) continue;
    if (refused && plan.is_directory) {
      report.error(image, plan.shown, "a directory cannot be copied here: " + *refused);
      ok = false;
    }
    if (targets.contains(plan.directory)) continue;
    targets[plan.directory] = -1;
    if (plan.directory.empty()) continue;
    if (refused) {
      report.error(image, shown_pattern(plan.directory), *refused);
      ok = false;
      continue;
    }
    std::optional<int> holder = chosen_directory(disk, image, plan.directory, report);
    if (!holder) {
      ok = false;
      continue;
    }
    if (std::optional<std::string> why = holding_refused(disk, tree, *holder)) {
      report.error(image, shown_pattern(plan.directory), *why);
      ok = false;
      continue;
    }
    targets[plan.directory] = *holder;
  }
  if (!ok) return std::nullopt;
  return targets;
}

// Makes room for the copy `shown` of plan `plan` in `directory` of the destination: a file of
// its name there is erased with force, never a directory, nor for a directory. False, reported,
// when the name stays taken.
bool clear_name(DiskImage& disk, std::string_view image, const std::string& shown,
                const CpPlan& plan, int directory, const CpRequest& request, Report& report) {
  DirectoryTree tree = read_directory_tree(disk);
  std::optional<int> taken = find_name_in_directory(disk, tree, directory, plan.name);
  if (!taken) return true;
  bool taken_is_directory = is_directory_type(entry_type(directory_slot(disk, *taken)));
  std::string here = directory < 0 ? "on the disk" : "in that directory";
  if (taken_is_directory || plan.is_directory) {
    report.error(image, shown,
                 taken_is_directory
                     ? "a directory of this name is " + here + "; " + request.called.force +
                           " replaces files only"
                     : "a file of this name is " + here + "; a directory does not replace it");
    return false;
  }
  if (!request.force) {
    report.error(image, shown,
                 "a file of this name is " + here + "; " + request.called.force + " replaces it");
    return false;
  }
  if (Status erased = erase_file(disk, *taken, false); !erased) {
    report.error(image, shown,
                 erased.failure().reason_as<ChangeFault>() == ChangeFault::kProtected
                     ? "the file to be replaced is protected; " + request.called.unprotect +
                           " first lets it be replaced"
                     : erased.failure().message);
    return false;
  }
  return true;
}

// Stores the copies in the destination, each in its directory there. Every copy that cannot
// be made is reported; false then, with the image in memory not to be kept.
bool store_copies(DiskImage& disk, std::string_view image, const CpFiles& copies,
                  const CpRequest& request, std::string_view same_image_as, Report& report) {
  const std::vector<CpPlan>& plans = copies.plans;
  std::optional<std::map<std::string, int>> targets =
      target_directories(disk, image, plans, report);
  if (!targets) return false;
  bool ok = true;
  std::vector<std::optional<int>> copied_slot(plans.size());
  std::vector<std::pair<int, std::size_t>> placed;  // each copy's directory and plan
  for (std::size_t i = 0; i < copies.files.size(); ++i) {
    const CpPlan& plan = plans[i];
    const DosName& name = plan.name;
    std::string shown = plan.parent_plan < 0 ? shown_name(name) : plan.shown;
    int directory = -1;
    if (plan.parent_plan >= 0) {
      // Inside a directory whose copy failed, reported already.
      std::optional<int> holder = copied_slot[static_cast<std::size_t>(plan.parent_plan)];
      if (!holder) continue;
      directory = *holder;
    } else {
      directory = targets->at(plan.directory);
    }
    if (!same_image_as.empty() && directory == plan.source_holder &&
        name_matches(name, plan.source_name)) {
      report.error(same_image_as, plan.shown,
                   "copied within one image, a file needs a new name (NAME=NEW)");
      ok = false;
      continue;
    }
    auto twice = std::ranges::find_if(placed, [&](const std::pair<int, std::size_t>& earlier) {
      return earlier.first == directory && name_matches(plans[earlier.second].name, name);
    });
    if (twice != placed.end()) {
      report.error(image, shown, "two files would be copied to this name: " +
                                     plans[twice->second].shown + " and " + plan.shown);
      ok = false;
      continue;
    }
    placed.emplace_back(directory, i);
    if (!clear_name(disk, image, shown, plan, directory, request, report)) {
      ok = false;
      continue;
    }
    KeptFile copy = copies.files[i];
    copy.data = read_copy_data(copies, i);
    // A file taken out of a directory of the source: its byte 254 named that directory there.
    if (plan.source_holder >= 0 && directory < 0)
      set_entry_parent_directory(DirectoryEntry(copy.entry), kTopLevel);
    if (plan.is_directory) {
      // A new number there, as a new directory takes; its other bytes are kept.
      std::optional<std::uint8_t> number = free_directory_number(disk);
      if (!number) {
        report.error(image, shown, "every directory number, 1 to 254, is in use");
        ok = false;
        continue;
      }
      set_entry_directory_number(DirectoryEntry(copy.entry), *number);
    }
    std::optional<int> slot = first_free_slot(disk);  // where store_kept_file puts it
    if (Status stored = store_kept_file(disk, copy); !stored) {
      report.error(image, shown, store_fault_text(stored.failure(), copy.data.size()));
      ok = false;
      continue;
    }
    place_copied_file(disk, *slot, directory);
    if (plan.is_directory) copied_slot[i] = *slot;
  }
  return ok;
}

void nothing_copied(std::string_view image, Report& report) {
  report.error(image, "", left_as_it_was_text("nothing is copied"));
}

}  // namespace

Result<CpRequest> cp_request(const CpOptions& options) {
  Result<std::string> into = parse_path_argument(options.dir);
  if (!into) return std::move(into).failure();
  CpRequest request{{}, std::move(*into), options.force, false, options.called};
  for (const std::string& argument : options.names) {
    Result<CpName> name = parse_name(argument);
    if (!name) return std::move(name).failure();
    if (!name->directory.empty() && !request.into.empty())
      return fail("'" + argument + "': give the directory in " + options.called.dir +
                  " or in NAME=DIR/NEW, not both");
    request.names.push_back(std::move(*name));
  }
  if (request.names.size() == 1 && !request.names[0].new_name &&
      is_new_name_argument(options.destination, options.destination_exists)) {
    request.names[0].new_name = *new_file_name(options.destination);
    request.within_source = true;
  }
  return request;
}

Report cp_read(const DiskImage& source, std::string_view source_image, const CpRequest& request,
               CpFiles& files) {
  Report report;
  files = {};
  std::optional<std::vector<CpPlan>> plans = plan_copies(source, source_image, request, report);
  if (!plans) return report;
  files.plans = std::move(*plans);
  read_copies(source, source_image, files, report);
  return report;
}

Report cp_store(DiskImage& destination, std::string_view destination_image,
                const CpFiles& files, const CpRequest& request, std::string_view same_image_as) {
  Report report;
  if (!store_copies(destination, destination_image, files, request, same_image_as, report))
    nothing_copied(destination_image, report);
  return report;
}

Report command_cp(DiskImage& source, std::string_view source_image, DiskImage& destination,
          std::string_view destination_image, const CpRequest& request) {
  CpFiles files;
  Report report = cp_read(source, source_image, request, files);
  if (report.ok()) report.absorb(cp_store(destination, destination_image, files, request));
  return report;
}

Report command_cp(DiskImage& disk, std::string_view source_image, std::string_view destination_image,
          const CpRequest& request) {
  // Every file is read from the image as it was before any is stored: a copy may replace a
  // file another is copied from. The image's bytes are held once more for that, not every
  // file's.
  Report report;
  std::optional<std::vector<CpPlan>> plans = plan_copies(disk, source_image, request, report);
  if (!plans) return report;
  DiskImage before;
  if (!allocate_image(before)) {
    report.error(source_image, "", no_memory_for_image_text());
    return report;
  }
  std::ranges::copy(image_bytes(std::as_const(disk)), image_bytes(before).begin());
  before.loaded = disk.loaded;
  before.recognise_bdos = disk.recognise_bdos;
  CpFiles files{std::move(*plans), {}, nullptr};
  if (!read_copies(before, source_image, files, report)) {
    nothing_copied(destination_image, report);
    return report;
  }
  report.absorb(cp_store(disk, destination_image, files, request, source_image));
  return report;
}
