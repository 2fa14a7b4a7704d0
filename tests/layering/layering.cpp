// The layering check: reads every source file of the layers' folders, finds its includes and
// compares each named folder with those its own folder may use.
#include "tests/layering/layering.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <string_view>

namespace {

struct Layer {
  std::string_view folder;
  std::vector<std::string_view> may_include;  // besides itself
};

// From the bottom up. console/ is the menu's terminal, over host/ alone; program/ is the entry
// over both front ends. web/ is the page, the third front end: over the library, and over those
// sources of commands/ that word what it shows the same way (kNotForThePage names the others).
const std::array<Layer, 9>& layers() {
  static const std::array<Layer, 9> table = {{
      {"host", {}},
      {"image", {"host"}},
      {"fs", {"host", "image"}},
      {"content", {"host", "image", "fs"}},
      {"console", {"host"}},
      {"commands", {"host", "image", "fs", "content"}},
      {"menu", {"host", "image", "fs", "content", "console"}},
      {"program", {"host", "image", "fs", "content", "console", "commands", "menu"}},
      {"web", {"host", "image", "fs", "content", "commands"}},
  }};
  return table;
}

// Folders of the tree outside the layers: their files are not checked, and only tests include
// their headers.
constexpr std::array<std::string_view, 3> kHelperFolders = {"tests", "fuzz", "bench"};
constexpr std::array<std::string_view, 2> kTestHelperFolders = {"tests", "fuzz"};

// The headers of commands/ that the page may not include: the commands themselves, the option
// parser, standard output and the host files, none of which a browser has.
constexpr std::array<std::string_view, 12> kNotForThePage = {
    "commands/commands.h",    "commands/command_table.h", "commands/options.h",
    "commands/output.h",      "commands/batches.h",       "commands/batch_progress.h",
    "commands/image_files.h", "commands/image_parts.h",   "commands/host_io.h",
    "commands/copy_out.h",    "commands/new_image_claim.h", "commands/hard_disk_files.h"};

const Layer* layer_named(std::string_view folder) {
  for (const Layer& layer : layers())
    if (layer.folder == folder) return &layer;
  return nullptr;
}

bool is_source(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  return extension == ".h" || extension == ".hpp" || extension == ".cpp" || extension == ".cc" ||
         extension == ".inc";
}

bool is_test_file(const std::string& name) {
  constexpr std::string_view suffix = "_test.cpp";
  return name.size() >= suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The header an include line names, or nothing when the line is no include.
std::optional<std::string> included_header(std::string_view line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string_view::npos || line[at] != '#') return std::nullopt;
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string_view::npos || line.substr(at, 7) != "include") return std::nullopt;
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string_view::npos || (line[at] != '"' && line[at] != '<')) return std::nullopt;
  const char close = line[at] == '"' ? '"' : '>';
  const std::size_t end = line.find(close, at + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(at + 1, end - at - 1));
}

// The first folder of the header as a path from the tree's root: a name with no folder, or one
// that starts with ./ or ../, is taken from the including file's own folder.
std::string first_folder(const std::string& header, const std::filesystem::path& file_folder) {
  std::filesystem::path path(header);
  const std::string first = path.begin() == path.end() ? "" : path.begin()->string();
  if (first == "." || first == ".." || !path.has_parent_path())
    path = (file_folder / path).lexically_normal();
  return path.begin() == path.end() ? "" : path.begin()->string();
}

// The header as a path from the tree's root, as first_folder reads it.
std::filesystem::path header_path(const std::string& header, const std::filesystem::path& file_folder) {
  std::filesystem::path path(header);
  const std::string first = path.begin() == path.end() ? "" : path.begin()->string();
  if (first == "." || first == ".." || !path.has_parent_path())
    path = (file_folder / path).lexically_normal();
  return path;
}

std::optional<std::string> refusal(const Layer& layer, bool test_file, const std::string& folder,
                                   const std::filesystem::path& header) {
  const std::string own(layer.folder);
  if (own == "web" && folder == "commands" &&
      std::find(kNotForThePage.begin(), kNotForThePage.end(), header.generic_string()) !=
          kNotForThePage.end())
    return header.generic_string() + " runs commands, prints or opens host files: not for web/";
  if (folder == layer.folder) return std::nullopt;
  if (std::find(layer.may_include.begin(), layer.may_include.end(), folder) !=
      layer.may_include.end())
    return std::nullopt;
  if (std::find(kHelperFolders.begin(), kHelperFolders.end(), folder) != kHelperFolders.end()) {
    if (test_file &&
        std::find(kTestHelperFolders.begin(), kTestHelperFolders.end(), folder) !=
            kTestHelperFolders.end())
      return std::nullopt;
    return folder + "/ is for tests only, and this is no test of " + own + "/";
  }
  if (layer_named(folder) == nullptr) return std::nullopt;  // not the project's (CLI/, zlib.h)
  if ((own == "commands" && folder == "menu") || (own == "menu" && folder == "commands"))
    return "commands/ and menu/ never include each other";
  if ((own == "web" && folder == "menu") || (own == "menu" && folder == "web"))
    return "web/ and menu/ never include each other";
  return folder + "/ is not below " + own + "/";
}

}  // namespace

std::vector<LayeringViolation> find_layering_violations(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> files;
  for (const Layer& layer : layers()) {
    const std::filesystem::path folder = root / layer.folder;
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      if (entry.is_regular_file() && is_source(entry.path())) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  std::vector<LayeringViolation> violations;
  for (const std::filesystem::path& file : files) {
    const std::filesystem::path relative = file.lexically_relative(root);
    const Layer& layer = *layer_named(relative.begin()->string());
    const bool test_file = is_test_file(relative.filename().string());
    std::ifstream in(file, std::ios::binary);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::optional<std::string> header = included_header(line);
      if (!header) continue;
      const std::string folder = first_folder(*header, relative.parent_path());
      if (std::optional<std::string> reason =
              refusal(layer, test_file, folder, header_path(*header, relative.parent_path())))
        violations.push_back({relative.generic_string(), number, *header, *reason});
    }
  }
  return violations;
}

std::string describe(const LayeringViolation& violation) {
  return violation.file + ":" + std::to_string(violation.line) + ": includes \"" +
         violation.include + "\": " + violation.reason;
}
