// The options of the one-shot commands: their declaration, the parser of the command line and
// the help pages.
#include "cli/options.h"

#include <algorithm>
#include <cstdio>

#include "cli/image_files.h"
#include "cli/output.h"

// Commands declare their flags, options and arguments as Option entries that point at the caller's
// variables, and the parser writes through those pointers. parse_options drives the parse: it
// looks for a request for help, lets read_arguments sort the command line into options and
// positionals, then converts numbers and checks ranges, word lists and the image form.
// Declarations must come first, and the variables must outlive the parse. A fault ends it as a
// usage error, when some variables may already be set. The help page is built from the same
// entries.
CommandOptions::Option* CommandOptions::Option::required() {
  required_ = true;
  return this;
}

// Both ends are allowed values. The range is kept here and tested in parse_options in the branch
// for numbers, so it acts on options declared with an int.
CommandOptions::Option* CommandOptions::Option::check_range(int low, int high) {
  range_ = std::pair(low, high);
  return this;
}

// The test in parse_options reads through value_, so this belongs on an option with a single
// value, not on a flag or one that collects a list. The comparison is exact, case included.
CommandOptions::Option* CommandOptions::Option::check_member(
    std::initializer_list<const char*> words) {
  words_.assign(words.begin(), words.end());
  return this;
}

std::size_t CommandOptions::Option::times_given() const { return count_; }

CommandOptions::CommandOptions(const std::string& description, const std::string& name)
    : description_(description), name_(name) {}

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

// The reference stays good while more options are declared, since a deque does not move its
// elements when it grows at the end. "-o,--output FILE" gives the spellings "-o" and "--output",
// the shown names "-o, --output" and the value name FILE.
CommandOptions::Option& CommandOptions::declare(const std::string& names,
                                                const std::string& help) {
  Option& declared = options_.emplace_back();
  declared.help_ = help;
  // The leading dash alone decides the kind. A positional gets no spellings, so option_spelled
  // cannot find it.
  declared.positional_ = !names.starts_with('-');
  auto [spelled, value] = names_and_value(names);
  std::string shown, long_name;
  // The last name has no comma after it, so the end of the text stands in for one. For
  // "-f,--force", at goes 0, 3, 11, and 11 is past the size of 10, which ends the loop.
  for (std::size_t at = 0; at <= spelled.size();) {
    std::size_t comma = std::min(spelled.find(',', at), spelled.size());
    std::string one = spelled.substr(at, comma - at);
    if (one.starts_with("--")) long_name = one.substr(2);
    if (!declared.positional_) declared.spellings_.push_back(one);
    shown += (shown.empty() ? "" : ", ") + one;
    at = comma + 1;
  }
  declared.names_ = shown;
  declared.value_name_ = value.empty() && !declared.positional_ ? upper(long_name) : value;
  return declared;
}

CommandOptions::Option* CommandOptions::add_flag(const std::string& names, bool& value,
                                                 const std::string& help) {
  Option& declared = declare(names, help);
  // declare has named the value after the long name, FORCE for --force; the help takes an empty
  // value name as the sign that no value follows.
  declared.value_name_.clear();
  declared.flag_ = &value;
  return &declared;
}

CommandOptions::Option* CommandOptions::add_option(const std::string& names, std::string& value,
                                                   const std::string& help) {
  Option& declared = declare(names, help);
  declared.value_ = &value;
  return &declared;
}

CommandOptions::Option* CommandOptions::add_option(const std::string& names, int& value,
                                                   const std::string& help) {
  // Read as text and made a number after the parse, so that a value that is no number is
  // refused in this program's words.
  Option& declared = declare(names, help);
  // value_ points into the Option itself, which holds because the deque keeps it in place and
  // CommandOptions cannot be copied.
  declared.value_ = &declared.text_;
  declared.number_ = &value;
  return &declared;
}

