// cp: files copied from one image to another, or within one under new names. Each file is
// copied as pack stores a kept file: every byte of its entry but where it lies, its header and
// its data, placed anew as the store allocates. The destination is changed through
// change_image, whole or not at all.
#include "cli/commands.h"

#include <map>
#include <optional>

#include "cli/copy_out.h"
#include "cli/file_choice.h"
#include "commands/ls_text.h"
#include "cli/image_files.h"
#include "commands/name_text.h"
#include "commands/new_names.h"
#include "cli/options.h"
#include "cli/output.h"
#include "fs/chain.h"
#include "fs/entry_fields.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"
#include "fs/allocation.h"
#include "fs/kept_file.h"
#include "fs/subdirectories.h"
#include "host/host_file.h"
#include "image/container_zip.h"

namespace {

// One NAME argument: the files it matches in the source, and the name to give the copy when
// it gives one (NAME=NEW, NAME=DIR/NEW, or the NEW of `cp IMAGE OLD NEW`).
struct CopyRequest {
  std::string argument;  // as typed, for messages
  std::string pattern;   // its bytes
  std::optional<DosName> new_name;
  std::string directory;  // the bytes of the directory path in DEST; empty: as --dir says
};

// A file or directory to be copied: where it is in the source and where its copy goes. A file
// or directory inside a copied directory goes into that directory's copy.
struct CopyPlan {
  int index = 0;
  int source_holder = -1;  // the slot index of the source directory that holds it, -1 the top
  std::string shown;       // its path in the source, as messages show it
  DosName source_name{};
  DosName name{};
  bool is_directory = false;
  int parent_plan = -1;    // the plan of the copied directory that holds the copy, or -1
  std::string directory;   // with parent_plan -1: the path in DEST of the directory it goes in
};

// Whether the destination argument of a three-argument cp is a new name in the source image
// rather than another image: not a host path that exists, no folder in it, no image's ending,
// and a name a file can take.
bool is_new_name_argument(const std::string& argument) {
  if (host_path_exists(argument)) return false;
  if (argument.find('/') != std::string::npos) return false;
  std::string lower;
  for (char c : argument) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  if (is_image_member_name(lower) || lower.ends_with(".zip") || lower.ends_with(".gz"))
    return false;
  return static_cast<bool>(new_file_name(argument));
}

// A NAME argument (DIR/NAME and wildcards as every command takes them), with its new name after
// the last '=' (NAME=NEW or NAME=DIR/NEW; a name with '=' in it is written \x3D). A failure,
// worded as a usage error, for a malformed name.
Result<CopyRequest> parse_request(const std::string& argument) {
  std::size_t equals = argument.rfind('=');
  std::string pattern_text = equals == std::string::npos ? argument : argument.substr(0, equals);
  Result<std::string> pattern = parse_path_argument(pattern_text);
  if (!pattern) return std::move(pattern).failure();
  if (pattern->empty()) return fail("'" + argument + "': NAME=NEW needs a NAME");
  CopyRequest request{argument, *pattern, std::nullopt, ""};
  if (equals != std::string::npos) {
    Result<std::string> target = parse_path_argument(argument.substr(equals + 1));
    if (!target) return std::move(target).failure();
    TargetPath path = split_target(*target);
    Result<DosName> name = new_file_name(path.name, shown_argument(path.name));
    if (!name) return std::move(name).failure();
    request.new_name = *name;
    request.directory = path.directory;
  }
  return request;
}

// The plans for the directory in slot `directory` of the source, whose plan is `plan`: each
// entry it holds, and below each directory what that holds, in directory order.
void plan_tree(DiskImage& source, const DirectoryTree& tree, int directory, int plan,
               std::vector<CopyPlan>& plans) {
  for (int index : directory_contents(source, tree, directory)) {
    DirectoryEntry entry = directory_slot(source, index);
    DosName name{};
    std::ranges::copy(entry_name(entry), name.begin());
    bool is_directory = is_directory_type(entry_type(entry));
    plans.push_back({index, directory, plans[static_cast<std::size_t>(plan)].shown + "/" +
                                           shown_name(name),
                     name, name, is_directory, plan, ""});
    if (is_directory) plan_tree(source, tree, index, static_cast<int>(plans.size()) - 1, plans);
  }
}

// The files of the source that the requests name, each with the name its copy takes, and for
// a directory the whole tree below it: the one place a NAME argument is looked up in the
// source image. Every name that matches nothing and every new name given to a pattern of
// several files is reported; none then.
std::optional<std::vector<CopyPlan>> plan_copies(DiskImage& source, const std::string& image,
                                                 const std::vector<CopyRequest>& requests,
                                                 const std::string& into) {
  std::vector<CopyPlan> plans;
  DirectoryTree tree = read_directory_tree(source);
  bool ok = true;
  for (const CopyRequest& request : requests) {
    std::vector<FileInfo> files = find_files(source, request.pattern);
    if (files.empty()) {
      report_error(image, shown_argument(request.pattern), "no such file");
      ok = false;
      continue;
    }
    if (request.new_name && files.size() > 1) {
      report_error(image, shown_argument(request.pattern),
                   "matches " + std::to_string(files.size()) + " files; a new name is for one");
      ok = false;
      continue;
    }
    for (const FileInfo& file : files) {
      bool is_directory = is_directory_type(entry_type(directory_slot(source, file.index)));
      plans.push_back({file.index, tree.parent[static_cast<std::size_t>(file.index)],
                       file_path_text(file, false), file.name,
                       request.new_name.value_or(file.name), is_directory, -1,
                       request.directory.empty() ? into : request.directory});
      if (is_directory)
        plan_tree(source, tree, file.index, static_cast<int>(plans.size()) - 1, plans);
    }
  }
  if (!ok) return std::nullopt;
  return plans;
}

// The files read out of the source, in the order of the plans; none, reported for each file
// whose chain is damaged, when any cannot be read.
std::optional<std::vector<KeptFile>> read_copies(DiskImage& source, const std::string& image,
                                                 const std::vector<CopyPlan>& plans) {
  std::vector<KeptFile> files;
  bool ok = true;
  for (const CopyPlan& plan : plans) {
    std::optional<ChainFault> fault;
    std::optional<KeptFile> file = read_kept_file(source, plan.index, &fault);
    if (fault || !file) {
      report_error(image, plan.shown,
                   fault ? damaged_file_text(*fault, "it is not copied")
                         : "its sector chain is damaged; it is not copied");
      ok = false;
      continue;
    }
    set_entry_name(DirectoryEntry(file->entry), plan.name);
    files.push_back(std::move(*file));
  }
  if (!ok) return std::nullopt;
  return files;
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

// The directories of DEST that the plans go into, by their paths (-1 the top level). None,
// each fault reported, when a path names no one directory that can hold files, or when a
// directory is wanted (a path or a copied directory) on a disk that has none.
std::optional<std::map<std::string, int>> target_directories(DiskImage& disk,
                                                              const std::string& image,
                                                              const std::vector<CopyPlan>& plans) {
  std::map<std::string, int> targets;
  bool ok = true;
  std::optional<std::string> refused = directories_refused(disk);
  DirectoryTree tree = read_directory_tree(disk);
  for (const CopyPlan& plan : plans) {
    if (plan.parent_plan >= 0) continue;
    if (refused && plan.is_directory) {
      report_error(image, plan.shown, "a directory cannot be copied here: " + *refused);
      ok = false;
    }
    if (targets.contains(plan.directory)) continue;
    targets[plan.directory] = -1;
    if (plan.directory.empty()) continue;
    if (refused) {
      report_error(image, shown_argument(plan.directory), *refused);
      ok = false;
      continue;
    }
    std::optional<int> holder = chosen_directory(disk, image, plan.directory);
    if (!holder) {
      ok = false;
      continue;
    }
    if (std::optional<std::string> why = holding_refused(disk, tree, *holder)) {
      report_error(image, shown_argument(plan.directory), *why);
      ok = false;
      continue;
    }
    targets[plan.directory] = *holder;
  }
  if (!ok) return std::nullopt;
  return targets;
}

// Stores the copies in the destination, each in its directory there, a file of the same name
// in the same directory erased first with replace (never a directory). Every copy that cannot
// be made is reported; false then (copied within the image named `same_image_as`, a copy onto
// its own source among them), with the image in memory not to be written.
bool store_copies(DiskImage& disk, const std::string& image, const std::vector<KeptFile>& files,
                  const std::vector<CopyPlan>& plans, bool replace,
                  const std::string& same_image_as) {
  std::optional<std::map<std::string, int>> targets = target_directories(disk, image, plans);
  if (!targets) return false;
  bool ok = true;
  std::vector<std::optional<int>> copied_slot(plans.size());
  std::vector<std::pair<int, std::size_t>> placed;  // each copy's directory and plan
  for (std::size_t i = 0; i < files.size(); ++i) {
    const CopyPlan& plan = plans[i];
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
      report_error(same_image_as, plan.shown,
                   "copied within one image, a file needs a new name (NAME=NEW)");
      ok = false;
      continue;
    }
    bool twice = false;
    for (auto [holder, earlier] : placed)
      if (holder == directory && name_matches(plans[earlier].name, name)) {
        report_error(image, shown, "two files would be copied to this name: " +
                                       plans[earlier].shown + " and " + plan.shown);
        twice = true;
        break;
      }
    if (twice) {
      ok = false;
      continue;
    }
    placed.emplace_back(directory, i);
    DirectoryTree tree = read_directory_tree(disk);
    if (std::optional<int> taken = find_name_in_directory(disk, tree, directory, name)) {
      bool taken_is_directory = is_directory_type(entry_type(directory_slot(disk, *taken)));
      std::string here = directory < 0 ? "on the disk" : "in that directory";
      if (taken_is_directory || plan.is_directory) {
        report_error(image, shown,
                     taken_is_directory
                         ? "a directory of this name is " + here + "; -f replaces files only"
                         : "a file of this name is " + here + "; a directory does not replace it");
        ok = false;
        continue;
      }
      if (!replace) {
        report_error(image, shown, "a file of this name is " + here + "; -f replaces it");
        ok = false;
        continue;
      }
      if (Status erased = erase_file(disk, *taken, false); !erased) {
        report_error(image, shown,
                     erased.failure().reason_as<ChangeFault>() == ChangeFault::kProtected
                         ? "the file to be replaced is protected"
                         : erased.failure().message);
        ok = false;
        continue;
      }
    }
    KeptFile copy = files[i];
    // A file taken out of a directory of the source: its byte 254 named that directory there.
    if (plan.source_holder >= 0 && directory < 0)
      set_entry_parent_directory(DirectoryEntry(copy.entry), kTopLevel);
    if (plan.is_directory) {
      // A new number there, as a new directory takes; its other bytes are kept.
      std::optional<std::uint8_t> number = free_directory_number(disk);
      if (!number) {
        report_error(image, shown, "every directory number, 1 to 254, is in use");
        ok = false;
        continue;
      }
      set_entry_directory_number(DirectoryEntry(copy.entry), *number);
    }
    std::optional<int> slot = first_free_slot(disk);  // where store_kept_file puts it
    if (Status stored = store_kept_file(disk, copy); !stored) {
      report_error(image, shown, store_fault_text(stored.failure(), copy.data.size()));
      ok = false;
      continue;
    }
    place_copied_file(disk, *slot, directory);
    if (plan.is_directory) copied_slot[i] = *slot;
  }
  return ok;
}

}  // namespace

