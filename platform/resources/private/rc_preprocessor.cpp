/*
 * Turns resource script text into a stream of tokens with #defines replaced, #if blocks chosen and
 * #include files read in place, and computes the integer expressions in scripts and #if lines.
 * Begin pushes the first file on a stack of sources. Next and Peek go through NextExpanded, which
 * replaces names, to NextRaw, which lexes the top source and hands lines starting with # to
 * Directive. Directive changes the macros, the condition stack or the source stack before reading
 * goes on. The first error ends the work: code after a diag.Fail call counts on it not returning.
 */
#include "platform/resources/private/rc_preprocessor.h"

#include <algorithm>
#include <cctype>

#include "platform/resources/rc_compiler.h"

namespace {

bool IsIdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Skips blanks and comments. Stops before a newline when `stop_at_newline`;
// otherwise counts newlines into *line and reports whether one was passed.
bool SkipBlanks(std::string_view text, size_t* pos, int* line, bool stop_at_newline,
                const std::string* file, RcDiagnostics& diag) {
  bool newline = false;
  size_t& p = *pos;
  while (p < text.size()) {
    const char c = text[p];
    if (c == '\n') {
      if (stop_at_newline) break;
      ++*line;
      ++p;
      newline = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++p;
    } else if (c == '/' && p + 1 < text.size() && text[p + 1] == '/') {
      while (p < text.size() && text[p] != '\n') ++p;
    } else if (c == '/' && p + 1 < text.size() && text[p + 1] == '*') {
      const int start_line = *line;
      const size_t end = text.find("*/", p + 2);
      // With no closing mark end is npos, and end + 2 below would wrap round to 1, so the failure
      // has to leave the function.
      if (end == std::string_view::npos) diag.Fail(file, start_line, "comment is not closed");
      // These newlines move the line count but not the return value, so a # behind a comment that
      // began after other text on its line does not start a directive.
      for (size_t i = p; i < end; ++i)
        if (text[i] == '\n') ++*line;
      p = end + 2;
    } else {
      break;
    }
  }
  return newline;
}

// Names of the system headers a script may include for the standard names, which
// are built in here.
bool IsSystemHeader(const std::string& name) {
  static const char* const kHeaders[] = {"windows.h", "winres.h",  "winresrc.h", "afxres.h",
                                         "commctrl.h", "winuser.h", "winver.h",   "dlgs.h",
                                         "winnt.h",   "richedit.h", "afxres.rc"};
  std::string base = Lower(std::filesystem::path(name).filename().string());
  return std::any_of(std::begin(kHeaders), std::end(kHeaders),
                     [&](const char* h) { return base == h; });
}

// Serves an #if line's tokens to the expression parser. Past the last one it gives the end token
// again and again, so the parser can read on without a bounds check.
class VectorSource : public RcTokenSource {
 public:
  VectorSource(std::vector<RcToken> tokens, RcToken end)
      : tokens_(std::move(tokens)), end_(std::move(end)) {}
  const RcToken& Peek() override { return at_ < tokens_.size() ? tokens_[at_] : end_; }
  RcToken Next() override { return at_ < tokens_.size() ? tokens_[at_++] : end_; }

 private:
  std::vector<RcToken> tokens_;
  RcToken end_;
  size_t at_ = 0;
};

// Computes an expression while reading it, with one token of lookahead. Binary handles the
// operators of one level and asks the next tighter level for its operands; Unary and Primary sit
// below level 9. The token after the expression stays in the source for the caller.
class ExpressionParser {
 public:
  ExpressionParser(RcTokenSource& in, RcDiagnostics& diag, bool unknown_is_zero)
      : in_(in), diag_(diag), unknown_is_zero_(unknown_is_zero) {}

  // The parser recurses once per parenthesis and per unary operator: a hostile
  // "((((..." or "----..." would otherwise run out of stack.
  static constexpr int kMaxNesting = 256;

