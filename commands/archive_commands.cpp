// unpack and pack: a disk's contents as a folder and back.
#include "commands/commands.h"

#include "commands/command_support.h"

int run_unpack(const CommandArgs&) {
  report_usage_error("unpack", "not available yet");
  return kExitUsage;
}

int run_pack(const CommandArgs&) {
  report_usage_error("pack", "not available yet");
  return kExitUsage;
}

