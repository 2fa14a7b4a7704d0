// diff: the shell's command line of diff, over two images.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/diff.h"

namespace {

// Reads two images whole before comparing them, then turns the outcome into one of three exit
// statuses. Notes from both reads and the comparison's own report gather in one report, shown once
// at the end or as soon as an image cannot be read. Trouble outranks a difference.
constexpr int kDiffSame = 0, kDiffDifferent = 1, kDiffTrouble = 2;

}  // namespace

int run_diff(const CommandArgs& args) {
  CommandOptions app("Compares two images file by file: the files only on one of them, and the "
                     "files on both that differ, saying in what.",
                     "dskutil diff");
  DiffRequest request;
  std::string a_path, b_path;
  app.add_flag("--json", request.json, "one JSON object per file that differs (JSON Lines)");
  app.add_read_form("--form FORM", "both images");
  app.add_option("A", a_path, "the first image")->required();
  app.add_option("B", b_path, "the second image")->required();
  app.footer("Exit status: 0 when the files are the same, 1 when they differ, 2 when the command "
             "line is wrong or something could not be read.");
  if (std::optional<int> status = parse_options(app, args)) return *status;

  Report report;
  // Shows what has gathered so far along with the failure, so notes from reading A are not lost
  // when B cannot be read.
  auto unread = [&](const std::string& path, const Failure& failure) {
    report.error(path, "", failure.message);
    show_report(report, "diff");
    return kDiffTrouble;
  };
  Result<DiskImage> a = read_image(a_path, app.read_layout(), report);
  if (!a) return unread(a_path, a.failure());
  Result<DiskImage> b = read_image(b_path, app.read_layout(), report);
  if (!b) return unread(b_path, b.failure());
  DiffReport compared = command_diff(*a, ShownImage{a_path, a_path, nullptr}, *b,
                                     ShownImage{b_path, b_path, nullptr}, request);
  report.absorb(std::move(compared.report));
  // The report is judged before the comparison: an error in it gives 2 even where differences were
  // found, since the comparison may then be incomplete.
  if (show_report(report, "diff") != kExitOk) return kDiffTrouble;
  return compared.different ? kDiffDifferent : kDiffSame;
}