  // Levels from the loosest: 0 ||, 1 &&, 2 |, 3 ^, 4 &, 5 == !=, 6 < > <= >=,
  // 7 << >>, 8 + -, 9 * / %.
  RcValue Binary(int level) {
    if (level > 9) return Unary();
    // The loop makes operators of one level group from the left: 8 - 2 - 1 is read as (8 - 2) - 1,
    // which is 5. In 1 + 2 * 3 the level 8 call gets 6 as its right side from level 9, hence 7.
    RcValue left = Binary(level + 1);
    for (;;) {
      const RcToken& t = in_.Peek();
      if (t.kind != RcToken::Kind::kPunct || !OperatorAt(level, t.text)) return left;
      // The peeked reference is not used after this, since RcPreprocessor::Next drops the token it
      // points to.
      const RcToken op = in_.Next();
      const RcValue right = Binary(level + 1);
      left = Apply(op, left, right);
    }
  }

 private:
  static bool OperatorAt(int level, const std::string& op) {
    switch (level) {
      case 0: return op == "||";
      case 1: return op == "&&";
      case 2: return op == "|";
      case 3: return op == "^";
      case 4: return op == "&";
      case 5: return op == "==" || op == "!=";
      case 6: return op == "<" || op == ">" || op == "<=" || op == ">=";
      case 7: return op == "<<" || op == ">>";
      case 8: return op == "+" || op == "-";
      default: return op == "*" || op == "/" || op == "%";
    }
  }

  RcValue Apply(const RcToken& op, RcValue a, RcValue b) {
    RcValue r{0, a.is_long || b.is_long};
    const std::string& o = op.text;
    // Adding, subtracting, multiplying and shifting left go through uint64_t, where a result past
    // 64 bits wraps instead of being undefined. A shift count outside 0 to 63 gives 0.
    const int64_t x = a.value, y = b.value;
    if (o == "||") r.value = (x || y);
    else if (o == "&&") r.value = (x && y);
    else if (o == "|") r.value = x | y;
    else if (o == "^") r.value = x ^ y;
    else if (o == "&") r.value = x & y;
    else if (o == "==") r.value = x == y;
    else if (o == "!=") r.value = x != y;
    else if (o == "<") r.value = x < y;
    else if (o == ">") r.value = x > y;
    else if (o == "<=") r.value = x <= y;
    else if (o == ">=") r.value = x >= y;
    else if (o == "<<") r.value = (y < 0 || y > 63) ? 0 : static_cast<int64_t>(static_cast<uint64_t>(x) << y);
    else if (o == ">>") r.value = (y < 0 || y > 63) ? 0 : x >> y;
    else if (o == "+") r.value = static_cast<int64_t>(static_cast<uint64_t>(x) + static_cast<uint64_t>(y));
    else if (o == "-") r.value = static_cast<int64_t>(static_cast<uint64_t>(x) - static_cast<uint64_t>(y));
    else if (o == "*") r.value = static_cast<int64_t>(static_cast<uint64_t>(x) * static_cast<uint64_t>(y));
    else {
      if (y == 0) diag_.Fail(op, "division by zero");
      // The one quotient that does not fit in 64 bits; (1 << 63) / -1 reaches it. Both tests must
      // come before the division.
      if (x == INT64_MIN && y == -1) diag_.Fail(op, "number out of range");
      r.value = o == "/" ? x / y : x % y;
    }
    return r;
  }

  RcValue Unary() {
    const RcToken& t = in_.Peek();
    if (t.Is("-") || t.Is("+") || t.Is("~") || t.Is("!") ||
        t.IsWord("NOT")) {
      const RcToken op = in_.Next();
      const Nested nested(*this, op);
      RcValue v = Unary();
      // ~ and NOT share the last branch, so NOT 1 gives -2. The minus goes through unsigned
      // arithmetic because negating INT64_MIN would overflow.
      if (op.Is("-")) v.value = static_cast<int64_t>(0 - static_cast<uint64_t>(v.value));
      else if (op.Is("!")) v.value = !v.value;
      else if (!op.Is("+")) v.value = ~v.value;
      return v;
    }
    return Primary();
  }

