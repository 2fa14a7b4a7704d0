// The options of a one-shot command: its flags, options and positional arguments, its help and
// the usage errors of its command line. The option parser itself stays inside options.cpp.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

// Each command declares its options on a CommandOptions named "dskutil COMMAND", for example
//   CommandOptions app("Lists the files of images.", "dskutil ls");
// and then parses its arguments with parse_options.
class CommandOptions {
 public:
  // One flag, option or positional argument, as declared.
  class Option {
   public:
    explicit Option(CLI::Option* option) : option_(option) {}
    // It must be given.
    Option* required();
    // Its value, a whole number, must lie from low to high.
    Option* check_range(int low, int high);
    // Its value must be one of these words.
    Option* check_member(std::initializer_list<const char*> words);
    // How many times it was given.
    std::size_t count() const;

   private:
    CLI::Option* option_;
  };

  CommandOptions(const std::string& description, const std::string& name);
  ~CommandOptions();
  CommandOptions(const CommandOptions&) = delete;
  CommandOptions& operator=(const CommandOptions&) = delete;

  // A flag such as "-f,--force".
  Option* add_flag(const std::string& names, bool& value, const std::string& help);
  // An option such as "-o,--output", or a positional argument such as "IMAGE".
  Option* add_option(const std::string& names, std::string& value, const std::string& help);
  Option* add_option(const std::string& names, int& value, const std::string& help);
  // A positional argument that takes the rest of the arguments.
  Option* add_option(const std::string& names, std::vector<std::string>& values,
                     const std::string& help);
  // The text after the options in the help.
  void footer(const std::string& text);
  // The positional arguments declared after one that takes the rest are filled first, from
  // the end: as in SRC NAME... DEST.
  void fill_last_positionals_first();

  // How many times the option of that name was given.
  std::size_t count(const std::string& name) const;

  // Reports message as a usage error of this command (`dskutil: CMD: message` and a hint);
  // returns the exit status 2.
  int usage_error(std::string_view message) const;

 private:
  friend std::optional<int> parse_options(CommandOptions& app,
                                          const std::vector<std::string>& args);

  std::unique_ptr<CLI::App> app_;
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
