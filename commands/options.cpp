// The options of the one-shot commands, over the option parser: the one file that includes it.
#include "commands/options.h"

// The option parser's headers include <iostream>, whose static initialiser builds the standard
// streams and their locale as the program starts: the menu, which parses no option, would pay
// for them in every session (about 44,000 instructions and 0.75 MiB of resident pages). With
// libstdc++ the streams are declared here instead of by that header, and built when the first
// command's options are (CommandOptions's constructor).
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_IOSTREAM)
#define _GLIBCXX_IOSTREAM 1
#include <istream>
#include <ostream>
namespace std {
extern istream cin;
extern ostream cout;
extern ostream cerr;
extern ostream clog;
}  // namespace std
#define DSKUTIL_STREAMS_ON_DEMAND 1
#endif

#include <CLI/CLI.hpp>

#include <cstdio>

#include "commands/output.h"

CommandOptions::Option* CommandOptions::Option::required() {
  option_->required();
  return this;
}

CommandOptions::Option* CommandOptions::Option::check_range(int low, int high) {
  option_->check(CLI::Range(low, high));
  return this;
}

CommandOptions::Option* CommandOptions::Option::check_member(
    std::initializer_list<const char*> words) {
  option_->check(CLI::IsMember(words));
  return this;
}

std::size_t CommandOptions::Option::count() const { return option_->count(); }

namespace {

// The standard streams, built once, before the parser can use them.
bool standard_streams_built() {
#ifdef DSKUTIL_STREAMS_ON_DEMAND
  static std::ios_base::Init streams;
#endif
  return true;
}

}  // namespace

CommandOptions::CommandOptions(const std::string& description, const std::string& name)
    : app_((standard_streams_built(), std::make_unique<CLI::App>(description, name))) {}

CommandOptions::~CommandOptions() = default;

CommandOptions::Option* CommandOptions::add_flag(const std::string& names, bool& value,
                                                 const std::string& help) {
  return &options_.emplace_back(app_->add_flag(names, value, help));
}

CommandOptions::Option* CommandOptions::add_option(const std::string& names, std::string& value,
                                                   const std::string& help) {
  return &options_.emplace_back(app_->add_option(names, value, help));
}

CommandOptions::Option* CommandOptions::add_option(const std::string& names, int& value,
                                                   const std::string& help) {
  return &options_.emplace_back(app_->add_option(names, value, help));
}

CommandOptions::Option* CommandOptions::add_option(const std::string& names,
                                                   std::vector<std::string>& values,
                                                   const std::string& help) {
  return &options_.emplace_back(app_->add_option(names, values, help));
}

void CommandOptions::footer(const std::string& text) { app_->footer(text); }

void CommandOptions::fill_last_positionals_first() { app_->positionals_at_end(true); }

std::size_t CommandOptions::count(const std::string& name) const { return app_->count(name); }

int CommandOptions::usage_error(std::string_view message) const {
  std::string name = app_->get_name();
  report_usage_error(std::string_view(name).substr(name.find(' ') + 1), message);
  return kExitUsage;
}

void add_image_and_names(CommandOptions& app, std::string& image,
                         std::vector<std::string>& names) {
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("NAME", names, "the files: * and ? are wildcards, \\xHH any byte")->required();
}

void add_batch_options(CommandOptions& app, bool& json, std::vector<std::string>& images) {
  app.add_flag("--json", json, "one JSON object per image (JSON Lines)");
  app.add_option("IMAGE", images, "the images; - reads their paths from standard input")
      ->required();
}

std::optional<int> parse_options(CommandOptions& options, const std::vector<std::string>& args) {
  CLI::App& app = *options.app_;
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // An argument such as /tmp/a.dsk is a path on every system, never an option written the
  // Windows way.
  app.allow_windows_style_options(false);
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    print_text(app.help());
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    std::string name = app.get_name();
    report_usage_error(name.substr(name.find(' ') + 1), error.what());
    return kExitUsage;
  }
  // The positional arguments are in the command's variables now: app lets go of its copies,
  // which for a batch are thousands of paths. Options keep theirs, which count() asks about.
  for (CLI::Option* option : app.get_options())
    if (!option->nonpositional()) option->clear();
  return std::nullopt;
}
