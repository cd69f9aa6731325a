// The criteria dialogs of the searches by date driven offscreen: the starting
// choices, the all-dates box, the check of the range on OK, the end time of the
// last-change range and the web-shop marker texts.

#include "addressbook/search/date_criteria_dialogs.h"
#include "core/date_time.h"
#include "core/fields/date_text.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "framework/item_list.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The Ask functions run a modal dialog and return only when it closes, so a test first queues its
// actions with WhenShown and then makes the call. Answers seen inside the dialog go into locals of
// the test and are checked once the call is back.
class DateCriteriaDialogsTest : public ::testing::Test {
 protected:
    void SetUp() override
    {
        // The text store is closed before the program folder changes, so that the OpenTextStore
        // below opens it for the new folder and not for one set earlier.
        CloseTextStore();
        SetProgramFolder(CRV_PROGRAM_DIR);
        // The sink answers a message box with OK and keeps its text. Without it a refusal would
        // wait for a user in the middle of a test.
        previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
        // On failure this leaves SetUp at once, and TearDown still runs. That is why
        // previousModule_ starts as null and previousSink_ is stored before this line.
        ASSERT_EQ(OpenTextStore(), 0);
        previousModule_ = SetDialogResourceModule(GetResourceModule());
        SetTimeTextParser(&ParseTimeText);
        ResetItemList();
    }
    void TearDown() override
    {
        // What SetUp replaced is put back here, the message box sink last. These settings are
        // process-wide and would otherwise reach the tests that follow.
        SetTimeTextParser(nullptr);
        SetDialogResourceModule(previousModule_);
        CloseTextStore();
        SetProgramFolder(nullptr);
        SetMessageBoxAnswerSink(previousSink_);
    }

    // Runs `drive` on the dialog once it shows; a dialog still open afterwards is
    // cancelled, so that a refused OK ends the run with 0.
    void WhenShown(std::function<void(HWND)> drive)
    {
        // The timer fires inside the event loop of the modal dialog, so WhenShown has to come
        // before the Ask call. `drive` is copied because WhenShown has returned by then. The
        // locals it refers to are still alive, since the Ask call has not returned.
        QTimer::singleShot(0, [drive] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            ShowActive(dialog);
            drive(HWND(dialog));
            // The queue runs before the check below, so that a close started by the click on OK
            // can take effect first. The pointer is then only compared, not followed, unless the
            // dialog is still the active one.
            RunQueue(2);
            if (QApplication::activeModalWidget() == dialog) Click(HWND(dialog), IDCANCEL);
        });
    }
    // Gives null when the control is not a button, which Click turns into a failure that names the
    // id.
    static QAbstractButton* Button(HWND dialog, int id)
    {
        return qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id).widget());
    }
    // A failed assertion here leaves Click alone; the actions that follow it in the test's lambda
    // still run.
    static void Click(HWND dialog, int id)
    {
        QAbstractButton* button = Button(dialog, id);
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    // Replaces the whole text of the field, so an empty string clears it. The last-change tests
    // use this to leave a time out.
    static void Type(HWND dialog, int id, const std::string& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, id).widget());
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(QString::fromLatin1(text.c_str()));
    }
    static bool Enabled(HWND dialog, int id) { return GetDlgItem(dialog, id).widget()->isEnabled(); }
    // Dates are written by the program's own formatter with the full year, so the tests hold no
    // fixed date format of their own.
    static std::string Date(CalendarDate date)
    {
        char text[kDateTextSize] = {};
        FormatDate(date, text, kDateKeepFullYear);
        return text;
    }
    // The time is formatted by the program as well and read back by the ParseTimeText parser that
    // SetUp installs.
    static std::string Time(int hour, int minute)
    {
        char text[32] = {};
        FormatTimeText(text, hour, minute, 0, 0);
        return text;
    }
    // A text missing from the store becomes an empty string here, since a std::string must not be
    // built from null.
    std::string Refusal() const
    {
        const char* text = GetText(kRangeStartAfterEnd);
        return text ? text : "";
    }

    // The texts of the message boxes in the order they came up. A test that opens several dialogs
    // clears the list before each.
    std::vector<std::string> boxes;

 private:
    MessageBoxAnswerSink previousSink_;
    const ResourceModule* previousModule_ = nullptr;
};