int run_cp(const CommandArgs& args) {
  CommandOptions app("Copies files from one image to another, keeping every byte of their entries\n"
                     "and headers: type, addresses, autorun line, flags, date and the rest.",
                     "dskutil cp");
  bool force = false;
  std::string source, destination;
  std::vector<std::string> rest;
  std::string into;
  app.add_flag("-f,--force", force, "replace files of the same name");
  app.add_option("--dir", into, "the directory in DEST to copy into (default: the top)");
  app.add_option("SRC", source, "the image to copy from")->required();
  app.add_option("NAME", rest,
                 "the files and directories, DIR/NAME inside one:\n* and ? are wildcards, \\xHH any byte;\n"
                 "NAME=NEW or NAME=DIR/NEW names a copy")
      ->required();
  app.add_option("DEST", destination, "the image to copy to")->required();
  app.fill_last_positionals_first();
  app.footer("'cp IMAGE OLD NEW' copies OLD to NEW within IMAGE when NEW is no host file.\n"
             "Within one image a copy needs a new name or another directory:\n"
             "cp IMAGE A=B C=D IMAGE, or cp --dir DIR IMAGE A IMAGE.\n"
             "A directory is copied with all it holds, under a new number.");
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<std::string> directory = parse_path_argument(into);
  if (!directory) return app.usage_error(directory.failure().message);
  std::vector<CopyRequest> requests;
  for (const std::string& argument : rest) {
    Result<CopyRequest> request = parse_request(argument);
    if (!request) return app.usage_error(request.failure().message);
    if (!request->directory.empty() && !directory->empty())
      return app.usage_error("'" + argument +
                             "': give the directory in --dir or in NAME=DIR/NEW, not both");
    requests.push_back(std::move(*request));
  }
  bool same_image = false;
  if (requests.size() == 1 && !requests[0].new_name && is_new_name_argument(destination)) {
    // cp IMAGE OLD NEW
    requests[0].new_name = *new_file_name(destination);
    destination = source;
    same_image = true;
  }
  same_image = same_image || destination == source || same_host_file(source, destination);

  if (same_image) {
    // The source is the image being changed, read under its lock.
    return change_image(destination, [&](DiskImage& disk) {
      std::optional<std::vector<CopyPlan>> plans = plan_copies(disk, source, requests, *directory);
      if (!plans) return kExitFailed;
      std::optional<std::vector<KeptFile>> files = read_copies(disk, source, *plans);
      if (!files || !store_copies(disk, destination, *files, *plans, force, source)) {
        report_error(destination, "", "nothing is copied; the image is left as it was");
        return kExitFailed;
      }
      return kExitOk;
    });
  }
  DiskImage from;
  if (!read_command_image(source, from)) return kExitFailed;
  std::optional<std::vector<CopyPlan>> plans = plan_copies(from, source, requests, *directory);
  if (!plans) return kExitFailed;
  std::optional<std::vector<KeptFile>> files = read_copies(from, source, *plans);
  if (!files) return kExitFailed;
  return change_image(destination, [&](DiskImage& disk) {
    if (store_copies(disk, destination, *files, *plans, force, "")) return kExitOk;
    report_error(destination, "", "nothing is copied; the image is left as it was");
    return kExitFailed;
  });
}
