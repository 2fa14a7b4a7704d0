// What the one-shot commands write for people: their text, their error messages and their
// exit statuses.
#pragma once

#include <string_view>

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // something could not be done to an image or a host file
inline constexpr int kExitUsage = 2;   // the command line is wrong

// `dskutil: IMAGE: NAME: message` on standard error; the parts that are empty are left out.
void report_error(std::string_view image, std::string_view name, std::string_view message);
void report_usage_error(std::string_view command, std::string_view message);
// "Try 'dskutil help COMMAND'." on standard error, after a usage error.
void usage_hint(std::string_view command);

class Report;
// Shows what a command reports, in order: its text on standard output, each notice on
// standard error as report_error writes it (a refusal as a usage error of `command`, with the
// hint after the last). Returns the exit status of its outcome.
int show_report(const Report& report, std::string_view command);

// Text for people: whether standard output is a terminal is not asked; nothing the image holds
// is written raw. Every write to standard output goes through here or write_output_bytes.
void print_text(std::string_view text);

// For a batch that writes much (ls --json of an archive, about 15 KB an image): standard
// output, where it is not a terminal, written in blocks of 64 KiB rather than the stream's
// usual 4 KiB, a system call for every four images rather than two for each. Called before
// anything is written to standard output.
void write_standard_output_in_large_blocks();

// Bytes to standard output as they are; false when they could not all be written (the system's
// error then stays in errno, and finish_standard_output reports nothing more of it).
bool write_output_bytes(std::string_view bytes);

// At the end of a command: flushes standard output, and reports a write that failed on the way
// and was not reported already, as `dskutil: write error: REASON`. Returns the command's exit
// status, made 1 when output was lost.
int finish_standard_output(int status);

// As the program ends after a command: closes standard output, the last place a write can
// fail, reported the same way. Returns the exit status, made 1 when the close failed.
int close_standard_output(int status);

class JsonWriter;
// The writer's text as one line of JSON Lines on standard output, its line feed added.
void write_json_line(JsonWriter& line);
