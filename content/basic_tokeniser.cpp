// The tokeniser: text a character at a time, as the computer's editor reads a typed line.
#include "content/basic_tokeniser.h"

#include <map>

#include "content/basic_numbers.h"
#include "content/basic_tokens.h"
#include "image/little_endian.h"

namespace {

// Makes typed program text into stored bytes. tokenise_listing splits a listing into numbered
// lines, has BodyTokeniser turn what follows each number into bytes, and joins the results in
// number order. BodyTokeniser goes through the text once, with flags that remember what the last
// characters allow next, such as a procedure name or a space to drop. Whether an IF or ELSE is
// long or short depends on the rest of the line, so their positions are noted and settled when the
// text has been read. The first error ends the work and no partial program is returned.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_character(char c) { return is_letter(c) || is_digit(c) || c == '_'; }
bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// {N} at text[at]: its length and byte; length 0 when the text there is not of that form;
// value above 255 when N is.
struct ByteEscape {
  std::size_t length = 0;
  unsigned value = 0;
};
// Expects a { at text[at]. The cap of 1000 keeps a long N recognisable as too large: {255} gives
// length 5 and value 255, {9999} gives length 6 and value 1000.
ByteEscape byte_escape(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  while (i < text.size() && is_digit(text[i])) ++i;
  if (i == at + 1 || i >= text.size() || text[i] != '}') return {};
  return {i + 1 - at, digits_value(text.substr(at + 1, i - at - 1), 10, 1000)};
}

// Good for one run: run() moves out_ away at the end. Each flag speaks of the character about to
// be read, so a branch that consumes text must leave them right for the next one.
class BodyTokeniser {
 public:
  explicit BodyTokeniser(std::string_view text) : text_(text) {}
  Result<std::vector<std::uint8_t>> run();

 private:
  Status code_character();
  void emit(std::uint8_t byte) { out_.push_back(byte); }
  void settle_if_and_else();

  std::string_view text_;
  std::size_t at_ = 0;
  std::vector<std::uint8_t> out_;
  BodyMode mode_ = BodyMode::kCode;
  bool after_number_ = false;    // a letter now is an error
  bool after_bin_ = false;       // binary digits now are BIN's literal
  bool droppable_space_ = false;  // the last byte is a typed space a keyword may drop
  bool statement_start_ = true;   // a name now is a procedure call
  std::vector<std::size_t> if_and_else_;  // where matched IFs and ELSEs lie, to be settled
};

Result<std::vector<std::uint8_t>> BodyTokeniser::run() {
  while (at_ < text_.size()) {
    char c = text_[at_];
    if (c == '{') {
      // Tested before the mode, so {N} is a byte in strings and REM too. Other text in braces is
      // copied there, but refused in code.
      ByteEscape escape = byte_escape(text_, at_);
      if (escape.length > 0) {
        if (escape.value > 255) {
          std::string message = "a byte {N} is {0} to {255}: ";
          message += text_.substr(at_, escape.length);
          return fail(std::move(message));
        }
        emit(static_cast<std::uint8_t>(escape.value));
        at_ += escape.length;
        after_number_ = after_bin_ = droppable_space_ = statement_start_ = false;
        continue;
      }
      if (mode_ == BodyMode::kCode) {
        return fail("a { outside strings and REM must be a byte {N}, N 0 to 255");
      }
    }
    if (mode_ != BodyMode::kCode) {
      // A doubled quote closes the string and opens it again at once, which copies both quotes
      // unchanged.
      if (mode_ == BodyMode::kString && c == '"') mode_ = BodyMode::kCode;
      emit(static_cast<std::uint8_t>(c));
      ++at_;
      continue;
    }
    if (Status done = code_character(); !done) return std::move(done).failure();
  }
  // The extra 1 is the line end, which tokenise_listing adds later.
  if (out_.size() + 1 > kBasicLongestLine) {
    return fail("the line is longer than " + std::to_string(kBasicLongestLine) + " bytes stored");
  }
  if (!if_and_else_.empty()) settle_if_and_else();
  return std::move(out_);
}

Status BodyTokeniser::code_character() {
  char c = text_[at_];
  if (after_number_ && is_letter(c)) {
    std::string message = "a letter right after a number: ";
    message += c;
    return fail(std::move(message));
  }
  bool space = c == ' ';
  // Taken and cleared together, so a space can be dropped only by a keyword that starts right
  // after it.
  bool drop_space = droppable_space_;
  droppable_space_ = false;
  // A . or & without a fitting digit after it is no number and ends up as a plain character.
  bool number_start = is_digit(c) ||
                      (c == '.' && at_ + 1 < text_.size() && is_digit(text_[at_ + 1])) ||
                      (c == '&' && at_ + 1 < text_.size() && is_hex_digit(text_[at_ + 1]));
  if (number_start) {
    // Right after BIN the digits 1010 mean ten; elsewhere they are a decimal literal.
    NumberLiteral literal = after_bin_ && (c == '0' || c == '1')
                                ? scan_binary_literal(text_, at_)
                                : scan_number_literal(text_, at_);
    if (!literal.hidden) {
      std::string message = literal.fault;
      message += ": ";
      message += text_.substr(at_, literal.length);
      return fail(std::move(message));
    }
    // The digits stay as typed, then come the mark and the value: 12 is stored as its two
    // characters, the mark and 00 00 0C 00 00.
    for (std::size_t i = 0; i < literal.length; ++i) emit(static_cast<std::uint8_t>(text_[at_ + i]));
    emit(kBasicNumberMark);
    out_.insert(out_.end(), literal.hidden->begin(), literal.hidden->end());
    at_ += literal.length;
    after_number_ = true;
    after_bin_ = statement_start_ = false;
    return {};
  }
  after_number_ = after_bin_ = false;
  if (std::optional<KeywordMatch> keyword = match_keyword(text_, at_)) {
    // Must come before the position is noted below, or if_and_else_ would point one byte past the
    // token.
    if (drop_space) out_.pop_back();
    if (is_if_or_else(keyword->token)) if_and_else_.push_back(out_.size());
    append_token(out_, keyword->token);
    at_ += keyword->length;
    std::string_view spelling = token_spelling(keyword->token);
    if (spelling_takes_space_after(spelling) && at_ < text_.size() && text_[at_] == ' ') ++at_;
    // match_keyword gives the long token for every typed ELSE, so testing that one covers both
    // kinds.
    statement_start_ = keyword->token == kTokenThen || keyword->token == kTokenLongElse ||
                       keyword->token == kTokenOnError;
    after_bin_ = keyword->token == kTokenBin;
    if (keyword->token == kTokenRem) mode_ = BodyMode::kRem;
    return {};
  }
  // Copies the whole name in one go, so the TO inside TOTAL is not looked at as a keyword.
  if (is_letter(c) || c == '_') {
    std::size_t end = at_;
    while (end < text_.size() && is_name_character(text_[end])) ++end;
    for (; at_ < end; ++at_) emit(static_cast<std::uint8_t>(text_[at_]));
    if (statement_start_) {
      emit(kBasicNumberMark);
      out_.insert(out_.end(), std::begin(kProcedureCallHidden), std::end(kProcedureCallHidden));
    }
    statement_start_ = false;
    return {};
  }
  emit(static_cast<std::uint8_t>(c));
  ++at_;
  if (c == '"') mode_ = BodyMode::kString;
  // A space leaves statement_start_ as it was, so in ": setup" the name still counts as a
  // procedure call.
  if (space) droppable_space_ = true;
  else statement_start_ = c == kBasicStatementSeparator;
  return {};
}

// Each matched IF as its condition says and then each matched ELSE as the IF before it; an IF
// or ELSE typed as {N} stays as typed.
void BodyTokeniser::settle_if_and_else() {
  std::vector<BodyPart> parts = body_parts(out_);
  // IFs go first because the ELSE choice reads the IF tokens in parts. In IF a THEN PRINT 1 ELSE
  // PRINT 2, the ELSE would still see the long IF if both were settled in one pass.
  for (bool elses : {false, true}) {
    std::vector<BasicToken> expected = expected_if_tokens(parts);
    std::size_t next = 0;
    for (std::size_t i = 0; i < parts.size() && next < if_and_else_.size(); ++i) {
      BodyPart& part = parts[i];
      // One typed as {N} before it may have made it part of a hidden number.
      while (next < if_and_else_.size() && if_and_else_[next] < part.at) ++next;
      if (next == if_and_else_.size() || part.at != if_and_else_[next]) continue;
      ++next;
      // next has already moved on, so a position of the other kind is used up in this pass and met
      // again in the other one.
      if ((part.token >= kTokenLongElse) != elses) continue;
      part.token = expected[i];
      // One single-byte token replaces another, so the positions in parts and if_and_else_ stay
      // true.
      out_[part.at] = static_cast<std::uint8_t>(part.token);
    }
  }
}

}  // namespace

