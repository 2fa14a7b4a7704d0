// How the fuzz properties report one that does not hold: a message, then an abort that the
// fuzzer (or the seed replay) catches as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}