  RcValue Primary() {
    RcToken t = in_.Next();
    switch (t.kind) {
      case RcToken::Kind::kNumber:
        return {t.number, t.is_long};
      case RcToken::Kind::kIdentifier:
        // A plain #define wins over a built-in name, because names with such a macro were replaced
        // before the parser saw them.
        if (auto v = BuiltInSymbol(t.text)) return {*v, false};
        if (unknown_is_zero_) return {0, false};
        diag_.Fail(t, "unknown name '" + t.text + "' (no #define for it)");
      case RcToken::Kind::kPunct:
        if (t.text == "(") {
          const Nested nested(*this, t);
          // Inside parentheses all operators count again, even when the caller asked to stop at |:
          // (1 | 2) is still read whole and gives 3.
          RcValue v = Binary(0);
          const RcToken close = in_.Next();
          if (!close.Is(")")) diag_.Fail(close, "expected ')'");
          return v;
        }
        break;
      default:
        break;
    }
    diag_.Fail(t, t.kind == RcToken::Kind::kEnd ? std::string("expected a number at the end of the file")
                                                : "expected a number, found '" + t.text + "'");
  }

  // Holds one level of nesting for as long as it lives, so the count drops again on every return.
  // Level 256 is allowed and level 257 fails.
  class Nested {
   public:
    Nested(ExpressionParser& parser, const RcToken& at) : parser_(parser) {
      if (++parser_.nesting_ > kMaxNesting)
        parser_.diag_.Fail(at, "expression nested more than " + std::to_string(kMaxNesting) + " deep");
    }
    ~Nested() { --parser_.nesting_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    ExpressionParser& parser_;
  };

  RcTokenSource& in_;
  RcDiagnostics& diag_;
  bool unknown_is_zero_;
  int nesting_ = 0;
};

}  // namespace

bool RcToken::IsWord(std::string_view word) const {
  // Only identifiers match, in either case: begin matches BEGIN, but a quoted string with the same
  // letters does not.
  if (kind != Kind::kIdentifier || text.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(word[i])))
      return false;
  return true;
}

bool StartsRcExpression(const RcToken& t) {
  return t.kind == RcToken::Kind::kNumber || t.kind == RcToken::Kind::kIdentifier ||
         t.Is("(") || t.Is("-") || t.Is("+") || t.Is("~") || t.Is("!");
}

RcValue ParseRcExpression(RcTokenSource& in, RcDiagnostics& diag, bool stop_at_or,
                          bool unknown_is_zero) {
  ExpressionParser parser(in, diag, unknown_is_zero);
  // Starting at level 3 leaves |, && and || unread: 1 ^ 3 | 4 gives 2, and the source is left at
  // the |.
  return parser.Binary(stop_at_or ? 3 : 0);
}

