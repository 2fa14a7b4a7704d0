// The token table and the parts of a line's body.
#include "content/basic_tokens.h"

#include <array>

namespace {

// One-byte tokens, 0x85 to 0xF6; "" is an empty slot.
constexpr std::uint8_t kFirstCommand = 0x85;
// The place in the table is the stored byte: PRINT is entry 0x36, so its token is 0x85 + 0x36 =
// 0xBB. Adding or removing an entry would change the meaning of the bytes after it, so an unused
// value keeps its empty slot. Spellings must be in capitals, as match_keyword raises the typed
// text before comparing.
constexpr std::array<std::string_view, 0xF7 - kFirstCommand> kCommands = {
    "USING", "WRITE", "AT", "TAB", "OFF", "WHILE", "UNTIL", "LINE",                // 85-8C
    "THEN", "TO", "STEP", "DIR", "FORMAT", "ERASE", "MOVE", "SAVE",                // 8D-94
    "LOAD", "MERGE", "VERIFY", "OPEN", "CLOSE", "CIRCLE", "PLOT", "LET",           // 95-9C
    "BLITZ", "BORDER", "CLS", "PALETTE", "PEN", "PAPER", "FLASH", "BRIGHT",        // 9D-A4
    "INVERSE", "OVER", "FATPIX", "CSIZE", "BLOCKS", "MODE", "GRAB", "PUT",         // A5-AC
    "BEEP", "SOUND", "NEW", "RUN", "STOP", "CONTINUE", "CLEAR", "GO TO",           // AD-B4
    "GO SUB", "RETURN", "REM", "READ", "DATA", "RESTORE", "PRINT", "LPRINT",       // B5-BC
    "LIST", "LLIST", "DUMP", "FOR", "NEXT", "PAUSE", "DRAW", "DEFAULT",            // BD-C4
    "DIM", "INPUT", "RANDOMIZE", "DEF FN", "DEF KEYCODE", "DEF PROC", "END PROC",  // C5-CB
    "RENUM", "DELETE", "REF", "COPY", "", "KEYIN", "LOCAL", "LOOP IF",             // CC-D3
    "DO", "LOOP", "EXIT IF", "IF", "IF", "ELSE", "ELSE", "END IF",                 // D4-DB
    "KEY", "ON ERROR", "ON", "GET", "OUT", "POKE", "DPOKE", "RENAME",              // DC-E3
    "CALL", "ROLL", "SCROLL", "SCREEN", "DISPLAY", "BOOT", "LABEL", "FILL",        // E4-EB
    "WINDOW", "AUTO", "POP", "RECORD", "DEVICE", "PROTECT", "HIDE", "ZAP",         // EC-F3
    "POW", "BOOM", "ZOOM",                                                         // F4-F6
};

// Tokens after the prefix 0xFF, 0x3B to 0x84.
constexpr std::uint8_t kFirstFunction = 0x3B;
// Indexed like kCommands, but stored as two bytes, the prefix and then the code, so PI is FF 3B.
// The same code without the prefix is not a token.
constexpr std::array<std::string_view, 0x85 - kFirstFunction> kFunctions = {
    "PI", "RND", "POINT", "FREE", "LENGTH", "ITEM", "ATTR", "FN",                  // 3B-42
    "BIN", "XMOUSE", "YMOUSE", "XPEN", "YPEN", "RAMTOP", "", "INSTR",              // 43-4A
    "INKEY$", "SCREEN$", "MEM$", "", "PATH$", "STRING$", "", "",                   // 4B-52
    "SIN", "COS", "TAN", "ASN", "ACS", "ATN", "LN", "EXP",                         // 53-5A
    "ABS", "SGN", "SQR", "INT", "USR", "IN", "PEEK", "DPEEK",                      // 5B-62
    "DVAR", "SVAR", "BUTTON", "EOF", "PTR", "", "UDG", "",                         // 63-6A
    "LEN", "CODE", "VAL$", "VAL", "TRUNC$", "CHR$", "STR$", "BIN$",                // 6B-72
    "HEX$", "USR$", "", "NOT", "", "", "", "MOD",                                  // 73-7A
    "DIV", "BOR", "", "BAND", "OR", "AND", "<>", "<=",                             // 7B-82
    ">=", "",                                                                      // 83-84
};

// Typed, never listed: stored as PEN.
constexpr std::string_view kInkSpelling = "INK";

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The characters of text a spelling takes at `at`, or 0 when it does not match there.
std::size_t spelling_match(std::string_view spelling, std::string_view text, std::size_t at) {
  std::size_t i = at;
  // Letters match in either case, and a space in the spelling may be left out: for GO TO, goto
  // takes 4 characters and GO TO takes 5, while two spaces between the words do not match.
  for (char s : spelling) {
    if (s == ' ') {
      if (i < text.size() && text[i] == ' ') ++i;  // once or not at all
      continue;
    }
    if (i >= text.size() || upper(text[i]) != s) return 0;
    ++i;
  }
  // A word must end where the spelling ends: PRINTER is not PRINT, and SCREEN$ is not SCREEN. A
  // digit may follow, so PRINT1 matches. Spellings that end in $ or a sign such as <> skip this
  // test. back() needs a spelling that is not empty, which consider sees to.
  if (is_letter(spelling.back()) && i < text.size() &&
      (is_letter(text[i]) || text[i] == '_' || text[i] == '$'))
    return 0;
  return i - at;
}

void consider(std::optional<KeywordMatch>& best, BasicToken token, std::string_view spelling,
              std::string_view text, std::size_t at) {
  if (spelling.empty()) return;
  std::size_t length = spelling_match(spelling, text, at);
  // The longest match wins, so ON ERROR with 8 characters beats ON with 2. On equal lengths the
  // earlier candidate stays.
  if (length > 0 && (!best || length > best->length)) best = KeywordMatch{token, length};
}

}  // namespace

