// Names given to files, as bytes checked for a directory entry.
#include "commands/new_names.h"

#include "commands/name_text.h"

// Turns a name into a padded directory-entry name, refusing on the first check it fails; the
// one-argument overload decodes typed text and hands it here.
Result<DosName> new_file_name(const std::string& bytes, const std::string& shown_as) {
  if (bytes.empty()) return fail("a file name cannot be empty");
  if (bytes.size() > kDosNameSize)
    return fail("'" + shown_as + "': a name has at most 10 bytes");
  if (has_wildcards(bytes))
    return fail("'" + shown_as + "': a file name cannot hold * or ?");
  // Dereferenced without a test, relying on the length check above.
  return *padded_name(bytes);
}

Result<DosName> new_file_name(const std::string& argument) {
  // Decoding comes first so the limit counts bytes: \x41 is four typed characters but one byte.
  Result<std::string> bytes = parse_name_argument(argument);
  if (!bytes) return std::move(bytes).failure();
  return new_file_name(*bytes, argument);
}