RcToken LexRcToken(std::string_view text, size_t* pos, int* line, bool stop_at_newline,
                   const std::string* file, RcDiagnostics& diag) {
  SkipBlanks(text, pos, line, stop_at_newline, file, diag);
  size_t& p = *pos;
  RcToken t;
  t.file = file;
  t.line = *line;
  // The token as it was created serves as the end mark. A newline can only stand here with
  // stop_at_newline, as SkipBlanks passes it otherwise.
  if (p >= text.size() || text[p] == '\n') return t;
  const char c = text[p];

  const bool wide = (c == 'L' || c == 'l') && p + 1 < text.size() && text[p + 1] == '"';
  if (c == '"' || wide) {
    t.kind = RcToken::Kind::kString;
    t.wide = wide;
    p += wide ? 2 : 1;
    std::string chunk;  // literal UTF-8 text not yet converted
    // Converts whole runs, because a UTF-8 character can take several bytes that mean nothing
    // alone. Escapes that give a byte go straight to t.text as finished Windows-1252 and do not
    // pass through here.
    auto flush = [&] {
      std::string ansi;
      if (!Utf8ToAnsi(chunk, &ansi))
        diag.Fail(file, t.line, "text holds a character that Windows-1252 lacks (or is not UTF-8)");
      t.text += ansi;
      chunk.clear();
    };
    for (;;) {
      if (p >= text.size() || text[p] == '\n') diag.Fail(file, t.line, "string is not closed");
      const char ch = text[p];
      if (ch == '"') {
        if (p + 1 < text.size() && text[p + 1] == '"') {  // "" stands for one quote
          chunk += '"';
          t.raw += "\"\"";
          p += 2;
          continue;
        }
        ++p;
        break;
      }
      if (ch == '\\' && p + 1 < text.size() && text[p + 1] != '\n') {
        const char e = text[p + 1];
        size_t start = p;
        p += 2;
        char byte = 0;
        bool is_byte = true;
        switch (e) {
          case 'n': byte = '\n'; break;
          case 't': byte = '\t'; break;
          case 'r': byte = '\r'; break;
          case 'a': byte = '\b'; break;  // the compiler's own meaning: right-align marker
          case 'b': byte = '\b'; break;
          case 'f': byte = '\f'; break;
          case 'v': byte = '\v'; break;
          case '\\': byte = '\\'; break;
          case '"': byte = '"'; break;
          case '\'': byte = '\''; break;
          case 'x': case 'X': {
            int value = 0, digits = 0;
            // Two digits at most, so \x414 is the byte 0x41 followed by the character 4.
            while (digits < 2 && p < text.size() && std::isxdigit(static_cast<unsigned char>(text[p]))) {
              const char h = text[p++];
              value = value * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
              ++digits;
            }
            if (digits == 0) diag.Fail(file, t.line, "\\x needs hexadecimal digits");
            byte = static_cast<char>(value);
            break;
          }
          default:
            if (e >= '0' && e <= '7') {
              int value = e - '0', digits = 1;
              while (digits < 3 && p < text.size() && text[p] >= '0' && text[p] <= '7') {
                value = value * 8 + (text[p++] - '0');
                ++digits;
              }
              if (value > 255) diag.Fail(file, t.line, "octal escape out of range");
              byte = static_cast<char>(value);
            } else {
              is_byte = false;  // unknown escapes stand as written
              // Only the backslash is used up; the next character is read again as normal text, so
              // a multi-byte character after it stays whole. C:\dir keeps its backslash this way.
              p = start + 1;
            }
        }
        t.raw.append(text.substr(start, p - start));
        if (is_byte) {
          flush();
          t.text += byte;
        } else {
          chunk += '\\';
        }
        continue;
      }
      chunk += ch;
      t.raw += ch;
      ++p;
    }
    flush();
    return t;
  }

  if (IsIdentStart(c)) {
    const size_t start = p;
    while (p < text.size() && IsIdentChar(text[p])) ++p;
    t.kind = RcToken::Kind::kIdentifier;
    t.text = std::string(text.substr(start, p - start));
    return t;
  }

  if (std::isdigit(static_cast<unsigned char>(c))) {
    const size_t start = p;
    uint64_t value = 0;
    bool overflow = false;
    if (c == '0' && p + 1 < text.size() && (text[p + 1] == 'x' || text[p + 1] == 'X')) {
      p += 2;
      const size_t digits = p;
      while (p < text.size() && std::isxdigit(static_cast<unsigned char>(text[p]))) {
        const char h = text[p++];
        // Tested before the shift, because a digit pushed out at the top could not be seen
        // afterwards: 0x1 followed by 16 zeros would end up as 0.
        if (value > (UINT64_MAX >> 4)) overflow = true;
        value = value * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
      }
      if (p == digits) diag.Fail(file, t.line, "0x needs hexadecimal digits");
    } else {
      // A leading zero does not mean octal: 010 is ten.
      while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) {
        if (value > UINT64_MAX / 10) overflow = true;
        value = value * 10 + static_cast<uint64_t>(text[p++] - '0');
      }
    }
    while (p < text.size() && (text[p] == 'L' || text[p] == 'l' || text[p] == 'U' || text[p] == 'u')) {
      if (text[p] == 'L' || text[p] == 'l') t.is_long = true;
      ++p;
    }
    t.text = std::string(text.substr(start, p - start));
    if (p < text.size() && IsIdentChar(text[p]))
      diag.Fail(file, t.line, "bad number '" + t.text + text[p] + "'");
    if (overflow || value > 0xFFFFFFFFull)
      diag.Fail(file, t.line, "number " + t.text + " does not fit in 32 bits");
    t.kind = RcToken::Kind::kNumber;
    t.number = static_cast<int64_t>(value);
    return t;
  }

  // Tried before single characters, or << would come out as two < tokens.
  static const char* const kTwoCharOps[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||"};
  for (const char* op : kTwoCharOps) {
    if (text.substr(p, 2) == op) {
      t.kind = RcToken::Kind::kPunct;
      t.text = op;
      p += 2;
      return t;
    }
  }
  if (std::string_view(",|&(){}+-*/%~!<>^;=:.").find(c) != std::string_view::npos) {
    t.kind = RcToken::Kind::kPunct;
    t.text = std::string(1, c);
    ++p;
    return t;
  }
  std::string shown(1, c);
  if (static_cast<unsigned char>(c) >= 0x80) shown = "non-ASCII character";
  diag.Fail(file, t.line, "unexpected " + (shown.size() == 1 ? "'" + shown + "'" : shown));
}

