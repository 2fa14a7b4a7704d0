// Text and error messages of the one-shot commands.
#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/batch_progress.h"
#include "commands/json_writer.h"
#include "commands/report.h"
#include "host/host_file.h"

namespace {

// The system's error of the first write to standard output that failed unreported, or 0.
int lost_output_error = 0;
bool output_failure_reported = false;

}  // namespace

void report_error(std::string_view image, std::string_view name, std::string_view message) {
  std::string line = "dskutil: " +
                     notice_text({std::string(image), std::string(name), std::string(message)}) +
                     "\n";
  std::fflush(stdout);
  before_error_output();
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void report_usage_error(std::string_view command, std::string_view message) {
  report_error(command, "", message);
  usage_hint(command);
}

void usage_hint(std::string_view command) {
  std::fprintf(stderr, "Try 'dskutil help %.*s'.\n", static_cast<int>(command.size()),
               command.data());
}

int show_report(const Report& report, std::string_view command) {
  for (const Report::Piece& piece : report.pieces()) {
    if (!piece.notice) print_text(piece.text);
    else if (piece.refusal) report_error(command, "", piece.notice->text);
    else report_error(piece.notice->image, piece.notice->name, piece.notice->text);
  }
  if (report.outcome() == Outcome::kUsage) usage_hint(command);
  return static_cast<int>(report.outcome());
}

void print_text(std::string_view text) {
  before_standard_output();
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && lost_output_error == 0)
    lost_output_error = errno != 0 ? errno : EIO;
}

void write_standard_output_in_large_blocks() {
  // A terminal keeps its own buffering, which shows each line as it comes.
  static char buffer[1 << 16];
  if (!is_terminal(stdout)) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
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

