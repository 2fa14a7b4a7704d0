// put --basic: a BASIC program's text listing tokenised and stored, through the tokeniser of
// the content library.
#include "cli/basic_store.h"

#include <string_view>

#include "commands/name_text.h"
#include "cli/output.h"
#include "content/basic_tokeniser.h"
#include "fs/basic_file.h"
#include "fs/file_changes.h"

// Works in two steps on the image in memory: the whole listing becomes a tokenised program, then
// that program is stored under the name. Tokenising never sees the disk, so a listing error leaves
// it as it was.
int store_basic_listing(DiskImage& disk, const std::string& image, const std::string& path,
                        std::span<const std::uint8_t> text, const DosName& name,
                        const BasicStoreOptions& options) {
  // The view carries its length, so the text needs no terminating zero.
  Result<std::vector<std::uint8_t>> program = tokenise_listing(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (!program) {
    report_error(path + ":" + std::to_string(program.failure().line), "", program.failure().message);
    return kExitFailed;
  }
  if (Status stored = store_basic_program(disk, name, *program, options); !stored) {
    report_error(image, shown_name(name), stored.failure().message);
    return kExitFailed;
  }
  return kExitOk;
}