// One open file on the stack of includes. It keeps its place while the files it includes are read
// on top of it.
struct RcPreprocessor::Source {
  std::filesystem::path path;
  // Points into names_, not into this struct, because tokens keep using it after the file is
  // popped.
  const std::string* name = nullptr;
  std::string text;
  size_t pos = 0;
  int line = 1;
  bool at_line_start = true;
  // For files whose macros are wanted but not their text, such as C headers; lines that do not
  // start with # are skipped.
  bool directives_only = false;
  // How many conditions were open when the file began. The file can neither close those nor leave
  // extra ones open.
  size_t conditions_at_entry = 0;
};

RcPreprocessor::RcPreprocessor(RcDiagnostics& diag, FileReader reader,
                               std::vector<std::filesystem::path> include_dirs)
    : diag_(diag), reader_(std::move(reader)), include_dirs_(std::move(include_dirs)) {}

// Written here because deleting a Source needs its full type, which is defined above.
RcPreprocessor::~RcPreprocessor() = default;

const std::string* RcPreprocessor::Intern(const std::string& name) {
  // Tokens hold the returned pointer, so names_ must not move its elements when it grows.
  names_.push_back(name);
  return &names_.back();
}

void RcPreprocessor::Begin(const std::filesystem::path& file, std::string_view utf8_text) {
  auto src = std::make_unique<Source>();
  src->path = file;
  src->name = Intern(file.string());
  src->text = std::string(utf8_text);
  if (src->text.rfind("\xEF\xBB\xBF", 0) == 0) src->pos = 3;  // byte-order mark
  src->conditions_at_entry = conditions_.size();
  sources_.push_back(std::move(src));
}

const RcToken& RcPreprocessor::Peek() {
  if (!peeked_) peeked_ = NextExpanded();
  return *peeked_;
}

RcToken RcPreprocessor::Next() {
  if (peeked_) {
    RcToken t = std::move(*peeked_);
    peeked_.reset();
    return t;
  }
  return NextExpanded();
}

RcToken RcPreprocessor::NextExpanded() {
  for (;;) {
    RcToken t;
    if (!pending_.empty()) {
      t = std::move(pending_.front());
      pending_.pop_front();
    } else {
      t = NextRaw();
      // The expansion budget is per name in the script; tokens that came from a macro keep
      // counting against it.
      expanded_ = 0;
    }
    if (t.kind != RcToken::Kind::kIdentifier) return t;
    auto it = macros_.find(t.text);
    if (it == macros_.end()) return t;
    // Such a #define fails only on use, so headers may contain them.
    if (it->second.function_like)
      diag_.Fail(t, "'" + t.text + "' is a #define with arguments, which scripts cannot use");
    Expand(it->second, t, &pending_);
  }
}

