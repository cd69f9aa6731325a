// The appointment screen, the rules it applies to AppointmentBuffer and the
// command layer's insert of an appointment, on a folder of their own with the
// users ANN (logged in), BOB, who keeps his calendar to himself, and CAROL, who
// lets every user choose hers.

#include "calendar/appointment_buffer.h"
#include "calendar/appointment_dialog.h"
#include "calendar/appointment_seams.h"
#include "calendar/calendar_state.h"
#include "addressbook/windows/history_notes.h"
#include "core/crc16.h"
#include "data/note_records.h"
#include "data/user_file_record.h"
#include "folders/in_out_board.h"
#include "platform/ui/dialog_runtime.h"
#include "tasks/alarm_lead.h"
#include "tasks/tests/task_fixture.h"

#include <QListWidget>

#include <optional>

namespace tasks_test {
namespace {

// These are the control numbers that GetDlgItem and its relatives look up on the screen. Two more
// are written as bare numbers in the tests below: 103 takes the start date and 116 is clicked to
// mark the appointment completed.
constexpr int kStartField = 105;
constexpr int kEndField = 107;
constexpr int kTextField = 113;
constexpr int kIconList = 118;
constexpr int kLinkRadio = 119;
constexpr int kNoLinkRadio = 120;
constexpr int kAcceptedRadio = 127;
// All sixteen low bits are set, so a check for a right within that word passes. A refusal in these
// tests therefore comes from the calendar's scope and not from missing rights.
constexpr int kAllRights = 0xFFFF;

// Setting the text does not stand in for leaving the field. A test that wants the field's check
// calls PvValidateField afterwards or clicks OK.
void Type(HWND screen, int id, const char* text) { SetDlgItemText(screen, id, text); }
bool Checked(HWND screen, int id) { return IsDlgButtonChecked(screen, id) != 0; }
bool Enabled(HWND screen, int id) { return IsWindowEnabled(GetDlgItem(screen, id)); }

// Builds the expected text with the program's own FormatTimeField, so comparisons with a field
// hold whatever time format is in force. Seconds are zero.
std::string TimeText(int hour, int minute) {
    ClockTime time{hour, minute, 0};
    char text[kDateTextSize] = {};
    FormatTimeField(&time, text);
    return text;
}

// The tests share program-wide state: AppointmentBuffer is both the screen's input and its result,
// and UserRecordBuffer holds the logged-in user's settings. A test fills the buffer with
// PrepareNew or PrepareStored, queues its input in a ScreenDriver, calls Run, and then reads the
// buffer back.
class AppointmentTest : public TaskTest {
 protected:
    void SetUp() override {
        TaskTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function. Without this check
        // the files would be opened on a folder that was not set up.
        if (HasFatalFailure()) return;
        // The clock moves a millisecond a read, so that the record ids' time
        // stamps (which wait for the next 64 ms) come.
        SetClockSource([now = kToday]() mutable { return now++; });
        // If this fails, SetUp returns at once and the test body is skipped, but GoogleTest still
        // calls TearDown, which then closes both files regardless.
        ASSERT_EQ(Open(kAppointmentFile), 0);
        ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
        // The second argument is the calendar's scope: 0 keeps it private and 2 opens it to every
        // user. ANN is private too, which does not hinder her in her own calendar.
        InsertTestUser("ANN", 0);
        InsertTestUser("BOB", 0);
        InsertTestUser("CAROL", 2);
        // ANN's own settings: a 30-minute slot, the Calendar page never saved.
        std::memset(&UserRecordBuffer, 0, sizeof UserRecordBuffer);
        // The record was zeroed just before, so the stored slot is 0. The tests rely on that
        // counting as 30 minutes, as in the emptied end that becomes 9:30 after a 9:00 start.
        CopyTextField(UserRecordBuffer.user.name, sizeof UserRecordBuffer.user.name, "ANN");
        GetFrameworkSeams().rightsWord = [](int) { return unsigned{kAllRights}; };
        Calendar().presetTextNumber = 0;
    }
    void TearDown() override {
        // Takes out the seams that the In/Out board test installs, so that they do not reach into
        // a later test.
        SetBoardCalendarSeams({});
        // The files are closed in the reverse order of opening, and before the base class takes
        // down what they stand on.
        CloseDataFile(kUsersFile, Main());
        CloseDataFile(kAppointmentFile, Main());
        TaskTest::TearDown();
    }

    // A new appointment of `owner` in AppointmentBuffer, as the calendar's views
    // prepare one: date, start, no end.
    static void PrepareNew(CalendarDate date, ClockTime start, const char* owner = "ANN") {
        // Must come first, because it initialises the whole record and would wipe fields set
        // before it. The end is left as the initialisation makes it, so that the screen has to
        // supply the default.
        InitAppointmentRecord(&AppointmentBuffer);
        CopyTextField(AppointmentBuffer.owner, sizeof AppointmentBuffer.owner, owner);
        AppointmentBuffer.startDateValue = date;
        AppointmentBuffer.startTimeValue = start;
    }

