// ls and info: the directory and the disk as a whole.
#include "commands/commands.h"

#include "commands/command_support.h"

int run_ls(const CommandArgs& args) {
  CLI::App app("Lists the files of images.", "dskutil ls");
  bool all = false, json = false;
  std::vector<std::string> images;
  app.add_flag("-a,--all", all, "add the erased entries, marked");
  app.add_flag("--json", json, "one JSON object per image (JSON Lines)");
  app.add_option("IMAGE", images, "the images")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  report_usage_error("ls", "not available yet");
  return kExitUsage;
}

int run_info(const CommandArgs&) {
  report_usage_error("info", "not available yet");
  return kExitUsage;
}
