// The Hotlist's date ranges, the reminders made from user-defined date fields,
// and which tasks a build lists.

#include "tasks/tests/hotlist_fixture.h"

#include <algorithm>

namespace hotlist_test {
namespace {

// Checks the date arithmetic behind the Hotlist and then the lists built from it. The first two
// tests call the range and reminder functions directly with tables of dates. The fixture tests
// store tasks, entries or date values first, run a build, and compare the rows as "date text"
// strings, in order. Reminder tests also count the tasks a build stored, since a reminder can be
// listed without being stored. Dates are compared as year-month-day text, so that a failure prints
// a readable date.
std::string Day(CalendarDate d)
{
    char text[16];
    // Even the blank date 65535-255-255 takes only 13 characters and the terminator, so it fits in
    // the 16 bytes.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

TEST(HotlistRangeKinds, WeeksRunFromMondayToSunday)
{
    struct Case {
        int kind;
        const char* from;
        const char* to;
    } cases[] = {
        {kRangeToday, "2025-03-09", "2025-03-09"},    {kRangeTomorrow, "2025-03-10", "2025-03-10"},
        {kRangeYesterday, "2025-03-08", "2025-03-08"}, {kRangeThisWeek, "2025-03-03", "2025-03-09"},
        {kRangeNextWeek, "2025-03-10", "2025-03-16"},
    };
    // A Sunday tells the two ways of counting weeks apart: with Monday first it closes the week of
    // 3 to 9 March, and next week starts the very next day. A week counted from Sunday would give
    // 9 to 15 March instead.
    const CalendarDate sunday{2025, 3, 9};
    for (const Case& c : cases) {
        CalendarDate from{}, to{};
        ComputeHotlistRange(c.kind, sunday, &from, &to);
        EXPECT_EQ(Day(from), c.from) << c.kind;
        EXPECT_EQ(Day(to), c.to) << c.kind;
    }
}

TEST(HotlistReminderDates, AnnualDatesFallOncePerYearInsideTheRange)
{
    // For an annual value only month and day count: 2 January 1970 gives 2025-01-02 in a range
    // from 20 December 2024 to 5 January 2025, because 2 January 2024 lies before its start. A
    // value that is not annual must match with its year as well.
    struct Case {
        const char* name;
        CalendarDate value;
        bool annual;
        CalendarDate from, to;
        std::vector<std::string> days;
    } cases[] = {
        {"year end crossed, new year", {1970, 1, 2}, true, {2024, 12, 20}, {2025, 1, 5}, {"2025-01-02"}},
        {"year end crossed, old year", {1980, 12, 24}, true, {2024, 12, 20}, {2025, 1, 5}, {"2024-12-24"}},
        {"fourteen months, twice", {1990, 3, 15}, true, {2025, 2, 1}, {2026, 3, 31}, {"2025-03-15", "2026-03-15"}},
        // Regression: a range longer than a year listed the day before its start in the first year.
        {"fourteen months, not before from", {1990, 1, 10}, true, {2025, 2, 1}, {2026, 3, 31}, {"2026-01-10"}},
        // Regression: 29 February was written as an invalid date in other years.
        {"29 February in 2025", {2000, 2, 29}, true, {2025, 2, 1}, {2025, 3, 31}, {"2025-02-28"}},
        {"dated value inside", {2025, 3, 5}, false, {2025, 3, 3}, {2025, 3, 9}, {"2025-03-05"}},
        {"dated value of another year", {2024, 3, 5}, false, {2025, 3, 3}, {2025, 3, 9}, {}},
        {"blank date", {65535, 255, 255}, true, {2025, 1, 1}, {2025, 12, 31}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> days;
        for (const CalendarDate& d : ReminderDatesInRange(c.value, c.annual, c.from, c.to)) days.push_back(Day(d));
        EXPECT_EQ(days, c.days) << c.name;
    }
}

// A contact typed in with Insert (like one added with Add Contact or imported)
// holds no company of its own: its company line showed empty in the Hotlist, the
// day view and the Task List. It is the name of the entry it belongs to.
TEST_F(HotlistTest, AContactsCompanyLineIsTheEntryItBelongsTo)
{
    const auto put = [this](const char* id, uint16_t contact, const char* type, const char* name,
                            const char* company) {
        // One static record serves all the calls, so it is initialised first; otherwise a name or
        // company of the previous entry could stay in it.
        static EntryRecord entry;
        InitEntryRecord(&entry);
        entry.key = MakeEntryKey(id, contact);
        // Exactly two bytes are copied, which is why the one-digit types are written with an
        // explicit zero, as in "1\0". Only a type starting with '1' gets the name kind "C";
        // contacts of types 31 and 32 get "I".
        std::memcpy(entry.RecType, type, 2);
        CopyTextField(entry.nameKind, sizeof entry.nameKind, type[0] == '1' ? "C" : "I");
        CopyTextField(entry.Last_Name, sizeof entry.Last_Name, name);
        CopyTextField(entry.Company, sizeof entry.Company, company);
        CopyTextField(entry.owner, sizeof entry.owner, "ANN");
        uint32_t length = kEntryRecordSize;
        char key[256] = {};
        // A failed ASSERT in a lambda leaves only the lambda, so the test goes on and the missing
        // entry shows up again in the checks below.
        ASSERT_EQ(InsertRecord(kEntryFile, &entry, &length, key, 0, Main()), 0);
    };
    // Contact number 0 is the entry itself and 1 a contact under the same id. Both contacts are
    // stored with an empty company, so the expected names can only come from their entries.
    put("QUIN", 0, "1\0", "Quinlan Logistics", "");
    put("QUIN", 1, "31", "Quayle", "");
    put("SOLO", 0, "2\0", "Solberg", "Solberg Works");
    put("SOLO", 1, "32", "Sand", "");
    put("OWN", 0, "2\0", "Owens", "Owens Freight");
    struct Case {
        const char* id;
        uint16_t contact;
        const char* company;
    } const cases[] = {
        {"QUIN", 1, "Quinlan Logistics"},  // a contact of a company: its name
        {"SOLO", 1, "Solberg Works"},      // of an individual: the individual's company
        {"QUIN", 0, ""},                   // a company shows none
        {"OWN", 0, "Owens Freight"},       // an individual its own
    };
    for (const Case& c : cases) {
        EntryDisplayNames names;
        ASSERT_TRUE(GetEntryDisplayNamesKeepingPlace(MakeEntryKey(c.id, c.contact), &names)) << c.id;
        EXPECT_EQ(names.company, c.company) << c.id << "/" << c.contact;
    }
}

TEST_F(HotlistTest, TitleForNoRowsAndForThreeCompletedRows)
{
    // The first number counts the rows, the second those still open. With no rows the counts are
    // left out altogether.
    EXPECT_EQ(HotlistTitleText(0, 0), "Hotlist");
    EXPECT_EQ(HotlistTitleText(3, 0), "Hotlist 3 Tasks [all completed]");
    EXPECT_EQ(HotlistTitleText(3, 2), "Hotlist 3 Tasks [2 uncompleted]");
}

TEST_F(HotlistTest, ThisWeekListsTheUsersOwnTasksOnly)
{
    // Both ends of the week, 3 and 9 March, belong to the range, and 10 March is the first day
    // outside it. The tasks of BOB and MASTER lie inside the dates, so only their owner keeps them
    // out.
    AddTask("ANN", "monday call", {2025, 3, 3});
    AddTask("ANN", "sunday report", {2025, 3, 9}, 1);
    AddTask("ANN", "next monday", {2025, 3, 10});
    AddTask("BOB", "bob's task", {2025, 3, 5});
    AddTask("MASTER", "master's task", {2025, 3, 6});
    Build(kFirstRangeCommand + kRangeThisWeek);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2025-03-03 monday call", "2025-03-09 sunday report"}));
    EXPECT_EQ(CurrentHotlistRange().kind, kRangeThisWeek);
    EXPECT_EQ(Day(CurrentHotlistRange().from), "2025-03-03");
    EXPECT_EQ(Day(CurrentHotlistRange().to), "2025-03-09");
}

TEST_F(HotlistTest, IncludeOverdueListsOpenTasksBeforeTheRange)
{
    AddTask("ANN", "late open", {2025, 2, 1});
    AddTask("ANN", "late done", {2025, 2, 2}, 1);
    AddTask("ANN", "today", {2025, 3, 9});
    // The third argument switches overdue tasks on or off. With 1 the open task of 1 February
    // joins the list although it lies before the range, while the completed one of 2 February
    // stays out.
    BuildCustom({2025, 3, 9}, {2025, 3, 9}, 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2025-03-09 today"})) << "include overdue off";
    BuildCustom({2025, 3, 9}, {2025, 3, 9}, 1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2025-02-01 late open", "2025-03-09 today"}));
}

TEST_F(HotlistTest, AnnualRemindersOfACustomRangeAcrossTheYearEnd)
{
    InsertReminderField(7, "Birthday", true);
    InsertDateValue("ACME", 7, {1970, 1, 2});
    InsertDateValue("BETA", 7, {1980, 12, 24});
    InsertDateValue("GAMMA", 7, {1985, 6, 1});
    // The range touches two years: 24 December falls in it in 2024 and 2 January in 2025. 1 June
    // falls in neither, so GAMMA gets no row and no stored task.
    BuildCustom({2024, 12, 20}, {2025, 1, 5});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2024-12-24 Birthday", "2025-01-02 Birthday"}));
    EXPECT_EQ(StoredReminderTasks(), 2);
}

TEST_F(HotlistTest, AStoredReminderIsListedOnceByTheNextBuild)
{
    InsertReminderField(7, "Birthday", true);
    InsertDateValue("ACME", 7, {2000, 2, 29});
    BuildCustom({2025, 2, 1}, {2025, 3, 31});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2025-02-28 Birthday"}));
    // The first build stored the reminder as a task, so the second finds both that task and the
    // date value it came from. It must recognise them as one: one row, and still one stored task.
    BuildCustom({2025, 2, 1}, {2025, 3, 31});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2025-02-28 Birthday"}));
    EXPECT_EQ(StoredReminderTasks(), 1);
}

TEST_F(HotlistTest, AFourteenMonthRangeListsAnAnnualDateInEachYear)
{
    InsertReminderField(7, "Anniversary", true);
    InsertDateValue("ACME", 7, {1990, 3, 15});
    InsertDateValue("BETA", 7, {1990, 1, 10});
    // 10 January 2025 is before the start on 1 February, so BETA appears only in 2026, between the
    // two dates of ACME. The rows follow the date, not the entry.
    BuildCustom({2025, 2, 1}, {2026, 3, 31});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"2025-03-15 Anniversary", "2026-01-10 Anniversary",
                                                "2026-03-15 Anniversary"}));
}

TEST_F(HotlistTest, SynchronousBuildForTheAutomationLayerStoresNoReminders)
{
    InsertReminderField(7, "Birthday", true);
    InsertDateValue("ACME", 7, {1970, 3, 5});
    AddTask("ANN", "call", {2025, 3, 4});
    // The answer 1 is not the number of rows: the list read below holds two, the task and the
    // reminder.
    EXPECT_EQ(BuildHotlistForRange(true, {2025, 3, 3}, {2025, 3, 9}), 1);
    // The current item list is set aside while the built one is loaded from slot 0, and the loaded
    // one is freed before the earlier list comes back.
    PushItemList();
    LoadItemListFromSlot(0);
    EXPECT_EQ(GetItemCount(), 2);
    FreeItemList();
    PopItemList();
    // The reminder was counted as a row above, yet no task was written for it, unlike in the
    // builds with BuildCustom.
    EXPECT_EQ(StoredReminderTasks(), 0);
}

}  // namespace
}  // namespace hotlist_test
