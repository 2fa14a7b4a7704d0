// The one-shot commands: dskutil COMMAND [OPTION...] IMAGE [ARG...], one table for dispatch and help.
#pragma once

#include <string>
#include <vector>

// Runs the command named by args[0] with the rest of args; returns the exit status:
// 0 when all was done, 1 when something could not be done, 2 when the command line is wrong.
// args is taken whole, so that a batch of thousands of paths is not copied on the way.
int run_command_line(std::vector<std::string> args);