    // An appointment as read from the file: its end on its day, an alarm moment
    // 30 minutes before the start.
    static void PrepareStored(const char* text, ClockTime start, ClockTime end) {
        // Starts from the new appointment and then fills in what only a saved one has. The date is
        // always 10 March 2025, which the tests on moved dates count on.
        PrepareNew({2025, 3, 10}, start);
        AppointmentBuffer.endDateValue = AppointmentBuffer.startDateValue;
        AppointmentBuffer.endTimeValue = end;
        AppointmentBuffer.alarmDateValue = AppointmentBuffer.startDateValue;
        AppointmentBuffer.alarmTimeValue = start;
        // Date and time go in together so that the subtraction can cross midnight. A 9:00 start
        // gives an alarm at 8:30 the same day, while a start at 0:10 would give 23:40 the day
        // before.
        SubtractMinutes(&AppointmentBuffer.alarmDateValue, &AppointmentBuffer.alarmTimeValue, 30);
        CopyTextField(AppointmentBuffer.text, sizeof AppointmentBuffer.text, text);
        // Differs from the status 2 that a new appointment is offered, so the two kinds can be
        // told apart.
        AppointmentBuffer.timeStatus = 1;
    }

    // Returns 1 when the screen ended with OK and 0 when it was cancelled, kept open or refused.
    // The user id names the calendar being shown, which need not be the owner in
    // AppointmentBuffer.
    static int Run(int entryType = kAppointmentEntryNew, const char* userId = "ANN",
                   RecurrencePattern* pattern = nullptr) {
        RecurrencePattern ignored;
        // The screen is always given a pattern to write to. Tests that do not care about the
        // series get a local one that is thrown away.
        return RunAppointmentDialog({}, 0, 0, entryType, pattern ? pattern : &ignored, userId, 0, 0);
    }

    // Reads the whole file in the order of key 0, which is not the order of insertion. A caller
    // looking for a new record must search for it and not take the last one. Any status other than
    // 0 ends the walk, the end of the file included.
    std::vector<AppointmentRecord> StoredAppointments() {
        std::vector<AppointmentRecord> stored;
        AppointmentRecord record{};
        char key[256] = {};
        uint32_t length = kAppointmentRecordSize;
        for (int status = GetRecord(rm::kGetFirst, kAppointmentFile, &record, &length, key, 0, kNoLock, Main());
             status == 0; status = GetRecord(rm::kGetNext, kAppointmentFile, &record, &length, key, 0, kNoLock, Main())) {
            stored.push_back(record);
            // The length is passed by address and may come back changed, so it is set to the full
            // buffer size again before the next read.
            length = kAppointmentRecordSize;
        }
        return stored;
    }

