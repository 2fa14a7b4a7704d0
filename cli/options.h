// The options of a one-shot command: its flags, options and positional arguments, the parser of
// its command line, its help page and the usage errors of its command line, in the program's
// own voice.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/form_layout.h"

// Each command declares its options on a CommandOptions named "dskutil COMMAND", for example
//   CommandOptions app("Lists the files of images.", "dskutil ls");
// and then parses its arguments with parse_options. An option's names may end with the name
// of its value in the help, as in "-o,--output FILE"; without one the value is named after
// the long name (--load LOAD).
class CommandOptions {
 public:
  // One flag, option or positional argument, as declared.
  class Option {
   public:
    // It must be given.
    Option* required();
    // Its value, a whole number, must lie from low to high.
    Option* check_range(int low, int high);
    // Its value must be one of these words.
    Option* check_member(std::initializer_list<const char*> words);
    // How many times it was given.
    std::size_t times_given() const;

   private:
    friend class CommandOptions;
    friend std::optional<int> parse_options(CommandOptions& app,
                                            const std::vector<std::string>& args);
    std::vector<std::string> spellings_;  // as typed: "-o", "--output"
    std::string names_;       // as the help shows them: "-o, --output"
    std::string value_name_;  // FILE; empty for a flag
    bool* flag_ = nullptr;                    // where a flag is set
    std::string* value_ = nullptr;            // where an option's or positional's value goes
    std::vector<std::string>* values_ = nullptr;  // where the rest of the arguments go
    std::size_t count_ = 0;
    std::string help_;
    bool positional_ = false;
    bool many_ = false;  // takes the rest of the arguments
    bool required_ = false;
    int* number_ = nullptr;  // a whole number, read from text_ once parsed
    std::string text_;
    std::optional<std::pair<int, int>> range_;
    std::vector<std::string> words_;
  };

  CommandOptions(const std::string& description, const std::string& name);
  ~CommandOptions();
  CommandOptions(const CommandOptions&) = delete;
  CommandOptions& operator=(const CommandOptions&) = delete;

  // A flag such as "-f,--force".
  Option* add_flag(const std::string& names, bool& value, const std::string& help);
  // An option such as "-o,--output FILE", or a positional argument such as "IMAGE".
  Option* add_option(const std::string& names, std::string& value, const std::string& help);
  Option* add_option(const std::string& names, int& value, const std::string& help);
  // A positional argument that takes the rest of the arguments.
  Option* add_option(const std::string& names, std::vector<std::string>& values,
                     const std::string& help);
  // --form FORM (or names): the form every image the command reads is read in, over the
  // one its name implies (read_layout after the parse).
  // image names what is read, in the help.
  void add_read_form(const std::string& names = "--form FORM",
                     const std::string& image = "the image");
  // The text after the options in the help.
  void footer(const std::string& text);
  // The positional arguments declared after one that takes the rest are filled first, from
  // the end: as in SRC NAME... DEST.
  void fill_last_positionals_first();

  // How many times the option of that name was given.
  std::size_t times_given(const std::string& name) const;

  // Reports message as a usage error of this command (`dskutil: CMD: message` and a hint);
  // returns the exit status 2.
  int usage_error(std::string_view message) const;

  // After the parse: the layout --form named, or none when it was not given.
  std::optional<ImageLayout> read_layout() const { return read_layout_; }

  // The help page: usage, description, arguments and options, every line within 80 columns.
  std::string help() const;

 private:
  friend std::optional<int> parse_options(CommandOptions& app,
                                          const std::vector<std::string>& args);
  Option& declare(const std::string& names, const std::string& help);
  // The option spelled `spelling` ("-o", "--output"), or null.
  Option* option_spelled(std::string_view spelling);
  // The usage fault of a command line, or none: the arguments read into the options.
  std::optional<std::string> read_arguments(const std::vector<std::string>& args);
  std::optional<std::string> place_positionals(std::vector<std::string> positionals);
  std::string command() const;  // ls, of "dskutil ls"

  std::string description_, name_, footer_;
  bool last_positionals_first_ = false;
  std::string read_form_;
  std::optional<ImageLayout> read_layout_;
  const Option* read_form_option_ = nullptr;
  std::deque<Option> options_;  // stable addresses for the pointers handed out
};

// The options of a command over a batch of images (ls, info, check): --json, and the images,
// of which "-" stands for paths read from standard input.
void add_batch_options(CommandOptions& app, bool& json, std::vector<std::string>& images);

// The arguments of a command over files of one image: IMAGE, then one NAME or more.
void add_image_and_names(CommandOptions& app, std::string& image,
                         std::vector<std::string>& names);

// Parses a command's options. Returns none when the command is to go on; otherwise the exit
// status (0 after --help, which prints the command's help; 2 after an error, reported).
std::optional<int> parse_options(CommandOptions& app, const std::vector<std::string>& args);

// Text wrapped at spaces into lines of at most width columns, each line after the first
// begun with indent spaces (the first with first_indent); every line ends with a line feed.
// A blank line in text parts paragraphs; a single line feed is a space.
std::string wrapped_text(std::string_view text, std::size_t first_indent, std::size_t indent,
                         std::size_t width = 80);
