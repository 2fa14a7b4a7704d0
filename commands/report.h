// What a command reports: the text it shows, the notices about what went wrong or needs saying,
// in the order they came, and how it went. Every front end shows a report its own way: the
// shell on its standard streams (`dskutil: IMAGE: NAME: text`), the page in its panes and its
// message line, the tests by reading it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/result.h"

// How a command went, as the shell's exit status gives it.
enum class Outcome {
  kDone = 0,    // everything asked for was done
  kFailed = 1,  // something could not be done to an image or a host file
  kUsage = 2,   // what was asked cannot be asked: a malformed, missing or contradictory value
};

// One thing said about an image or a file of it.
struct Notice {
  std::string image;  // the image as named (a host path); empty for none
  std::string name;   // the file as shown (escaped already); empty for none
  std::string text;
};

// "IMAGE: NAME: text", the empty parts left out, with every byte of it that is not printable
// (below 32, and 127) written \xHH, a host path's among them: the one line of a notice that
// every front end shows.
std::string notice_text(const Notice& notice);

class Report {
 public:
  // A piece of what a command reports, in order: text to show, or a notice.
  struct Piece {
    std::string text;
    std::optional<Notice> notice;
    bool refusal = false;  // a notice of refuse(): the request itself cannot be made
  };

  // Text to show (standard output in the shell).
  void print(std::string_view text);
  // A notice of something that could not be done: the outcome is kFailed, at least.
  void error(std::string_view image, std::string_view name, std::string_view text);
  // A notice that is no failure: a warning, what a salvage kept.
  void note(std::string_view image, std::string_view name, std::string_view text);
  // The outcome made kFailed (at least) without a notice: one was given already.
  void mark_failed();
  // The outcome made kUsage: what was asked cannot be asked.
  void refuse(std::string_view text);
  // For a command that changes an image: its changes are kept (written back) whatever the
  // outcome, as repair's are when it leaves findings it cannot mend. Otherwise a change is kept
  // only when the outcome is kDone.
  void keep_changes() { keep_changes_ = true; }
  bool changes_kept() const { return keep_changes_ || ok(); }
  // The pieces and outcome of another report after this one's.
  void absorb(Report other);
  // The text shown so far taken out, the notices left: for a front end that shows a change's
  // text only once the change is in place.
  std::string take_printed();

  Outcome outcome() const { return outcome_; }
  bool ok() const { return outcome_ == Outcome::kDone; }
  const std::vector<Piece>& pieces() const { return pieces_; }
  // All the text shown, in order, and all the notices, in order: for tests and the page.
  std::string printed() const;
  std::vector<Notice> notices() const;

 private:
  void worse(Outcome outcome);
  std::vector<Piece> pieces_;
  Outcome outcome_ = Outcome::kDone;
  bool keep_changes_ = false;
};

// A report of a step that failed before anything was shown: its failure's message as the one
// notice, about the image (and the file, when named).
Report failed_report(std::string_view image, std::string_view name, const Failure& failure);
