// The steps list's order and type-ahead by sort column, and the step action
// menu's items and the contact it keeps for "show contact".

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "opportunities/analysis/step_list.h"
#include "opportunities/analysis/step_schedule.h"
#include "platform/ui/menus.h"

namespace {

// Three rows on a list of their own, the given column the sort column.
class StepListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PushItemList());
        ResetItemList();
        // The last two rows share the order 1 and the start of 1 February, so only their due
        // dates, 9 March and 5 February, can tell them apart.
        const StepSummaryRow rows[] = {
            {1, "Qualify", {2026, 3, 1}, {2026, 3, 4}, kStepStarted, 0},
            {2, "Propose", {2026, 2, 1}, {2026, 3, 9}, kStepPlanned, 1},
            {3, "Present", {2026, 2, 1}, {2026, 2, 5}, kStepDetailed, 1},
        };
        // The nodes are kept in the order of rows, so the tests name a row by its index 0 to 2
        // whatever the sort column is.
        for (const StepSummaryRow& row : rows) nodes_.push_back(AppendItem("", NewStepListRow(row)));
    }
    void TearDown() override
    {
        // The rows are freed while their own list is still the current one; the pop then undoes
        // the push in SetUp.
        FreeItemList();
        PopItemList();
    }
    // Sets the sort column, which CompareStepRows takes from the list and not as an argument, and
    // reduces the result to -1, 0 or 1, so the cases rely on its sign and not its size.
    int Compare(int column, int a, int b)
    {
        SetItemSortColumn(column);
        const int result = CompareStepRows(nodes_[a], nodes_[b]);
        return (result > 0) - (result < 0);
    }
    std::vector<ItemNode*> nodes_;
};

TEST_F(StepListTest, RowsSortFromTheSortColumnOnAndTheStatusColumnLeavesThemEqual)
{
    struct Case {
        int column, a, b, expected;
        const char* what;
    } cases[] = {
        {0, 0, 1, -1, "the order first"},
        {0, 1, 2, 1, "one order: the start, then the due date"},
        {1, 0, 1, 1, "the start"},
        {1, 1, 2, 1, "one start: the due date"},
        {2, 2, 0, -1, "the due date"},
        {2, 1, 1, 0, "a row equals itself"},
        {3, 0, 1, 0, "the status does not sort"},
        {3, 1, 2, 0, "the status does not sort"},
    };
    for (const Case& c : cases) EXPECT_EQ(Compare(c.column, c.a, c.b), c.expected) << c.what;
}

TEST_F(StepListTest, TypingSearchesTheNameOrTheStatusNumberAndNeverADate)
{
    // Each typed text is tried as a beginning, in either case of letters: "PRES" finds Present,
    // and "33" finds the status number 3338. In a date column even "2", which starts 2026, and the
    // empty text find nothing.
    struct Case {
        int column, row;
        const char* typed;
        bool matches;
    } cases[] = {
        {0, 1, "pro", true},
        {0, 2, "pro", false},
        {0, 2, "PRES", true},
        {3, 0, "3338", true},
        {3, 0, "33", true},
        {3, 0, "3337", false},
        {1, 0, "2", false},
        {2, 0, "", false},
    };
    for (const Case& c : cases) {
        SetItemSortColumn(c.column);
        const int length = static_cast<int>(std::strlen(c.typed));
        // A result of 0 means found. The texts here are string literals, which must not be written
        // to; the call that expects its text respelled passes 0 as the last argument and an array
        // of its own.
        EXPECT_EQ(StepRowTypeAhead(nodes_[c.row], c.typed, length, 1) == 0, c.matches)
            << c.column << " " << c.typed;
    }
    // Once found, the typed text takes the row's spelling over its length.
    SetItemSortColumn(0);
    // Four letters are typed, so just the first four of "Propose" replace them and the terminator
    // stays where it was.
    char typed[8] = "prop";
    EXPECT_EQ(StepRowTypeAhead(nodes_[1], typed, 4, 0), 0);
    EXPECT_STREQ(typed, "Prop");
}

std::vector<int> Commands(int type)
{
    std::vector<int> commands;
    for (const PopupEntry& item : StepActionMenuItems(type)) commands.push_back(item.command);
    return commands;
}

TEST(StepActionMenuTest, TheItemsAreTheContactActionsAndShowContactFollowsTheType)
{
    const std::vector<int> common = {10212, 10231, 0,     10234, 10311, 10235, 10236, 0,     33403,
                                     33314, 33315, 10213, 0,     33311, 33312, 0};
    // Both types share these sixteen commands and differ in the one added last. The types on
    // either side, 0 and 3, have no menu at all.
    std::vector<int> activity = common, role = common;
    activity.push_back(kStepContactCommand);
    role.push_back(kStepRecordContactCommand);
    EXPECT_EQ(Commands(1), activity);
    EXPECT_EQ(Commands(2), role);
    EXPECT_TRUE(Commands(0).empty());
    EXPECT_TRUE(Commands(3).empty());
}

TEST(StepActionMenuTest, TheChosenContactIsHandedOutOnceAndNotWhenNothingWasChosen)
{
    StepActionContact contact;
    UINT answer = kStepContactCommand;
    // The sink answers each menu in place of a user. It holds answer by reference, so assigning
    // answer decides what the next menu returns.
    const PopupMenuAnswerSink previous = SetPopupMenuAnswerSink([&answer](QMenu*) { return answer; });
    EXPECT_EQ(ShowStepActionMenu(HWND(), 1, POINT{5, 5}, {"BUYER", 2}), 1);
    ASSERT_TRUE(TakeStepActionContact(&contact));
    EXPECT_EQ(contact.entryId, "BUYER");
    EXPECT_EQ(contact.contact, 2);
    EXPECT_FALSE(TakeStepActionContact(&contact)) << "once";
    // The contact was already taken above, so a true result here could come only from this
    // dismissed menu.
    answer = 0;
    ShowStepActionMenu(HWND(), 2, POINT{5, 5}, {"BUYER", 2});
    EXPECT_FALSE(TakeStepActionContact(&contact)) << "the menu was dismissed";
    answer = 33311;
    ShowStepActionMenu(HWND(), 1, POINT{5, 5}, {});
    EXPECT_FALSE(TakeStepActionContact(&contact)) << "no role contact: the opportunity's own entry";
    SetPopupMenuAnswerSink(previous);
}

}  // namespace
