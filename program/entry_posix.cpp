// The program's entry on POSIX systems: the arguments are bytes, passed on as they are.
#include "program/program.h"

int main(int argc, char** argv) {
  return run_program(std::vector<std::string>(argv + 1, argv + argc));
}