    // The history notes on the entry, by their texts.
    std::vector<std::string> EntryNotes(const char* entryId) {
        std::vector<std::string> texts;
        // A note file that cannot be opened gives an empty list, which a caller sees as no notes.
        // The file is opened here and closed again below, since the fixture does not hold it open.
        if (Open(kNoteFile) != 0) return texts;
        auto note = std::make_unique<NoteRecord>();
        char key[256] = {};
        uint32_t length = kNoteRecordSize;
        for (int status = GetVariableRecord(rm::kGetFirst, kNoteFile, note.get(), &length, key, 0, kNoLock, Main());
             status == 0;
             status = GetVariableRecord(rm::kGetNext, kNoteFile, note.get(), &length, key, 0, kNoLock, Main())) {
            // Only the identification part of the entry key is compared, so notes of different
            // entries sharing an identification would be mixed.
            if (std::strcmp(note->entry.IDentification, entryId) == 0) texts.emplace_back(note->text);
            // Notes vary in length, so a short one could leave too small a size for the next read
            // if this were not reset.
            length = kNoteRecordSize;
        }
        CloseDataFile(kNoteFile, Main());
        return texts;
    }
};

// 15 minutes after 10:50 is 11:05, across the hour. 23:45 plus 30 would be 0:15 the next day, and
// 23:30 plus 30 is exactly midnight, so both are held at 23:59. A slot of 7 is not accepted and 30
// minutes is used, giving 8:30.
TEST(AppointmentRules, DefaultEndIsOneSlotAfterTheStartOnTheSameDay) {
    struct Case {
        int slot;
        ClockTime start;
        ClockTime end;
    } cases[] = {
        {30, {9, 0, 0}, {9, 30, 0}},   {15, {10, 50, 0}, {11, 5, 0}}, {30, {23, 45, 0}, {23, 59, 0}},
        {30, {23, 30, 0}, {23, 59, 0}}, {60, {22, 59, 30}, {23, 59, 0}}, {7, {8, 0, 0}, {8, 30, 0}},
    };
    // This test runs without the fixture, so it has to save and restore the user record itself.
    const UserFileRecord kept = UserRecordBuffer;
    for (const Case& c : cases) {
        // The setting lies at byte 1066 of the record, and the array of two-byte words begins at
        // 1028, which makes this element 19.
        UserRecordBuffer.user.words1028[(1066 - 1028) / 2] = static_cast<int16_t>(c.slot);
        // Clears the end left by the previous case, so that a call that sets nothing cannot pass
        // on an old value.
        AppointmentBuffer = AppointmentRecord{};
        AppointmentBuffer.startTimeValue = c.start;
        SetDefaultAppointmentEnd();
        EXPECT_EQ(AppointmentBuffer.endTimeValue.hour, c.end.hour) << c.slot << " after " << c.start.hour;
        EXPECT_EQ(AppointmentBuffer.endTimeValue.minute, c.end.minute) << c.slot << " after " << c.start.hour;
    }
    UserRecordBuffer = kept;
}

// Fault guarded: a change whose checksum equals the old one's passed for a mere
// answer, so the caller did not rewrite the series.
TEST(AppointmentRules, OnlyTheAnswerChangedComparesTheWholeRecord) {
    AppointmentRecord opened{};
    CopyTextField(opened.text, sizeof opened.text, "Review with the board");
    opened.startDateValue = {2025, 3, 10};
    opened.shareGroup = 5;
    AppointmentRecord answered = opened;
    // The answer is the one field that may differ. Every record below is derived from this one, so
    // each also has the changed answer, and a false result must come from the other difference.
    answered.response = 1;
    EXPECT_TRUE(OnlyResponseChanged(opened, answered));
    // Identical records give false as well: the function reports that an answer was changed, not
    // merely that nothing else was.
    EXPECT_FALSE(OnlyResponseChanged(opened, opened)) << "no answer given";
    AppointmentRecord moved = answered;
    moved.startTimeValue.hour = 11;
    EXPECT_FALSE(OnlyResponseChanged(opened, moved));
    AppointmentRecord tail = answered;
    // The text is 21 characters long, so byte 100 lies well past its terminator. The text must
    // therefore be compared as a string and not as a full array.
    tail.text[100] = 'y';  // behind the text's end
    EXPECT_TRUE(OnlyResponseChanged(opened, tail)) << "bytes behind the text's end carry nothing";

    // Another text with the same checksum over the compared bytes.
    auto sum = [](AppointmentRecord record) {
        // The record is passed by value, so clearing the answer leaves the caller's copy alone.
        // With the answer cleared and the sum starting at startDate, two records that differ only
        // in the answer have equal sums.
        record.response = 0;
        return ComputeCrc16(sizeof record - offsetof(AppointmentRecord, startDate),
                            reinterpret_cast<const char*>(&record) + offsetof(AppointmentRecord, startDate));
    };
    const uint16_t wanted = sum(opened);
    std::optional<AppointmentRecord> twin;
    const size_t end = std::strlen(opened.text);
    // Four letters give 26 to the fourth power, or 456,976, texts against 65,536 possible
    // checksums, so about seven matches can be expected. Each loop also tests twin, so the search
    // stops at the first one.
    for (int a = 'a'; a <= 'z' && !twin; ++a)
        for (int b = 'a'; b <= 'z' && !twin; ++b)
            for (int c = 'a'; c <= 'z' && !twin; ++c)
                for (int d = 'a'; d <= 'z' && !twin; ++d) {
                    AppointmentRecord candidate = answered;
                    // The first letter replaces the terminator. The record was zeroed when
                    // created, so the byte after the fourth letter still ends the text.
                    candidate.text[end] = static_cast<char>(a);
                    candidate.text[end + 1] = static_cast<char>(b);
                    candidate.text[end + 2] = static_cast<char>(c);
                    candidate.text[end + 3] = static_cast<char>(d);
                    if (sum(candidate) == wanted) twin = candidate;
                }
    // Stops the test here if the search found nothing, since the next line reads the value.
    ASSERT_TRUE(twin.has_value());
    EXPECT_FALSE(OnlyResponseChanged(opened, *twin)) << twin->text;
}

// The appointment runs from 9:00 to 10:00. Moving the start to 11:00 pulls the end along to 11:00,
// a length of zero, whereas an end moved to 12:15 leaves the start alone. Clearing the end gives
// the start plus one slot, 9:30.
TEST_F(AppointmentTest, AStartAfterTheEndMovesTheEnd) {
    struct Case {
        const char* name;
        int field;
        const char* typed;
        ClockTime start;
        ClockTime end;
    } cases[] = {
        {"a later start", kStartField, "11:00", {11, 0, 0}, {11, 0, 0}},
        {"a later end stays", kEndField, "12:15", {9, 0, 0}, {12, 15, 0}},
        {"an emptied end is one slot", kEndField, "", {9, 0, 0}, {9, 30, 0}},
    };
    for (const Case& c : cases) {
        PrepareStored("Dentist", {9, 0, 0}, {10, 0, 0});
        std::string endShown;
        // The lambda runs inside Run, while the screen is open. What it stores in the locals can
        // therefore be read only after Run has returned.
        ScreenDriver driver({[&](HWND screen) {
            Type(screen, c.field, c.typed);
            PvValidateField(PvGetScreen(screen), c.field);
            endShown = GetDlgItemText(screen, kEndField);
            ScreenDriver::Click(screen, IDOK);
        }});
        EXPECT_EQ(Run(kAppointmentEntryEdit), 1) << c.name;
        // The end field must follow the start on the screen as soon as the start is checked,
        // before OK. The other cases are judged by the buffer alone.
        if (c.field == kStartField) {
            EXPECT_EQ(endShown, TimeText(c.end.hour, c.end.minute)) << c.name;
        }
        EXPECT_EQ(AppointmentBuffer.startTimeValue.hour, c.start.hour) << c.name;
        EXPECT_EQ(AppointmentBuffer.endTimeValue.hour, c.end.hour) << c.name;
        EXPECT_EQ(AppointmentBuffer.endTimeValue.minute, c.end.minute) << c.name;
    }
}

// An end typed before the start was taken as the start without a word, and the
// appointment saved with no length.
// OK checks the start before the end, and the unchanged start took the end along;
// the start's check must not hold the focus either when the user goes to the end
// to mend it.
TEST_F(AppointmentTest, AnEndBeforeTheStartIsRefusedAndStaysToBeMended) {
    for (const bool okAtOnce : {false, true}) {
        SCOPED_TRACE(okAtOnce ? "OK at once" : "the end checked on its own");
        // Exactly one box is expected per pass, so the one from the previous pass has to go.
        boxes.clear();
        PrepareStored("Dentist", {9, 0, 0}, {10, 0, 0});
        int validated = 0;
        // Starts at a value that the final check rejects, so the test fails if the lambda never
        // gets this far.
        int startChecked = -1;
        std::string endShown;
        ScreenDriver driver({[&](HWND screen) {
            Type(screen, kEndField, "8:00");
            // This OK must be refused and leave the screen open, because the lines after it go on
            // working with the same screen.
            if (okAtOnce) ScreenDriver::Click(screen, IDOK);
            else validated = PvValidateField(PvGetScreen(screen), kEndField);
            endShown = GetDlgItemText(screen, kEndField);
            // Checked while the end still reads 8:00. The result must be 0, meaning that the start
            // field lets the focus go, unlike the -1 by which the end field refuses.
            startChecked = PvValidateField(PvGetScreen(screen), kStartField);
            Type(screen, kEndField, "9:30");
            ScreenDriver::Click(screen, IDOK);
        }});
        EXPECT_EQ(Run(kAppointmentEntryEdit), 1);
        if (!okAtOnce) EXPECT_EQ(validated, -1);
        // The wrong end stays as typed and is not replaced by 9:00, so the user can correct it.
        EXPECT_EQ(endShown, "8:00");
        EXPECT_EQ(startChecked, 0);
        // One box in all: neither the start's check nor the last OK, with the end at 9:30, may
        // bring up another.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "An appointment cannot end before it starts. Type an end time after the start time.");
        EXPECT_EQ(AppointmentBuffer.endTimeValue.hour, 9);
        EXPECT_EQ(AppointmentBuffer.endTimeValue.minute, 30);
    }
}

TEST_F(AppointmentTest, ANewAppointmentLateInTheDayEndsAtMidnightLess1Minute) {
    PrepareNew({2025, 3, 10}, {23, 45, 0});
    std::string endShown;
    std::string title;
    ScreenDriver driver({[&](HWND screen) {
        // Read before anything is typed, so this is the default that the screen itself filled in:
        // 23:45 plus 30 minutes, held at 23:59.
        endShown = GetDlgItemText(screen, kEndField);
        title = GetWindowText(screen);
        Type(screen, kTextField, "Night shift");
        ScreenDriver::Click(screen, IDOK);
    }});
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(endShown, TimeText(23, 59));
    EXPECT_EQ(title, GetText(1655));
    EXPECT_EQ(AppointmentBuffer.endTimeValue.hour, 23);
    EXPECT_EQ(AppointmentBuffer.endTimeValue.minute, 59);
    EXPECT_EQ(AppointmentBuffer.timeStatus, 2) << "a new appointment offers the second status";
    EXPECT_EQ(AppointmentBuffer.alarmFlag, 1) << "alarms for new appointments count as on until the page is saved";
}

// A link can be chosen only if the entry exists in the address book, not merely because the
// appointment carries a key. GONE is never inserted, so both radios are disabled and OK empties
// the key.
TEST_F(AppointmentTest, TheLinkFollowsTheEntryThereIs) {
    InsertTestEntry("ACME", 0, "Acme Ltd");
    struct Case {
        const char* name;
        const char* entry;
        int entryType;
        std::vector<int> chosen;
        bool linkEnabled;
        bool linkedAtStart;
        const char* linkedAfter;
    } cases[] = {
        {"no entry: not linked, no choice", "", kAppointmentEntryNew, {}, false, false, ""},
        {"an entry given for a new appointment", "ACME", kAppointmentEntryForEntry, {}, true, true, "ACME"},
        {"the link declined", "ACME", kAppointmentEntryForEntry, {kNoLinkRadio}, true, true, ""},
        {"a linked appointment stays linked", "ACME", kAppointmentEntryEdit, {}, true, true, "ACME"},
        // Regression: the radios were two groups, so both stayed checked.
        {"the link declined, then taken", "ACME", kAppointmentEntryEdit, {kNoLinkRadio, kLinkRadio}, true, true,
         "ACME"},
        {"an entry that is gone", "GONE", kAppointmentEntryForEntry, {}, false, false, ""},
    };
    for (const Case& c : cases) {
        PrepareNew({2025, 3, 10}, {9, 0, 0});
        AppointmentBuffer.entry = MakeEntryKey(c.entry, 0);
        bool linkEnabled = true;
        bool noLinkEnabled = true;
        bool linkedAtStart = false;
        bool noLinkAtStart = false;
        std::string caption;
        ScreenDriver driver({[&](HWND screen) {
            linkEnabled = Enabled(screen, kLinkRadio);
            noLinkEnabled = Enabled(screen, kNoLinkRadio);
            linkedAtStart = Checked(screen, kLinkRadio);
            noLinkAtStart = Checked(screen, kNoLinkRadio);
            caption = GetDlgItemText(screen, kLinkRadio);
            // Clicks follow the order of the list. Declining and then accepting must bring ACME
            // back, so the screen may not lose the entry when the link is declined.
            for (int radio : c.chosen) ScreenDriver::Click(screen, radio);
            Type(screen, kTextField, "Visit");
            ScreenDriver::Click(screen, IDOK);
        }});
        EXPECT_EQ(Run(c.entryType), 1) << c.name;
        EXPECT_EQ(linkEnabled, c.linkEnabled) << c.name;
        EXPECT_EQ(noLinkEnabled, c.linkEnabled) << c.name;
        EXPECT_EQ(linkedAtStart, c.linkedAtStart) << c.name;
        // Together with the check above, this proves that exactly one of the two radios is checked
        // on opening.
        EXPECT_EQ(noLinkAtStart, !c.linkedAtStart) << c.name;
        EXPECT_STREQ(AppointmentBuffer.entry.IDentification, c.linkedAfter) << c.name;
        if (c.linkedAtStart) {
            EXPECT_NE(caption.find("Acme Ltd"), std::string::npos) << c.name;
        }
    }
}

// A double click has to go through the same checks as OK. With no text it is refused with one
// message, and the screen stays open.
TEST_F(AppointmentTest, ADoubleClickOnAnIconAcceptsLikeOk) {
    struct Case {
        const char* name;
        const char* text;
        int result;
        size_t boxes;
    } cases[] = {
        {"with a text the screen ends with OK", "Lunch", 1, 0},
        {"without one it stays, as OK would", "", 0, 1},
    };
    for (const Case& c : cases) {
        boxes.clear();
        PrepareNew({2025, 3, 10}, {12, 0, 0});
        bool stayed = false;
        ScreenDriver driver({[&](HWND screen) {
            Type(screen, kTextField, c.text);
            auto* icons = qobject_cast<QListWidget*>(GetDlgItem(screen, kIconList).widget());
            ASSERT_NE(icons, nullptr);
            // Emitting the signal by hand does not select the item as a real double click would,
            // so the row is made current first. Row 3 is then expected as the activity icon.
            icons->setCurrentRow(3);
            emit icons->itemDoubleClicked(icons->item(3));
            // Lets any queued closing of the screen take place before its visibility is read.
            QCoreApplication::processEvents();
            stayed = IsWindowVisible(screen);
        }});
        EXPECT_EQ(Run(), c.result) << c.name;
        EXPECT_EQ(stayed, c.result == 0) << c.name;
        EXPECT_EQ(boxes.size(), c.boxes) << c.name;
        if (c.result == 1) {
            EXPECT_EQ(AppointmentBuffer.activityIcon, 3) << c.name;
        }
    }
    ASSERT_FALSE(boxes.empty());
    // The case without a text runs last and the list is cleared before each case, so this is its
    // refusal message.
    EXPECT_EQ(boxes.back(), GetText(952));
}

TEST_F(AppointmentTest, CancelLeavesTheAppointmentAsItWas) {
    PrepareStored("Dentist", {9, 0, 0}, {10, 0, 0});
    const AppointmentRecord before = AppointmentBuffer;
    ScreenDriver driver({[](HWND screen) {
        Type(screen, kTextField, "typed, then cancelled");
        Type(screen, kStartField, "14:00");
        ScreenDriver::Click(screen, IDCANCEL);
    }});
    EXPECT_EQ(Run(kAppointmentEntryEdit), 0);
    // Compares the record byte for byte, so the typed text and start, and anything the screen
    // derived from them, must leave no trace.
    EXPECT_EQ(std::memcmp(&AppointmentBuffer, &before, sizeof before), 0);
}

// A user without the scope cannot change another user's calendar, however the
// screen was reached.
TEST_F(AppointmentTest, AnotherUsersCalendarIsRefusedUnlessHisScopeAllowsIt) {
    struct Case {
        const char* name;
        const char* calendar;
        const char* owner;
        bool opens;
    } cases[] = {
        {"one's own calendar", "ANN", "ANN", true},
        {"a calendar kept private", "BOB", "BOB", false},
        {"a calendar open to every user", "CAROL", "CAROL", true},
        {"a private user's appointment in one's own calendar", "ANN", "BOB", false},
    };
    for (const Case& c : cases) {
        boxes.clear();
        PrepareStored("Dentist", {9, 0, 0}, {10, 0, 0});
        CopyTextField(AppointmentBuffer.owner, sizeof AppointmentBuffer.owner, c.owner);
        const AppointmentRecord before = AppointmentBuffer;
        ScreenDriver driver({[](HWND screen) {
            Type(screen, kTextField, "Changed");
            ScreenDriver::Click(screen, IDOK);
        }});
        EXPECT_EQ(Run(kAppointmentEntryEdit, c.calendar), c.opens ? 1 : 0) << c.name;
        // Gives a screen that was opened by mistake the chance to be handled, so that the count
        // below would show it.
        QCoreApplication::processEvents();
        // A count of 0 shows that the refusal came before the screen opened, not that it was
        // opened and then closed.
        EXPECT_EQ(driver.Handled(), c.opens ? 1 : 0) << c.name;
        if (c.opens) continue;
        EXPECT_EQ(std::memcmp(&AppointmentBuffer, &before, sizeof before), 0) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_NE(boxes[0].find("BOB"), std::string::npos) << "names whose calendar it is: " << c.name;
    }
}

// The board passes its own record and not AppointmentBuffer, and expects IDOK or IDCANCEL in place
// of 1 or 0. The seam must carry the record in and out and leave the program's buffer alone.
TEST_F(AppointmentTest, TheInOutBoardOpensAppointmentsThroughTheSameRule) {
    InstallAppointmentSeams();
    const BoardCalendarSeams& seams = GetBoardCalendarSeams();
    ASSERT_NE(seams.runAppointmentDialog, nullptr);
    struct Case {
        const char* owner;
        int result;
        const char* text;
    } cases[] = {{"CAROL", IDOK, "Changed on the board"}, {"BOB", IDCANCEL, "Dentist"}};
    for (const Case& c : cases) {
        PrepareStored("Dentist", {9, 0, 0}, {10, 0, 0});
        AppointmentRecord record = AppointmentBuffer;
        CopyTextField(record.owner, sizeof record.owner, c.owner);
        // Emptied after the copy was taken, so that anything the screen leaves behind in the
        // buffer shows up in the last check.
        AppointmentBuffer = AppointmentRecord{};
        ScreenDriver driver({[](HWND screen) {
            Type(screen, kTextField, "Changed on the board");
            ScreenDriver::Click(screen, IDOK);
        }});
        EXPECT_EQ(seams.runAppointmentDialog({}, c.owner, &record), c.result) << c.owner;
        EXPECT_STREQ(record.text, c.text) << c.owner;
        EXPECT_EQ(AppointmentBuffer.text[0], '\0') << "the program's buffer is left as it was";
    }
}

// A pattern kind of -1 tells the caller that there is no series to write. If the text changes
// along with the answer, the kind comes back as the appointment's own 3 and the series is
// rewritten.
TEST_F(AppointmentTest, ChangingOnlyTheAnswerWritesNoSeries) {
    struct Case {
        const char* name;
        const char* newText;
        int16_t kind;
    } cases[] = {
        {"only the answer", nullptr, -1},
        {"the answer and the text", "Board review, room 2", 3},
    };
    for (const Case& c : cases) {
        PrepareStored("Board review", {9, 0, 0}, {10, 0, 0});
        AppointmentBuffer.shareGroup = 5;
        AppointmentBuffer.recurrenceId = 44;
        AppointmentBuffer.recurrenceKind = 3;
        bool answerEnabled = false;
        ScreenDriver driver({[&](HWND screen) {
            answerEnabled = Enabled(screen, kAcceptedRadio);
            ScreenDriver::Click(screen, kAcceptedRadio);
            if (c.newText) Type(screen, kTextField, c.newText);
            ScreenDriver::Click(screen, IDOK);
        }});
        // Declared anew for each case, so a kind from the previous case cannot pass for this one's
        // result.
        RecurrencePattern pattern;
        EXPECT_EQ(Run(kAppointmentEntryEdit, "ANN", &pattern), 1) << c.name;
        EXPECT_TRUE(answerEnabled) << c.name;
        EXPECT_EQ(AppointmentBuffer.response, 1) << c.name;
        EXPECT_EQ(pattern.kind, c.kind) << c.name;
    }
}

// The occurrence on 10 March is moved to the 11th, which takes it out of its series. Answering No
// keeps the screen open and series 44 in place. Answering Yes clears the series id, and the kind
// of -1 means that no series is written.
TEST_F(AppointmentTest, MovingAnOccurrenceToAnotherDayAsksFirst) {
    struct Case {
        const char* name;
        int answer;
        int result;
        int16_t recurrenceId;
    } cases[] = {
        {"No keeps the screen", IDNO, 0, 44},
        {"Yes leaves the series", IDYES, 1, 0},
    };
    for (const Case& c : cases) {
        boxes.clear();
        boxAnswer = c.answer;
        PrepareStored("Weekly meeting", {9, 0, 0}, {10, 0, 0});
        AppointmentBuffer.recurrenceId = 44;
        AppointmentBuffer.recurrenceKind = 1;
        AppointmentBuffer.seriesFirstDate = PackStoredDate({2025, 3, 3});
        bool stayed = false;
        ScreenDriver driver({[&](HWND screen) {
            Type(screen, 103, "11.03.2025");
            ScreenDriver::Click(screen, IDOK);
            stayed = IsWindowVisible(screen);
        }});
        // The typed date is read only inside Run, so setting the order here is early enough. It
        // makes 11.03 the 11th of March and not the 3rd of November, and is undone right after
        // Run.
        SetDateOrderOverride(1);  // day, month, year
        RecurrencePattern pattern;
        EXPECT_EQ(Run(kAppointmentEntryEdit, "ANN", &pattern), c.result) << c.name;
        SetDateOrderOverride(-1);
        EXPECT_EQ(stayed, c.result == 0) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0], GetText(5942)) << c.name;
        EXPECT_EQ(AppointmentBuffer.recurrenceId, c.recurrenceId) << c.name;
        if (c.result == 1) {
            EXPECT_EQ(pattern.kind, -1) << c.name;
            EXPECT_EQ(AppointmentBuffer.startDateValue.day, 11) << c.name;
        }
    }
}

