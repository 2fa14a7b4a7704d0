// The lister: each line's body part by part, writing what the tokeniser reads back the same.
#include "content/basic_listing.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

#include "content/basic_numbers.h"
#include "content/basic_tokeniser.h"
#include "content/basic_tokens.h"
#include "image/little_endian.h"

namespace {

constexpr std::size_t kKeywordLookahead = 32;  // more than a keyword and what follows it
constexpr std::size_t kLiteralLookahead = 512;  // more than any literal the tokeniser stores

bool is_letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool is_name_character(std::uint8_t c) { return is_letter(c) || is_digit(c) || c == '_'; }
// Written as itself: printable ASCII but {, which starts a byte written {N}.
bool is_plain(std::uint8_t c) { return c >= 32 && c <= 126 && c != '{'; }

void append_escape(std::string& text, std::uint8_t byte) {
  text += '{';
  text += std::to_string(byte);
  text += '}';
}

bool same_keyword(BasicToken a, BasicToken b) {
  if (is_if_or_else(a) && is_if_or_else(b)) return (a >= kTokenLongElse) == (b >= kTokenLongElse);
  return a == b;
}

class LineLister {
 public:
  explicit LineLister(std::span<const std::uint8_t> body)
      : body_(body), parts_(body_parts(body)), expected_(expected_if_tokens(parts_)) {
    for (std::size_t i = 0; i < parts_.size(); ++i)
      if (parts_[i].kind != PartKind::kHidden) visible_.push_back(i);
  }
  std::string text();

 private:
  const BodyPart& part(std::size_t v) const { return parts_[visible_[v]]; }
  std::string keyword_text(std::size_t v, bool raw_only) const;
  void escape_part(const BodyPart& p) {
    for (std::size_t i = 0; i < p.size; ++i) append_escape(text_, body_[p.at + i]);
  }
  void token(std::size_t v);
  std::size_t code_character(std::size_t v);  // returns the visible parts it took

  std::span<const std::uint8_t> body_;
  std::vector<BodyPart> parts_;
  std::vector<BasicToken> expected_;
  std::vector<std::size_t> visible_;
  std::string text_;
  // What the tokeniser will make of the next character.
  bool space_before_written_ = true;  // a keyword needs no space before it
  bool in_name_ = false;
  bool after_number_ = false;
  bool after_bin_ = false;
  char last_plain_ = 0;  // the character before, written for a plain byte
};

// The text from visible part v on as it would be written with no byte escaped: tokens spelt
// out, plain characters; raw_only stops at the first token.
std::string LineLister::keyword_text(std::size_t v, bool raw_only) const {
  std::string text;
  std::size_t most = raw_only ? kLiteralLookahead : kKeywordLookahead;
  bool space_before_written = true;  // at the start: the text is matched from here
  for (; v < visible_.size() && text.size() < most; ++v) {
    const BodyPart& p = part(v);
    if (p.mode != BodyMode::kCode) break;
    if (p.kind == PartKind::kToken) {
      if (raw_only) break;
      std::string_view spelling = token_spelling(p.token);
      if (!space_before_written) text += ' ';
      text += spelling;
      space_before_written = spelling_takes_space_after(spelling);
      if (space_before_written) text += ' ';
    } else if (is_plain(p.byte)) {
      text += static_cast<char>(p.byte);
      space_before_written = false;
    } else {
      break;
    }
  }
  return text;
}

void LineLister::token(std::size_t v) {
  const BodyPart& p = part(v);
  std::string_view spelling = token_spelling(p.token);
  bool listed = !is_if_or_else(p.token) || expected_[visible_[v]] == p.token;
  if (listed) {
    // The tokeniser must read the spelling, with what follows it, as this keyword and no other
    // (LOOP before IF reads as LOOP IF, ON before ERROR as ON ERROR).
    std::optional<KeywordMatch> match = match_keyword(keyword_text(v, false), 0);
    listed = match && same_keyword(match->token, p.token) && match->length == spelling.size();
  }
  in_name_ = after_number_ = false;
  after_bin_ = listed && p.token == kTokenBin;
  last_plain_ = 0;
  if (!listed) {
    escape_part(p);
    space_before_written_ = false;
    return;
  }
  if (!space_before_written_) text_ += ' ';
  text_ += spelling;
  space_before_written_ = spelling_takes_space_after(spelling);
  if (space_before_written_) text_ += ' ';
}

std::size_t LineLister::code_character(std::size_t v) {
  std::uint8_t c = part(v).byte;
  bool was_in_name = in_name_, was_after_number = after_number_, was_after_bin = after_bin_;
  char before = last_plain_;
  in_name_ = after_number_ = after_bin_ = false;
  last_plain_ = 0;
  space_before_written_ = false;
  auto escape = [&] {
    append_escape(text_, c);
    return std::size_t{1};
  };
  auto plain = [&] {
    text_ += static_cast<char>(c);
    last_plain_ = static_cast<char>(c);
    return std::size_t{1};
  };
  if (!is_plain(c)) return escape();
  if (was_in_name && is_name_character(c)) {
    in_name_ = true;
    return plain();
  }
  if (is_letter(c)) {
    // A letter right after a number is refused; one that starts a keyword is read as it.
    if (was_after_number || match_keyword(keyword_text(v, false), 0)) return escape();
    in_name_ = true;
    return plain();
  }
  if (c == '_') {
    in_name_ = true;
    return plain();
  }
  if (is_digit(c) || c == '.' || c == '&') {
    std::string raw = keyword_text(v, true);
    NumberLiteral literal = was_after_bin && (c == '0' || c == '1') ? scan_binary_literal(raw, 0)
                                                                     : scan_number_literal(raw, 0);
    if (literal.length > 0) {
      if (!literal.hidden) return escape();
      text_ += raw.substr(0, literal.length);
      after_number_ = true;
      return literal.length;
    }
  }
  // <>, <= and >= typed are read as the operators' tokens.
  if ((before == '<' && (c == '>' || c == '=')) || (before == '>' && c == '=')) return escape();
  return plain();
}

std::string LineLister::text() {
  for (std::size_t v = 0; v < visible_.size();) {
    const BodyPart& p = part(v);
    if (p.mode != BodyMode::kCode) {
      if (is_plain(p.byte)) text_ += static_cast<char>(p.byte);
      else append_escape(text_, p.byte);
      in_name_ = after_number_ = after_bin_ = space_before_written_ = false;
      last_plain_ = 0;
      ++v;
    } else if (p.kind == PartKind::kToken) {
      token(v);
      ++v;
    } else {
      v += code_character(v);
    }
  }
  return std::move(text_);
}

}  // namespace

