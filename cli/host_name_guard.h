// unpack's and pack's guard around the host's file names: std::filesystem throws where a name
// cannot be converted, and that ends the command with a message rather than the program.
#pragma once

#include <exception>
#include <string>

#include "cli/output.h"

// A host name the system cannot convert (on Windows, one outside the code page) ends the
// command with a message rather than the program.
template <typename Work>
int guarded(const std::string& where, Work work) {
  try {
    return work();
  } catch (const std::exception& failure) {
    report_error(where, "", failure.what());
    return kExitFailed;
  }
}
