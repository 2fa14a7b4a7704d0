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

#include <algorithm>
#include <cstdio>

#include "commands/image_files.h"
#include "commands/output.h"

CommandOptions::Option* CommandOptions::Option::required() {
  option_->required();
  required_ = true;
  return this;
}

CommandOptions::Option* CommandOptions::Option::check_range(int low, int high) {
  range_ = std::pair(low, high);
  return this;
}

CommandOptions::Option* CommandOptions::Option::check_member(
    std::initializer_list<const char*> words) {
  words_.assign(words.begin(), words.end());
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
    : app_((standard_streams_built(), std::make_unique<CLI::App>(description, name))),
      description_(description),
      name_(name) {}

CommandOptions::~CommandOptions() = default;

namespace {

// "-o,--output FILE": the names the parser takes ("-o,--output") and the value's name.
std::pair<std::string, std::string> names_and_value(const std::string& declared) {
  std::size_t space = declared.find(' ');
  if (space == std::string::npos) return {declared, ""};
  return {declared.substr(0, space), declared.substr(space + 1)};
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

CommandOptions::Option& CommandOptions::declare(CLI::Option* option, const std::string& names,
                                                const std::string& help) {
  Option& declared = options_.emplace_back();
  declared.option_ = option;
  declared.help_ = help;
  declared.positional_ = !names.starts_with('-');
  auto [parser_names, value] = names_and_value(names);
  std::string shown, long_name;
  for (std::size_t at = 0; at <= parser_names.size();) {
    std::size_t comma = std::min(parser_names.find(',', at), parser_names.size());
    std::string one = parser_names.substr(at, comma - at);
    if (one.starts_with("--")) long_name = one.substr(2);
    shown += (shown.empty() ? "" : ", ") + one;
    at = comma + 1;
  }
  declared.names_ = shown;
  declared.value_name_ = value.empty() && !declared.positional_ ? upper(long_name) : value;
  return declared;
}

CommandOptions::Option* CommandOptions::add_flag(const std::string& names, bool& value,
                                                 const std::string& help) {
  Option& declared = declare(app_->add_flag(names, value, help), names, help);
  declared.value_name_.clear();
  return &declared;
}

CommandOptions::Option* CommandOptions::add_option(const std::string& names, std::string& value,
                                                   const std::string& help) {
  std::string parser_names = names_and_value(names).first;
  return &declare(app_->add_option(parser_names, value, help), names, help);
}

CommandOptions::Option* CommandOptions::add_option(const std::string& names, int& value,
                                                   const std::string& help) {
  // Read as text and made a number after the parse, so that a value that is no number is
  // refused in this program's words.
  std::string parser_names = names_and_value(names).first;
  Option& declared = declare(nullptr, names, help);
  declared.option_ = app_->add_option(parser_names, declared.text_, help);
  declared.number_ = &value;
  return &declared;
}

CommandOptions::Option* CommandOptions::add_option(const std::string& names,
                                                   std::vector<std::string>& values,
                                                   const std::string& help) {
  std::string parser_names = names_and_value(names).first;
  Option& declared = declare(app_->add_option(parser_names, values, help), names, help);
  declared.many_ = true;
  return &declared;
}

void CommandOptions::add_read_form(const std::string& names, const std::string& image) {
  read_form_option_ = add_option(names, read_form_,
                                 "read " + image + " in this form whatever its name says: plain, "
                                 "img (side-major), sad, edsk, dsk, hfe, hfe3, td0 or imd");
}

void CommandOptions::footer(const std::string& text) { footer_ = text; }

void CommandOptions::fill_last_positionals_first() { app_->positionals_at_end(true); }

std::size_t CommandOptions::count(const std::string& name) const { return app_->count(name); }

std::string CommandOptions::command() const { return name_.substr(name_.find(' ') + 1); }

int CommandOptions::usage_error(std::string_view message) const {
  report_usage_error(command(), message);
  return kExitUsage;
}

std::string wrapped_text(std::string_view text, std::size_t first_indent, std::size_t indent,
                         std::size_t width) {
  std::string out;
  std::size_t column = 0;
  auto begin_line = [&](std::size_t spaces) {
    out.append(spaces, ' ');
    column = spaces;
  };
  begin_line(first_indent);
  bool line_empty = true;
  for (std::size_t at = 0; at < text.size();) {
    // A blank line parts paragraphs; a single line feed is only a space, the text being
    // wrapped again here.
    if (text.substr(at).starts_with("\n\n")) {
      out += "\n\n";
      begin_line(indent);
      line_empty = true;
      at = text.find_first_not_of('\n', at);
      if (at == std::string_view::npos) break;
      continue;
    }
    if (text[at] == ' ' || text[at] == '\n') {
      ++at;
      continue;
    }
    std::size_t end = text.find_first_of(" \n", at);  // a word ends at a space or line feed
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    if (!line_empty && column + 1 + word.size() > width) {
      out += '\n';
      begin_line(indent);
      line_empty = true;
    }
    if (!line_empty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_empty = false;
    at = end;
  }
  return out + "\n";
}

std::string CommandOptions::help() const {
  constexpr std::size_t kWidth = 80;
  constexpr std::size_t kWidestLabel = 24;
  std::vector<const Option*> flags, positionals;
  for (const Option& option : options_) (option.positional_ ? positionals : flags).push_back(&option);

  // usage: the options one by one when they are few, the arguments in their order; a line
  // that would run past the width goes on under the first item, never parting one.
  std::vector<std::string> items;
  if (flags.size() > 3) {
    items.push_back("[OPTION...]");
  } else {
    for (const Option* flag : flags) {
      std::string first = flag->names_.substr(0, flag->names_.find(','));
      items.push_back("[" + first + (flag->value_name_.empty() ? "" : " " + flag->value_name_) +
                      "]");
    }
  }
  for (const Option* positional : positionals) {
    std::string shown = positional->names_ + (positional->many_ ? "..." : "");
    items.push_back(positional->required_ ? shown : "[" + shown + "]");
  }
  std::string text = "usage: " + name_;
  std::size_t indent = text.size() + 1, at = text.size();
  for (const std::string& item : items) {
    if (at + 1 + item.size() > kWidth && at > indent) {
      text += "\n" + std::string(indent - 1, ' ');
      at = indent - 1;
    }
    text += " " + item;
    at += 1 + item.size();
  }
  text += "\n";
  text += "\n" + wrapped_text(description_, 0, 0, kWidth);

  auto label_of = [](const Option& option) {
    if (option.positional_) return option.names_ + (option.many_ ? "..." : "");
    return option.names_ + (option.value_name_.empty() ? "" : " " + option.value_name_);
  };
  std::size_t column = 0;
  for (const Option& option : options_)
    if (std::size_t size = label_of(option).size(); size <= kWidestLabel)
      column = std::max(column, size);
  column = std::max<std::size_t>(column, 10);  // "-h, --help"
  // The help of an item after its label: wrapped as if the label's columns were text.
  auto item_text = [&](const std::string& label, const std::string& help) {
    std::size_t help_at = 2 + column + 2;
    if (label.size() > column)
      return "  " + label + "\n" + wrapped_text(help, help_at, help_at, kWidth);
    std::string lines = wrapped_text(help, help_at, help_at, kWidth);
    return "  " + label + lines.substr(2 + label.size());
  };
  if (!positionals.empty()) {
    text += "\narguments:\n";
    for (const Option* positional : positionals)
      text += item_text(label_of(*positional), positional->help_);
  }
  text += "\noptions:\n";
  for (const Option* flag : flags) text += item_text(label_of(*flag), flag->help_);
  text += item_text("-h, --help", "show this help");
  if (!footer_.empty()) text += "\n" + wrapped_text(footer_, 0, 0, kWidth);
  return text;
}

void add_image_and_names(CommandOptions& app, std::string& image,
                         std::vector<std::string>& names) {
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("NAME", names, "the files: * and ? are wildcards, \\xHH any byte")->required();
}

void add_batch_options(CommandOptions& app, bool& json, std::vector<std::string>& images) {
  app.add_flag("--json", json, "one JSON object per image (JSON Lines)");
  app.add_read_form();
  app.add_option("IMAGE", images, "the images; - reads their paths from standard input")
      ->required();
}

namespace {

// What the parser left: the arguments it did not take, but for the "--" that ends the options
// (which it keeps there, though it has followed it).
std::vector<std::string> unparsed(const CLI::App& app) {
  std::vector<std::string> left = app.remaining();
  std::erase(left, "--");
  return left;
}

std::string in_quotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// The words of a list: "a, b or c".
std::string either(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i)
    text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  return text;
}

}  // namespace

std::string CommandOptions::parse_error_text(const std::string& parser_text) const {
  // What the parser did not take: an option this command does not have, or an argument more
  // than it takes.
  std::vector<std::string> extras = unparsed(*app_);
  for (const std::string& extra : extras) {
    if (extra.size() > 1 && extra[0] == '-')
      return in_quotes(extra.substr(0, extra.find('='))) + " is not an option of " + command();
  }
  if (!extras.empty())
    return in_quotes(extras[0]) + " is one argument more than " + command() + " takes";
  // An option given twice, or without its value: the parser's text begins with its name.
  std::string named = parser_text.substr(0, parser_text.find(':'));
  for (const Option& option : options_) {
    if (option.positional_) continue;
    bool this_one = false;
    for (std::size_t at = 0; at <= option.names_.size();) {
      std::size_t comma = std::min(option.names_.find(", ", at), option.names_.size());
      if (option.names_.substr(at, comma - at) == named) this_one = true;
      at = comma + 2;
    }
    if (!this_one) continue;
    std::string name = option.names_.substr(option.names_.rfind(' ') + 1);
    if (option.option_->count() > 1) return name + " is given more than once";
    return name + " needs its value, " + option.value_name_;
  }
  for (const Option& option : options_)
    if (option.required_ && option.option_->count() == 0)
      return option.names_ + " is required";
  return "the command line cannot be read";
}

std::optional<int> parse_options(CommandOptions& options, const std::vector<std::string>& args) {
  CLI::App& app = *options.app_;
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // An argument such as /tmp/a.dsk is a path on every system, never an option written the
  // Windows way.
  app.allow_windows_style_options(false);
  // What the parser does not take is left in remaining(), and refused below in this
  // program's words.
  app.allow_extras(true);
  ask_image_layout(std::nullopt);
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    print_text(options.help());
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    return options.usage_error(options.parse_error_text(error.what()));
  }
  if (!unparsed(app).empty()) return options.usage_error(options.parse_error_text(""));
  for (CommandOptions::Option& option : options.options_) {
    if (option.option_->count() == 0) continue;
    std::string name = option.names_.substr(option.names_.rfind(' ') + 1);
    if (option.number_ != nullptr) {
      const std::string& text = option.text_;
      std::size_t digits = text.starts_with('-') ? 1 : 0;
      bool number = text.size() > digits && text.size() - digits <= 9 &&
                    text.find_first_not_of("0123456789", digits) == std::string::npos;
      if (!number) return options.usage_error(name + " takes a whole number, not " + in_quotes(text));
      *option.number_ = std::stoi(text);
      if (option.range_ && (*option.number_ < option.range_->first ||
                            *option.number_ > option.range_->second))
        return options.usage_error(name + " takes " + std::to_string(option.range_->first) +
                                   " to " + std::to_string(option.range_->second) + ", not " +
                                   text);
    }
    if (!option.words_.empty()) {
      std::string value = option.option_->as<std::string>();
      if (std::find(option.words_.begin(), option.words_.end(), value) == option.words_.end())
        return options.usage_error(name + " takes " + either(option.words_) + ", not " +
                                   in_quotes(value));
    }
  }
  if (options.read_form_option_ != nullptr && options.read_form_option_->count() > 0) {
    std::string name = options.read_form_option_->names_;
    std::optional<ImageLayout> layout = layout_named(options.read_form_);
    if (!layout)
      return options.usage_error(name + " takes " + layout_names_text() + ", not " +
                                 in_quotes(options.read_form_));
    ask_image_layout(layout);
  }
  // The positional arguments are in the command's variables now: app lets go of its copies,
  // which for a batch are thousands of paths. Options keep theirs, which count() asks about.
  for (CLI::Option* option : app.get_options())
    if (!option->nonpositional()) option->clear();
  return std::nullopt;
}