TEST_F(AppointmentTest, ANewLinkedAppointmentCompletedAtOnceLeavesTwoHistoryNotes) {
    InsertTestEntry("ACME", 0, "Acme Ltd");
    SetHistorySettingSource([](int) { return 1; });  // the entry's notes
    PrepareNew({2025, 3, 10}, {9, 0, 0});
    AppointmentBuffer.entry = MakeEntryKey("ACME", 0);
    ScreenDriver driver({[](HWND screen) {
        Type(screen, kTextField, "Signed the contract");
        ScreenDriver::Click(screen, 116);  // completed
        ScreenDriver::Click(screen, IDOK);
    }});
    EXPECT_EQ(Run(kAppointmentEntryForEntry), 1);
    // The source is needed only while the screen saves, so it is removed before the checks, where
    // a failed assertion could end the test early.
    SetHistorySettingSource({});
    EXPECT_EQ(AppointmentBuffer.completed, 1);
    EXPECT_EQ(AppointmentBuffer.alarmFlag, 0) << "a completed appointment alarms no more";
    const auto notes = EntryNotes("ACME");
    // A single OK has to write both notes, although the appointment was new and completed in the
    // same step, and each must carry its text.
    ASSERT_EQ(notes.size(), 2u);
    for (const std::string& note : notes) EXPECT_NE(note.find("Signed the contract"), std::string::npos);
}

