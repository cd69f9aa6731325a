/*
 * Checks helpers that work on plain text: finding and replacing tags of the form @NAME(argument)
 * in a field's text, and grouping, stripping and searching characters in number texts. Several
 * helpers come in two forms, one filling a caller's char buffer of a given size and one working
 * with std::string. The buffer tests also check what is left in the buffer when a call fails.
 */
#include "platform/ui/winctl32.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct TagCase {
    const char* tag;
    bool found;
    const char* argument;
};

TEST(FindFieldTag, FindsEachTagOfATagTextWithItsArgument) {
    const char* text = "@LIMIT(30) @WQXLOOKUP(12,0) @HELP(x)";
    // @LIMI and @WQX are beginnings of tags that are present, so a plain substring search would
    // wrongly find them.
    const TagCase cases[] = {
        {"@LIMIT", true, "30"},  {"@WQXLOOKUP", true, "12,0"}, {"@HELP", true, "x"},
        {"@PRT", false, ""},     {"@LIMI", false, ""},         {"@WQX", false, ""},
    };
    for (const TagCase& c : cases) {
        // The preset text shows that a failed search leaves the buffer alone.
        char argument[16] = "unchanged";
        const int found = FindFieldTag(text, c.tag, argument, sizeof argument);
        EXPECT_EQ(found != 0, c.found) << c.tag;
        if (c.found) EXPECT_STREQ(argument, c.argument) << c.tag;
        else EXPECT_STREQ(argument, "unchanged") << c.tag;
    }
}

TEST(FindFieldTag, EdgeCasesOfTheSyntax) {
    const TagCase cases[] = {
        {"@PRT", true, ""},                         // a bare tag has an empty argument
        {"@MBOX", true, "Enter a date (dd.mm.yy)"}, // nested parentheses stay in the argument
        {"@DECP", false, ""},                       // only inside another tag's argument
    };
    const char* text = "@PRT @MBOX(Enter a date (dd.mm.yy)) @HELP(set @DECP here)";
    for (const TagCase& c : cases) {
        std::string argument;
        EXPECT_EQ(FindFieldTag(text, c.tag, &argument), c.found) << c.tag;
        EXPECT_EQ(argument, c.found ? c.argument : "") << c.tag;
    }
    // Without a closing parenthesis the argument runs to the end of the text.
    std::string unclosed;
    EXPECT_TRUE(FindFieldTag("@HELP(no end", "@HELP", &unclosed));
    EXPECT_EQ(unclosed, "no end");
}

TEST(FindFieldTag, ALongArgumentIsCutToTheCallersBuffer) {
    char small[6];
    std::memset(small, 'Z', sizeof small);
    // A size of 4 leaves room for three characters and the terminator; cutting still counts as
    // found.
    EXPECT_TRUE(FindFieldTag("@HELP(a long help text)", "@HELP", small, 4));
    EXPECT_STREQ(small, "a l");
    EXPECT_EQ(small[5], 'Z') << "nothing written past the size given";
}

TEST(PutFieldTag, ReplacesOrAppends) {
    EXPECT_EQ(PutFieldTag("@LIMIT(30) @HELP(x)", "@LIMIT", "12"), "@LIMIT(12) @HELP(x)");
    EXPECT_EQ(PutFieldTag("@HELP(x)", "@DECP", "2"), "@HELP(x) @DECP(2)");
    EXPECT_EQ(PutFieldTag("", "@PRT", ""), "@PRT");
    // The result would need 22 bytes with its terminator, so the old text stays.
    char buffer[12] = "@HELP(x)";
    EXPECT_FALSE(PutFieldTag(buffer, sizeof buffer, "@RANGE", "1,10")) << "does not fit";
    EXPECT_STREQ(buffer, "@HELP(x)");
}

TEST(NumberTextHelpers, GroupFindAndRemove) {
    struct GroupCase {
        const char* in;
        char separator, decimal;
        const char* out;
    };
    const GroupCase groups[] = {
        {"-1234567,50", '.', ',', "-1.234.567,50"},
        {"999", ',', '.', "999"},
        {"1000", ',', '.', "1,000"},
        {"123456789012345.5", ',', '.', "123,456,789,012,345.5"},
        {"", ',', '.', ""},
    };
    for (const GroupCase& g : groups) EXPECT_EQ(InsertGroupSeparators(g.in, g.separator, g.decimal), g.out) << g.in;
    // "12,345" needs 7 bytes with its terminator, one more than there are.
    char tight[6] = "12345";
    EXPECT_FALSE(InsertGroupSeparators(tight, sizeof tight, ',', '.'));
    EXPECT_STREQ(tight, "12345");

    char text[] = "1.234.567";
    // The answer is the new length: 9 characters less 2 points.
    EXPECT_EQ(RemoveChar(text, '.'), 7);
    EXPECT_STREQ(text, "1234567");
    EXPECT_EQ(FindChar("12,5", ','), 2);
    EXPECT_EQ(FindChar("125", ','), -1);
    EXPECT_EQ(FindFirstDigit("$ 12"), 2);
    EXPECT_EQ(FindFirstDigit("none"), -1);
}

}  // namespace
