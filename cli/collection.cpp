// The images of a command over a whole collection, folders walked with -r.
#include "cli/collection.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "cli/output.h"
#include "commands/file_listing.h"
#include "host/folder_list.h"
#include "image/container_zip.h"

namespace {

// Reads the lines of standard input as paths, as for_each_image does for "-".
void paths_from_input(const std::function<void(const std::string&)>& visit) {
  std::string line;
  for (int c; (c = std::fgetc(stdin)) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) visit(line);
    line.clear();
  }
  if (!line.empty()) visit(line);
}

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

// Walks one folder; false when a folder below it could not be read (reported).
bool walk(const std::string& folder, const std::function<void(const std::string&)>& visit) {
  Result<std::vector<FolderEntry>> entries = folder_entries(folder);
  if (!entries) {
    report_error(printable_path(folder), "", "cannot read the folder: " + entries.failure().message);
    return false;
  }
  bool ok = true;
  for (const FolderEntry& entry : *entries) {
    std::string path = joined(folder, entry.name);
    if (entry.kind == FolderEntry::Kind::kFolder) ok = walk(path, visit) && ok;
    else if (entry.kind == FolderEntry::Kind::kFile && walked_image_name(entry.name)) visit(path);
  }
  return ok;
}

}  // namespace

void add_collection_options(CommandOptions& app, CollectionArguments& arguments) {
  app.add_flag("-r,--recursive", arguments.recursive,
               "walk each folder named for the image files below it (.dsk, .mgt, .img, .sad, "
               ".edsk, perhaps .gz, and .zip), in the order of their names");
  app.add_read_form("--form FORM", "every image");
}

bool walked_image_name(const std::string& name) {
  if (name.starts_with("._")) return false;
  return is_image_member_name(name) || (name.size() > 4 && name_ends_with(name, ".zip"));
}

int for_each_collection_image(const CollectionArguments& arguments, ImagePart part,
                              const std::function<bool(const BatchImage&)>& visit) {
  const std::vector<std::string>& images = arguments.images;
  bool counted = !arguments.recursive && std::find(images.begin(), images.end(), "-") == images.end();
  bool walked = true;
  auto paths = [&](const std::function<void(const std::string&)>& each) {
    auto take = [&](const std::string& path) {
      if (arguments.recursive && is_host_folder(path)) walked = walk(path, each) && walked;
      else each(path);
    };
    for (const std::string& image : images) {
      if (image == "-") paths_from_input(take);
      else take(image);
    }
  };
  int status = for_each_image(paths, counted ? std::optional(images.size()) : std::nullopt, part, visit);
  return walked ? status : kExitFailed;
}
