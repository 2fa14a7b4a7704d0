// The table of one-shot commands, with help and the version.
#include "commands/command_table.h"

#include <cstdio>

int run_command_line(const std::vector<std::string>& args) {
  (void)args;
  std::fputs("dskutil: no commands yet\n", stderr);
  return 2;
}
