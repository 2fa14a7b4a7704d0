// The layering check: reads every source file of the layers' folders, finds its includes and
// compares each named folder with those its own folder may use.
#include "tests/layering/layering.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

namespace {

struct Layer {
  std::string_view folder;
  std::vector<std::string_view> may_include;  // besides itself
};

// From the bottom up. console/ is the menu's terminal, over host/ alone. The front ends are
// cli/ (the shell), menu/ (over console/) and web/ (the page); program/ is the entry over the
// shell and the menu. commands/ is the library of the commands' cores, which every front end
// calls: it opens no host file and holds no stream or lock (kHostForCommands names what of
// host/ it may use).
const std::array<Layer, 10>& layers() {
  static const std::array<Layer, 10> table = {{
      {"host", {}},
      {"image", {"host"}},
      {"fs", {"host", "image"}},
      {"content", {"host", "image", "fs"}},
      {"console", {"host"}},
      {"commands", {"host", "image", "fs", "content"}},
      {"menu", {"host", "image", "fs", "content", "console"}},
      {"cli", {"host", "image", "fs", "content", "commands"}},
      {"web", {"host", "image", "fs", "content", "commands"}},
      {"program", {"host", "image", "fs", "content", "console", "commands", "menu", "cli"}},
  }};
  return table;
}

// Folders of the tree outside the layers: their files are not checked, and only tests include
// their headers.
constexpr std::array<std::string_view, 3> kHelperFolders = {"tests", "fuzz", "bench"};
constexpr std::array<std::string_view, 2> kTestHelperFolders = {"tests", "fuzz"};

// The front ends, none of which includes another.
constexpr std::array<std::string_view, 3> kFrontEnds = {"cli", "menu", "web"};

// What of host/ the commands' library may use: the Result of every layer and the escaping of
// names. Everything else there opens files, reads streams or takes locks.
constexpr std::array<std::string_view, 3> kHostForCommands = {
    "host/result.h", "host/escaped_text.h", "host/hex_digits.h"};

// The standard headers of files and streams, which commands/ does without.
constexpr std::array<std::string_view, 9> kStreamHeaders = {
    "cstdio", "stdio.h", "iostream", "fstream", "istream", "ostream", "filesystem", "fcntl.h",
    "unistd.h"};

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

template <typename List>
bool listed(const List& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::optional<std::string> refusal(const Layer& layer, bool test_file, const std::string& folder,
                                   const std::filesystem::path& header, const std::string& named,
                                   bool system_header) {
  const std::string own(layer.folder);
  const std::string path = header.generic_string();
  if (system_header && named == "filesystem" && own != "host" && !test_file)
    return "std::filesystem is for host/ alone, the one caller of the system";
  if (system_header && own == "commands" && !test_file && listed(kStreamHeaders, named))
    return "<" + named + "> is a stream or host file header: not for commands/";
  if (own == "commands" && folder == "host" && !test_file && !listed(kHostForCommands, path))
    return path + " opens host files, streams or locks: not for commands/";
  if (folder == layer.folder) return std::nullopt;
  if (listed(layer.may_include, folder)) return std::nullopt;
  if (listed(kHelperFolders, folder)) {
    if (test_file && listed(kTestHelperFolders, folder)) return std::nullopt;
    return folder + "/ is for tests only, and this is no test of " + own + "/";
  }
  if (layer_named(folder) == nullptr) return std::nullopt;  // not the project's (zlib.h)
  if (listed(kFrontEnds, own) && listed(kFrontEnds, folder))
    return "cli/, menu/ and web/ never include each other";
  return folder + "/ is not below " + own + "/";
}

// A source of another folder that a build file of web/ compiles by its path: the page links the
// libraries instead, so that what it runs is what the shell runs.
std::optional<std::string> source_by_path(std::string_view line) {
  for (std::string_view outside : {"../", "${PROJECT_SOURCE_DIR}/", "${CMAKE_SOURCE_DIR}/"}) {
    std::size_t at = line.find(outside);
    if (at == std::string_view::npos) continue;
    std::size_t end = line.find_first_of(" \t)\"", at);
    std::string_view path = line.substr(at, end == std::string_view::npos ? line.size() - at : end - at);
    if (path.ends_with(".cpp") || path.ends_with(".cc") || path.ends_with(".c"))
      return std::string(path);
  }
  return std::nullopt;
}

bool is_web_build_file(const std::filesystem::path& relative) {
  const std::string name = relative.filename().string();
  return relative.begin()->string() == "web" &&
         (name == "CMakeLists.txt" || relative.extension() == ".cmake");
}

}  // namespace

std::vector<LayeringViolation> find_layering_violations(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> files;
  for (const Layer& layer : layers()) {
    const std::filesystem::path folder = root / layer.folder;
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      if (entry.is_regular_file() &&
          (is_source(entry.path()) || is_web_build_file(entry.path().lexically_relative(root))))
        files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  std::vector<LayeringViolation> violations;
  for (const std::filesystem::path& file : files) {
    const std::filesystem::path relative = file.lexically_relative(root);
    const Layer& layer = *layer_named(relative.begin()->string());
    const bool test_file = is_test_file(relative.filename().string());
    const bool build_file = is_web_build_file(relative);
    std::ifstream in(file, std::ios::binary);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (build_file) {
        if (std::optional<std::string> source = source_by_path(line))
          violations.push_back({relative.generic_string(), number, *source,
                                "compiles a source of another folder by its path: not for web/", "compiles"});
        continue;
      }
      if (!test_file && layer.folder != "host" && line.find("std::filesystem") != std::string::npos &&
          !included_header(line))
        violations.push_back({relative.generic_string(), number, "std::filesystem",
                              "std::filesystem is for host/ alone, the one caller of the system", "uses"});
      const std::optional<std::string> header = included_header(line);
      if (!header) continue;
      const bool system_header = line.find('<') != std::string::npos &&
                                 line.find('<') < line.find(*header);
      const std::string folder = first_folder(*header, relative.parent_path());
      if (std::optional<std::string> reason =
              refusal(layer, test_file, folder, header_path(*header, relative.parent_path()),
                      *header, system_header))
        violations.push_back({relative.generic_string(), number, *header, *reason});
    }
  }
  return violations;
}

namespace {

// The string literals of a C++ source, each as written between its quotes (escapes left as
// they are), passing over comments and character literals.
std::vector<std::string> string_literals(const std::string& source) {
  std::vector<std::string> literals;
  for (std::size_t at = 0; at < source.size(); ++at) {
    char c = source[at];
    if (c == '/' && at + 1 < source.size() && source[at + 1] == '/') {
      at = source.find('\n', at);
      if (at == std::string::npos) break;
    } else if (c == '/' && at + 1 < source.size() && source[at + 1] == '*') {
      at = source.find("*/", at + 2);
      if (at == std::string::npos) break;
      ++at;
    } else if (c == '\'') {
      for (++at; at < source.size() && source[at] != '\''; ++at)
        if (source[at] == '\\') ++at;
    } else if (c == '"') {
      std::string literal;
      for (++at; at < source.size() && source[at] != '"'; ++at) {
        if (source[at] == '\\' && at + 1 < source.size()) literal.push_back(source[at++]);
        literal.push_back(source[at]);
      }
      literals.push_back(std::move(literal));
    }
  }
  return literals;
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<LayeringViolation> find_repeated_words(const std::filesystem::path& root) {
  std::vector<std::string> words;
  const std::filesystem::path commands = root / "commands";
  if (std::filesystem::is_directory(commands))
    for (const auto& entry : std::filesystem::directory_iterator(commands)) {
      if (!entry.is_regular_file() || !is_source(entry.path()) ||
          is_test_file(entry.path().filename().string()))
        continue;
      for (std::string& literal : string_literals(file_text(entry.path())))
        if (literal.size() >= 12 && std::count(literal.begin(), literal.end(), ' ') >= 2)
          words.push_back(std::move(literal));
    }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  std::vector<LayeringViolation> found;
  for (const char* page : {"web/page.cpp", "web/page.js", "web/index.html"}) {
    std::ifstream in(root / page, std::ios::binary);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      // What a comment of the page says is no message it shows.
      std::size_t code = line.find_first_not_of(" \t");
      if (code != std::string::npos && line.compare(code, 2, "//") == 0) continue;
      for (const std::string& text : words)
        if (line.find(text) != std::string::npos)
          found.push_back({page, number, text,
                           "a message of commands/ written again: show what the library returns",
                           "repeats"});
    }
  }
  return found;
}

std::string describe(const LayeringViolation& violation) {
  return violation.file + ":" + std::to_string(violation.line) + ": " + violation.verb + " \"" +
         violation.include + "\": " + violation.reason;
}
