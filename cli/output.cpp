// Text and error messages of the one-shot commands.
#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/batch_progress.h"
#include "commands/json_writer.h"
#include "host/host_file.h"

namespace {

// The system's error of the first write to standard output that failed unreported, or 0.
int lost_output_error = 0;
bool output_failure_reported = false;

}  // namespace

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
  std::fprintf(stderr, "Try 'dskutil help %.*s'.\n", static_cast<int>(command.size()),
               command.data());
}

void print_text(std::string_view text) {
  before_standard_output();
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && lost_output_error == 0)
    lost_output_error = errno != 0 ? errno : EIO;
}

bool write_output_bytes(std::string_view bytes) {
  std::fflush(stdout);
  errno = 0;
  // An empty file writes nothing: fwrite is never given the null pointer of empty bytes.
  bool written =
      set_binary_stream(stdout) &&
      (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()) &&
      std::fflush(stdout) == 0;
  // The caller reports this failure in its own words.
  if (!written) output_failure_reported = true;
  return written;
}

namespace {

int report_lost_output(int status, int error) {
  if (!output_failure_reported) {
    output_failure_reported = true;
    report_error("write error", "", host_error_text(error != 0 ? error : EIO));
  }
  return status == kExitOk ? kExitFailed : status;
}

}  // namespace

int finish_standard_output(int status) {
  errno = 0;
  bool flushed = std::fflush(stdout) == 0;
  int error = lost_output_error != 0 ? lost_output_error : flushed ? 0 : errno;
  if (error == 0 && (flushed || output_failure_reported)) return status;
  return report_lost_output(status, error);
}

int close_standard_output(int status) {
  errno = 0;
  if (std::fclose(stdout) == 0) return status;
  return report_lost_output(status, errno);
}

// The JSON Lines of json_writer.h, written here with the rest of standard output.
void write_json_line(JsonWriter& line) {
  line.end_line();
  print_text(line.text());
}

