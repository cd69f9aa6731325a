// The calendar's smaller screens on a folder of their own: the sharing questions,
// the answer to a shared appointment, the series screen (also as the appointment
// screen's Repeat button opens it) and the weekly view's slot screen with its
// refusal of a calendar the logged-in user may not choose.

#include <optional>
#include <string>
#include <vector>

#include "calendar/appointment_dialog.h"
#include "calendar/appointment_file.h"
#include "calendar/appointment_sharing.h"
#include "calendar/calendar_dialogs.h"
#include "calendar/recurrence.h"
#include "calendar/tests/calendar_fixture.h"
#include "platform/ui/window_messages.h"
#include "preferences/page_settings.h"

namespace calendar_test {
namespace {

// The user's calendar settings the screens read.
constexpr std::uint16_t kAlarmForNewSetting = 1584;
constexpr std::uint16_t kCalendarPageSavedSetting = 1588;
constexpr int kAllRights = 0xFFFF;

// Controls.
constexpr int kAllCopiesButton = 101;
constexpr int kCopyQuestion = 103;
constexpr int kOccurrenceText = 103;
constexpr int kWholeSeriesRadio = 105;
constexpr int kThisOccurrenceRadio = 106;
constexpr int kAlsoCopiesBox = 107;
constexpr int kNotAnsweredRadio = 104;
constexpr int kAnswerTextField = 109;
constexpr int kAnswerTime = 111;
constexpr int kAnswerDate = 113;
constexpr int kAnswerEntry = 114;
constexpr int kSeriesCopiesBox = 103;
constexpr int kDailyRadio = 102;
constexpr int kWeeklyRadio = 103;
constexpr int kMonthlyByDayRadio = 104;
constexpr int kMonthlyByWeekdayRadio = 105;
constexpr int kYearlyRadio = 106;
constexpr int kWeekdaysOnlyBox = 108;
constexpr int kAvoidWeekendBox = 109;
constexpr int kEveryLabel = 110;
constexpr int kChoice1List = 111;
constexpr int kChoice2List = 112;
constexpr int kOfMonthLabel = 113;
constexpr int kFirstDateField = 116;
constexpr int kLastDateField = 118;
constexpr int kAppointmentText = 113;
constexpr int kDateField = 103;
constexpr int kRepeatButton = 130;
constexpr int kSlotList = 102;
constexpr int kEditButton = 103;
constexpr int kDeleteButton = 104;

std::string DateText(CalendarDate date) {
    char text[kDateTextSize] = {};
    FormatLongDate(date, text);
    return text;
}

std::string TimeText(int hour, int minute) {
    char text[kDateTextSize] = {};
    FormatTime(ClockTime{hour, minute, 0}, text, 0);
    return text;
}

bool Checked(HWND screen, int id) { return IsDlgButtonChecked(screen, id) != 0; }
bool Enabled(HWND screen, int id) { return IsWindowEnabled(GetDlgItem(screen, id)); }
void Type(HWND screen, int id, const std::string& text) { SetDlgItemText(screen, id, text); }

std::vector<std::string> ComboItems(HWND screen, int id) {
    std::vector<std::string> items;
    const auto count = static_cast<int>(SendDlgItemMessage(screen, id, CB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
        char text[64] = {};
        SendDlgItemMessage(screen, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.emplace_back(text);
    }
    return items;
}

std::vector<std::string> ListRows(HWND screen, int id) {
    std::vector<std::string> rows;
    const auto count = static_cast<int>(SendDlgItemMessage(screen, id, LB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
        char text[128] = {};
        SendDlgItemMessage(screen, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}

class CalendarDialogsTest : public CalendarTest {
 protected:
    void SetUp() override {
        CalendarTest::SetUp();
        if (HasFatalFailure()) return;
        GetFrameworkSeams().rightsWord = [](int) { return unsigned{kAllRights}; };
        // The users file stays open while a folder is, as the rights ask it.
        ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
        SetSharing(true);
    }
    void TearDown() override {
        SetWeekSlotSource(nullptr);
        CloseDataFile(kUsersFile, Main());
        CalendarTest::TearDown();
    }

    static void SetSharing(bool on) { WriteSetting(UserRecordBuffer.bytes, kShareAppointmentsSetting, 2, on ? 1 : 0); }

    // An appointment another user shared with `owner`, waiting for his answer; it
    // is the file's current record and in AppointmentBuffer, as the alarm check
    // leaves it.
    int32_t AddAnswerRequest(const char* owner, const char* entry, int16_t response) {
        const int32_t position = AddAppointment(owner, "Review", {2025, 3, 12}, At(14, 0), At(15, 0), entry);
        EXPECT_EQ(ReadAppointmentAt(position, kLockNoWait), 0);
        AppointmentRecord& a = AppointmentBuffer;
        a.shareGroup = 77;
        a.alarmFlag = 2;
        a.response = response;
        a.alarmDateValue = a.startDateValue;
        a.alarmTimeValue = a.startTimeValue;
        SubtractMinutes(&a.alarmDateValue, &a.alarmTimeValue, 999 * 10080);
        EXPECT_EQ(UpdateAppointment(&a), 0);
        UnlockAppointments();
        EXPECT_EQ(ReadAppointmentAt(position, kNoLock), 0);
        return position;
    }
};

// ---- Whether a change goes to every copy (217) --------------------------------------

TEST_F(CalendarDialogsTest, TheCopyQuestionAnswersByItsButtonsAndSetsTheCopyFlag) {
    struct Case {
        int button;
        int copyMode;
        int result;
        bool copyToAll;  // as the flag stands afterwards; it starts as the opposite
        const char* caption;
    };
    const Case cases[] = {
        {IDOK, 0, 1, false, "Change Appointment with Other Users"},
        {kAllCopiesButton, 0, 2, true, "Change Appointment with Other Users"},
        {IDCANCEL, 0, 0, false, "Change Appointment with Other Users"},
        {kAllCopiesButton, 1, 2, true, "Copy Appointment with Other Users"},
    };
    for (const Case& c : cases) {
        Calendar().appointmentCopyMode = c.copyMode;
        Calendar().copyToAllUsers = c.button == IDCANCEL ? false : !c.copyToAll;
        std::string caption;
        std::string question;
        ScreenDriver driver({[&](HWND screen) {
            caption = GetWindowText(screen);
            question = GetDlgItemText(screen, kCopyQuestion);
            ScreenDriver::Click(screen, c.button);
        }});
        EXPECT_EQ(AskCopyToOtherUsers({}, 0), c.result) << c.button;
        EXPECT_EQ(Calendar().copyToAllUsers, c.copyToAll) << c.button;
        EXPECT_EQ(caption, c.caption);
        if (c.copyMode == 1) {
            EXPECT_EQ(question, "Do you wish to copy this appointment for all");
        }
    }
}

TEST_F(CalendarDialogsTest, TheCopyQuestionIsNotAskedWhileSharingIsOffOrTheEditIsRestricted) {
    for (const bool sharing : {false, true}) {
        SetSharing(sharing);
        ScreenDriver driver({});
        EXPECT_EQ(AskCopyToOtherUsers({}, sharing ? 1 : 0), 1);
        EXPECT_EQ(driver.Handled(), 0);
    }
}

// ---- One occurrence or the whole series (353) ---------------------------------------

TEST_F(CalendarDialogsTest, TheOccurrenceQuestionGivesTheChoiceAndTheCopiesBox) {
    struct Case {
        const char* what;
        bool sharing;
        bool flagGiven;
        std::vector<int> clicks;  // before the last, which ends the screen
        int result;
        int flagAfter;  // the flag starts at 0
        bool boxEnabled;
    };
    const Case cases[] = {
        {"this occurrence is preset", true, true, {IDOK}, 1, 0, true},
        {"the whole series", true, true, {kWholeSeriesRadio, IDOK}, 2, 0, true},
        {"the copies too", true, true, {kAlsoCopiesBox, IDOK}, 1, 1, true},
        {"cancel", true, true, {kAlsoCopiesBox, IDCANCEL}, 0, 0, true},
        {"no flag, no box", true, false, {IDOK}, 1, 0, false},
        {"sharing off, no box", false, true, {kAlsoCopiesBox, IDOK}, 1, 0, false},
    };
    for (const Case& c : cases) {
        SetSharing(c.sharing);
        int flag = 0;
        bool boxEnabled = false;
        bool thisPreset = false;
        std::string shown;
        ScreenDriver driver({[&](HWND screen) {
            boxEnabled = Enabled(screen, kAlsoCopiesBox);
            thisPreset = Checked(screen, kThisOccurrenceRadio);
            shown = GetDlgItemText(screen, kOccurrenceText);
            for (int id : c.clicks) ScreenDriver::Click(screen, id);
        }});
        EXPECT_EQ(AskDeleteOccurrence({}, "Team meeting", {2025, 3, 12}, At(9, 30), c.flagGiven ? &flag : nullptr),
                  c.result)
            << c.what;
        EXPECT_EQ(flag, c.flagAfter) << c.what;
        EXPECT_EQ(boxEnabled, c.boxEnabled) << c.what;
        EXPECT_TRUE(thisPreset) << c.what;
        EXPECT_NE(shown.find(TimeText(9, 30)), std::string::npos) << shown;
        EXPECT_NE(shown.find("Team meeting"), std::string::npos) << shown;
    }
}

// ---- The answer to a shared appointment (354) ---------------------------------------

TEST_F(CalendarDialogsTest, TheAnswerIsStoredAndTheRequestBecomesAnOrdinaryAppointment) {
    struct Case {
        const char* what;
        int button;  // 0: Cancel
        bool alarmForNew;
        int result;
        int16_t response;
        uint16_t alarmFlag;
        ClockTime alarm;  // on 12 March
    };
    const Case cases[] = {
        {"accepted: the default lead", 105, true, 1, 1, 1, At(13, 50)},
        {"tentative", 107, true, 1, 3, 1, At(13, 50)},
        {"declined: no alarm", 106, true, 1, 2, 0, At(14, 0)},
        {"accepted without alarms for new appointments", 105, false, 1, 1, 0, At(14, 0)},
        {"not answered: stored as such", kNotAnsweredRadio, true, 1, 0, 1, At(13, 50)},
    };
    for (const Case& c : cases) {
        // The Calendar page saved, with or without alarms for new appointments.
        WriteSetting(UserRecordBuffer.bytes, kCalendarPageSavedSetting, 2, 1);
        WriteSetting(UserRecordBuffer.bytes, kAlarmForNewSetting, 2, c.alarmForNew ? 1 : 0);
        const int32_t position = AddAnswerRequest("ANN", "", 0);
        ScreenDriver driver({[&](HWND screen) {
            ScreenDriver::Click(screen, c.button);
            ScreenDriver::Click(screen, IDOK);
        }});
        EXPECT_EQ(AnswerSharedAppointment({}), c.result) << c.what;
        AppointmentRecord stored{};
        ASSERT_EQ(ReadAppointmentAt(position, kNoLock, &stored), 0);
        EXPECT_EQ(stored.response, c.response) << c.what;
        EXPECT_EQ(stored.alarmFlag, c.alarmFlag) << c.what << ": no longer a request";
        EXPECT_EQ(CompareDates(stored.alarmDateValue, {2025, 3, 12}), 0) << c.what;
        EXPECT_EQ(CompareClockTimes(stored.alarmTimeValue, c.alarm), 0) << c.what;
    }
}

TEST_F(CalendarDialogsTest, ACancelledAnswerLeavesTheRequestForTheNextAlarmCheck) {
    const int32_t position = AddAnswerRequest("ANN", "", 0);
    ScreenDriver driver({[](HWND screen) {
        ScreenDriver::Click(screen, 105);
        ScreenDriver::Click(screen, IDCANCEL);
    }});
    EXPECT_EQ(AnswerSharedAppointment({}), 0);
    AppointmentRecord stored{};
    ASSERT_EQ(ReadAppointmentAt(position, kNoLock, &stored), 0);
    EXPECT_EQ(stored.alarmFlag, 2);
    EXPECT_EQ(stored.response, 0);
}

TEST_F(CalendarDialogsTest, TheAnswerScreenShowsTheAppointmentAndTheAnswerGivenSoFar) {
    struct Case {
        const char* entry;
        int16_t response;
        int checkedRadio;
    };
    for (const Case& c : {Case{"ACME", 3, 107}, Case{"", 0, kNotAnsweredRadio}, Case{"", 2, 106}}) {
        AddAnswerRequest("ANN", c.entry, c.response);
        std::string time, date, entry, text;
        bool checked = false;
        ScreenDriver driver({[&](HWND screen) {
            time = GetDlgItemText(screen, kAnswerTime);
            date = GetDlgItemText(screen, kAnswerDate);
            entry = GetDlgItemText(screen, kAnswerEntry);
            text = GetDlgItemText(screen, kAnswerTextField);
            checked = Checked(screen, c.checkedRadio);
            ScreenDriver::Click(screen, IDCANCEL);
        }});
        AnswerSharedAppointment({});
        EXPECT_EQ(time, TimeText(14, 0) + GetText(79) + TimeText(15, 0));
        EXPECT_NE(date.find("2025"), std::string::npos) << date;
        EXPECT_EQ(entry, c.entry[0] ? std::string("Acme Ltd") : std::string(GetText(2741)));
        EXPECT_EQ(text, "Review");
        EXPECT_TRUE(checked) << c.response;
    }
}

// Free Time shows the holder's week without choosing anything, and the answer
// given afterwards still goes into the request.
TEST_F(CalendarDialogsTest, FreeTimeShowsTheWeekAndTheAnswerStillGoesIn) {
    const int32_t position = AddAnswerRequest("ANN", "", 0);
    bool okEnabled = true;
    std::string caption;
    ScreenDriver driver({[](HWND screen) {
                             ScreenDriver::Click(screen, 115);
                             ScreenDriver::Click(screen, 105);
                             ScreenDriver::Click(screen, IDOK);
                         },
                         [&](HWND chooser) {
                             okEnabled = IsWindowEnabled(GetDlgItem(chooser, IDOK));
                             caption = GetWindowText(chooser);
                             ScreenDriver::Click(chooser, IDCANCEL);
                         }});
    EXPECT_EQ(AnswerSharedAppointment({}), 1);
    EXPECT_EQ(driver.Handled(), 2);
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(caption, GetText(5960));
    AppointmentRecord stored{};
    ASSERT_EQ(ReadAppointmentAt(position, kNoLock, &stored), 0);
    EXPECT_EQ(stored.response, 1);
    EXPECT_STREQ(stored.text, "Review");
}

TEST_F(CalendarDialogsTest, OnlyWhoMayWorkOnTheHoldersCalendarAnswersForHim) {
    // CAROL lets only MASTER choose her calendar; ANN is logged in.
    const int32_t position = AddAnswerRequest("CAROL", "", 0);
    ScreenDriver driver({});
    EXPECT_EQ(AnswerSharedAppointment({}), 0);
    EXPECT_EQ(driver.Handled(), 0);
    AppointmentRecord stored{};
    ASSERT_EQ(ReadAppointmentAt(position, kNoLock, &stored), 0);
    EXPECT_EQ(stored.alarmFlag, 2);
}

// ---- Whether a change goes to the whole series (355) ---------------------------------

TEST_F(CalendarDialogsTest, TheSeriesQuestionAnswersYesOrNoAndShowsTheCopyAnswer) {
    struct Case {
        int button;
        bool sharing;
        bool copyToAll;
        int result;
        int answer;
    };
    const Case cases[] = {
        {IDOK, true, true, 1, 1},
        {IDCANCEL, true, true, 0, 1},
        {IDOK, true, false, 1, 0},
        {IDOK, false, true, 1, 0},
    };
    for (const Case& c : cases) {
        SetSharing(c.sharing);
        Calendar().copyToAllUsers = c.copyToAll;
        int answer = -1;
        bool boxChecked = false;
        bool boxEnabled = true;
        ScreenDriver driver({[&](HWND screen) {
            boxChecked = Checked(screen, kSeriesCopiesBox);
            boxEnabled = Enabled(screen, kSeriesCopiesBox);
            ScreenDriver::Click(screen, c.button);
        }});
        EXPECT_EQ(ConfirmSharedAppointmentChange({}, &answer), c.result);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(boxChecked, c.answer == 1);
        EXPECT_FALSE(boxEnabled);
    }
    ScreenDriver driver({[](HWND screen) { ScreenDriver::Click(screen, IDOK); }});
    EXPECT_EQ(ConfirmSharedAppointmentChange({}, nullptr), 1);
}

// ---- The series (211) -----------------------------------------------------------------

TEST_F(CalendarDialogsTest, TheSeriesListsAreFilledByKind) {
    const std::vector<std::string> weekdays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    struct Case {
        int radio;
        size_t count1;
        std::optional<std::vector<std::string>> ends1;  // first, second and last item
        std::vector<std::string> list2;
        bool lists, weekdaysBox, weekendBox, ofMonth;
        int selected1, selected2;  // a new series starts from its first date, Monday 10 March
    };
    const Case cases[] = {
        {kDailyRadio, 0, std::nullopt, {}, false, true, false, false, 0, 0},
        {kWeeklyRadio, 26, std::vector<std::string>{"", "2nd", "26th"}, weekdays, true, false, false, false, 0, 1},
        {kMonthlyByDayRadio, 32, std::vector<std::string>{"1st", "2nd", "last"}, {"day", "working day"}, true, false,
         false, true, 9, 0},
        {kMonthlyByWeekdayRadio, 5, std::vector<std::string>{"1st", "2nd", "last"}, weekdays, true, false, false, true,
         1, 1},
        {kYearlyRadio, 0, std::nullopt, {}, false, false, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        RecurrencePattern pattern;
        CalendarDate date = kMonday;
        ScreenDriver driver({[&](HWND screen) {
            ScreenDriver::Click(screen, c.radio);
            EXPECT_EQ(Enabled(screen, kChoice1List), c.lists) << c.radio;
            EXPECT_EQ(Enabled(screen, kChoice2List), c.lists) << c.radio;
            EXPECT_EQ(Enabled(screen, kEveryLabel), c.lists) << c.radio;
            EXPECT_EQ(Enabled(screen, kOfMonthLabel), c.ofMonth) << c.radio;
            EXPECT_EQ(Enabled(screen, kWeekdaysOnlyBox), c.weekdaysBox) << c.radio;
            EXPECT_EQ(Enabled(screen, kAvoidWeekendBox), c.weekendBox) << c.radio;
            if (!c.lists) return;
            const std::vector<std::string> first = ComboItems(screen, kChoice1List);
            ASSERT_EQ(first.size(), c.count1) << c.radio;
            EXPECT_EQ((std::vector<std::string>{first[0], first[1], first.back()}), *c.ends1) << c.radio;
            EXPECT_EQ(ComboItems(screen, kChoice2List), c.list2) << c.radio;
            // Regression: a new weekly series was preset to Sunday and moved off the day chosen.
            EXPECT_EQ(SendDlgItemMessage(screen, kChoice1List, CB_GETCURSEL), c.selected1) << c.radio;
            EXPECT_EQ(SendDlgItemMessage(screen, kChoice2List, CB_GETCURSEL), c.selected2) << c.radio;
        }});
        RunRecurrenceDialog({}, &pattern, &date, 0);
    }
}

TEST_F(CalendarDialogsTest, TheSeriesScreenGivesBackThePatternItShows) {
    struct Case {
        const char* what;
        std::vector<int> clicks;
        int choice1, choice2;  // list selections made, -1 none
        RecurrencePattern expected;
    };
    const CalendarDate last{2025, 3, 31};
    auto pattern = [&](int16_t kind, int16_t c1, int16_t c2, int16_t weekdays, int16_t weekend) {
        RecurrencePattern p;
        p.kind = kind;
        p.choice1 = c1;
        p.choice2 = c2;
        p.weekdaysOnly = weekdays;
        p.avoidWeekend = weekend;
        p.firstDate = kMonday;
        p.lastDate = last;
        return p;
    };
    const Case cases[] = {
        {"daily, as offered", {}, -1, -1, pattern(kRecurrenceDaily, 0, 0, 0, 0)},
        {"daily on weekdays", {kWeekdaysOnlyBox}, -1, -1, pattern(kRecurrenceDaily, 0, 0, 1, 0)},
        {"weekly on Mondays", {kWeeklyRadio}, 0, 1, pattern(kRecurrenceWeekly, 0, 1, 0, 0)},
        {"monthly on the last working day", {kMonthlyByDayRadio}, 31, 1, pattern(kRecurrenceMonthlyByDay, 31, 1, 0, 0)},
        {"monthly on the second Monday", {kMonthlyByWeekdayRadio}, 1, 1,
         pattern(kRecurrenceMonthlyByWeekday, 1, 1, 0, 0)},
        // The weekdays box checked for a daily series does not follow to a yearly one.
        {"yearly avoiding weekends", {kWeekdaysOnlyBox, kYearlyRadio, kAvoidWeekendBox}, -1, -1,
         pattern(kRecurrenceYearly, 0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        RecurrencePattern given;
        CalendarDate date = kMonday;
        bool offeredDaily = false;
        std::string lastShown = "-";
        ScreenDriver driver({[&](HWND screen) {
            offeredDaily = Checked(screen, kDailyRadio);
            lastShown = GetDlgItemText(screen, kLastDateField);
            for (int id : c.clicks) ScreenDriver::Click(screen, id);
            if (c.choice1 >= 0) SendDlgItemMessage(screen, kChoice1List, CB_SETCURSEL, static_cast<WPARAM>(c.choice1));
            if (c.choice2 >= 0) SendDlgItemMessage(screen, kChoice2List, CB_SETCURSEL, static_cast<WPARAM>(c.choice2));
            Type(screen, kLastDateField, DateText(last));
            ScreenDriver::Click(screen, IDOK);
        }});
        ASSERT_EQ(RunRecurrenceDialog({}, &given, &date, 0), 1) << c.what;
        EXPECT_TRUE(offeredDaily) << c.what;
        EXPECT_EQ(lastShown, "") << c.what << ": a new series has no last date yet";
        const RecurrencePattern& e = c.expected;
        EXPECT_EQ(given.kind, e.kind) << c.what;
        EXPECT_EQ(given.choice1, e.choice1) << c.what;
        EXPECT_EQ(given.choice2, e.choice2) << c.what;
        EXPECT_EQ(given.weekdaysOnly, e.weekdaysOnly) << c.what;
        EXPECT_EQ(given.avoidWeekend, e.avoidWeekend) << c.what;
        EXPECT_EQ(CompareDates(given.firstDate, kMonday), 0) << c.what;
        EXPECT_EQ(CompareDates(given.lastDate, last), 0) << c.what;
    }
}

TEST_F(CalendarDialogsTest, TheSeriesScreenRefusesAMissingOrEarlierLastDate) {
    for (const CalendarDate last : {CalendarDate{}, CalendarDate{2025, 3, 9}}) {
        RecurrencePattern given;
        CalendarDate date = kMonday;
        bool stayed = false;
        boxes.clear();
        ScreenDriver driver({[&](HWND screen) {
            ScreenDriver::Click(screen, kWeeklyRadio);
            Type(screen, kLastDateField, IsNoDate(last) ? std::string() : DateText(last));
            ScreenDriver::Click(screen, IDOK);
            stayed = IsWindowVisible(screen);
            ScreenDriver::Click(screen, IDCANCEL);
        }});
        EXPECT_EQ(RunRecurrenceDialog({}, &given, &date, 0), 0);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(boxes, std::vector<std::string>{GetText(2390)});
        EXPECT_EQ(given.kind, kRecurrenceNone) << "cancel gives the pattern back as it came";
        EXPECT_EQ(CompareDates(date, kMonday), 0);
    }
}

// A weekly series fifty years long was written at once, 2,600 appointments, with
// no question; a long series is asked about, and No keeps the screen to mend it.
TEST_F(CalendarDialogsTest, ASeriesOfManyOccurrencesIsAskedAboutFirst) {
    struct Case {
        CalendarDate last;
        int answer;
        int result;
        std::vector<std::string> asked;
    };
    const std::string question =
        "This series has 2609 occurrences, and each is written as an appointment of its own.\n\nDo you want to "
        "write them all?";
    const Case cases[] = {
        {{2025, 12, 29}, IDNO, 1, {}},  // 43 weeks: nothing to ask
        {{2075, 3, 10}, IDYES, 1, {question}},
        {{2075, 3, 10}, IDNO, 0, {question}},
    };
    for (const Case& c : cases) {
        RecurrencePattern given;
        CalendarDate date = kMonday;
        boxes.clear();
        boxAnswer = c.answer;
        ScreenDriver driver({[&](HWND screen) {
            ScreenDriver::Click(screen, kWeeklyRadio);
            Type(screen, kLastDateField, DateText(c.last));
            ScreenDriver::Click(screen, IDOK);
            if (IsWindowVisible(screen)) ScreenDriver::Click(screen, IDCANCEL);
        }});
        EXPECT_EQ(RunRecurrenceDialog({}, &given, &date, 0), c.result) << c.last.year;
        EXPECT_EQ(boxes, c.asked) << c.last.year;
    }
}

TEST_F(CalendarDialogsTest, AStoredSeriesIsShownButCannotChange) {
    RecurrencePattern stored;
    stored.kind = kRecurrenceWeekly;
    stored.choice1 = 1;
    stored.choice2 = 3;
    stored.firstDate = {2025, 3, 5};
    stored.lastDate = {2025, 4, 30};
    RecurrencePattern given = stored;
    CalendarDate date{2025, 3, 19};
    bool okEnabled = true, radioEnabled = true, weekly = false;
    std::string firstShown;
    int choice2 = -1;
    ScreenDriver driver({[&](HWND screen) {
        okEnabled = Enabled(screen, IDOK);
        radioEnabled = Enabled(screen, kDailyRadio);
        weekly = Checked(screen, kWeeklyRadio);
        firstShown = GetDlgItemText(screen, kFirstDateField);
        choice2 = static_cast<int>(SendDlgItemMessage(screen, kChoice2List, CB_GETCURSEL));
        ScreenDriver::Click(screen, kDailyRadio);
        ScreenDriver::Click(screen, IDOK);
    }});
    EXPECT_EQ(RunRecurrenceDialog({}, &given, &date, 1), 0);
    EXPECT_FALSE(okEnabled);
    EXPECT_FALSE(radioEnabled);
    EXPECT_TRUE(weekly);
    EXPECT_EQ(choice2, 3);
    EXPECT_EQ(firstShown, DateText(stored.firstDate)) << "the series' own first date, not the occurrence's";
    EXPECT_EQ(given.kind, stored.kind);
    EXPECT_EQ(CompareDates(given.firstDate, stored.firstDate), 0);
    EXPECT_EQ(CompareDates(date, {2025, 3, 19}), 0);
}

TEST_F(CalendarDialogsTest, TheRepeatButtonMakesANewAppointmentASeries) {
    InitAppointmentRecord(&AppointmentBuffer);
    CopyTextField(AppointmentBuffer.owner, sizeof AppointmentBuffer.owner, "ANN");
    AppointmentBuffer.startDateValue = kMonday;
    AppointmentBuffer.startTimeValue = At(9, 0);
    // The series starts on the date typed before the button, a Wednesday.
    const CalendarDate wednesday{2025, 3, 12};
    RecurrencePattern pattern;
    std::string firstShown;
    ScreenDriver driver({[&](HWND screen) {
                             Type(screen, kAppointmentText, "Standup");
                             Type(screen, kDateField, DateText(wednesday));
                             ScreenDriver::Click(screen, kRepeatButton);
                             ScreenDriver::Click(screen, IDOK);
                         },
                         [&](HWND screen) {
                             firstShown = GetDlgItemText(screen, kFirstDateField);
                             ScreenDriver::Click(screen, kWeeklyRadio);
                             SendDlgItemMessage(screen, kChoice2List, CB_SETCURSEL, 3);
                             Type(screen, kLastDateField, DateText({2025, 3, 31}));
                             ScreenDriver::Click(screen, IDOK);
                         }});
    ASSERT_EQ(RunAppointmentDialog({}, 0, 0, kAppointmentEntryNew, &pattern, "ANN", 0, 0), 1);
    EXPECT_EQ(firstShown, DateText(wednesday));
    EXPECT_EQ(pattern.kind, kRecurrenceWeekly);
    EXPECT_EQ(pattern.choice2, 3);
    EXPECT_EQ(CompareDates(pattern.firstDate, wednesday), 0);
    const AppointmentRecord& a = AppointmentBuffer;
    EXPECT_EQ(CompareDates(a.startDateValue, wednesday), 0) << "every Wednesday starts on the Wednesday typed";
    EXPECT_EQ(a.recurrenceKind, kRecurrenceWeekly);
    EXPECT_EQ(a.recurrenceChoice2, 3);
    EXPECT_EQ(CompareDates(UnpackStoredDate(a.seriesFirstDate), wednesday), 0);
    EXPECT_EQ(CompareDates(UnpackStoredDate(a.seriesLastDate), {2025, 3, 31}), 0);
}

TEST_F(CalendarDialogsTest, TheRepeatButtonOfAStoredAppointmentShowsItsSeriesOnly) {
    const int32_t position = AddAppointment("ANN", "Standup", kMonday, At(9, 0), At(9, 15));
    ASSERT_EQ(ReadAppointmentAt(position, kNoLock), 0);
    AppointmentBuffer.recurrenceId = 12;
    AppointmentBuffer.recurrenceKind = kRecurrenceDaily;
    AppointmentBuffer.seriesFirstDate = PackStoredDate(kMonday);
    AppointmentBuffer.seriesLastDate = PackStoredDate({2025, 3, 14});
    bool seriesOkEnabled = true;
    RecurrencePattern pattern;
    ScreenDriver driver({[](HWND screen) {
                             ScreenDriver::Click(screen, kRepeatButton);
                             ScreenDriver::Click(screen, IDCANCEL);
                         },
                         [&](HWND screen) {
                             seriesOkEnabled = Enabled(screen, IDOK);
                             ScreenDriver::Click(screen, IDCANCEL);
                         }});
    RunAppointmentDialog({}, 0, 1, kAppointmentEntryEdit, &pattern, "ANN", 0, 0);
    EXPECT_EQ(driver.Handled(), 2);
    EXPECT_FALSE(seriesOkEnabled);
}

// ---- The weekly view's slot screen (212) ----------------------------------------------

WeekSlot testSlot;

class WeekSlotTest : public CalendarDialogsTest {
 protected:
    void SetUp() override {
        CalendarDialogsTest::SetUp();
        if (HasFatalFailure()) return;
        testSlot = WeekSlot{};
        testSlot.time = At(10, 0);
        testSlot.firstDay = kMonday;
        SetWeekSlotSource([](WeekSlot* slot) {
            *slot = testSlot;
            return true;
        });
    }
    // The appointment of a day of the week at 10:00 in the row.
    void Place(int day, const char* owner, const char* text) {
        CalendarDate date = kMonday;
        AddDaysToCalendarDate(&date, day);
        testSlot.positions[day] = AddAppointment(owner, text, date, At(10, 0), At(10, 30));
    }
};

TEST_F(WeekSlotTest, TheScreenShowsTheWeeksSevenDaysAndWorksOnThem) {
    Place(0, "ANN", "Monday review");
    Place(2, "ANN", "Wednesday call");
    boxAnswer = IDOK;
    std::vector<std::string> names, numbers, before, afterEdit, afterDelete;
    std::string caption, closeText, editedText;
    ScreenDriver driver({[&](HWND screen) {
                             for (int i = 0; i < 7; ++i) {
                                 names.push_back(GetDlgItemText(screen, 105 + i));
                                 numbers.push_back(GetDlgItemText(screen, 112 + i));
                             }
                             caption = GetWindowText(screen);
                             before = ListRows(screen, kSlotList);
                             // An empty Tuesday gets a new appointment, which a second edit then finds.
                             SendDlgItemMessage(screen, kSlotList, LB_SETCURSEL, 1);
                             ScreenDriver::Click(screen, kEditButton);
                             afterEdit = ListRows(screen, kSlotList);
                             closeText = GetDlgItemText(screen, IDCANCEL);
                             SendDlgItemMessage(screen, kSlotList, LB_SETCURSEL, 1);
                             ScreenDriver::Click(screen, kEditButton);
                             SendDlgItemMessage(screen, kSlotList, LB_SETCURSEL, 0);
                             ScreenDriver::Click(screen, kDeleteButton);
                             afterDelete = ListRows(screen, kSlotList);
                             ScreenDriver::Click(screen, IDCANCEL);
                         },
                         [](HWND screen) {
                             Type(screen, kAppointmentText, "Tuesday planning");
                             ScreenDriver::Click(screen, IDOK);
                         },
                         [&](HWND screen) {
                             editedText = GetDlgItemText(screen, kAppointmentText);
                             ScreenDriver::Click(screen, IDCANCEL);
                         }});
    RunWeekSlotDialog({});
    EXPECT_EQ(names, (std::vector<std::string>{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
    EXPECT_EQ(numbers, (std::vector<std::string>{"10", "11", "12", "13", "14", "15", "16"}));
    EXPECT_EQ(caption, TimeText(10, 0) + GetText(1978));
    EXPECT_EQ(before, (std::vector<std::string>{"Monday review", "", "Wednesday call", "", "", "", ""}));
    EXPECT_EQ(afterEdit, (std::vector<std::string>{"Monday review", "Tuesday planning", "Wednesday call", "", "", "", ""}));
    EXPECT_EQ(closeText, GetText(900));
    EXPECT_EQ(editedText, "Tuesday planning") << "the new appointment is edited, not added again";
    EXPECT_EQ(afterDelete, (std::vector<std::string>{"", "Tuesday planning", "Wednesday call", "", "", "", ""}));
    EXPECT_EQ(boxes, std::vector<std::string>{GetText(940)});
    EXPECT_EQ(StoredAppointments("ANN"), (std::vector<std::string>{"Tuesday planning", "Wednesday call"}));
}

TEST_F(WeekSlotTest, DeletingAnOccurrenceAsksWhetherTheSeriesGoesToo) {
    struct Case {
        int choice;  // in the occurrence question
        std::vector<std::string> rows;
        std::vector<std::string> stored;
    };
    const Case cases[] = {
        {kThisOccurrenceRadio, {"", "Daily standup", "", "", "", "", ""}, {"Daily standup"}},
        {kWholeSeriesRadio, {"", "", "", "", "", "", ""}, {}},
    };
    for (const Case& c : cases) {
        // Two occurrences of one daily series, Monday and Tuesday.
        Place(0, "ANN", "Daily standup");
        Place(1, "ANN", "Daily standup");
        for (int day : {0, 1}) {
            ASSERT_EQ(ReadAppointmentAt(testSlot.positions[day], kLockNoWait), 0);
            AppointmentBuffer.recurrenceId = 41;
            AppointmentBuffer.recurrenceKind = kRecurrenceDaily;
            AppointmentBuffer.seriesFirstDate = PackStoredDate(kMonday);
            AppointmentBuffer.seriesLastDate = PackStoredDate({2025, 3, 11});
            ASSERT_EQ(UpdateAppointment(&AppointmentBuffer), 0);
            UnlockAppointments();
        }
        boxAnswer = IDOK;
        std::vector<std::string> rows;
        bool asked = false;
        ScreenDriver driver({[&](HWND screen) {
                                 SendDlgItemMessage(screen, kSlotList, LB_SETCURSEL, 0);
                                 ScreenDriver::Click(screen, kDeleteButton);
                                 rows = ListRows(screen, kSlotList);
                                 ScreenDriver::Click(screen, IDCANCEL);
                             },
                             [&](HWND screen) {
                                 asked = Checked(screen, kThisOccurrenceRadio);
                                 ScreenDriver::Click(screen, c.choice);
                                 ScreenDriver::Click(screen, IDOK);
                             }});
        RunWeekSlotDialog({});
        EXPECT_TRUE(asked) << c.choice;
        EXPECT_EQ(rows, c.rows) << c.choice;
        EXPECT_EQ(StoredAppointments("ANN"), c.stored) << c.choice;
        // The next case starts from an empty calendar.
        for (int day : {0, 1})
            if (ReadAppointmentAt(testSlot.positions[day], kLockNoWait) == 0) DeleteAppointment(&AppointmentBuffer);
        UnlockAppointments();
    }
}

TEST_F(WeekSlotTest, ACalendarTheUserMayNotChooseIsRefusedInTheOperations) {
    // CAROL lets only MASTER choose her calendar; ANN is logged in.
    CopyTextField(Calendar().userId, sizeof Calendar().userId, "CAROL");
    Place(0, "CAROL", "Carol's review");
    int edited = -1, removed = -1;
    bool editEnabled = true, deleteEnabled = true;
    ScreenDriver driver({[&](HWND screen) {
        editEnabled = Enabled(screen, kEditButton);
        deleteEnabled = Enabled(screen, kDeleteButton);
        HWND list = GetDlgItem(screen, kSlotList);
        int selected = -1;
        SendMessage(list, LB_SETCURSEL, 1);
        edited = EditWeekSlotAppointment(screen, list, &selected);
        SendMessage(list, LB_SETCURSEL, 0);
        removed = DeleteWeekSlotAppointment(screen, list, &selected);
        ScreenDriver::Click(screen, IDCANCEL);
    }});
    RunWeekSlotDialog({});
    EXPECT_EQ(driver.Handled(), 1) << "no appointment screen opened";
    EXPECT_FALSE(editEnabled);
    EXPECT_FALSE(deleteEnabled);
    EXPECT_EQ(edited, 0);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(StoredAppointments("CAROL"), std::vector<std::string>{"Carol's review"});
}

TEST_F(WeekSlotTest, ARowWhoseRecordIsNotTheShownCalendarsOfThatDayStaysEmpty) {
    Place(0, "CAROL", "Carol's review");         // another calendar
    Place(1, "ANN", "Tuesday planning");
    testSlot.positions[2] = testSlot.positions[1];  // another day
    std::vector<std::string> rows;
    int removed = -1;
    ScreenDriver driver({[&](HWND screen) {
        rows = ListRows(screen, kSlotList);
        HWND list = GetDlgItem(screen, kSlotList);
        int selected = -1;
        SendMessage(list, LB_SETCURSEL, 0);
        removed = DeleteWeekSlotAppointment(screen, list, &selected);
        ScreenDriver::Click(screen, IDCANCEL);
    }});
    RunWeekSlotDialog({});
    EXPECT_EQ(rows, (std::vector<std::string>{"", "Tuesday planning", "", "", "", "", ""}));
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(StoredAppointments("CAROL"), std::vector<std::string>{"Carol's review"});
}

}  // namespace
}  // namespace calendar_test