Result<std::vector<std::uint8_t>> tokenise_body(std::string_view text) {
  return BodyTokeniser(text).run();
}

Result<std::vector<std::uint8_t>> tokenise_listing(std::string_view text) {
  // The map sorts by line number and holds one body for each, so a repeated number replaces the
  // earlier body.
  std::map<unsigned, std::vector<std::uint8_t>> lines;
  std::size_t line_number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Counted before blank lines are passed over, so an error names the line as the text shows it.
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string_view::npos) continue;
    auto refuse = [&](std::string message) {
      return Failure{.message = std::move(message), .line = line_number};
    };
    if (!is_digit(line[at])) return refuse("no line number");
    std::size_t digits = at;
    while (at < line.size() && is_digit(line[at])) ++at;
    // The cap lies above the last line number, so a number of any length is refused, and the
    // message quotes its digits from the text.
    unsigned number = digits_value(line.substr(digits, at - digits), 10, 100000);
    if (number > kBasicLastLineNumber)
      return refuse("line number " + std::string(line.substr(digits, at - digits)) +
                  " is above " + std::to_string(kBasicLastLineNumber));
    if (at == line.size()) {
      lines.erase(number);
      continue;
    }
    if (line[at] == ' ') ++at;
    Result<std::vector<std::uint8_t>> body = tokenise_body(line.substr(at));
    if (!body) return refuse(std::move(body).failure().message);
    body->push_back(kBasicLineEnd);
    lines[number] = std::move(*body);
  }
  std::vector<std::uint8_t> program;
  for (const auto& [number, body] : lines) {
    // The line number high byte first, the one number of the program stored so; the length
    // low byte first.
    program.push_back(static_cast<std::uint8_t>(number >> 8));
    program.push_back(static_cast<std::uint8_t>(number & 0xFF));
    append_le16(program, static_cast<std::uint16_t>(body.size()));
    program.insert(program.end(), body.begin(), body.end());
  }
  program.push_back(kBasicEndMarker);
  return program;
}
