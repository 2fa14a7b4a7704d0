// layering_check ROOT [KNOWN]: prints each include of the tree at ROOT that points up a layer,
// as file:line, and fails when there is one. KNOWN lists, as "file include" lines (# begins a
// comment), those the tree still holds: they are printed and let through, and one that no
// longer occurs fails the check, so that the list is kept to what is still there.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/layering/layering.h"

namespace {

using Known = std::set<std::pair<std::string, std::string>>;

bool read_known(const char* path, Known& known) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string file, include;
    if (fields >> file >> include) known.insert({file, include});
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: layering_check ROOT [KNOWN]\n");
    return 2;
  }
  if (!std::filesystem::is_directory(std::filesystem::path(argv[1]) / "host")) {
    std::fprintf(stderr, "layering_check: %s holds no host/ folder: not the project's tree\n",
                 argv[1]);
    return 2;
  }
  Known known;
  if (argc == 3 && !read_known(argv[2], known)) {
    std::fprintf(stderr, "layering_check: cannot read %s\n", argv[2]);
    return 2;
  }
  int failures = 0;
  Known seen;
  std::vector<LayeringViolation> violations = find_layering_violations(argv[1]);
  for (LayeringViolation& repeated : find_repeated_words(argv[1])) violations.push_back(std::move(repeated));
  for (const LayeringViolation& violation : violations) {
    if (known.count({violation.file, violation.include})) {
      seen.insert({violation.file, violation.include});
      std::printf("known: %s\n", describe(violation).c_str());
      continue;
    }
    std::printf("%s\n", describe(violation).c_str());
    ++failures;
  }
  for (const auto& [file, include] : known) {
    if (seen.count({file, include})) continue;
    std::printf("%s no longer includes \"%s\": take it off the list of known includes\n",
                file.c_str(), include.c_str());
    ++failures;
  }
  if (failures > 0) {
    std::printf("%d failure(s) of the layering\n", failures);
    return 1;
  }
  return 0;
}
