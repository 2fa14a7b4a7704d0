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

// Text for people: whether standard output is a terminal is not asked; nothing the image holds
// is written raw. printf to standard output.
void print_text(std::string_view text);
