// The weekly view's week: its Monday, headings, columns and rows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/calendar_state.h"
#include "calendar/tests/calendar_fixture.h"
#include "calendar/week_rows.h"
#include "calendar/week_view.h"
#include "core/fields/list_appearance.h"
#include "data/user_file_record.h"
#include "framework/item_list.h"
#include "preferences/page_settings.h"

namespace calendar_test {
namespace {

constexpr std::uint16_t kShowNonWorkDaysInWeek = 1586;
constexpr std::uint16_t kNonWorkDayListSet = 1588;

TEST(WeekDatesTest, TheWeekRunsMondayToSunday)
{
    const struct {
        CalendarDate date;
        CalendarDate monday;
    } cases[] = {
        {{2025, 3, 9}, {2025, 3, 3}},     // a Sunday goes back six days
        {{2025, 3, 3}, {2025, 3, 3}},     // a Monday is its own
        {{2026, 1, 1}, {2025, 12, 29}},   // across the year
        {{2024, 3, 2}, {2024, 2, 26}},    // across a leap February
    };
    for (const auto& c : cases) EXPECT_EQ(CompareDates(WeekFirstDateOf(c.date), c.monday), 0) << c.date.day;
    // Monday plus 6 days is column 7; 7 days on, or a day before the Monday, is outside the week
    // and gives 0.
    EXPECT_EQ(WeekColumnOf({2025, 3, 3}, {2025, 3, 9}), 7);
    EXPECT_EQ(WeekColumnOf({2025, 3, 3}, {2025, 3, 10}), 0);
    EXPECT_EQ(WeekColumnOf({2025, 3, 3}, {2025, 3, 2}), 0);
}

class WeekTest : public CalendarTest {
 protected:
    void SetUp() override
    {
        CalendarTest::SetUp();
        // The slot length is a static shared by all tests in the process, and the row counts below
        // rest on 30 minutes: 24 hours of 2 slots are 48 rows.
        SetWeekSlotLength(30);
    }
    // The rows of the week from monday in ANN's calendar.
    std::vector<WeekRow> LoadWeek(CalendarDate monday)
    {
        std::vector<WeekRow> rows;
        // The rows are copied out of a list of their own, since FreeItemList ends the life of the
        // nodes and their data before the pop.
        EXPECT_TRUE(PushItemList());
        int sameTime = 0;
        ItemNode* current = nullptr;
        // No list window and no reload: the loader takes its fresh path, which resets the list and
        // touches no window. sameTime starts at 0, so the week's first further row gets sequence
        // 1.
        LoadWeekAppointments(HWND(), monday, "ANN", 0, &sameTime, &current);
        for (ItemNode* node = GetFirstItem(); node; node = node->next) rows.push_back(*WeekRowOf(node));
        FreeItemList();
        EXPECT_TRUE(PopItemList());
        return rows;
    }
};

TEST_F(WeekTest, HeadingsRunIntoTheNextMonthAndYear)
{
    const CalendarDate monday{2025, 12, 29};
    std::vector<std::string> days;
    for (int column = 1; column <= 7; ++column) {
        const std::string heading = WeekDayHeading(monday, column);
        // The heading ends in the day padded to two digits, so the last two characters are the
        // day: 1 January gives 01.
        days.push_back(heading.substr(heading.size() - 2));
    }
    EXPECT_EQ(days, (std::vector<std::string>{"29", "30", "31", "01", "02", "03", "04"}));
    EXPECT_EQ(WeekDayHeading(monday, 1).substr(0, 3), "Mon");
    EXPECT_EQ(WeekDayHeading(monday, 7).substr(0, 3), "Sun");
    EXPECT_EQ(WeekMonthHeading(monday), "December 2025");
    const std::string subtitle = WeekPrintSubtitle(monday);
    const std::string end = "4 January 2026";
    // Without this check substr could be asked for a start beyond the string: the subtraction is
    // unsigned and would wrap.
    ASSERT_GE(subtitle.size(), end.size());
    EXPECT_EQ(subtitle.substr(subtitle.size() - end.size()), end) << subtitle;
}

TEST_F(WeekTest, HiddenNonWorkDaysHaveNoWidth)
{
    int edges[8];
    WeekColumnEdges(false, edges);
    for (int c = 1; c < 8; ++c) EXPECT_EQ(edges[c] - edges[c - 1], 11) << c;
    // Saturday and Sunday hidden: columns 6 and 7 end where Friday ends.
    WeekColumnEdges(true, edges);
    EXPECT_EQ(edges[5], 66);
    EXPECT_EQ(edges[6], edges[5]);
    EXPECT_EQ(edges[7], edges[6]);

    // The user's own list in force: Wednesday only.
    WriteSetting(UserRecordBuffer.bytes, kNonWorkDayListSet, 2, 1);
    // The weekday numbers count from Sunday as 0, so 3 hides Wednesday, column 3; the slots with
    // -1 hide nothing.
    for (int slot = 0; slot < 7; ++slot)
        WriteSetting(UserRecordBuffer.bytes, kNonWorkDays + 2 * slot, 2, slot == 3 ? 3 : -1);
    WeekColumnEdges(true, edges);
    EXPECT_EQ(edges[3], edges[2]);
    // One column is hidden before it: 11 * (4 + 1 - 1) = 44, and for Sunday 11 * (7 + 1 - 1) = 77.
    EXPECT_EQ(edges[4], 44);
    EXPECT_EQ(edges[7], 77);
    EXPECT_TRUE(NonWorkDayListInForce());
    WriteSetting(UserRecordBuffer.bytes, kShowNonWorkDaysInWeek, 2, 0);
    EXPECT_FALSE(ShowNonWorkDaysInWeek());
    WriteSetting(UserRecordBuffer.bytes, kShowNonWorkDaysInWeek, 2, 1);
    EXPECT_TRUE(ShowNonWorkDaysInWeek());
}

TEST_F(WeekTest, AppointmentsAtTheSameTimeShareRowsAcrossDays)
{
    // Week of Monday 10 March 2025: two at 10:00 on Tuesday, one on Thursday.
    AddAppointment("ANN", "Tuesday one", {2025, 3, 11}, At(10, 0), At(11, 0));
    AddAppointment("ANN", "Tuesday two", {2025, 3, 11}, At(10, 0), At(10, 30));
    AddAppointment("ANN", "Thursday", {2025, 3, 13}, At(10, 0), At(11, 0));
    AddAppointment("BOB", "Not ANN's", {2025, 3, 12}, At(10, 0), At(11, 0));
    AddAppointment("ANN", "Next week", {2025, 3, 17}, At(10, 0), At(11, 0));
    const std::vector<WeekRow> rows = LoadWeek(kMonday);
    std::vector<const WeekRow*> tenOClock;
    for (const WeekRow& row : rows)
        if (row.hour == 10 && row.minute == 0) tenOClock.push_back(&row);
    // Thursday's appointment fits the empty cell of the first 10:00 row; only the second one on
    // Tuesday finds its cell taken and needs a further row.
    ASSERT_EQ(tenOClock.size(), 2u);
    // Cells count from Monday as 0, so 1 is Tuesday and 3 is Thursday. Sequence 0 sorts before the
    // further row's 1.
    EXPECT_STREQ(tenOClock[0]->cells[1].text, "Tuesday one");
    EXPECT_STREQ(tenOClock[0]->cells[3].text, "Thursday");
    EXPECT_STREQ(tenOClock[1]->cells[1].text, "Tuesday two");
    EXPECT_EQ(tenOClock[1]->cells[3].position, 0);
    int filled = 0;
    for (const WeekRow& row : rows)
        for (const WeekCell& cell : row.cells)
            if (cell.position) ++filled;
    EXPECT_EQ(filled, 3) << "the other user's and next week's stay out";
    // The slot grid is whole: 48 rows of 30 minutes and the further 10:00 row.
    EXPECT_EQ(rows.size(), 49u);
}

TEST_F(WeekTest, AnOffGridAppointmentKeepsRowsAtItsStartAndEnd)
{
    AddAppointment("ANN", "Call", {2025, 3, 12}, At(9, 10), At(9, 40));
    const std::vector<WeekRow> rows = LoadWeek(kMonday);
    bool start = false, end = false;
    for (const WeekRow& row : rows) {
        if (row.hour == 9 && row.minute == 10) start = row.cells[2].position != 0;
        // The end row carries the marker's sequence, as no appointment starts there.
        if (row.hour == 9 && row.minute == 40) end = row.sequence == -1;
    }
    EXPECT_TRUE(start);
    EXPECT_TRUE(end);
    // 48 slots and the two off-grid rows at 9:10 and 9:40.
    EXPECT_EQ(rows.size(), 50u);
}

}  // namespace
}  // namespace calendar_test
