// Text and error messages of the one-shot commands.
#include "commands/output.h"

#include <cstdio>
#include <string>

#include "commands/batch_progress.h"

// Builds the whole message first and sends it to standard error in one write, after flushing
// standard output so that text already printed comes out before it.
void report_error(std::string_view image, std::string_view name, std::string_view message) {
  std::string line = "dskutil: ";
  if (!image.empty()) line.append(image).append(": ");
  if (!name.empty()) line.append(name).append(": ");
  line.append(message).append("\n");
  std::fflush(stdout);
  before_error_output();
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void report_usage_error(std::string_view command, std::string_view message) {
  report_error(command, "", message);
  // The view need not end in a null byte, so its length goes along as the precision.
  std::fprintf(stderr, "Try 'dskutil help %.*s'.\n", static_cast<int>(command.size()),
               command.data());
}

void print_text(std::string_view text) {
  before_standard_output();
  std::fwrite(text.data(), 1, text.size(), stdout);
}