// An empty result means that no token has this value, and body_parts relies on that to tell tokens
// from plain characters.
std::string_view token_spelling(BasicToken token) {
  if (token >= kPrefixedToken) {
    unsigned code = token & 0xFF;
    if (code < kFirstFunction || code - kFirstFunction >= kFunctions.size()) return {};
    return kFunctions[code - kFirstFunction];
  }
  if (token < kFirstCommand || token >= kFirstCommand + kCommands.size()) return {};
  return kCommands[token - kFirstCommand];
}

void append_token(std::vector<std::uint8_t>& out, BasicToken token) {
  // Function tokens carry the prefix in their high byte, so the low byte alone is the code to
  // store.
  if (token >= kPrefixedToken) out.push_back(kBasicFunctionPrefix);
  out.push_back(static_cast<std::uint8_t>(token & 0xFF));
}

// Tells the tokeniser whether one typed space after the keyword is to be left out of the stored
// line. It is false for <>, <= and >=, so a space after those is kept.
bool spelling_takes_space_after(std::string_view spelling) {
  return !spelling.empty() && (is_letter(spelling.back()) || spelling.back() == '$');
}

std::optional<KeywordMatch> match_keyword(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::nullopt;
  char first = upper(text[at]);
  // Every spelling in both tables begins with a letter, < or >, so other characters need no
  // search.
  if (!is_letter(first) && first != '<' && first != '>') return std::nullopt;
  std::optional<KeywordMatch> best;
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    BasicToken token = static_cast<BasicToken>(kFirstCommand + i);
    // The second IF and ELSE share the first's spelling: the line decides between them.
    if (token == kTokenShortIf || token == kTokenShortElse) continue;
    if (!kCommands[i].empty() && kCommands[i][0] == first) consider(best, token, kCommands[i], text, at);
  }
  for (std::size_t i = 0; i < kFunctions.size(); ++i)
    if (!kFunctions[i].empty() && kFunctions[i][0] == first)
      consider(best, static_cast<BasicToken>(kPrefixedToken | (kFirstFunction + i)),
               kFunctions[i], text, at);
  // Cannot hide INKEY$, because the E after INK fails the word end test. INK 3 therefore gives the
  // PEN token with length 3.
  if (first == 'I') consider(best, kTokenPen, kInkSpelling, text, at);
  return best;
}

