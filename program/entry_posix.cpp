// The program's entry on POSIX systems: the arguments are bytes, passed on as they are.
#include <csignal>

#include "program/program.h"

int main(int argc, char** argv) {
  // A file grown past the process's file size limit fails its write, which is reported and
  // leaves the file being replaced as it was, rather than ending the program part-way.
  std::signal(SIGXFSZ, SIG_IGN);
  return run_program(std::vector<std::string>(argv + 1, argv + argc));
}
