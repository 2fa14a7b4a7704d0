// The program as both entries run it, once the command line is a list of strings.
#pragma once

#include <string>
#include <vector>

// With no arguments, the interactive menu; otherwise the one-shot command they name. The
// arguments are as the host paths of host/host_file.h take them. Returns the exit status.
int run_program(std::vector<std::string> args);