TEST_F(DateCriteriaDialogsTest, TheNotesDialogStartsOnAnyTypeAndAllDatesLeavesTheDatesOut)
{
    NoteSearchCriteria criteria;
    // A type set before the call, so that kNoteTypeAny after OK must have been written by the
    // dialog and not left over from here.
    criteria.noteType = 113;
    bool anyChecked = false, datesOff = false;
    WhenShown([&](HWND dialog) {
        anyChecked = Button(dialog, kNotesAnyTypeRadio)->isChecked();
        Type(dialog, kNotesTextField, "prices");
        // A reversed range does not count once every date is asked for.
        Type(dialog, kNotesFromField, Date({2016, 5, 1}));
        Type(dialog, kNotesToField, Date({2016, 1, 1}));
        Click(dialog, kNotesAllDatesBox);
        // Read after the click on the all-dates box and before OK, while the fields still exist.
        datesOff = !Enabled(dialog, kNotesFromField) && !Enabled(dialog, kNotesToField);
        Click(dialog, IDOK);
    });
    ASSERT_EQ(AskNotesCriteria(HWND(), criteria), 1);
    EXPECT_TRUE(anyChecked);
    EXPECT_TRUE(datesOff);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(criteria.allDates, 1);
    EXPECT_EQ(criteria.noteType, kNoteTypeAny);
    EXPECT_STREQ(criteria.text, "prices");
}