CommandOptions::Option* CommandOptions::add_option(const std::string& names,
                                                   std::vector<std::string>& values,
                                                   const std::string& help) {
  Option& declared = declare(names, help);
  declared.values_ = &values;
  // For a name with a dash it is values_ that matters: the option may then be repeated, each time
  // adding one value to the list.
  declared.many_ = true;
  return &declared;
}

void CommandOptions::add_read_form(const std::string& names, const std::string& image) {
  read_form_option_ = add_option(names, read_form_,
                                 "read " + image + " in this form whatever its name says: plain, "
                                 "img (side-major), sad, edsk, dsk, hfe, hfe3, td0 or imd");
}

void CommandOptions::footer(const std::string& text) { footer_ = text; }

void CommandOptions::fill_last_positionals_first() { last_positionals_first_ = true; }

// The name is matched with its dashes, as in "--size". A name that was not declared gives 0, and
// so does a positional, whose count is read from its Option instead.
std::size_t CommandOptions::times_given(const std::string& name) const {
  for (const Option& option : options_)
    if (std::ranges::find(option.spellings_, name) != option.spellings_.end()) return option.count_;
  return 0;
}

CommandOptions::Option* CommandOptions::option_spelled(std::string_view spelling) {
  for (Option& option : options_)
    if (std::ranges::find(option.spellings_, spelling) != option.spellings_.end()) return &option;
  return nullptr;
}

// "dskutil ls" gives "ls". Without a space, npos + 1 wraps round to 0 and the whole name is
// returned.
std::string CommandOptions::command() const { return name_.substr(name_.find(' ') + 1); }