std::string list_line_body(std::span<const std::uint8_t> body) {
  std::string text = LineLister(body).text();
  // The text is read back here: a line the rules above do not cover (damage such as a byte
  // 255 before a hidden number, which would read back as a token with the byte after it) is
  // written byte by byte instead, which reads back exactly.
  Result<std::vector<std::uint8_t>> back = tokenise_body(text);
  if (back && visible_body(*back) == visible_body(body) && LineLister(*back).text() == text)
    return text;
  text.clear();
  for (std::uint8_t byte : body) append_escape(text, byte);
  return text;
}

bool list_stored_line(std::span<const std::uint8_t> program, std::size_t& at, int width,
                      std::string (*body_text)(std::span<const std::uint8_t>),
                      const StoredLineWords& words, ProgramListing& listing) {
  auto stop = [&](std::optional<std::uint16_t> line, std::string message) {
    listing.stop = ListingStop{at, line, std::move(message)};
    return false;
  };
  if (program.size() - at < kBasicLineHeaderSize) return stop(std::nullopt, words.header_cut);
  auto number = static_cast<std::uint16_t>(program[at] << 8 | program[at + 1]);
  std::size_t length = read_le16(program, at + 2);
  std::size_t body = at + kBasicLineHeaderSize;
  if (length > program.size() - body) return stop(number, words.runs_past);
  if (length == 0 || program[body + length - 1] != kBasicLineEnd)
    return stop(number, "the line does not end with a line end byte (13)");
  // The number right-aligned in `width` columns.
  char number_text[8];
  char* digits_end = std::to_chars(std::begin(number_text), std::end(number_text), number).ptr;
  std::size_t digits = static_cast<std::size_t>(digits_end - number_text);
  if (width > 0 && static_cast<std::size_t>(width) > digits)
    listing.text.append(static_cast<std::size_t>(width) - digits, ' ');
  listing.text.append(number_text, digits);
  listing.text += ' ';
  listing.text += body_text(program.subspan(body, length - 1));
  listing.text += '\n';
  ++listing.lines;
  at = body + length;
  return true;
}

ProgramListing list_program(std::span<const std::uint8_t> data) {
  constexpr StoredLineWords kWords{"the program runs past its data: a line's header is cut short",
                                   "the line runs past the program's data"};
  ProgramListing listing;
  std::size_t at = 0;
  while (true) {
    if (at >= data.size()) {
      listing.stop = ListingStop{at, std::nullopt, "the program runs past its data: no end marker"};
      return listing;
    }
    if (data[at] == kBasicEndMarker) {
      listing.end = at + 1;
      return listing;
    }
    if (!list_stored_line(data, at, 5, list_line_body, kWords, listing)) return listing;
  }
}

std::size_t bytes_after_program_end(const ProgramListing& listing, std::size_t program_length,
                                    std::size_t data_size) {
  std::size_t reach = std::min(program_length, data_size);
  if (listing.stop || reach <= listing.end) return 0;
  return reach - listing.end;
}
