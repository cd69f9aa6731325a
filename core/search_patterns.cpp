/*
 * Compares values with typed patterns and ranges, and checks a range entry before it is used. The
 * matchers walk pattern and value side by side by collation value; a leading '*' first moves the
 * comparison to a later part of the value. The answers have opposite senses: MatchWildcard gives 1
 * for a match, MatchSearchRange gives 0 for a value in the range. The Check functions return a
 * problem number, which the Validate functions turn into a message and a 1 or 0.
 */
#include "core/search_patterns.h"

#include "core/collation.h"
#include "core/error_report.h"
#include "core/text_store.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Both strings must end together unless a '*' stops the walk first: "ab" does not match "abc",
// "ab*" does.
int MatchFromStart(const char* pattern, const char* text)
{
    for (;;) {
        const char p = *pattern;
        if (p == '*')
            return 1;
        if (p == '?') {
            if (*text == '\0')
                return 0;
            ++pattern;
            ++text;
            continue;
        }
        // At the end of the text this wildcard stands for nothing, so only the pattern moves on
        // and text stays on its NUL.
        if (p == kWildcardOneOrEnd && *text == '\0') {
            ++pattern;
            continue;
        }
        if (CollateValue(p) != CollateValue(*text))
            return 0;
        // Equal collation values do not prove that both strings have ended, so the raw characters
        // decide; this also keeps the walk from passing either terminator.
        if (p == '\0' || *text == '\0')
            return p == *text;
        ++pattern;
        ++text;
    }
}

// kOutside rules a value out against the lower bound but is acceptable against the upper one, so
// the caller has to interpret the step by the bound it passed.
enum class Step { kInside, kOutside, kAboveLower };

// Walks a bound against the value until the bound ends or reaches '*'. The first
// differing character decides: kAboveLower when the value's character is greater,
// kOutside when it is smaller; kInside when the value begins with the bound.
Step CompareWithBound(const char* bound, const char* value)
{
    while (*bound != '\0' && *bound != '*') {
        if (*bound == '?') {
            if (*value == '\0')
                return Step::kOutside;
        } else if (*bound == kWildcardOneOrEnd && *value == '\0') {
            ++bound;
            continue;
        } else {
            const int difference = CollateValue(*bound) - CollateValue(*value);
            if (difference > 0)
                return Step::kOutside;
            if (difference < 0)
                return Step::kAboveLower;
            if (*value == '\0')  // a value character that maps like the NUL
                return Step::kInside;
        }
        ++bound;
        ++value;
    }
    return Step::kInside;
}

// For B..D and "DA" the lower walk gives kAboveLower at once, and the upper one uses up "D" and
// gives kInside: the result is 0. "E" gives kAboveLower against "D" and is out.
int MatchRangeFromStart(const char* from, const char* to, const char* value)
{
    const Step lower = CompareWithBound(from, value);
    if (lower == Step::kOutside)
        return 1;
    // A value that begins with the lower bound must still be at most the upper one
    // (B..BA holds "B" and "BA" but not "BZ").
    if (lower == Step::kInside && *to == '\0')
        return 0;
    // Against the upper bound the roles turn round: a bound character greater than
    // the value's puts the value below it.
    return CompareWithBound(to, value) == Step::kAboveLower ? 1 : 0;
}

bool HasChar(const char* text, char c)
{
    return std::strchr(text, c) != nullptr;
}

}  // namespace

int MatchWildcard(const char* pattern, const char* text)
{
    if (pattern[0] != '*' || pattern[1] == '\0')
        return MatchFromStart(pattern, text);
    const char* rest = pattern + 1;
    // The NUL itself is tried too, since the rest may match an empty remainder. With "*b" and
    // "abcb" the try at the first b fails because c follows; the one at the last b succeeds.
    for (const char* start = text;; ++start) {
        if (MatchFromStart(rest, start))
            return 1;
        if (*start == '\0')
            return 0;
    }
}

int ContainsWildcard(const char* text)
{
    for (; *text != '\0'; ++text) {
        const char low = static_cast<char>(*text & 0x7F);
        if (low == '*' || low == '?')
            return 1;
    }
    return 0;
}