// Puts a macro's tokens in front of what is still to be read, each standing
// where the name stood (for messages) and one expansion deeper.
void RcPreprocessor::Expand(const Macro& macro, const RcToken& name, std::deque<RcToken>* ahead) {
  // Counts replacements in a row, which also ends a circle of several names. With #define A A the
  // copies get depth 1, 2 and so on until the one at 32 fails.
  if (name.expansion_depth >= 32) diag_.Fail(name, "#define " + name.text + " refers to itself");
  if (expanded_ == 0) outermost_ = name.text;
  // Depth alone does not bound the size: when each #define names the next one twice, 20 of them
  // already give about a million tokens. These totals stop that.
  expanded_ += macro.body.size();
  script_expanded_ += macro.body.size();
  if (expanded_ > kMaxExpansionTokens)
    diag_.Fail(name, "#define " + outermost_ + " expands to more than " +
                         std::to_string(kMaxExpansionTokens) + " tokens");
  if (script_expanded_ > kMaxScriptExpansionTokens)
    diag_.Fail(name, "the #defines of the script expand to more than " +
                         std::to_string(kMaxScriptExpansionTokens) + " tokens");
  // Walked backwards because each token goes to the front: for 1 + 2 the 2 goes in first and the 1
  // ends up ahead. No parentheses are added, so with #define A 1 + 2, A * 3 is 7.
  for (auto body = macro.body.rbegin(); body != macro.body.rend(); ++body) {
    RcToken copy = *body;
    copy.file = name.file;
    copy.line = name.line;
    copy.expansion_depth = name.expansion_depth + 1;
    ahead->push_front(std::move(copy));
  }
}

RcToken RcPreprocessor::NextRaw() {
  while (!sources_.empty()) {
    Source& s = *sources_.back();
    if (SkipBlanks(s.text, &s.pos, &s.line, false, s.name, diag_)) s.at_line_start = true;
    last_file_ = s.name;
    last_line_ = s.line;
    if (s.pos >= s.text.size()) {
      if (conditions_.size() > s.conditions_at_entry)
        diag_.Fail(s.name, s.line, "#if without #endif");
      // s is dangling from here on. The next round goes on in the including file, at the newline
      // that ended its #include.
      sources_.pop_back();
      continue;
    }
    if (s.at_line_start && s.text[s.pos] == '#') {
      Directive(s);
      continue;
    }
    s.at_line_start = false;
    // The rest of the line is skipped without lexing, so C declarations in a header are not
    // reported as bad tokens. Stopping at the newline leaves it for SkipBlanks to count and to
    // mark the next line start.
    if (!Active() || s.directives_only) {
      const size_t end = s.text.find('\n', s.pos);
      s.pos = end == std::string::npos ? s.text.size() : end;
      continue;
    }
    return LexRcToken(s.text, &s.pos, &s.line, false, s.name, diag_);
  }
  RcToken end;
  end.file = last_file_;
  end.line = last_line_;
  return end;
}

