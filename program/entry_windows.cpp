// The program's entry on Windows. The command line is taken as Unicode, so that a path in any
// script reaches the program whole rather than through the ANSI code page, and each argument
// is passed on as UTF-8.
#include <windows.h>

#include "program/program.h"

#include <utility>

namespace {

std::string utf8(const wchar_t* argument) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, argument, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string converted(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, argument, -1, converted.data(), bytes, nullptr, nullptr);
  converted.pop_back();  // the terminating null
  return converted;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(utf8(argv[i]));
  return run_program(std::move(args));
}
