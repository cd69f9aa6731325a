/*
 * Turns a format text and a list of typed arguments into a string in one pass from left to right.
 * FormatChecked copies plain text, parses each conversion into a Conversion record and takes its
 * arguments from one ArgumentCursor, so the order of the Next calls decides which value goes
 * where. FormatConversion then checks the argument's kind, brings numbers to one fixed C type and
 * lets snprintf format them through a rebuilt conversion; strings and characters are padded here
 * instead. The format text itself never reaches snprintf, only its parsed flags, width, precision
 * and conversion letter do.
 */
#include "core/checked_format.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

// A string gives 0, and an unsigned value of 2^63 or more comes out negative.
int64_t FormatArg::AsSigned() const {
  switch (kind_) {
    case Kind::Signed:
      return signed_;
    case Kind::Unsigned:
      return static_cast<int64_t>(unsigned_);
    case Kind::Double:
      if (std::isnan(double_)) return 0;
      // Converting a double outside the 64-bit range is undefined in C++, so values from 9.2e18,
      // just under 2^63, are pinned to the limits first.
      if (double_ >= 9.2e18) return std::numeric_limits<int64_t>::max();
      if (double_ <= -9.2e18) return std::numeric_limits<int64_t>::min();
      return static_cast<int64_t>(double_);
    case Kind::Pointer:
      return static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer_));
    case Kind::String:
      break;
  }
  return 0;
}

// Signed values and doubles pass through AsSigned, so -1 becomes 2^64 - 1 and a large double stops
// at the signed maximum.
uint64_t FormatArg::AsUnsigned() const {
  switch (kind_) {
    case Kind::Unsigned:
      return unsigned_;
    case Kind::Pointer:
      return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer_));
    default:
      return static_cast<uint64_t>(AsSigned());
  }
}

double FormatArg::AsDouble() const {
  switch (kind_) {
    case Kind::Double:
      return double_;
    case Kind::Unsigned:
      return static_cast<double>(unsigned_);
    case Kind::String:
      return 0;
    default:
      return static_cast<double>(AsSigned());
  }
}

namespace {

enum class Length { Char, Short, Default, Long64 };

struct Conversion {
  std::string flags;
  std::optional<int> width;
  std::optional<int> precision;
  Length length = Length::Default;
  char conversion = 0;
};

// A width or precision above what the output can hold only costs memory.
int ClampField(int64_t value, size_t max_chars) {
  // A width of 5000 with 1024 characters allowed becomes 1025. Only the upper end is limited, so
  // callers must sort out negative values first.
  const auto limit = static_cast<int64_t>(max_chars) + 1;
  return static_cast<int>(value > limit ? limit : value);
}

class ArgumentCursor {
 public:
  explicit ArgumentCursor(FormatArgs args) : args_(args) {}
  const FormatArg* Next() { return next_ < args_.size() ? &args_[next_++] : nullptr; }

 private:
  FormatArgs args_;
  size_t next_ = 0;
};

// The value goes through C varargs, so its type must match conv exactly. The first call only
// measures; the second needs one extra byte for the terminating NUL, which the resize drops.
std::string PrintfOne(const std::string& conv, auto value) {
  const int needed = std::snprintf(nullptr, 0, conv.c_str(), value);
  if (needed <= 0) return {};
  std::string out(static_cast<size_t>(needed) + 1, '\0');
  std::snprintf(out.data(), out.size(), conv.c_str(), value);
  out.resize(static_cast<size_t>(needed));
  return out;
}

// Rebuilds the conversion for the C library with a value whose type is now known.
std::string LibraryFormat(const Conversion& conv, const char* length, char conversion) {
  std::string out = "%" + conv.flags;
  if (conv.width) out += std::to_string(*conv.width);
  if (conv.precision) out += "." + std::to_string(*conv.precision);
  out += length;
  out += conversion;
  return out;
}

// Blanks fill up to the width, on the right with the '-' flag; a '0' flag has no effect here. A
// longer text is not cut.
std::string Pad(std::string text, const Conversion& conv) {
  if (!conv.width || static_cast<int>(text.size()) >= *conv.width) return text;
  const size_t fill = static_cast<size_t>(*conv.width) - text.size();
  if (conv.flags.find('-') != std::string::npos) return text + std::string(fill, ' ');
  return std::string(fill, ' ') + text;
}

// Keeps the low bits that the length modifier asks for, since the C library is then given 64 bits:
// %hd with 70000 prints 4464 (70000 - 65536).
int64_t NarrowSigned(int64_t value, Length length) {
  switch (length) {
    case Length::Char:
      return static_cast<int8_t>(value);
    case Length::Short:
      return static_cast<int16_t>(value);
    case Length::Default:
      return static_cast<int32_t>(value);
    case Length::Long64:
      break;
  }
  return value;
}

// Also removes the sign extension of negative arguments: -1 arrives as 64 one bits, and a plain %x
// prints ffffffff rather than sixteen digits.
uint64_t NarrowUnsigned(uint64_t value, Length length) {
  switch (length) {
    case Length::Char:
      return static_cast<uint8_t>(value);
    case Length::Short:
      return static_cast<uint16_t>(value);
    case Length::Default:
      return static_cast<uint32_t>(value);
    case Length::Long64:
      break;
  }
  return value;
}

// Neither a missing argument nor a mismatch is padded to the width. The casts to long long must
// stay in step with the "ll" given to LibraryFormat.
std::string FormatConversion(const Conversion& conv, const FormatArg* arg) {
  constexpr const char* kMismatch = "?";
  switch (conv.conversion) {
    case 'd':
    case 'i':
      if (!arg) return {};
      if (!arg->IsNumber()) return kMismatch;
      return PrintfOne(LibraryFormat(conv, "ll", 'd'),
                       static_cast<long long>(NarrowSigned(arg->AsSigned(), conv.length)));
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      if (!arg) return {};
      if (!arg->IsNumber()) return kMismatch;
      return PrintfOne(LibraryFormat(conv, "ll", conv.conversion),
                       static_cast<unsigned long long>(NarrowUnsigned(arg->AsUnsigned(), conv.length)));
    case 'c':
    case 'C':
      if (!arg) return {};
      if (!arg->IsNumber()) return kMismatch;
      return Pad(std::string(1, static_cast<char>(arg->AsSigned())), conv);
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      if (!arg) return {};
      if (!arg->IsNumber()) return kMismatch;
      return PrintfOne(LibraryFormat(conv, "", conv.conversion), arg->AsDouble());
    case 'p':
      if (!arg) return {};
      if (!arg->IsNumber()) return kMismatch;
      // Prints the full 64 bits, whatever length modifier was written.
      return PrintfOne(LibraryFormat(conv, "ll", 'X'),
                       static_cast<unsigned long long>(arg->AsUnsigned()));
    case 's':
    case 'S': {
      if (!arg) return {};
      if (arg->kind() != FormatArg::Kind::String) return kMismatch;
      if (!arg->text()) return Pad("(null)", conv);
      size_t length = arg->text_length();
      // The precision can only shorten: %.3s of "abcdef" gives "abc".
      if (conv.precision && static_cast<size_t>(*conv.precision) < length) {
        length = static_cast<size_t>(*conv.precision);
      }
      return Pad(std::string(arg->text(), length), conv);
    }
    default:
      return {};
  }
}

// 'n' is listed so that it is recognised and takes its argument; '%' is not, so "%5%" is copied as
// written.
bool IsConversion(char c) {
  return std::string_view("diuoxXcCfFeEgGaApsSn").find(c) != std::string_view::npos;
}

}  // namespace

