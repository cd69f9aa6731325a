#pragma once
// Tokens, preprocessor and expressions of the resource-script compiler.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RcToken {
  enum class Kind { kEnd, kIdentifier, kNumber, kString, kPunct };
  Kind kind = Kind::kEnd;
  std::string text;    // identifier, punctuation, or a string's Windows-1252 bytes
  std::string raw;     // a string's characters between the quotes, as written
  int64_t number = 0;  // a number's value
  bool is_long = false;  // a number with an L suffix
  bool wide = false;     // an L"..." string
  const std::string* file = nullptr;  // where it was written, for messages
  int line = 0;
  int expansion_depth = 0;

  bool Is(std::string_view punct) const { return kind == Kind::kPunct && text == punct; }
  // Keywords compare without regard to case, as the resource compiler's do.
  bool IsWord(std::string_view word) const;
};

// Thrown inside the compiler once an error has been recorded; caught where a
// script's compilation ends, never outside the compiler.
struct RcAbort {};

class RcDiagnostics {
 public:
  virtual ~RcDiagnostics() = default;
  // Records "file:line: error: message" and abandons the script (throws RcAbort).
  [[noreturn]] void Fail(const std::string* file, int line, const std::string& message) {
    Record(file, line, message);
    throw RcAbort{};
  }
  [[noreturn]] void Fail(const RcToken& at, const std::string& message) {
    Fail(at.file, at.line, message);
  }

 protected:
  virtual void Record(const std::string* file, int line, const std::string& message) = 0;
};

// The value of a standard Windows name (WS_CHILD, VK_F1, IDOK, ...).
std::optional<int64_t> BuiltInSymbol(std::string_view name);

// Where expressions read their tokens.
class RcTokenSource {
 public:
  virtual ~RcTokenSource() = default;
  virtual const RcToken& Peek() = 0;
  virtual RcToken Next() = 0;
};

struct RcValue {
  int64_t value = 0;
  bool is_long = false;
};

// C-style integer expressions: numbers, the standard names, ( ), unary - + ~ ! NOT,
// * / %, + -, << >>, comparisons, & ^ |, && ||. `stop_at_or` leaves a top-level |
// unread (style lists handle it). Identifiers that are not standard names are
// errors, or 0 where `unknown_is_zero` (#if).
RcValue ParseRcExpression(RcTokenSource& in, RcDiagnostics& diag, bool stop_at_or = false,
                          bool unknown_is_zero = false);
// True when a token can begin an expression.
bool StartsRcExpression(const RcToken& token);

class RcPreprocessor : public RcTokenSource {
 public:
  using FileReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

  RcPreprocessor(RcDiagnostics& diag, FileReader reader,
                 std::vector<std::filesystem::path> include_dirs);
  ~RcPreprocessor() override;

  // Starts on a script's text; `file` names it.
  void Begin(const std::filesystem::path& file, std::string_view utf8_text);

  const RcToken& Peek() override;
  RcToken Next() override;
  // An identifier that names a #define (used to tell names from numbers).
  bool IsDefined(const std::string& name) const { return macros_.count(name) != 0; }

 private:
  struct Source;
  struct Macro {
    std::vector<RcToken> body;
    bool function_like = false;
  };
  struct Condition {
    bool active;       // this branch is being read
    bool taken;        // some branch of this #if has been read
    bool seen_else;
    bool parent_active;
  };

  // Bounds that keep a hostile script from exhausting memory or time: nested
  // #if; the tokens one name may grow into (a chain of #defines that each double
  // the one before grows without end long before a name repeats); and the tokens
  // all names of a script grow into (a long #define used on every line).
  static constexpr size_t kMaxConditionNesting = 256;
  static constexpr size_t kMaxExpansionTokens = 65536;
  static constexpr size_t kMaxScriptExpansionTokens = size_t{1} << 20;

  RcToken NextExpanded();
  RcToken NextRaw();
  void Expand(const Macro& macro, const RcToken& name, std::deque<RcToken>* ahead);
  void Directive(Source& src);
  void Include(const RcToken& at, const std::string& name, bool angled);
  bool EvaluateCondition(std::vector<RcToken> tokens, const RcToken& at);
  bool Active() const { return conditions_.empty() || conditions_.back().active; }
  const std::string* Intern(const std::string& name);

  RcDiagnostics& diag_;
  FileReader reader_;
  std::vector<std::filesystem::path> include_dirs_;
  std::vector<std::unique_ptr<Source>> sources_;
  std::vector<Condition> conditions_;
  std::map<std::string, Macro> macros_;
  std::deque<RcToken> pending_;  // a #define's tokens still to be read
  std::string outermost_;        // the name whose expansion is being read
  size_t expanded_ = 0;          // tokens it has grown into
  size_t script_expanded_ = 0;   // tokens all names have grown into so far
  std::optional<RcToken> peeked_;
  const std::string* last_file_ = nullptr;
  int last_line_ = 0;
  std::deque<std::string> names_;  // stable storage for RcToken::file
};

// Reads one token at `pos` of a line or file text (comments and blanks before it
// skipped, newlines counted into *line unless `stop_at_newline`). Strings are
// converted to Windows-1252 with their escapes.
RcToken LexRcToken(std::string_view text, size_t* pos, int* line, bool stop_at_newline,
                   const std::string* file, RcDiagnostics& diag);