TEST_F(DateCriteriaDialogsTest, ARangeThatStartsAfterItEndsIsRefusedAndTheDialogStays)
{
    const CalendarDate early{2016, 3, 1}, late{2016, 3, 9};
    // The times are typed for the last-change dialog alone; the other cases leave them empty.
    struct Case {
        const char* name;
        int dialog;
        CalendarDate from, to;
        std::string fromTime, toTime;
        bool accepted;
    };
    // The last-change cases use one day for both ends, so that the times decide. From 15:00 to
    // 10:00 is refused and from 10:00 to 15:00 is accepted. From 23:00 to an empty end is accepted
    // as well, because an empty end time stands for 23:59:59, as the next test shows.
    const Case cases[] = {
        {"notes in order", kNotesCriteriaDialog, early, late, "", "", true},
        {"notes reversed", kNotesCriteriaDialog, late, early, "", "", false},
        {"documents reversed", kDocumentCriteriaDialog, late, early, "", "", false},
        {"web orders reversed", kWebShopCriteriaDialog, late, early, "", "", false},
        {"last change, one day, times reversed", kLastChangeCriteriaDialog, early, early, Time(15, 0), Time(10, 0),
         false},
        {"last change, one day, times in order", kLastChangeCriteriaDialog, early, early, Time(10, 0), Time(15, 0),
         true},
        {"last change, start time after an empty end time", kLastChangeCriteriaDialog, early, early, Time(23, 0), "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        int fromField = 0, toField = 0;
        // Each dialog has its own ids for the two date fields. The last-change dialog is the
        // default branch, so a new dialog in the table needs a case here and a branch for its Ask
        // call below.
        switch (c.dialog) {
        case kNotesCriteriaDialog: fromField = kNotesFromField, toField = kNotesToField; break;
        case kDocumentCriteriaDialog: fromField = kDocumentFromField, toField = kDocumentToField; break;
        case kWebShopCriteriaDialog: fromField = kWebShopFromField, toField = kWebShopToField; break;
        default: fromField = kLastChangeFromField, toField = kLastChangeToField; break;
        }
        WhenShown([&](HWND dialog) {
            Type(dialog, fromField, Date(c.from));
            Type(dialog, toField, Date(c.to));
            if (c.dialog == kLastChangeCriteriaDialog) {
                Type(dialog, kLastChangeFromTimeField, c.fromTime);
                Type(dialog, kLastChangeToTimeField, c.toTime);
            }
            Click(dialog, IDOK);
        });
        int result = 0;
        CalendarDate from{}, to{};
        // The notes and the web-shop dialogs fill the same criteria type and differ in the call
        // and its selector. The dates are copied out, so that one pair of checks serves the four
        // dialogs.
        if (c.dialog == kNotesCriteriaDialog || c.dialog == kWebShopCriteriaDialog) {
            NoteSearchCriteria criteria;
            result = c.dialog == kNotesCriteriaDialog ? AskNotesCriteria(HWND(), criteria)
                                                      : AskEcommerceCriteria(HWND(), criteria, kWebOrderSearch);
            from = criteria.from, to = criteria.to;
        } else if (c.dialog == kDocumentCriteriaDialog) {
            DocumentSearchCriteria criteria;
            result = AskDocumentCriteria(HWND(), criteria);
            from = criteria.from, to = criteria.to;
        } else {
            LastChangeSearchCriteria criteria;
            result = AskLastChangeCriteria(HWND(), criteria, kLastChangeSearchCaptionKind);
            from = criteria.from, to = criteria.to;
        }
        // A refused OK leaves the dialog open, WhenShown then cancels it, and the Ask call returns
        // 0.
        EXPECT_EQ(result, c.accepted ? 1 : 0);
        // Comparing the whole list also demands that a refusal shows its text exactly once and
        // that an accepted range shows no box.
        EXPECT_EQ(boxes, c.accepted ? std::vector<std::string>{} : std::vector<std::string>{Refusal()});
        if (c.accepted) {
            EXPECT_EQ(CompareDates(from, c.from), 0);
            EXPECT_EQ(CompareDates(to, c.to), 0);
        }
    }
}

// Fault guarded: the end time of the last-change range started as the time the
// dialog opened, so that changes later on the last day were left out.
TEST_F(DateCriteriaDialogsTest, TheLastChangeRangeEndsAtTheEndOfTheDayUnlessATimeIsGiven)
{
    struct Case {
        std::string fromTime, toTime;
        int useTimes;
        ClockTime from, to;
    };
    // Giving either time turns useTimes on, and the other end is filled with the limit of the day.
    // An empty start with the end 10:30 gives 0:00:00 to 10:30:00; the start 9:00 with an empty
    // end gives 9:00:00 to 23:59:59.
    const Case cases[] = {
        {"", "", 0, {0, 0, 0}, {23, 59, 59}},
        {Time(9, 0), "", 1, {9, 0, 0}, {23, 59, 59}},
        {"", Time(10, 30), 1, {0, 0, 0}, {10, 30, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fromTime + ".." + c.toTime);
        bool toTimeEmpty = false;
        WhenShown([&](HWND dialog) {
            // Looked at before anything is typed, because this is about how the dialog starts.
            toTimeEmpty = qobject_cast<QLineEdit*>(GetDlgItem(dialog, kLastChangeToTimeField).widget())->text().isEmpty();
            Type(dialog, kLastChangeFromTimeField, c.fromTime);
            Type(dialog, kLastChangeToTimeField, c.toTime);
            Click(dialog, IDOK);
        });
        LastChangeSearchCriteria criteria;
        ASSERT_EQ(AskLastChangeCriteria(HWND(), criteria, kLastChangeSearchCaptionKind), 1);
        EXPECT_TRUE(toTimeEmpty);
        EXPECT_EQ(criteria.useTimes, c.useTimes);
        EXPECT_EQ(CompareClockTimes(criteria.fromTime, c.from), 0);
        EXPECT_EQ(CompareClockTimes(criteria.toTime, c.to), 0);
        // No date is typed in this test, so the start date that comes back is the one the dialog
        // offered, today.
        EXPECT_EQ(CompareDates(criteria.from, GetTodayDate()), 0);
    }
}

TEST_F(DateCriteriaDialogsTest, TheWebShopDialogsSetTheirMarkerEvenWhenCancelled)
{
    for (int selector : {kWebOrderSearch, kWebInquirySearch}) {
        NoteSearchCriteria criteria;
        // Text and type are filled beforehand, so the checks after the cancel show that the call
        // replaced both although it returned 0.
        std::strcpy(criteria.text, "typed before");
        criteria.noteType = 112;
        WhenShown([](HWND dialog) { Click(dialog, IDCANCEL); });
        EXPECT_EQ(AskEcommerceCriteria(HWND(), criteria, selector), 0);
        // The marker depends on the selector: the web order text for kWebOrderSearch and the web
        // inquiry text for the other.
        EXPECT_STREQ(criteria.text, GetText(selector == kWebOrderSearch ? kTextWebOrderMarker : kTextWebInquiryMarker));
        EXPECT_EQ(criteria.noteType, kNoteTypeAny);
    }
    NoteSearchCriteria criteria;
    // No WhenShown is queued for this call. It has to return by itself, since nothing here would
    // close a dialog.
    EXPECT_EQ(AskEcommerceCriteria(HWND(), criteria, 3), 0) << "no dialog for another selector";
}

}  // namespace
