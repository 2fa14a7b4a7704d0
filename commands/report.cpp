// What a command reports, and the one line of each notice.
#include "commands/report.h"

#include "host/hex_digits.h"

// Builds what a command reports as one list of pieces, each either shown text or a notice, so that
// both keep the order they came in. The outcome is held apart from the list and moves only
// upwards, through worse(), from done to failed to usage. The reading methods walk the list and
// pick out one kind of piece.
std::string notice_text(const Notice& notice) {
  std::string line;
  auto add = [&](std::string_view part) {
    for (char c : part) {
      // A plain char may be signed, so a byte of 128 or more could turn negative, count as below
      // 32 and be escaped; as unsigned it passes unchanged.
      auto byte = static_cast<unsigned char>(c);
      if (byte >= 32 && byte != 127) {
        line.push_back(c);
        continue;
      }
      // Two digits, the high half first: byte 31 gives 1 and 15, so \x1F.
      line += "\\x";
      line.push_back(kUpperHexDigits[byte >> 4]);
      line.push_back(kUpperHexDigits[byte & 15]);
    }
  };
  if (!notice.image.empty()) {
    add(notice.image);
    line += ": ";
  }
  if (!notice.name.empty()) {
    add(notice.name);
    line += ": ";
  }
  add(notice.text);
  return line;
}

void Report::worse(Outcome outcome) {
  if (static_cast<int>(outcome) > static_cast<int>(outcome_)) outcome_ = outcome;
}

void Report::print(std::string_view text) {
  if (text.empty()) return;
  // Text joins the last piece only when that is text too; after a notice a new piece starts, which
  // keeps the order.
  if (!pieces_.empty() && !pieces_.back().notice) {
    pieces_.back().text.append(text);
    return;
  }
  pieces_.push_back({std::string(text), std::nullopt, false});
}

void Report::error(std::string_view image, std::string_view name, std::string_view text) {
  note(image, name, text);
  worse(Outcome::kFailed);
}

void Report::note(std::string_view image, std::string_view name, std::string_view text) {
  pieces_.push_back({"", Notice{std::string(image), std::string(name), std::string(text)}, false});
}

void Report::mark_failed() { worse(Outcome::kFailed); }

void Report::refuse(std::string_view text) {
  pieces_.push_back({"", Notice{"", "", std::string(text)}, true});
  worse(Outcome::kUsage);
}

void Report::absorb(Report other) {
  for (Piece& piece : other.pieces_) {
    // Text goes through print() so that it merges with text already at the end; a notice moves
    // over whole, its refusal mark included.
    if (piece.notice) pieces_.push_back(std::move(piece));
    else print(piece.text);
  }
  worse(other.outcome_);
  keep_changes_ = keep_changes_ || other.keep_changes_;
}

std::string Report::printed() const {
  std::string text;
  for (const Piece& piece : pieces_)
    if (!piece.notice) text += piece.text;
  return text;
}

std::string Report::take_printed() {
  std::string text;
  std::erase_if(pieces_, [&](const Piece& piece) {
    if (piece.notice) return false;
    text += piece.text;
    return true;
  });
  return text;
}

std::vector<Notice> Report::notices() const {
  std::vector<Notice> notices;
  for (const Piece& piece : pieces_)
    if (piece.notice) notices.push_back(*piece.notice);
  return notices;
}

Report failed_report(std::string_view image, std::string_view name, const Failure& failure) {
  Report report;
  report.error(image, name, failure.message);
  return report;
}
