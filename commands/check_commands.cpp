// check, repair and undelete: what is wrong with an image, and mending it.
#include "commands/commands.h"

#include "commands/command_support.h"

int run_check(const CommandArgs&) {
  report_usage_error("check", "not available yet");
  return kExitUsage;
}

int run_repair(const CommandArgs&) {
  report_usage_error("repair", "not available yet");
  return kExitUsage;
}

int run_undelete(const CommandArgs&) {
  report_usage_error("undelete", "not available yet");
  return kExitUsage;
}

