// The images of a command over a whole collection, folders walked with -r.
#include "cli/collection.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "cli/output.h"
#include "commands/ls_text.h"
#include "cli/batches.h"
#include "host/host_file.h"
#include "host/host_folder.h"
#include "image/container_zip.h"

namespace {

// Walks the folder that parts name below base; false when a folder could not be read
// (reported). No link below base is followed: list_folder_below refuses one on the way, and a
// link among the entries is passed over.
bool walk(const std::string& base, std::vector<std::string>& parts,
          const std::function<void(const std::string&)>& visit) {
  Result<std::vector<HostFolderEntry>> listed = list_folder_below(base, parts);
  if (!listed) {
    report_error(printable_path(path_below(base, parts)), "",
                 "cannot read the folder: " + listed.failure().message);
    return false;
  }
  std::vector<HostFolderEntry>& entries = *listed;
  std::sort(entries.begin(), entries.end(),
            [](const HostFolderEntry& a, const HostFolderEntry& b) { return a.name < b.name; });
  bool ok = true;
  for (const HostFolderEntry& entry : entries) {
    parts.push_back(entry.name);
    if (entry.kind == HostEntryKind::kFolder) ok = walk(base, parts, visit) && ok;
    else if (entry.kind == HostEntryKind::kRegular && walked_image_name(entry.name))
      visit(path_below(base, parts));
    parts.pop_back();
  }
  return ok;
}

}  // namespace

void add_collection_options(CommandOptions& app, CollectionArguments& arguments) {
  app.add_flag("-r,--recursive", arguments.recursive,
               "walk each folder named for the image files below it (.dsk, .mgt, .img, .sad, "
               ".edsk, .hfe, .td0, .imd, perhaps .gz, .zip and .hdf), in the order of their "
               "names");
  app.add_read_form("--form FORM", "every image");
}

bool walked_image_name(const std::string& name) {
  if (name.starts_with("._")) return false;
  // A hard-disk image gives each of its formatted records.
  return is_image_member_name(name) || (name.size() > 4 && name_ends_with(name, ".zip")) ||
         (name.size() > 4 && name_ends_with(name, ".hdf"));
}

int for_each_collection_image(const CollectionArguments& arguments, ImagePart part,
                              ReadLayout layout,
                              const std::function<bool(const BatchImage&)>& visit) {
  const std::vector<std::string>& images = arguments.images;
  bool counted = !arguments.recursive && std::find(images.begin(), images.end(), "-") == images.end();
  bool walked = true;
  auto paths = [&](const std::function<void(const std::string&)>& each) {
    auto take = [&](const std::string& path) {
      if (arguments.recursive && host_path_kind(path) == HostEntryKind::kFolder) {
        std::vector<std::string> parts;
        walked = walk(path, parts, each) && walked;
      } else {
        each(path);
      }
    };
    for (const std::string& image : images) {
      if (image == "-") each_input_path(take);
      else take(image);
    }
  };
  int status = for_each_image(paths, counted ? std::optional(images.size()) : std::nullopt, part,
                              layout, visit);
  return walked ? status : kExitFailed;
}
