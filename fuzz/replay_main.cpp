// Runs the fuzz target once on each file named, or on each file in each folder named, so that
// a corpus replays under any compiler with the sanitizers, as a normal test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

void replay(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> input(std::istreambuf_iterator<char>(in), {});
  LLVMFuzzerTestOneInput(input.data(), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<fs::path> inputs;
    if (fs::is_directory(argv[i])) {
      for (const auto& item : fs::directory_iterator(argv[i]))
        if (item.is_regular_file()) inputs.push_back(item.path());
    } else {
      inputs.emplace_back(argv[i]);
    }
    for (const fs::path& input : inputs) replay(input);
    replayed += inputs.size();
  }
  std::printf("replayed %zu inputs\n", replayed);
  return replayed > 0 ? 0 : 1;
}