void RcPreprocessor::Directive(Source& s) {
  const int line = s.line;
  // The directive runs to the end of the line; a backslash before the newline
  // continues it, and a block comment in it may span lines.
  std::string text;
  size_t p = s.pos + 1;
  bool in_string = false;
  while (p < s.text.size()) {
    const char c = s.text[p];
    if (c == '\n') {
      if (!text.empty() && text.back() == '\\') {
        text.pop_back();
        ++s.line;
        ++p;
        continue;
      }
      if (!text.empty() && text.back() == '\r' && text.size() >= 2 && text[text.size() - 2] == '\\') {
        text.resize(text.size() - 2);
        ++s.line;
        ++p;
        continue;
      }
      break;
    }
    if (c == '"') in_string = !in_string;
    if (!in_string && c == '/' && p + 1 < s.text.size() && s.text[p + 1] == '*') {
      const size_t end = s.text.find("*/", p + 2);
      if (end == std::string::npos) diag_.Fail(s.name, line, "comment is not closed");
      for (size_t i = p; i < end; ++i)
        if (s.text[i] == '\n') ++s.line;
      text += ' ';
      p = end + 2;
      continue;
    }
    text += c;
    ++p;
  }
  s.pos = p;  // at the newline, which ends the directive

  size_t at = 0;
  int dummy_line = line;
  RcToken name = LexRcToken(text, &at, &dummy_line, true, s.name, diag_);
  name.line = line;
  if (name.kind == RcToken::Kind::kEnd) return;  // a lone '#'
  if (name.kind != RcToken::Kind::kIdentifier) diag_.Fail(name, "bad preprocessor line");
  const std::string directive = name.text;

  auto rest_tokens = [&]() {
    std::vector<RcToken> tokens;
    for (;;) {
      RcToken t = LexRcToken(text, &at, &dummy_line, true, s.name, diag_);
      t.line = line;
      if (t.kind == RcToken::Kind::kEnd) return tokens;
      tokens.push_back(std::move(t));
    }
  };

  if (directive == "ifdef" || directive == "ifndef" || directive == "if") {
    const bool parent = Active();
    bool value = false;
    // In a skipped block the condition is not evaluated, but it is still pushed below so that its
    // #endif finds it.
    if (parent) {
      std::vector<RcToken> tokens = rest_tokens();
      if (directive == "if") {
        value = EvaluateCondition(std::move(tokens), name);
      } else {
        if (tokens.size() != 1 || tokens[0].kind != RcToken::Kind::kIdentifier)
          diag_.Fail(name, "#" + directive + " needs one name");
        value = macros_.count(tokens[0].text) != 0;
        if (directive == "ifndef") value = !value;
      }
    }
    if (conditions_.size() >= kMaxConditionNesting)
      diag_.Fail(name, "#" + directive + " nested more than " + std::to_string(kMaxConditionNesting) +
                           " deep");
    conditions_.push_back({parent && value, parent && value, false, parent});
    return;
  }
  if (directive == "elif" || directive == "else" || directive == "endif") {
    if (conditions_.size() <= s.conditions_at_entry)
      diag_.Fail(name, "#" + directive + " without #if");
    Condition& c = conditions_.back();
    if (directive == "endif") {
      conditions_.pop_back();
      return;
    }
    if (c.seen_else) diag_.Fail(name, "#" + directive + " after #else");
    if (directive == "else") {
      c.seen_else = true;
      c.active = c.parent_active && !c.taken;
    } else {
      // The order matters: once a branch was taken, or inside a skipped block, the condition is
      // not even lexed. After #if 1, #elif 1 / 0 raises no error.
      const bool value = c.parent_active && !c.taken && EvaluateCondition(rest_tokens(), name);
      c.active = value;
    }
    c.taken = c.taken || c.active;
    return;
  }
  // Conditions had to be handled first, since they must be tracked even in skipped blocks. Unknown
  // directives there are ignored.
  if (!Active()) return;

  if (directive == "define") {
    RcToken macro = LexRcToken(text, &at, &dummy_line, true, s.name, diag_);
    if (macro.kind != RcToken::Kind::kIdentifier) diag_.Fail(name, "#define needs a name");
    Macro m;
    // The parenthesis must touch the name: A(x) takes arguments, while A (1) has the body (1).
    m.function_like = at < text.size() && text[at] == '(';
    if (!m.function_like) m.body = rest_tokens();
    macros_[macro.text] = std::move(m);
  } else if (directive == "undef") {
    RcToken macro = LexRcToken(text, &at, &dummy_line, true, s.name, diag_);
    if (macro.kind != RcToken::Kind::kIdentifier) diag_.Fail(name, "#undef needs a name");
    macros_.erase(macro.text);
  } else if (directive == "include") {
    // Taken from the line's text rather than as a string token, where the \n in res\new.h would
    // become a newline and a name in <> would fall apart into several tokens.
    std::string_view rest = std::string_view(text).substr(at);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    const char open = rest.empty() ? 0 : rest.front();
    const char close = open == '<' ? '>' : '"';
    const size_t end = rest.find(close, 1);
    if ((open != '"' && open != '<') || end == std::string_view::npos)
      diag_.Fail(name, "#include needs a file name in quotes or <>");
    Include(name, std::string(rest.substr(1, end - 1)), open == '<');
  } else if (directive == "error") {
    diag_.Fail(name, "#error" + text.substr(at));
  } else if (directive == "pragma" || directive == "line") {
    // code_page and the like change nothing here: sources are UTF-8.
  } else {
    diag_.Fail(name, "unknown preprocessor line #" + directive);
  }
}