// Splits a stored body into parts that cover it in order without gaps, so at and size lead back to
// the bytes. body.size() is the most parts there can be, one for each byte.
std::vector<BodyPart> body_parts(std::span<const std::uint8_t> body) {
  std::vector<BodyPart> parts;
  parts.reserve(body.size());
  BodyMode mode = BodyMode::kCode;
  for (std::size_t at = 0; at < body.size();) {
    std::uint8_t byte = body[at];
    // Holds the mode before this byte takes effect: an opening quote and the REM token are still
    // code, while a closing quote belongs to the string.
    BodyPart part{.at = at, .size = 1, .mode = mode, .byte = byte};
    if (mode == BodyMode::kString) {
      if (byte == kBasicQuote) mode = BodyMode::kCode;
    } else if (mode == BodyMode::kCode) {
      // Tested before quotes and tokens, and skipped as one part, so bytes of a hidden number are
      // not read as either. The mark needs all its hidden bytes after it; near the end of the body
      // it counts as a plain character.
      if (byte == kBasicNumberMark && body.size() - at > kBasicHiddenSize) {
        part.kind = PartKind::kHidden;
        part.size = 1 + kBasicHiddenSize;
      } else if (byte == kBasicQuote) {
        mode = BodyMode::kString;
      } else if (byte == kBasicFunctionPrefix && at + 1 < body.size() &&
                 !token_spelling(kPrefixedToken | body[at + 1]).empty()) {
        // A prefix before a code with an empty slot does not get here. It stays a one-byte
        // character, since 0xFF lies beyond the one-byte tokens.
        part.kind = PartKind::kToken;
        part.size = 2;
        part.token = static_cast<BasicToken>(kPrefixedToken | body[at + 1]);
      } else if (!token_spelling(byte).empty()) {
        part.kind = PartKind::kToken;
        part.token = byte;
        // Nothing switches back from REM, so the rest of the body is plain characters, whatever
        // the bytes.
        if (byte == kTokenRem) mode = BodyMode::kRem;
      }
    }
    parts.push_back(part);
    at += part.size;
  }
  return parts;
}

// Leaves out each number mark with its value: PRINT 12 is 9 bytes stored, of which the token and
// the two digits remain.
std::vector<std::uint8_t> visible_body(std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> visible;
  visible.reserve(body.size());
  for (const BodyPart& part : body_parts(body))
    if (part.kind != PartKind::kHidden)
      visible.insert(visible.end(), body.begin() + static_cast<std::ptrdiff_t>(part.at),
                     body.begin() + static_cast<std::ptrdiff_t>(part.at + part.size));
  return visible;
}

bool is_if_or_else(BasicToken token) {
  // Relies on the four tokens lying side by side, 0xD7 to 0xDA, with both IFs before both ELSEs.
  return token >= kTokenLongIf && token <= kTokenShortElse;
}

// The result runs parallel to parts, with 0 where there is no IF or ELSE. An IF depends on what
// follows it and an ELSE on what precedes it, hence one loop backwards and one forwards.
std::vector<BasicToken> expected_if_tokens(std::span<const BodyPart> parts) {
  std::vector<BasicToken> expected(parts.size(), 0);
  bool then_ahead = false;  // a THEN before the next :
  // Read from the end, a THEN is known before its IF is reached, and a colon forgets it. In IF a:
  // IF b THEN, the second IF is short and the first long.
  for (std::size_t i = parts.size(); i-- > 0;) {
    const BodyPart& part = parts[i];
    if (part.mode != BodyMode::kCode) continue;
    if (part.kind == PartKind::kCharacter && part.byte == kBasicStatementSeparator) then_ahead = false;
    if (part.kind != PartKind::kToken) continue;
    if (part.token == kTokenThen) then_ahead = true;
    if (part.token == kTokenLongIf || part.token == kTokenShortIf)
      expected[i] = then_ahead ? kTokenShortIf : kTokenLongIf;
  }
  // An ELSE with no IF before it comes out long.
  BasicToken last_if = kTokenLongIf;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const BodyPart& part = parts[i];
    if (part.mode != BodyMode::kCode || part.kind != PartKind::kToken) continue;
    // Takes the IF as it stands in parts, not as expected says, so a caller that wants both
    // corrected must store the IFs and call again.
    if (part.token == kTokenLongIf || part.token == kTokenShortIf) last_if = part.token;
    if (part.token == kTokenLongElse || part.token == kTokenShortElse)
      expected[i] = last_if == kTokenShortIf ? kTokenShortElse : kTokenLongElse;
  }
  return expected;
}