int CommandOptions::usage_error(std::string_view message) const {
  // A message of several faults, one a line: each is said, and the hint once after them.
  for (std::size_t at; (at = message.find('\n')) != std::string_view::npos;
       message.remove_prefix(at + 1))
    report_error(command(), "", message.substr(0, at));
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
      // The whole run of line feeds is skipped, so three or more part paragraphs just as two do.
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
    // The 1 is the space before the word. At column 75 of 80 a word of 4 still fits, and one of 5
    // goes to the next line. A word wider than the line is not split: it stands alone and runs
    // past the width.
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
  // For "usage: dskutil ls", 17 characters, indent is 18, the column where the first item starts.
  std::size_t indent = text.size() + 1, at = text.size();
  for (const std::string& item : items) {
    // The second condition holds while the line has no item yet, so an item too long for any line
    // is put there instead of breaking lines without end. The new line gets one space less than
    // indent, as each item brings its own.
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
  // A label over 24 characters does not widen the column for the others; item_text puts its help
  // on a line of its own.
  for (const Option& option : options_)
    if (std::size_t size = label_of(option).size(); size <= kWidestLabel)
      column = std::max(column, size);
  column = std::max<std::size_t>(column, 10);  // "-h, --help"
  // The help of an item after its label: wrapped as if the label's columns were text.
  auto item_text = [&](const std::string& label, const std::string& help) {
    std::size_t help_at = 2 + column + 2;
    if (label.size() > column)
      return "  " + label + "\n" + wrapped_text(help, help_at, help_at, kWidth);
    // The text is wrapped with blanks where the label goes, and the label then replaces them. With
    // a column of 10 the help starts after 14 blanks; "-h, --help" takes the place of 12, indent
    // included, leaving two between.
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
  // IMAGE has to be declared before NAME: positionals are filled in the order of declaration, and
  // NAME takes the rest.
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

std::string in_quotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// The words of a list: "a, b or c".
std::string either(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i)
    text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  return text;
}

// An option's name as messages give it: its long name, or its one name.
std::string message_name(const std::string& names) { return names.substr(names.rfind(' ') + 1); }

// A flag's value given after '=' (--json=1).
std::optional<bool> flag_value(std::string_view text) {
  for (std::string_view yes : {"1", "true", "yes", "on"})
    if (text == yes) return true;
  for (std::string_view no : {"0", "false", "no", "off"})
    if (text == no) return false;
  // Other spellings, such as "Yes" or an empty text after '=', give none, which set_flag reports
  // as a fault.
  return std::nullopt;
}

}  // namespace

// The positional arguments in their declared order; one that takes the rest takes what the others
// leave, those declared after it filled from the end when last_positionals_first_ says so.
std::optional<std::string> CommandOptions::place_positionals(std::vector<std::string> given) {
  std::vector<Option*> slots;
  for (Option& option : options_)
    if (option.positional_) slots.push_back(&option);
  auto many = std::ranges::find_if(slots, [](const Option* slot) { return slot->many_; });
  // For SRC NAME... DEST both before and after are 1. With no argument that takes the rest, many
  // is the end and before counts all the slots.
  std::size_t before = static_cast<std::size_t>(many - slots.begin());
  std::size_t after = many == slots.end() ? 0 : slots.size() - before - 1;
  std::size_t next = 0;
  for (std::size_t i = 0; i < before && next < given.size(); ++i, ++next) {
    *slots[i]->value_ = std::move(given[next]);
    ++slots[i]->count_;
  }
  // Too many arguments are a fault here; too few are left to the check of required ones in
  // read_arguments.
  if (many == slots.end()) {
    if (next < given.size()) return in_quotes(given[next]) + " is one argument more than " + command() + " takes";
    return std::nullopt;
  }
  // With SRC NAME... DEST and a b c d, a is placed and 3 are left. Filling the last first gives
  // NAME b and c, and DEST d; otherwise NAME takes all three and DEST stays unset. With a single
  // one left, DEST gets it and NAME none.
  std::size_t rest = given.size() - next;
  // Unless the ones after it are filled first, the many takes every argument left.
  std::size_t to_many = !last_positionals_first_ ? rest : rest > after ? rest - after : 0;
  for (std::size_t i = 0; i < to_many; ++i, ++next) {
    (*many)->values_->push_back(std::move(given[next]));
    ++(*many)->count_;
  }
  for (std::size_t i = 0; i < after && next < given.size(); ++i, ++next) {
    Option* slot = slots[before + 1 + i];
    *slot->value_ = std::move(given[next]);
    ++slot->count_;
  }
  return std::nullopt;
}

std::optional<std::string> CommandOptions::read_arguments(const std::vector<std::string>& args) {
  std::vector<std::string> positionals;
  // The first of each kind is kept while the reading goes on, as the order in which they are
  // reported is settled at the end.
  std::optional<std::string> unknown, fault;
  auto set_fault = [&](std::string text) {
    if (!fault) fault = std::move(text);
  };
  // An option's value: after '=' when it was given so, otherwise the next argument, whatever
  // it is.
  auto take_value = [&](Option& option, std::optional<std::string> attached, std::size_t& i) {
    std::string name = message_name(option.names_);
    // Moving i on here, ahead of the checks, keeps the value of a repeated option from being read
    // again as a positional.
    if (!attached && i + 1 < args.size()) attached = args[++i];
    // An empty value counts as missing, whether from "--label=" or from an empty next argument.
    if (!attached || attached->empty()) return set_fault(name + " needs its value, " + option.value_name_);
    if (option.values_ == nullptr && option.count_ > 0) return set_fault(name + " is given more than once");
    ++option.count_;
    if (option.values_ != nullptr) option.values_->push_back(std::move(*attached));
    else *option.value_ = std::move(*attached);
  };
  auto set_flag = [&](Option& option, std::optional<std::string_view> attached) {
    std::optional<bool> value = attached ? flag_value(*attached) : std::optional<bool>(true);
    if (!value) return set_fault(message_name(option.names_) + " takes no value, not " + in_quotes(*attached));
    // A flag may be repeated, and the last value stands: --json --json=no leaves false with a
    // count of 2. The count tells that it was given, not that it is on.
    ++option.count_;
    *option.flag_ = *value;
  };
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is shorter than 2 and so is a positional, which lets the batch commands take it
    // as an image argument.
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      positionals.push_back(arg);
      continue;
    }
    // The first "--" is dropped; a later one is a positional, since options_end is tested before
    // this.
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg.starts_with("--")) {
      // The split is at the first '=', so "--label=a=b" gives the value "a=b".
      std::size_t equals = arg.find('=');
      std::string spelled = arg.substr(0, equals);
      std::optional<std::string> attached;
      if (equals != std::string::npos) attached = arg.substr(equals + 1);
      Option* option = option_spelled(spelled);
      if (option == nullptr) {
        if (!unknown) unknown = spelled;
      } else if (option->flag_ != nullptr) {
        set_flag(*option, attached);
      } else {
        take_value(*option, std::move(attached), i);
      }
      continue;
    }
    // Short options, one or more after one '-': a flag, then perhaps another; an option's value
    // is the rest of the argument, or the next argument.
    for (std::size_t at = 1; at < arg.size(); ++at) {
      // If f is a flag and o takes a value, "-fodisk" sets f and gives o "disk". An '=' has no
      // special meaning here: "-o=x" gives the value "=x".
      Option* option = option_spelled(std::string("-") + arg[at]);
      if (option == nullptr) {
        if (!unknown) unknown = std::string("-") + arg[at];
        // What follows an unknown letter might be its value, so the rest of the argument is not
        // read as options.
        break;
      }
      if (option->flag_ != nullptr) {
        set_flag(*option, std::nullopt);
        continue;
      }
      std::optional<std::string> attached;
      if (at + 1 < arg.size()) attached = arg.substr(at + 1);
      take_value(*option, std::move(attached), i);
      break;
    }
  }
  // An unknown option is told first, because its value, read as a positional, could otherwise be
  // blamed as one argument too many.
  if (unknown) return in_quotes(*unknown) + " is not an option of " + command();
  if (std::optional<std::string> extra = place_positionals(std::move(positionals))) return extra;
  if (fault) return fault;
  for (const Option& option : options_)
    if (option.required_ && option.count_ == 0) return option.names_ + " is required";
  return std::nullopt;
}