std::string FormatChecked(std::string_view format, FormatArgs args, size_t max_chars) {
  std::string out;
  ArgumentCursor cursor(args);
  size_t i = 0;
  while (i < format.size() && out.size() < max_chars) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    const size_t start = i++;
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    Conversion conv;
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) {
      if (conv.flags.find(format[i]) == std::string::npos) conv.flags += format[i];
      ++i;
    }
    if (i < format.size() && format[i] == '*') {
      ++i;
      const FormatArg* arg = cursor.Next();
      if (arg && arg->IsNumber()) {
        // A negative width means left-justified: -8 acts as the '-' flag with 8. In 64 bits even
        // the smallest 32-bit value can be negated without overflow.
        int64_t width = static_cast<int32_t>(arg->AsSigned());
        if (width < 0) {
          if (conv.flags.find('-') == std::string::npos) conv.flags += '-';
          width = -width;
        }
        conv.width = ClampField(width, max_chars);
      }
    } else {
      // -1 marks that no digit was seen, which leaves the width unset.
      int64_t width = -1;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        width = (width < 0 ? 0 : width) * 10 + (format[i] - '0');
        // Capping after each digit keeps a long run of digits from overflowing.
        if (width > 1'000'000) width = 1'000'000;
        ++i;
      }
      if (width >= 0) conv.width = ClampField(width, max_chars);
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (i < format.size() && format[i] == '*') {
        ++i;
        const FormatArg* arg = cursor.Next();
        const int64_t precision = (arg && arg->IsNumber()) ? static_cast<int32_t>(arg->AsSigned()) : 0;
        // A negative precision counts as none given, while a missing or non-numeric argument
        // counts as 0.
        if (precision >= 0) conv.precision = ClampField(precision, max_chars);
      } else {
        // A dot without digits means precision 0, so "%.s" prints an empty string.
        int64_t precision = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
          precision = precision * 10 + (format[i] - '0');
          if (precision > 1'000'000) precision = 1'000'000;
          ++i;
        }
        conv.precision = ClampField(precision, max_chars);
      }
    }
    // Length modifiers.
    const std::string_view rest = format.substr(i);
    // Longer modifiers are tested before their prefixes: hh before h, ll before l, I64 and I32
    // before I. I32, l and L leave the 32-bit default.
    if (rest.starts_with("hh")) {
      conv.length = Length::Char;
      i += 2;
    } else if (rest.starts_with("ll") || rest.starts_with("I64")) {
      conv.length = Length::Long64;
      i += rest[0] == 'I' ? 3 : 2;
    } else if (rest.starts_with("I32")) {
      i += 3;
    } else if (!rest.empty() && rest[0] == 'h') {
      conv.length = Length::Short;
      ++i;
    } else if (!rest.empty() && (rest[0] == 'l' || rest[0] == 'L')) {
      ++i;
    } else if (!rest.empty() && std::string_view("qjztI").find(rest[0]) != std::string_view::npos) {
      conv.length = Length::Long64;
      ++i;
    }
    if (i >= format.size() || !IsConversion(format[i])) {
      // Not a conversion: the text stands as written and takes no argument.
      const size_t end = i < format.size() ? i + 1 : i;
      // The character that stopped the parse is copied too, so "%5y" comes out whole. Arguments
      // already taken by a * stay taken.
      out += format.substr(start, end - start);
      i = end;
      continue;
    }
    conv.conversion = format[i++];
    const FormatArg* arg = cursor.Next();
    // The argument is already taken at this point, so later conversions still meet their own.
    if (conv.conversion == 'n') continue;  // never writes through an argument
    out += FormatConversion(conv, arg);
  }
  // The loop checks the size only between steps, so the last conversion may have overshot.
  if (out.size() > max_chars) out.resize(max_chars);
  return out;
}