int MatchSearchRange(const char* from, const char* to, const char* value)
{
    if (from[0] != '*' || from[1] == '\0')
        return MatchRangeFromStart(from, to, value);

    const char* rest = from + 1;
    const char* rest_to = to[0] == '*' ? to + 1 : to;
    const std::size_t length = std::strlen(rest);
    const std::size_t value_length = std::strlen(value);
    // The tail is as long as rest, or the whole value if that is shorter. For *20..*40 and "A135"
    // it is "35", which lies between "20" and "40".
    const char* tail = value + (value_length > length ? value_length - length : 0);
    if (ContainsWildcard(rest))
        return MatchRangeFromStart(rest, rest_to, tail);

    const int lower = CollateCompare(tail, rest);
    if (lower < 0)
        return 1;
    // With nothing to compare above, the tail must equal rest exactly.
    if (*rest_to == '\0')
        return lower == 0 ? 0 : 1;
    return CollateCompareN(tail, rest_to, static_cast<int>(std::strlen(rest_to))) <= 0 ? 0 : 1;
}

int CheckSearchRange(const char* from, const char* to, int width)
{
    // This comes before the other checks so that picking the list entry brings up no message.
    const std::string joined = std::string(from) + ".." + to;
    if (joined == GetText(kTextEditListEntry))
        return kRangeRefusedSilently;
    if (*from == '\0')
        return *to == '\0' ? 0 : kMsgRangeWithoutFrom;
    if (*to == '\0') {
        const std::size_t length = std::strlen(from);
        // The first and last positions are left out: "*ab*" passes, "a*b" is refused.
        for (std::size_t i = 1; i + 1 < length; ++i)
            if (from[i] == '*')
                return kMsgStarInsideFrom;
        return 0;
    }
    return CheckWildcardPair(from, to, width);
}

int CheckWildcardPair(const char* from, const char* to, int width)
{
    const std::size_t from_length = std::strlen(from);
    const std::size_t to_length = std::strlen(to);
    const char* from_star = std::strchr(from, '*');
    const char* to_star = std::strchr(to, '*');
    if ((from_star && from_star != from + from_length - 1) || (to_star && to_star != to + to_length - 1))
        return kMsgStarNotLast;

    const bool from_marks = HasChar(from, '?');
    if (from_marks != HasChar(to, '?'))
        return kMsgQuestionMarkInOneBound;
    // A negative width counts as 0, and marks beyond the width are not compared by position.
    const std::size_t checked = std::min<std::size_t>(std::max(width, 0), std::max(from_length, to_length));
    if (from_marks) {
        for (std::size_t i = 0; i < checked; ++i) {
            const bool from_mark = i < from_length && from[i] == '?';
            const bool to_mark = i < to_length && to[i] == '?';
            if (from_mark != to_mark)
                return kMsgQuestionMarksMisaligned;
        }
    }

    std::size_t compared = std::min(from_length, to_length);
    const std::size_t limit = static_cast<std::size_t>(std::max(width, 0));
    for (std::size_t i = 0; i < limit && (i < from_length || i < to_length); ++i) {
        // The order check must stop before a '*', which is no character to sort by. For "AB" and
        // "A*" compared drops from 2 to 1, so only the two A's are compared and the pair passes.
        if ((i < from_length && from[i] == '*') || (i < to_length && to[i] == '*')) {
            compared = i;
            break;
        }
    }
    if (CollateCompareN(from, to, static_cast<int>(compared)) > 0)
        return kMsgFromAboveTo;
    return 0;
}

namespace {

int ShowRangeProblem(int problem)
{
    if (problem == 0)
        return 1;
    if (problem != kRangeRefusedSilently)
        ShowInfoMessage(problem);
    return 0;
}

}  // namespace

int ValidateSearchRange(const char* from, const char* to, int width)
{
    return ShowRangeProblem(CheckSearchRange(from, to, width));
}

int ValidateWildcardPair(const char* from, const char* to, int width)
{
    return ShowRangeProblem(CheckWildcardPair(from, to, width));
}
