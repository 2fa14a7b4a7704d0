// new, put, rm, mv and attr: the commands that change an image.
#include "commands/commands.h"

#include "commands/command_support.h"

int run_new(const CommandArgs&) {
  report_usage_error("new", "not available yet");
  return kExitUsage;
}

int run_put(const CommandArgs&) {
  report_usage_error("put", "not available yet");
  return kExitUsage;
}

int run_rm(const CommandArgs&) {
  report_usage_error("rm", "not available yet");
  return kExitUsage;
}

int run_mv(const CommandArgs&) {
  report_usage_error("mv", "not available yet");
  return kExitUsage;
}

int run_attr(const CommandArgs&) {
  report_usage_error("attr", "not available yet");
  return kExitUsage;
}