void RcPreprocessor::Include(const RcToken& at, const std::string& name, bool angled) {
  // The first file counts too, so 15 includes can be open below it. This also stops a file that
  // includes itself.
  if (sources_.size() >= 16) diag_.Fail(at, "#include nested too deeply");
  std::string portable = name;
  std::replace(portable.begin(), portable.end(), '\\', '/');
  std::vector<std::filesystem::path> candidates;
  const std::filesystem::path relative(portable);
  if (relative.is_absolute()) {
    candidates.push_back(relative);
  } else {
    // A quoted name is looked up beside the including file first; a name in <> only in the include
    // folders.
    if (!angled) candidates.push_back(sources_.back()->path.parent_path() / relative);
    for (const auto& dir : include_dirs_) candidates.push_back(dir / relative);
  }
  for (const auto& candidate : candidates) {
    std::optional<std::string> content = reader_(candidate);
    if (!content) continue;
    auto src = std::make_unique<Source>();
    src->path = candidate;
    src->name = Intern(candidate.lexically_normal().string());
    src->text = std::move(*content);
    if (src->text.rfind("\xEF\xBB\xBF", 0) == 0) src->pos = 3;
    const std::string ext = Lower(candidate.extension().string());
    // Only script files add tokens; from others, such as resource.h, only directives are used.
    src->directives_only = !(ext == ".rc" || ext == ".rc2" || ext == ".dlg");
    src->conditions_at_entry = conditions_.size();
    sources_.push_back(std::move(src));
    return;
  }
  // Reached only when no file was found, so a windows.h in the searched folders is read if there
  // is one. A missing file in <> is ignored whatever its name.
  if (angled || IsSystemHeader(portable)) return;  // its names are built in
  diag_.Fail(at, "cannot open include file \"" + name + "\"");
}

bool RcPreprocessor::EvaluateCondition(std::vector<RcToken> tokens, const RcToken& at) {
  // `defined X` and `defined(X)` become 0 or 1 first; other names are expanded.
  std::vector<RcToken> out;
  std::deque<RcToken> work(tokens.begin(), tokens.end());
  expanded_ = 0;
  while (!work.empty()) {
    RcToken t = std::move(work.front());
    work.pop_front();
    // Checked before macros, or the name after defined would be replaced. With #define X 0,
    // defined X && X becomes 1 && 0, which is 0.
    if (t.kind == RcToken::Kind::kIdentifier && t.text == "defined") {
      bool paren = !work.empty() && work.front().Is("(");
      if (paren) work.pop_front();
      if (work.empty() || work.front().kind != RcToken::Kind::kIdentifier)
        diag_.Fail(t, "defined needs a name");
      RcToken value = work.front();
      value.kind = RcToken::Kind::kNumber;
      value.number = macros_.count(work.front().text) ? 1 : 0;
      work.pop_front();
      if (paren) {
        if (work.empty() || !work.front().Is(")")) diag_.Fail(t, "expected ')'");
        work.pop_front();
      }
      out.push_back(std::move(value));
      continue;
    }
    if (t.kind == RcToken::Kind::kIdentifier) {
      auto it = macros_.find(t.text);
      // A #define with arguments stays as a name here, and the parenthesis after it then fails as
      // unexpected.
      if (it != macros_.end() && !it->second.function_like) {
        Expand(it->second, t, &work);
        continue;
      }
    }
    out.push_back(std::move(t));
  }
  RcToken end;
  end.file = at.file;
  end.line = at.line;
  VectorSource source(std::move(out), end);
  // A name still unknown here is 0, so #if LEVEL > 2 is false without a #define for LEVEL.
  const RcValue value = ParseRcExpression(source, diag_, false, true);
  // The parser stops at the first token it cannot use, so 1 2 would pass as 1 without this test.
  if (source.Peek().kind != RcToken::Kind::kEnd)
    diag_.Fail(at, "unexpected '" + source.Peek().text + "' in #" + "if");
  return value.value != 0;
}