// The arguments go by position: date, start, end, alarm, lead in minutes, text and code come
// first, and a tenth of 0 declines the link. A missing argument is either nullopt or left off the
// end. The code abcd is cut to three characters and put in capitals. Unlike the screen, the
// command quietly turns an end before the start into the start.
TEST_F(AppointmentTest, InsertAppointmentCommandArguments) {
    InsertTestEntry("ACME", 0, "Acme Ltd");
    // ANN's default lead: 2 hours.
    UserRecordBuffer.user.words1028[(1048 - 1028) / 2] = 2;
    // The lead is kept as a number and a unit in separate words, elements 10 and 5 of their
    // arrays. With 2 and hours, a 9:00 start without a given lead alarms at 7:00.
    UserRecordBuffer.user.words1090[(1100 - 1090) / 2] = kLeadHours;
    const int folderWasOpen = FolderIsOpen;
    FolderIsOpen = 1;
    using Args = std::vector<std::optional<std::string>>;
    struct Case {
        const char* name;
        Args arguments;
        int status;
        ClockTime end;
        ClockTime alarm;
        const char* code;
        bool linked;
    } cases[] = {
        {"no date", {std::nullopt, "9:00", "10:00", "1", "15", "t"}, kAppointmentCommandBadDate, {}, {}, "", false},
        {"a bad date", {"31.02.x", "9:00", "10:00", "1", "15", "t"}, kAppointmentCommandBadDate, {}, {}, "", false},
        {"no start", {"10.03.2025", "", "10:00", "1", "15", "t"}, kAppointmentCommandBadStart, {}, {}, "", false},
        {"a bad start", {"10.03.2025", "25:00", "", "1", "15", "t"}, kAppointmentCommandBadStart, {}, {}, "", false},
        {"an empty text", {"10.03.2025", "9:00", "10:00", "1", "15", ""}, kAppointmentCommandEmptyText, {}, {}, "",
         false},
        {"no text", {"10.03.2025", "9:00", "10:00", "1", "15"}, kAppointmentCommandEmptyText, {}, {}, "", false},
        {"a lead of 15 minutes", {"10.03.2025", "9:00", "10:00", "1", "15", "Call", "abcd", "0", "2"}, 0,
         {10, 0, 0}, {8, 45, 0}, "ABC", true},
        {"no lead: the user's two hours", {"10.03.2025", "9:00", "10:00", "1", std::nullopt, "Visit"}, 0,
         {10, 0, 0}, {7, 0, 0}, "", true},
        {"an end before the start is the start",
         {"10.03.2025", "9:00", "8:00", "0", "0", "Early", "", "0", "0", "0"}, 0, {9, 0, 0}, {9, 0, 0}, "", false},
        {"a lead beyond 22 days is 22 days", {"30.03.2025", "9:00", "", "1", "99999", "Far"}, 0, {9, 30, 0},
         {9, 0, 0}, "", true},
    };
    SetDateOrderOverride(1);  // day, month, year
    for (const Case& c : cases) {
        AppointmentCommandArguments command;
        command.arguments = c.arguments;
        // Every case offers the same entry, so whether the record is linked depends on the
        // arguments alone.
        command.entryId = "ACME";
        command.entryName = "Acme Ltd";
        // Records from earlier cases stay in the file, so each case measures growth and not a
        // fixed count. A refused command must add nothing.
        const size_t before = StoredAppointments().size();
        EXPECT_EQ(SaveAppointmentFromScreen(command), c.status) << c.name;
        const auto stored = StoredAppointments();
        if (c.status != 0) {
            EXPECT_EQ(stored.size(), before) << c.name;
            continue;
        }
        ASSERT_EQ(stored.size(), before + 1) << c.name;
        const AppointmentRecord* added = nullptr;
        // The new record can stand anywhere in key order, so it is found by its text. This works
        // because each accepted case uses a different text.
        for (const AppointmentRecord& a : stored)
            if (std::string(a.text) == std::string(*c.arguments[5])) added = &a;
        ASSERT_NE(added, nullptr) << c.name;
        EXPECT_STREQ(added->owner, "ANN") << c.name;
        EXPECT_EQ(added->endTimeValue.hour, c.end.hour) << c.name;
        EXPECT_EQ(added->endTimeValue.minute, c.end.minute) << c.name;
        EXPECT_EQ(added->alarmTimeValue.hour, c.alarm.hour) << c.name;
        EXPECT_EQ(added->alarmTimeValue.minute, c.alarm.minute) << c.name;
        EXPECT_STREQ(added->code, c.code) << c.name;
        EXPECT_EQ(added->entry.IDentification[0] != '\0', c.linked) << c.name;
    }
    // 22 days before 30 March, 9:00.
    const auto stored = StoredAppointments();
    // The table holds only times, and 9:00 would also fit an alarm on the day itself. The date
    // shows that 99999 minutes, over 69 days, was really cut to 22.
    for (const AppointmentRecord& a : stored) {
        if (std::string(a.text) == "Far") {
            EXPECT_EQ(a.alarmDateValue.day, 8);
        }
    }
    SetDateOrderOverride(-1);
    FolderIsOpen = folderWasOpen;
}

}  // namespace
}  // namespace tasks_test
