#pragma once
// printf-style formatting whose arguments carry their types.
//
// The texts of the message file and the error file are printf formats that come
// from outside the program, so a text may ask for more arguments than its caller
// passes, or for a different kind (%s where the caller passed a number). A plain
// printf would then read past its arguments. Here every argument is collected into a
// typed value first, and the formatter consumes them one by one:
//   - a conversion with no argument left formats as nothing;
//   - a conversion given the wrong kind of argument formats as "?" (a string for
//     %d/%x/%c/%f..., a number for %s); numbers convert freely among themselves, so
//     %d given a double and %f given an int print the value;
//   - %n never writes anything and formats as nothing;
//   - a null C string for %s formats as "(null)".
// A "*" width or precision consumes an integer argument like printf does.
//
// Conversions: d i u o x X c s f F e E g G a A p %, flags "-+ #0", width, precision,
// length modifiers hh h l ll L q j z t I I32 I64 (h and hh narrow integers; none and l
// are 32 bits as on the platform the texts were written for; ll, q, j, z, t and I64
// are 64 bits). An unknown conversion is copied as it stands.
//
// Texts are Windows-1252 bytes; %c writes one byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

class FormatArg {
 public:
  enum class Kind : uint8_t { Signed, Unsigned, Double, String, Pointer };

  template <typename T>
    requires(std::is_integral_v<T> && std::is_signed_v<T>) ||
            (std::is_enum_v<T> && std::is_convertible_v<T, int>)
  FormatArg(T value)  // NOLINT: arguments convert as they do for printf
      : kind_(Kind::Signed), signed_(static_cast<int64_t>(value)) {}

  template <typename T>
    requires std::is_integral_v<T> && std::is_unsigned_v<T>
  FormatArg(T value)  // NOLINT
      : kind_(Kind::Unsigned),
        unsigned_(static_cast<uint64_t>(value)) {}

  template <typename T>
    requires std::is_floating_point_v<T>
  FormatArg(T value)  // NOLINT
      : kind_(Kind::Double), double_(static_cast<double>(value)) {}

  FormatArg(const char* text)  // NOLINT
      : kind_(Kind::String), text_(text), text_length_(text ? std::char_traits<char>::length(text) : 0) {}
  FormatArg(char* text) : FormatArg(static_cast<const char*>(text)) {}  // NOLINT
  FormatArg(const std::string& text)  // NOLINT
      : kind_(Kind::String), text_(text.data()), text_length_(text.size()) {}
  FormatArg(std::string_view text)  // NOLINT
      : kind_(Kind::String), text_(text.data() ? text.data() : ""), text_length_(text.size()) {}
  FormatArg(const void* pointer)  // NOLINT
      : kind_(Kind::Pointer), pointer_(pointer) {}
  FormatArg(std::nullptr_t) : kind_(Kind::Pointer), pointer_(nullptr) {}  // NOLINT

  Kind kind() const { return kind_; }
  bool IsNumber() const { return kind_ != Kind::String; }
  int64_t AsSigned() const;
  uint64_t AsUnsigned() const;
  double AsDouble() const;
  // Null for a null C string.
  const char* text() const { return kind_ == Kind::String ? text_ : nullptr; }
  size_t text_length() const { return kind_ == Kind::String ? text_length_ : 0; }
  const void* pointer() const { return kind_ == Kind::Pointer ? pointer_ : nullptr; }

 private:
  Kind kind_;
  union {
    int64_t signed_;
    uint64_t unsigned_;
    double double_;
    const char* text_;
    const void* pointer_;
  };
  size_t text_length_ = 0;
};

using FormatArgs = std::span<const FormatArg>;

// The platform's bounded formatter wrote at most this many characters.
inline constexpr size_t kMaxFormattedChars = 1024;

// Formats `format` with `args`; the result is cut to `max_chars` bytes.
std::string FormatChecked(std::string_view format, FormatArgs args,
                          size_t max_chars = kMaxFormattedChars);

// Collects printf-style arguments into typed values, for the variadic front ends.
template <typename... Args>
std::array<FormatArg, sizeof...(Args)> CollectFormatArgs(const Args&... args) {
  return {FormatArg(args)...};
}

template <typename... Args>
std::string FormatText(std::string_view format, const Args&... args) {
  const auto collected = CollectFormatArgs(args...);
  return FormatChecked(format, collected);
}
