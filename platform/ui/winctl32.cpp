/*
 * Searches and edits tag texts and number texts as plain bytes. Locate is the one scanner for
 * tags: FindFieldTag copies the argument it reports, and PutFieldTag replaces the span it reports
 * or appends a new tag. The buffer forms of PutFieldTag and InsertGroupSeparators build the whole
 * result with the string forms first and copy it back only if it fits with its terminator.
 */
#include "platform/ui/winctl32.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Byte offsets of a tag found by Locate; start stays npos when there is none. For "@A(xy)" and the
// tag "@A", start is 0, end 6, argumentStart 3 and argumentLength 2.
struct TagSpan {
    std::size_t start = std::string_view::npos;  // the at sign
    std::size_t end = 0;                         // one past the tag and its argument
    std::size_t argumentStart = 0;
    std::size_t argumentLength = 0;
    bool hasArgument = false;
};

bool IsWordChar(char c) {
    // std::isalnum is undefined for negative values, which a signed char gives for bytes from 0x80
    // up.
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_';
}

// Finds `tag` as a whole key word outside every argument.
TagSpan Locate(std::string_view text, std::string_view tag) {
    TagSpan span;
    // An empty tag would compare equal at any position, so it is ruled out first.
    if (tag.empty()) return span;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '(') {
            // Skip an argument, nested parentheses included.
            int depth = 0;
            for (; i < text.size(); ++i) {
                if (text[i] == '(') ++depth;
                else if (text[i] == ')' && --depth == 0) break;
            }
            // Steps over the closing parenthesis. When none closes the argument, i ends up past
            // the text and the outer loop stops.
            ++i;
            continue;
        }
        if (text.compare(i, tag.size(), tag) == 0 && (i + tag.size() == text.size() || !IsWordChar(text[i + tag.size()]))) {
            span.start = i;
            std::size_t j = i + tag.size();
            std::size_t k = j;
            while (k < text.size() && text[k] == ' ') ++k;
            // Blanks skipped by k stay outside the span unless a parenthesis follows, so replacing
            // "@A" in "@A @B" keeps the blank before "@B".
            span.end = j;
            if (k < text.size() && text[k] == '(') {
                span.hasArgument = true;
                span.argumentStart = k + 1;
                int depth = 0;
                std::size_t m = k;
                for (; m < text.size(); ++m) {
                    if (text[m] == '(') ++depth;
                    else if (text[m] == ')' && --depth == 0) break;
                }
                // For an unclosed "@A(xy" m stops at 5, the text size, which gives an argument
                // length of 2 and an end of 5.
                span.argumentLength = std::min(m, text.size()) - span.argumentStart;
                span.end = m < text.size() ? m + 1 : text.size();
            }
            return span;
        }
        ++i;
    }
    return span;
}

}  // namespace

bool FindFieldTag(std::string_view tagText, std::string_view tag, std::string* argument) {
    const TagSpan span = Locate(tagText, tag);
    if (span.start == std::string_view::npos) return false;
    // For a bare tag both the offset and the length are 0, so the argument becomes an empty
    // string.
    if (argument) *argument = std::string(tagText.substr(span.argumentStart, span.hasArgument ? span.argumentLength : 0));
    return true;
}

int FindFieldTag(std::string_view tagText, std::string_view tag, char* argument, std::size_t argumentSize) {
    std::string value;
    // When the tag is missing, the caller's buffer keeps its old content.
    if (!FindFieldTag(tagText, tag, &value)) return 0;
    if (argument && argumentSize > 0) {
        // One byte is kept for the terminator: "12345" into a buffer of 4 gives "123".
        const std::size_t n = std::min(value.size(), argumentSize - 1);
        std::memcpy(argument, value.data(), n);
        argument[n] = '\0';
    }
    return 1;
}

std::string PutFieldTag(std::string_view tagText, std::string_view tag, std::string_view argument) {
    std::string piece(tag);
    if (!argument.empty()) piece += "(" + std::string(argument) + ")";
    const TagSpan span = Locate(tagText, tag);
    std::string result;
    if (span.start == std::string_view::npos) {
        result = std::string(tagText);
        if (!result.empty() && result.back() != ' ') result += ' ';
        result += piece;
    } else {
        // The old argument goes with the old tag: putting "25" for "@A" into "@A(1) @B" gives
        // "@A(25) @B".
        result = std::string(tagText.substr(0, span.start)) + piece + std::string(tagText.substr(span.end));
    }
    if (result.size() > 255) result.resize(255);
    return result;
}

bool PutFieldTag(char* tagText, std::size_t size, std::string_view tag, std::string_view argument) {
    if (!tagText || size == 0) return false;
    // strnlen bounds the read by the buffer size even if no terminator is found there.
    const std::string result = PutFieldTag(std::string_view(tagText, strnlen(tagText, size)), tag, argument);
    if (result.size() + 1 > size) return false;
    std::memcpy(tagText, result.c_str(), result.size() + 1);
    return true;
}

int FindChar(std::string_view text, char c) {
    const std::size_t at = text.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::string RemoveChar(std::string_view text, char c) {
    std::string result;
    result.reserve(text.size());
    for (char x : text)
        if (x != c) result += x;
    return result;
}

int RemoveChar(char* text, char c) {
    if (!text) return 0;
    char* out = text;
    // out never gets ahead of in, so a byte is read before its place can be overwritten.
    for (const char* in = text; *in; ++in)
        if (*in != c) *out++ = *in;
    *out = '\0';
    return static_cast<int>(out - text);
}

int FindFirstDigit(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] >= '0' && text[i] <= '9') return static_cast<int>(i);
    return -1;
}

std::string InsertGroupSeparators(std::string_view number, char separator, char decimal) {
    std::size_t signEnd = 0;
    while (signEnd < number.size() && (number[signEnd] == '-' || number[signEnd] == '+' || number[signEnd] == ' '))
        ++signEnd;
    std::size_t intEnd = number.find(decimal, signEnd);
    if (intEnd == std::string_view::npos) intEnd = number.size();
    // Only the run of digits before the decimal character is grouped.
    std::size_t digitsEnd = signEnd;
    while (digitsEnd < intEnd && number[digitsEnd] >= '0' && number[digitsEnd] <= '9') ++digitsEnd;
    const std::string_view digits = number.substr(signEnd, digitsEnd - signEnd);
    std::string result(number.substr(0, signEnd));
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: in "1234567" that is 6 at the second digit and 3 at the
        // fifth, which gives "1.234.567" with a point. The test for i > 0 keeps "123456" from
        // starting with a separator.
        if (i > 0 && (digits.size() - i) % 3 == 0) result += separator;
        result += digits[i];
    }
    // Everything from the first non-digit on is copied as it is, so "12.345", already grouped with
    // points, comes out unchanged.
    result += number.substr(digitsEnd);
    return result;
}

bool InsertGroupSeparators(char* number, std::size_t size, char separator, char decimal) {
    if (!number || size == 0) return false;
    const std::string result = InsertGroupSeparators(std::string_view(number, strnlen(number, size)), separator, decimal);
    if (result.size() + 1 > size) return false;
    std::memcpy(number, result.c_str(), result.size() + 1);
    return true;
}
