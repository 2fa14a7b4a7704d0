// cp: files copied from one image to another, or within one under new names. Each file is
// copied as pack stores a kept file: every byte of its entry but where it lies, its header and
// its data, placed anew as the store allocates. The destination is changed through
// change_image, whole or not at all.
#include "commands/commands.h"

#include <optional>

#include "commands/copy_out.h"
#include "commands/file_choice.h"
#include "commands/image_files.h"
#include "commands/name_text.h"
#include "commands/new_names.h"
#include "commands/options.h"
#include "commands/output.h"
#include "fs/chain.h"
#include "fs/entry_fields.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"
#include "fs/kept_file.h"
#include "host/host_file.h"
#include "image/container_zip.h"

namespace {

// One NAME argument: the files it matches in the source, and the name to give the copy when
// it gives one (NAME=NEW, or the NEW of `cp IMAGE OLD NEW`).
struct CopyRequest {
  std::string argument;  // as typed, for messages
  std::string pattern;   // its bytes
  std::optional<DosName> new_name;
};

// A file to be copied: where it is in the source and what it is called in the destination.
struct CopyPlan {
  int index = 0;
  DosName source_name{};
  DosName name{};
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

// A NAME argument, with its new name after the last '=' (NAME=NEW; a name with '=' in it is
// written \x3D). A failure, worded as a usage error, for a malformed name.
Result<CopyRequest> parse_request(const std::string& argument) {
  std::size_t equals = argument.rfind('=');
  std::string pattern_text = equals == std::string::npos ? argument : argument.substr(0, equals);
  Result<std::string> pattern = parse_name_argument(pattern_text);
  if (!pattern) return std::move(pattern).failure();
  if (pattern->empty()) return fail("'" + argument + "': NAME=NEW needs a NAME");
  CopyRequest request{argument, *pattern, std::nullopt};
  if (equals != std::string::npos) {
    Result<DosName> name = new_file_name(argument.substr(equals + 1));
    if (!name) return std::move(name).failure();
    request.new_name = *name;
  }
  return request;
}

// The files of the source that the requests name, each with the name its copy takes: the one
// place a NAME argument is looked up in the source image. Every
// name that matches nothing, a new name given to a pattern of several files and a name that
// two copies would take is reported; none then.
std::optional<std::vector<CopyPlan>> plan_copies(DiskImage& source, const std::string& image,
                                                 const std::vector<CopyRequest>& requests,
                                                 bool same_image) {
  std::vector<CopyPlan> plans;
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
      CopyPlan plan{file.index, file.name, request.new_name.value_or(file.name)};
      if (same_image && name_matches(plan.name, file.name)) {
        report_error(image, shown_name(file.name),
                     "copied within one image, a file needs a new name (NAME=NEW)");
        ok = false;
        continue;
      }
      plans.push_back(plan);
    }
  }
  for (std::size_t i = 0; i < plans.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (name_matches(plans[i].name, plans[j].name)) {
        report_error(image, shown_name(plans[i].name),
                     "two files would be copied to this name: " + shown_name(plans[j].source_name) +
                         " and " + shown_name(plans[i].source_name));
        ok = false;
        break;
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
      report_error(image, shown_name(plan.source_name),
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

// Stores the copies in the destination, a file of the same name erased first with replace.
// Every copy that cannot be made is reported; false then, with the image in memory not to be
// written.
bool store_copies(DiskImage& disk, const std::string& image, const std::vector<KeptFile>& files,
                  const std::vector<CopyPlan>& plans, bool replace) {
  bool ok = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const DosName& name = plans[i].name;
    if (std::optional<int> taken = find_in_use_name(disk, name)) {
      if (!replace) {
        report_error(image, shown_name(name), "a file of this name is on the disk; -f replaces it");
        ok = false;
        continue;
      }
      if (Status erased = erase_file(disk, *taken, false); !erased) {
        report_error(image, shown_name(name), "the file to be replaced is protected");
        ok = false;
        continue;
      }
    }
    if (Status stored = store_kept_file(disk, files[i]); !stored) {
      report_error(image, shown_name(name),
                   store_fault_text(stored.failure(), files[i].data.size()));
      ok = false;
    }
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
  app.add_flag("-f,--force", force, "replace files of the same name");
  app.add_option("SRC", source, "the image to copy from")->required();
  app.add_option("NAME", rest,
                 "the files: * and ? are wildcards, \\xHH any\nbyte; NAME=NEW names a copy")
      ->required();
  app.add_option("DEST", destination, "the image to copy to")->required();
  app.fill_last_positionals_first();
  app.footer("'cp IMAGE OLD NEW' copies OLD to NEW within IMAGE when NEW is no host file.\n"
             "Copied within one image, every file needs a new name: cp IMAGE A=B C=D IMAGE.");
  if (std::optional<int> status = parse_options(app, args)) return *status;
  std::vector<CopyRequest> requests;
  for (const std::string& argument : rest) {
    Result<CopyRequest> request = parse_request(argument);
    if (!request) return app.usage_error(request.failure().message);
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
      std::optional<std::vector<CopyPlan>> plans = plan_copies(disk, source, requests, true);
      if (!plans) return kExitFailed;
      std::optional<std::vector<KeptFile>> files = read_copies(disk, source, *plans);
      if (!files || !store_copies(disk, destination, *files, *plans, force)) {
        report_error(destination, "", "nothing is copied; the image is left as it was");
        return kExitFailed;
      }
      return kExitOk;
    });
  }
  DiskImage from;
  if (!read_command_image(source, from)) return kExitFailed;
  std::optional<std::vector<CopyPlan>> plans = plan_copies(from, source, requests, false);
  if (!plans) return kExitFailed;
  std::optional<std::vector<KeptFile>> files = read_copies(from, source, *plans);
  if (!files) return kExitFailed;
  return change_image(destination, [&](DiskImage& disk) {
    if (store_copies(disk, destination, *files, *plans, force)) return kExitOk;
    report_error(destination, "", "nothing is copied; the image is left as it was");
    return kExitFailed;
  });
}
