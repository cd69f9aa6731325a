/*
 * Compiles resource scripts into a module. The preprocessor supplies one token at a time, and a
 * recursive-descent parser picks a method by keyword, builds the dialog, menu, key table or raw
 * bytes in memory, then hands the result to the module writer. Each script gets a fresh parser,
 * but errors, the module, the list of files read and the places of earlier definitions live in the
 * compiler, so duplicates are found across scripts. The first error is recorded and thrown as
 * RcAbort, which ends that script only. What was added before the error stays in the module.
 */
#include "platform/resources/rc_compiler.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/codepage/cp1252.h"
#include "platform/resources/accelerator_table.h"
#include "platform/resources/dialog_template.h"
#include "platform/resources/menu_template.h"
#include "platform/resources/private/rc_preprocessor.h"

// Decodes strictly and stops at the first malformed sequence or character with no Windows-1252
// byte. On false, *ansi holds the part converted so far, so callers must not use it as a result.
// It is cleared before reading starts, so `utf8` must not view the same string.
bool Utf8ToAnsi(std::string_view utf8, std::string* ansi) {
  // Code points of bytes 0x80-0x9F, taken from the code page conversion so both
  // directions agree.
  static const std::array<char16_t, 32> high = [] {
    std::array<char16_t, 32> table{};
    for (int b = 0; b < 32; ++b) {
      const char byte = static_cast<char>(0x80 + b);
      table[b] = AnsiToQString(std::string_view(&byte, 1)).at(0).unicode();
    }
    return table;
  }();
  ansi->clear();
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    uint32_t cp;
    size_t length;
    if (b0 < 0x80) {
      cp = b0;
      length = 1;
    } else if ((b0 & 0xE0) == 0xC0) {
      // The lead byte gives the length and its low bits begin the code point; each following byte
      // adds six bits. E2 82 AC, for example, starts with 2, becomes 0x82, then 0x20AC.
      cp = b0 & 0x1F;
      length = 2;
    } else if ((b0 & 0xF0) == 0xE0) {
      cp = b0 & 0x0F;
      length = 3;
    } else if ((b0 & 0xF8) == 0xF0) {
      cp = b0 & 0x07;
      length = 4;
    } else {
      // A continuation byte (80-BF) or F8-FF cannot start a character.
      return false;
    }
    // Must come before the loop below, which reads the following bytes without checking the end.
    if (i + length > utf8.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto b = static_cast<unsigned char>(utf8[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms are not UTF-8.
    if ((length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000))
      return false;
    i += length;
    // 0x80-0x9F is left out on purpose: those bytes do not equal their code points and have to go
    // through the table.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      ansi->push_back(static_cast<char>(cp));
      continue;
    }
    // The cast drops the high bits, so U+120AC would match the entry for U+20AC; the test for cp >
    // 0xFFFF on the next line rejects such a match.
    auto it = std::find(high.begin(), high.end(), static_cast<char16_t>(cp));
    if (cp > 0xFFFF || it == high.end()) return false;
    // The position in the table is the distance from 0x80: U+20AC is found at index 0 and becomes
    // byte 0x80.
    ansi->push_back(static_cast<char>(0x80 + (it - high.begin())));
  }
  return true;
}

namespace {

// Strings are shown from `raw`, as the script has them, because `text` already has its escapes
// applied and is in Windows-1252.
std::string Describe(const RcToken& t) {
  switch (t.kind) {
    case RcToken::Kind::kEnd: return "the end of the file";
    case RcToken::Kind::kString: return "\"" + t.raw + "\"";
    default: return "'" + t.text + "'";
  }
}

// Serves only the wording of messages; a number without a case here is printed as it is.
std::string TypeName(const ResourceId& type) {
  if (type.IsName()) return "resource of type " + type.name;
  switch (type.number) {
    case RT_CURSOR: return "cursor";
    case RT_BITMAP: return "bitmap";
    case RT_ICON: return "icon";
    case RT_MENU: return "menu";
    case RT_DIALOG: return "dialog";
    case RT_ACCELERATOR: return "accelerator table";
    case RT_RCDATA: return "RCDATA resource";
    default: return "resource of type " + std::to_string(type.number);
  }
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes above 0x7F are where char is signed.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Parser of one script. It is also the diagnostics object given to the preprocessor and to the
// expression parser, so errors from all three end up in the compiler's list and unwind the same
// way. Methods copy a peeked token before reading on if a later message needs its place.
class RcParser : public RcDiagnostics {
 public:
  // The reader goes through ReadInput, so files the preprocessor opens are listed as inputs just
  // like the script itself. The include folders are passed by value: changing the compiler's list
  // later does not affect this parser.
  RcParser(RcCompiler& compiler)
      : c_(compiler),
        pp_(*this, [this](const std::filesystem::path& p) { return c_.ReadInput(p); },
            compiler.include_dirs_) {}

  // Only stores the message; the throw is done by Fail. A token without a file is reported as "?".
  void Record(const std::string* file, int line, const std::string& message) override {
    c_.errors_.push_back((file ? *file : std::string("?")) + ":" + std::to_string(line) +
                         ": error: " + message);
  }

  // Each pass reads at least one token or throws, so the loop ends. LANGUAGE, VERSION and
  // CHARACTERISTICS are tested before Resource, which would otherwise take them for the name of a
  // resource.
  void Run(const std::filesystem::path& file, std::string_view text) {
    pp_.Begin(file, text);
    for (;;) {
      const RcToken& t = pp_.Peek();
      if (t.kind == RcToken::Kind::kEnd) return;
      if (t.IsWord("STRINGTABLE")) {
        StringTable();
      } else if (t.IsWord("LANGUAGE") || t.IsWord("VERSION") || t.IsWord("CHARACTERISTICS")) {
        OptionalStatement();
      } else {
        Resource();
      }
    }
  }

 private:
  // ---- tokens ----
  bool Accept(std::string_view punct) {
    // On a mismatch nothing is read, so callers can use this to test for optional parts.
    if (!pp_.Peek().Is(punct)) return false;
    pp_.Next();
    return true;
  }
  void Expect(std::string_view punct, const char* where) {
    // The token is consumed even when it is the wrong one; that does no harm because Fail never
    // returns.
    const RcToken t = pp_.Next();
    if (!t.Is(punct))
      Fail(t, "expected '" + std::string(punct) + "' " + where + ", found " + Describe(t));
  }
  void Comma(const char* where) { Expect(",", where); }
  // Braces and words are interchangeable, and a block opened with one form may be closed with the
  // other.
  static bool IsBegin(const RcToken& t) { return t.Is("{") || t.IsWord("BEGIN"); }
  static bool IsEnd(const RcToken& t) { return t.Is("}") || t.IsWord("END"); }
  void ExpectBegin(const char* what) {
    const RcToken t = pp_.Next();
    if (!IsBegin(t)) Fail(t, std::string("expected BEGIN of the ") + what + ", found " + Describe(t));
  }
  // True at the END of a block (consumed); fails at the end of the file.
  bool AtEnd(const RcToken& begin_at, const char* what) {
    const RcToken& t = pp_.Peek();
    // Reported at the block's BEGIN, since the end of the file would not show which block was left
    // open.
    if (t.kind == RcToken::Kind::kEnd)
      Fail(begin_at, std::string("the ") + what + " has no END");
    if (!IsEnd(t)) return false;
    pp_.Next();
    return true;
  }

  RcValue Value() {
    const RcToken& t = pp_.Peek();
    if (!StartsRcExpression(t)) Fail(t, "expected a number, found " + Describe(t));
    return ParseRcExpression(pp_, *this);
  }
  int64_t Ranged(int64_t low, int64_t high, const char* what) {
    // Copied before the expression is read, so that an out-of-range value is reported where it
    // starts. Both bounds are inclusive.
    const RcToken at = pp_.Peek();
    const int64_t v = Value().value;
    if (v < low || v > high) Fail(at, std::string(what) + " " + std::to_string(v) + " is out of range");
    return v;
  }
  uint32_t Unsigned(const char* what) {
    // The check comes before the cast, so -1 is an error here, while Word32 turns it into
    // 0xFFFFFFFF.
    return static_cast<uint32_t>(Ranged(0, 0xFFFFFFFFll, what));
  }
  // Ids and style words are 32-bit; a negative value stands for its two's complement.
  uint32_t Word32(const char* what) {
    return static_cast<uint32_t>(Ranged(INT32_MIN, 0xFFFFFFFFll, what));
  }
  int32_t Int32(const char* what) {
    return static_cast<int32_t>(Ranged(INT32_MIN, INT32_MAX, what));
  }
  uint16_t Word16(const char* what) { return static_cast<uint16_t>(Ranged(0, 0xFFFF, what)); }

  // A style list: terms joined by |, each term setting its bits or, after NOT,
  // clearing them from what came before (and from the default it starts with).
  uint32_t Style(uint32_t start) {
    uint32_t style = start;
    for (;;) {
      // NOT has to be taken here: read as part of the expression, it would yield a value to be set
      // rather than bits to be cleared.
      const bool negate = pp_.Peek().IsWord("NOT");
      if (negate) pp_.Next();
      const RcToken at = pp_.Peek();
      if (!StartsRcExpression(at)) Fail(at, "expected a style, found " + Describe(at));
      // Stopping at | keeps a NOT to its own term. Starting from WS_CHILD | WS_VISIBLE
      // (0x50000000), "NOT WS_VISIBLE | WS_BORDER" first gives 0x40000000, then 0x40800000. Terms
      // apply from left to right, so a bit cleared early can be set again by a later term.
      const int64_t v = ParseRcExpression(pp_, *this, /*stop_at_or=*/true).value;
      if (v < INT32_MIN || v > 0xFFFFFFFFll) Fail(at, "style out of range");
      if (negate) style &= ~static_cast<uint32_t>(v);
      else style |= static_cast<uint32_t>(v);
      if (!Accept("|")) return style;
    }
  }

  std::string Text(const char* what) {
    const RcToken t = pp_.Next();
    if (t.kind != RcToken::Kind::kString)
      Fail(t, std::string("expected ") + what + " in quotes, found " + Describe(t));
    // Neighbouring strings join into one, even across lines, so "ab" "cd" reads as abcd. An empty
    // text is allowed.
    std::string text = t.text;
    while (pp_.Peek().kind == RcToken::Kind::kString) text += pp_.Next().text;
    return text;
  }

  // A resource name or number: a quoted or bare name, or a number expression
  // (#define names have already become numbers).
  ResourceId NameOrNumber(const char* what) {
    const RcToken& t = pp_.Peek();
    if (t.kind == RcToken::Kind::kString || t.kind == RcToken::Kind::kIdentifier) {
      // An identifier still present here becomes a name with no lookup and no error, so a
      // misspelled #define yields a resource with that name instead of a number.
      const RcToken name = pp_.Next();
      if (name.text.empty()) Fail(name, std::string("empty ") + what + " name");
      return ResourceId::Named(name.text);
    }
    return ResourceId(Unsigned(what));
  }

  // These words are read and dropped; they have no effect on what is stored. The first other token
  // is left unread.
  void SkipMemoryOptions() {
    static const char* const kWords[] = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE",
                                         "PURE",    "IMPURE",     "SHARED", "NONSHARED"};
    for (;;) {
      const RcToken& t = pp_.Peek();
      if (std::none_of(std::begin(kWords), std::end(kWords), [&](const char* w) { return t.IsWord(w); }))
        return;
      pp_.Next();
    }
  }
  // The values are parsed to check their syntax and then discarded. Two resources that differ only
  // in LANGUAGE therefore count as duplicates. When it returns false nothing has been read, which
  // lets Dialog try it as its last choice.
  bool OptionalStatement() {
    const RcToken& t = pp_.Peek();
    if (t.IsWord("LANGUAGE")) {
      pp_.Next();
      Value();
      Comma("between the language and sub-language");
      Value();
      return true;
    }
    if (t.IsWord("VERSION") || t.IsWord("CHARACTERISTICS")) {
      pp_.Next();
      Value();
      return true;
    }
    return false;
  }
  void SkipOptionalStatements() {
    while (OptionalStatement()) {
    }
  }

  std::string Place(const RcToken& at) const {
    return (at.file ? *at.file : std::string("?")) + ":" + std::to_string(at.line);
  }

  void AddString(uint32_t number, std::string text, const RcToken& at) {
    // Two checks, because the map knows only texts added by this compiler and can name the first
    // place, while the module may already hold the number from elsewhere. The place is stored only
    // once the module has accepted the text.
    auto it = c_.string_places_.find(number);
    if (it != c_.string_places_.end())
      Fail(at, "text " + std::to_string(number) + " is defined twice (first at " + it->second + ")");
    if (!c_.module_->AddString(number, std::move(text)))
      Fail(at, "text " + std::to_string(number) + " is already in the module");
    c_.string_places_.emplace(number, Place(at));
  }

  void AddResource(const ResourceId& type, const ResourceId& id, std::vector<uint8_t> data,
                   const RcToken& at) {
    const std::string what = TypeName(type) + " " + (id.IsName() ? id.name : std::to_string(id.number));
    // The key is type and id together, so bitmap 5 and dialog 5 can both exist. The checks follow
    // the same two steps as AddString.
    auto it = c_.resource_places_.find({type, id});
    if (it != c_.resource_places_.end())
      Fail(at, what + " is defined twice (first at " + it->second + ")");
    if (!c_.module_->Add(type, id, std::move(data))) Fail(at, what + " is already in the module");
    c_.resource_places_.emplace(std::pair{type, id}, Place(at));
  }

  // ---- statements ----
  void StringTable() {
    pp_.Next();
    SkipMemoryOptions();
    SkipOptionalStatements();
    const RcToken begin_at = pp_.Peek();
    ExpectBegin("STRINGTABLE");
    while (!AtEnd(begin_at, "STRINGTABLE")) {
      const RcToken at = pp_.Peek();
      const uint32_t number = Unsigned("text number");
      // The comma is optional: 7, "Open" and 7 "Open" give the same text.
      Accept(",");
      AddString(number, Text("the text"), at);
    }
  }

  void Resource() {
    const RcToken at = pp_.Peek();
    const ResourceId id = NameOrNumber("resource");
    // Copied, because the branches below read past this token and still need its kind, its text
    // and its place.
    const RcToken type = pp_.Peek();
    if (type.kind == RcToken::Kind::kEnd) Fail(at, "resource " + id.ToString() + " has no type");
    if (type.IsWord("DIALOG") || type.IsWord("DIALOGEX")) {
      pp_.Next();
      Dialog(id, type.IsWord("DIALOGEX"), at);
    } else if (type.IsWord("MENU") || type.IsWord("MENUEX")) {
      pp_.Next();
      Menu(id, type.IsWord("MENUEX"), at);
    } else if (type.IsWord("ACCELERATORS")) {
      pp_.Next();
      Accelerators(id, at);
    } else if (type.IsWord("BITMAP") || type.IsWord("ICON") || type.IsWord("CURSOR")) {
      pp_.Next();
      Image(id, type, at);
    } else if (type.IsWord("RCDATA")) {
      pp_.Next();
      UserData(RT_RCDATA, id, at);
    } else if (type.IsWord("STRINGTABLE")) {
      // This word and the unsupported ones below must be refused before the identifier branch,
      // which would accept them as custom type names and go on to expect plain data.
      Fail(type, "STRINGTABLE takes no name");
    } else if (type.IsWord("VERSIONINFO") || type.IsWord("MESSAGETABLE") || type.IsWord("FONT") ||
               type.IsWord("DLGINIT") || type.IsWord("TOOLBAR") || type.IsWord("HTML")) {
      Fail(type, type.text + " resources are not supported");
    } else if (type.kind == RcToken::Kind::kString || type.kind == RcToken::Kind::kIdentifier) {
      pp_.Next();
      if (type.text.empty()) Fail(type, "empty resource type name");
      UserData(ResourceId::Named(type.text), id, at);
    } else if (StartsRcExpression(type)) {
      const uint32_t number = Unsigned("resource type");
      // Strings enter the module through STRINGTABLE, which checks each number by itself. Other
      // standard types given by number, such as 5 for a dialog, are stored as raw data without
      // being parsed.
      if (number == RT_STRING || number == 0)
        Fail(type, "resource type " + std::to_string(number) + " cannot be given this way");
      UserData(ResourceId(number), id, at);
    } else {
      Fail(type, "expected a resource type after " + id.ToString() + ", found " + Describe(type));
    }
  }

  std::vector<uint8_t> ReadNamedFile(const RcToken& name) {
    if (name.kind != RcToken::Kind::kString || name.wide)
      Fail(name, "expected a file name in quotes, found " + Describe(name));
    // File names are taken as written (no escapes) and either slash separates
    // folders; they are relative to the script that names them.
    std::string portable = name.raw;
    // Outside Windows a backslash is an ordinary character in a file name, so it has to become a
    // slash before the path is built.
    std::replace(portable.begin(), portable.end(), '\\', '/');
    if (portable.empty()) Fail(name, "empty file name");
    std::filesystem::path path(portable);
    // The base is the file in which the name was written, which may be an included one. In
    // res/app.rc, "img\a.bmp" becomes res/img/a.bmp. The include folders are not tried here.
    if (path.is_relative() && name.file) path = std::filesystem::path(*name.file).parent_path() / path;
    std::optional<std::string> content = c_.ReadInput(path);
    if (!content) Fail(name, "cannot read file \"" + name.raw + "\" (" + path.string() + ")");
    return std::vector<uint8_t>(content->begin(), content->end());
  }

  void Image(const ResourceId& id, const RcToken& kind, const RcToken& at) {
    SkipMemoryOptions();
    const RcToken name = pp_.Next();
    std::vector<uint8_t> data = ReadNamedFile(name);
    auto starts = [&](std::initializer_list<uint8_t> magic) {
      // The size test comes first because std::equal would otherwise read past the end of a short
      // file.
      return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
    };
    uint32_t type;
    if (kind.IsWord("BITMAP")) {
      type = RT_BITMAP;
      if (!starts({'B', 'M'}) || data.size() < 26) Fail(name, "\"" + name.raw + "\" is not a .bmp file");
    } else if (kind.IsWord("ICON")) {
      type = RT_ICON;
      // Only the third byte tells icons (1) from cursors (2), so a .cur file named in an ICON
      // statement is refused. Just the start of a file is checked; its content is passed on whole,
      // header included.
      if (!starts({0, 0, 1, 0}) || data.size() < 6) Fail(name, "\"" + name.raw + "\" is not an .ico file");
    } else {
      type = RT_CURSOR;
      if (!starts({0, 0, 2, 0}) || data.size() < 6) Fail(name, "\"" + name.raw + "\" is not a .cur file");
    }
    AddResource(type, id, std::move(data), at);
  }

  void UserData(const ResourceId& type, const ResourceId& id, const RcToken& at) {
    SkipMemoryOptions();
    SkipOptionalStatements();
    const RcToken& next = pp_.Peek();
    // A string directly after the type names a file; strings that are data must stand inside a
    // BEGIN block.
    if (next.kind == RcToken::Kind::kString) {
      const RcToken name = pp_.Next();
      AddResource(type, id, ReadNamedFile(name), at);
      return;
    }
    if (!IsBegin(next)) Fail(next, "expected a file name or BEGIN, found " + Describe(next));
    const RcToken begin_at = pp_.Next();
    std::vector<uint8_t> data;
    auto put = [&data](uint64_t v, int bytes) {
      // Lowest byte first: 0x1234 in two bytes is stored as 34 12, and -2 as FE FF.
      for (int i = 0; i < bytes; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    while (!AtEnd(begin_at, "data block")) {
      const RcToken& t = pp_.Peek();
      if (t.kind == RcToken::Kind::kString) {
        const RcToken s = pp_.Next();
        if (s.wide) {
          // Wide strings hold UTF-16 code units, little-endian.
          const QString text = AnsiToQString(s.text);
          for (QChar ch : text) put(ch.unicode(), 2);
        } else {
          // No terminating zero is added for either kind of string; a script that needs one has to
          // write it.
          data.insert(data.end(), s.text.begin(), s.text.end());
        }
      } else {
        // Value reads past `t`, so the token is copied first for use in the range messages.
        const RcToken num_at = t;
        const RcValue v = Value();
        // The L suffix sets the width: 1 is stored as 01 00, 1L as 01 00 00 00.
        if (v.is_long) {
          if (v.value < INT32_MIN || v.value > 0xFFFFFFFFll) Fail(num_at, "number out of range");
          put(static_cast<uint64_t>(v.value), 4);
        } else {
          // The range covers signed and unsigned 16-bit numbers, so -1 and 0xFFFF both pass and
          // give FF FF.
          if (v.value < -32768 || v.value > 0xFFFF)
            Fail(num_at, "number " + std::to_string(v.value) +
                             " does not fit in 16 bits (write it with an L for 32 bits)");
          put(static_cast<uint64_t>(v.value), 2);
        }
      }
      Accept(",");
    }
    AddResource(type, id, std::move(data), at);
  }

  void Dialog(const ResourceId& id, bool extended, const RcToken& at) {
    SkipMemoryOptions();
    DialogTemplate d;
    d.extended = extended;
    d.x = Int32("x");
    Comma("after the dialog's x");
    d.y = Int32("y");
    Comma("after the dialog's y");
    d.cx = Int32("width");
    Comma("after the dialog's width");
    d.cy = Int32("height");
    if (extended && Accept(",")) d.help_id = Unsigned("help id");
    // Kept optional so that an explicit STYLE 0 differs from no STYLE at all, which gets the
    // default further down.
    std::optional<uint32_t> style;
    bool has_caption = false, has_font = false;
    for (;;) {
      const RcToken t = pp_.Peek();
      if (IsBegin(t)) break;
      if (t.IsWord("STYLE")) {
        pp_.Next();
        style = Style(0);
      } else if (t.IsWord("EXSTYLE")) {
        pp_.Next();
        d.ex_style = Style(0);
      } else if (t.IsWord("CAPTION")) {
        pp_.Next();
        d.caption = Text("the caption");
        has_caption = true;
      } else if (t.IsWord("FONT")) {
        pp_.Next();
        d.font_point_size = Word16("point size");
        Comma("after the point size");
        d.font_name = Text("the font name");
        // The fields after the font name can be left out only from the end: giving the character
        // set requires weight and italic too.
        if (Accept(",")) {
          d.font_weight = Word16("font weight");
          if (Accept(",")) {
            d.font_italic = Value().value != 0;
            if (Accept(",")) d.font_charset = static_cast<uint8_t>(Ranged(0, 255, "character set"));
          }
        }
        has_font = true;
      } else if (t.IsWord("CLASS")) {
        pp_.Next();
        d.class_name = NameOrNumber("class");
      } else if (t.IsWord("MENU")) {
        pp_.Next();
        d.menu = NameOrNumber("menu");
      } else if (!OptionalStatement()) {
        Fail(t, "expected a dialog statement or BEGIN, found " + Describe(t));
      }
    }
    // Decided after all the statements so their order does not matter; set earlier, the caption
    // and font bits would be lost to a later STYLE. With WS_POPUP, a caption and a font,
    // 0x80000000 becomes 0x80C00000 and then 0x80C00040.
    d.style = style ? *style : (WS_POPUP | WS_BORDER | WS_SYSMENU);
    if (has_caption) d.style |= WS_CAPTION;
    if (has_font) d.style |= DS_SETFONT;
    const RcToken begin_at = pp_.Next();
    while (!AtEnd(begin_at, "dialog")) d.controls.push_back(Control(extended));
    AddResource(RT_DIALOG, id, SerializeDialogTemplate(d), at);
  }

  // Text of a control: a quoted text, or a resource name or number ("#n").
  std::string ControlText() {
    const RcToken& t = pp_.Peek();
    if (t.kind == RcToken::Kind::kString) return Text("the control's text");
    if (t.kind == RcToken::Kind::kIdentifier) return pp_.Next().text;
    // Resource number 12 is returned as "#12".
    return "#" + std::to_string(Unsigned("resource number"));
  }

  std::string ControlClass() {
    const RcToken t = pp_.Peek();
    std::string name;
    if (t.kind == RcToken::Kind::kString || t.kind == RcToken::Kind::kIdentifier) {
      name = pp_.Next().text;
    } else {
      // The predefined class atoms.
      static const char* const kAtoms[] = {kButtonClass,  kEditClass,      kStaticClass,
                                           kListBoxClass, kScrollBarClass, kComboBoxClass};
      const int64_t atom = Value().value;
      // The atom minus 0x80 is the index, so 0x82 picks the third entry, kStaticClass; the order
      // of the array must match the atoms.
      if (atom < 0x80 || atom > 0x85) Fail(t, "unknown control class " + std::to_string(atom));
      return kAtoms[atom - 0x80];
    }
    if (name.empty()) Fail(t, "empty control class");
    // Standard classes match in any case and are returned in their one fixed spelling; other names
    // keep the case they were written in.
    const std::string upper = Upper(name);
    for (const char* standard :
         {kButtonClass, kEditClass, kStaticClass, kListBoxClass, kScrollBarClass, kComboBoxClass})
      if (upper == standard) return standard;
    return name;
  }

  void Geometry(DialogControl& c, bool size_optional) {
    c.x = Int32("x");
    Comma("after the control's x");
    c.y = Int32("y");
    // Without a comma after y, the width and height keep the values DialogControl starts with.
    // Once the comma is there, both are required.
    if (size_optional && !pp_.Peek().Is(",")) return;
    Comma("after the control's y");
    c.cx = Int32("width");
    Comma("after the control's width");
    c.cy = Int32("height");
  }

  DialogControl Control(bool extended) {
    struct ShortForm {
      const char* word;
      const char* class_name;
      uint32_t style;
      bool has_text;
    };
    // Each row holds the keyword, its class, the style bits added to WS_CHILD | WS_VISIBLE, and
    // whether a text comes before the id. EDITTEXT, COMBOBOX, LISTBOX and SCROLLBAR have none and
    // start with the id.
    static const ShortForm kForms[] = {
        {"LTEXT", kStaticClass, SS_LEFT | WS_GROUP, true},
        {"RTEXT", kStaticClass, SS_RIGHT | WS_GROUP, true},
        {"CTEXT", kStaticClass, SS_CENTER | WS_GROUP, true},
        {"ICON", kStaticClass, SS_ICON, true},
        {"PUSHBUTTON", kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, true},
        {"DEFPUSHBUTTON", kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, true},
        {"PUSHBOX", kButtonClass, BS_PUSHBOX | WS_TABSTOP, true},
        {"CHECKBOX", kButtonClass, BS_CHECKBOX | WS_TABSTOP, true},
        {"AUTOCHECKBOX", kButtonClass, BS_AUTOCHECKBOX | WS_TABSTOP, true},
        {"STATE3", kButtonClass, BS_3STATE | WS_TABSTOP, true},
        {"AUTO3STATE", kButtonClass, BS_AUTO3STATE | WS_TABSTOP, true},
        {"RADIOBUTTON", kButtonClass, BS_RADIOBUTTON | WS_TABSTOP, true},
        {"AUTORADIOBUTTON", kButtonClass, BS_AUTORADIOBUTTON | WS_TABSTOP, true},
        {"GROUPBOX", kButtonClass, BS_GROUPBOX, true},
        {"EDITTEXT", kEditClass, ES_LEFT | WS_BORDER | WS_TABSTOP, false},
        {"COMBOBOX", kComboBoxClass, CBS_SIMPLE | WS_TABSTOP, false},
        {"LISTBOX", kListBoxClass, LBS_NOTIFY | WS_BORDER, false},
        {"SCROLLBAR", kScrollBarClass, SBS_HORZ, false},
    };
    const RcToken kw = pp_.Next();
    DialogControl c;
    if (kw.IsWord("CONTROL")) {
      c.text = ControlText();
      Comma("after the control's text");
      // The cast folds the two spellings of one 32-bit id together: -1 and 0xFFFFFFFF both become
      // -1, while 65535 stays 65535.
      c.id = static_cast<int32_t>(Word32("control id"));
      Comma("after the control id");
      c.class_name = ControlClass();
      Comma("after the control class");
      // In this form the style comes before the geometry; in the short forms it follows it.
      c.style = Style(WS_CHILD | WS_VISIBLE);
      Comma("after the control style");
      Geometry(c, false);
      if (Accept(",")) {
        c.ex_style = Style(0);
        // A help id is read only in DIALOGEX. In a plain DIALOG the comma stays unread and fails
        // as the start of the next control.
        if (extended && Accept(",")) c.help_id = Unsigned("help id");
      }
    } else {
      const ShortForm* form = nullptr;
      for (const ShortForm& f : kForms)
        if (kw.IsWord(f.word)) form = &f;
      if (!form) Fail(kw, "expected a control statement or END, found " + Describe(kw));
      c.class_name = form->class_name;
      if (form->has_text) {
        c.text = ControlText();
        Comma("after the control's text");
      }
      c.id = static_cast<int32_t>(Word32("control id"));
      Comma("after the control id");
      Geometry(c, kw.IsWord("ICON"));
      c.style = WS_CHILD | WS_VISIBLE | form->style;
      if (Accept(",")) {
        // Starts from the form's own style, so NOT can remove a default: for PUSHBUTTON, NOT
        // WS_TABSTOP turns 0x50010000 into 0x50000000.
        c.style = Style(c.style);
        if (Accept(",")) {
          c.ex_style = Style(0);
          if (extended && Accept(",")) c.help_id = Unsigned("help id");
        }
      }
    }
    // Caught here so the message gives the real cause; otherwise BEGIN would be reported as an
    // unknown control statement.
    if (IsBegin(pp_.Peek())) Fail(pp_.Peek(), "data blocks of controls are not supported");
    return c;
  }

  void Menu(const ResourceId& id, bool extended, const RcToken& at) {
    SkipMemoryOptions();
    SkipOptionalStatements();
    MenuTemplate m;
    m.extended = extended;
    // BEGIN is tested first so that it is not taken for the start of the optional help id.
    if (extended && !IsBegin(pp_.Peek()) && StartsRcExpression(pp_.Peek())) m.help_id = Unsigned("help id");
    const RcToken begin_at = pp_.Peek();
    ExpectBegin("menu");
    m.items = MenuItems(extended, 1, begin_at);
    AddResource(RT_MENU, id, SerializeMenuTemplate(m), at);
  }

  uint32_t MenuOptions() {
    struct Option {
      const char* word;
      uint32_t flag;
    };
    static const Option kOptions[] = {{"CHECKED", MF_CHECKED},         {"GRAYED", MF_GRAYED},
                                      {"HELP", MF_HELP},               {"INACTIVE", MF_DISABLED},
                                      {"MENUBARBREAK", MF_MENUBARBREAK}, {"MENUBREAK", MF_MENUBREAK}};
    uint32_t flags = 0;
    for (;;) {
      // Commas between options may be left out, but one that is written must be followed by an
      // option. ", GRAYED, CHECKED" gives 1 | 8 = 9. Without a comma, the first other word ends
      // the list and is left for the caller.
      const bool comma = Accept(",");
      const RcToken& t = pp_.Peek();
      const Option* found = nullptr;
      for (const Option& o : kOptions)
        if (t.IsWord(o.word)) found = &o;
      if (!found) {
        if (comma) Fail(t, "expected a menu option (CHECKED, GRAYED, ...), found " + Describe(t));
        return flags;
      }
      pp_.Next();
      flags |= found->flag;
    }
  }

  // The optional number fields of a MENUEX entry; an empty field keeps 0.
  bool OptionalField(uint32_t* value, const char* what) {
    // The result tells whether the comma was there, not whether a value was, so the callers' &&
    // chains go on past an empty field: "A", 5, , 8 gives id 5, type 0 and state 8.
    if (!Accept(",")) return false;
    if (StartsRcExpression(pp_.Peek())) *value = Word32(what);
    return true;
  }

  std::vector<MenuItem> MenuItems(bool extended, int depth, const RcToken& begin_at) {
    // Each pop-up inside another is one more recursive call, so this limit also bounds the stack.
    // The top level counts as depth 1.
    if (depth > kMaxMenuDepth) Fail(begin_at, "pop-up menus nest too deeply");
    std::vector<MenuItem> items;
    while (!AtEnd(begin_at, "menu")) {
      const RcToken kw = pp_.Next();
      MenuItem item;
      if (kw.IsWord("MENUITEM")) {
        if (pp_.Peek().IsWord("SEPARATOR")) {
          pp_.Next();
          item.kind = MenuItem::Kind::kSeparator;
          item.flags = MF_SEPARATOR;
        } else {
          item.text = Text("the item's text");
          if (extended) {
            uint32_t type = 0, state = 0;
            if (OptionalField(&item.id, "command id") && OptionalField(&type, "item type"))
              OptionalField(&state, "item state");
            item.flags = type | state;
            // A MENUEX entry can also become a separator through its type bits; its text and id
            // have been read by then and are kept.
            if (type & MFT_SEPARATOR) item.kind = MenuItem::Kind::kSeparator;
          } else {
            Comma("after the item's text");
            item.id = Unsigned("command id");
            item.flags = MenuOptions();
          }
        }
      } else if (kw.IsWord("POPUP")) {
        item.kind = MenuItem::Kind::kPopup;
        item.text = Text("the pop-up's text");
        if (extended) {
          uint32_t type = 0, state = 0;
          if (OptionalField(&item.id, "id") && OptionalField(&type, "type") &&
              OptionalField(&state, "state"))
            OptionalField(&item.help_id, "help id");
          item.flags = type | state;
        } else {
          item.flags = MenuOptions();
        }
        const RcToken popup_begin = pp_.Peek();
        ExpectBegin("pop-up menu");
        // The inner call consumes the pop-up's own END, so this loop continues with the entry
        // after it.
        item.items = MenuItems(extended, depth + 1, popup_begin);
      } else {
        Fail(kw, "expected MENUITEM, POPUP or END, found " + Describe(kw));
      }
      items.push_back(std::move(item));
    }
    return items;
  }

  void Accelerators(const ResourceId& id, const RcToken& at) {
    SkipMemoryOptions();
    SkipOptionalStatements();
    const RcToken begin_at = pp_.Peek();
    ExpectBegin("accelerator table");
    AcceleratorTable table;
    while (!AtEnd(begin_at, "accelerator table")) {
      const RcToken event = pp_.Peek();
      // The key is kept as written until the options are read, because VIRTKEY comes after it and
      // changes its meaning.
      std::optional<std::string> key_text;
      int64_t key_number = 0;
      if (event.kind == RcToken::Kind::kString) {
        key_text = pp_.Next().text;
      } else {
        key_number = Ranged(0, 0xFFFF, "key code");
      }
      Comma("after the key");
      Accelerator a;
      a.command = Unsigned("command id");
      bool virtkey = false, ascii = false;
      for (;;) {
        // Commas work as in MenuOptions. A number or string that starts the next entry ends the
        // options.
        const bool comma = Accept(",");
        const RcToken& t = pp_.Peek();
        if (t.IsWord("VIRTKEY")) virtkey = true;
        else if (t.IsWord("ASCII")) ascii = true;
        else if (t.IsWord("NOINVERT")) a.flags |= FNOINVERT;
        else if (t.IsWord("ALT")) a.flags |= FALT;
        else if (t.IsWord("SHIFT")) a.flags |= FSHIFT;
        else if (t.IsWord("CONTROL")) a.flags |= FCONTROL;
        else if (comma) Fail(t, "expected an accelerator option (VIRTKEY, ASCII, CONTROL, SHIFT, ALT, NOINVERT), found " + Describe(t));
        else break;
        pp_.Next();
      }
      if (virtkey && ascii) Fail(event, "an accelerator cannot be both VIRTKEY and ASCII");
      if (key_text) {
        const std::string& s = *key_text;
        if (s.size() == 2 && s[0] == '^') {
          const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s[1])));
          if (letter < 'A' || letter > 'Z') Fail(event, "\"^\" must be followed by a letter");
          if (virtkey) Fail(event, "a \"^\" key is a control character and cannot be VIRTKEY");
          // "^C" and "^c" both give 'C' - 'A' + 1 = 3, the control character.
          a.key = static_cast<uint16_t>(letter - 'A' + 1);
        } else if (s.size() == 1) {
          const auto ch = static_cast<unsigned char>(s[0]);
          // Virtual-key codes of letters are those of the capitals, so "a" with VIRTKEY is stored
          // as 0x41; without it the character stays 0x61.
          a.key = virtkey ? static_cast<uint16_t>(std::toupper(ch)) : ch;
        } else {
          Fail(event, "the key must be one character or \"^\" and a letter");
        }
      } else {
        a.key = static_cast<uint16_t>(key_number);
      }
      // ASCII sets no flag, as it is the same as the absence of FVIRTKEY; the word is tracked only
      // to reject its use together with VIRTKEY.
      if (virtkey) a.flags |= FVIRTKEY;
      table.push_back(a);
    }
    AddResource(RT_ACCELERATOR, id, SerializeAcceleratorTable(table), at);
  }

  // Held by reference, so the compiler must outlive the parser.
  RcCompiler& c_;
  RcPreprocessor pp_;
};

// The module must be a valid pointer while scripts compile: it is dereferenced for each text or
// resource added.
RcCompiler::RcCompiler(ResourceModuleWriter* module) : module_(module) {}

std::optional<std::string> RcCompiler::ReadInput(const std::filesystem::path& file) {
  std::optional<std::string> content;
  // A reader that has been set replaces the disk entirely; there is no fallback when it finds
  // nothing.
  if (reader_) {
    content = reader_(file);
  } else {
    std::error_code ec;
    // Keeps folders out, which some platforms let a stream open. With the error_code form, a
    // failed query counts as "not a file" instead of throwing.
    if (std::filesystem::is_regular_file(file, ec)) {
      std::ifstream in(file, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      // Tests `in`, not `text`: copying an empty file sets the fail bit of `text`, yet it is a
      // successful read of an empty string.
      if (in) content = text.str();
    }
  }
  if (content) {
    // Paths are normalized so that a/../b.rc and b.rc are listed once. Only files that could be
    // read are listed, in the order of their first reading.
    const std::filesystem::path normal = file.lexically_normal();
    if (std::find(inputs_.begin(), inputs_.end(), normal) == inputs_.end()) inputs_.push_back(normal);
  }
  return content;
}

bool RcCompiler::CompileFile(const std::filesystem::path& file) {
  std::optional<std::string> text = ReadInput(file);
  if (!text) {
    errors_.push_back(file.string() + ": error: cannot read the file");
    return false;
  }
  return CompileSource(*text, file);
}

// `file` is not opened here; it names the script in messages and is the base for relative file
// names.
bool RcCompiler::CompileSource(std::string_view utf8_text, const std::filesystem::path& file) {
  // The list keeps errors of earlier scripts, so success means that it has not grown, not that it
  // is empty.
  const size_t errors_before = errors_.size();
  // A new parser for each script means that #defines do not carry over to the next.
  RcParser parser(*this);
  try {
    parser.Run(file, utf8_text);
  } catch (const RcAbort&) {
    // The message has been recorded; the rest of this script is not read.
  }
  return errors_.size() == errors_before;
}