std::optional<int> parse_options(CommandOptions& options, const std::vector<std::string>& args) {
  // The counts are not cleared with the layout, so one CommandOptions serves one parse.
  options.read_layout_.reset();
  // -h or --help anywhere before a "--" asks for the help page, whatever else is given.
  for (const std::string& arg : args) {
    // The match is on the whole argument: "-h" in the place of an option's value still brings the
    // help, while "-fh" does not and is read as short options.
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") {
      print_text(options.help());
      return kExitOk;
    }
  }
  if (std::optional<std::string> fault = options.read_arguments(args))
    return options.usage_error(*fault);
  for (CommandOptions::Option& option : options.options_) {
    // Options not given are passed over, so the caller's variables keep their initial values and
    // no check is made of them.
    if (option.count_ == 0) continue;
    std::string name = message_name(option.names_);
    if (option.number_ != nullptr) {
      const std::string& text = option.text_;
      // The minus sign is left out of the count of digits, so "-" alone is refused, and so is
      // "+5". Nine digits at most keep the value to 999999999, within a 32-bit int, so stoi cannot
      // overflow.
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
    if (!option.words_.empty() &&
        std::ranges::find(option.words_, *option.value_) == option.words_.end())
      return options.usage_error(name + " takes " + either(option.words_) + ", not " +
                                 in_quotes(*option.value_));
  }
  // The form is looked up when it was given; otherwise read_layout_ stays none, which tells the
  // command to go by the image's name.
  if (options.read_form_option_ != nullptr && options.read_form_option_->times_given() > 0) {
    std::string name = options.read_form_option_->names_;
    std::optional<ImageLayout> layout = layout_named(options.read_form_);
    if (!layout)
      return options.usage_error(name + " takes " + layout_names_text() + ", not " +
                                 in_quotes(options.read_form_));
    options.read_layout_ = layout;
  }
  return std::nullopt;
}
