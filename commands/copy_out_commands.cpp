// get and cat: files copied out of an image.
#include "commands/commands.h"

#include "commands/command_support.h"

int run_get(const CommandArgs&) {
  report_usage_error("get", "not available yet");
  return kExitUsage;
}

int run_cat(const CommandArgs&) {
  report_usage_error("cat", "not available yet");
  return kExitUsage;
}

