// The search criteria dialogs driven offscreen: what OK accepts and refuses, the
// combine-mode radios, the kind check boxes and the range button.

#include "addressbook/list/search_dialogs.h"

#include "core/file_paths.h"
#include "core/help_context.h"
#include "core/search_patterns.h"
#include "core/text_store.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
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

// Each test queues a drive with WhenShown and then calls an Ask function, which blocks in the
// dialog's modal loop until that drive, or the cancel behind it, has closed the dialog. SetUp
// replaces state shared by the whole process, such as the program folder, the message box sink,
// the item list and LastCombineMode. TearDown puts it back, so that one test's radio choice does
// not become the next test's preselection.
class SearchDialogsTest : public ::testing::Test {
 protected:
    void SetUp() override
    {
        CloseTextStore();
        SetProgramFolder(CRV_PROGRAM_DIR);
        // The sink answers a message box with IDOK and keeps its text. A refusal therefore opens
        // no second modal loop that would wait for a click, and its wording can be compared
        // afterwards.
        previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
        // The expected messages are read with GetText from this store, so a test body has nothing
        // to compare with when it does not open.
        ASSERT_EQ(OpenTextStore(), 0);
        previousModule_ = SetDialogResourceModule(GetResourceModule());
        savedMode_ = LastCombineMode;
        ClearWindowTable();
        ResetItemList();
    }
    void TearDown() override
    {
        // The table is emptied before the window is deleted, so that no slot is left holding the
        // handle of a destroyed window.
        ClearWindowTable();
        delete view_;
        ResetItemList();
        LastCombineMode = savedMode_;
        SetDialogResourceModule(previousModule_);
        CloseTextStore();
        SetProgramFolder(nullptr);
        // Comes last, so that a box raised during the steps above still gets its answer from the
        // sink.
        SetMessageBoxAnswerSink(previousSink_);
    }

    // An Address Book window whose list holds `rows` entries, the first `marked`
    // of them marked.
    void OpenAddressBook(int rows, int marked)
    {
        view_ = new QWidget;
        view_->resize(200, 100);
        ResetItemList();
        for (int i = 0; i < rows; ++i) {
            ItemNode* node = AppendItem(("Entry " + std::to_string(i)).c_str(), nullptr);
            if (i < marked)
                node->flags |= kItemMarked;
        }
        ListWindowCreation creation;
        CreateListWindow(HWND(view_), creation);
        SetWindowTableSlot(kKindAddressBook, HWND(view_));
    }

    // Runs `drive` on the dialog once it is shown; a dialog that is still open
    // afterwards is cancelled, and leftOpen says so.
    void WhenShown(std::function<void(HWND)> drive)
    {
        // The zero timer fires only once an event loop runs, and that is the modal loop of the Ask
        // call that follows; WhenShown therefore has to come before that call. The function object
        // is copied into the timer's lambda because WhenShown has returned by then. Locals that
        // `drive` captures by reference stay alive, since the Ask call does not return before the
        // dialog ends.
        leftOpen = false;
        QTimer::singleShot(0, [this, drive] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            drive(HWND(dialog));
            // Lets events queued by the drive be handled first, so that a dialog already on its
            // way out is not counted as left open.
            RunQueue(2);
            if (QApplication::activeModalWidget() == dialog) {
                leftOpen = true;
                // Without this cancel a dialog that refused OK would keep its modal loop running,
                // and the Ask call would never return.
                Click(HWND(dialog), IDCANCEL);
            }
        });
    }

    static void Click(HWND dialog, int id)
    {
        // Uses the button's own click(), which does nothing on a disabled button, just as a user's
        // click would. A failed assertion leaves only this helper; the calling drive goes on.
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id).widget());
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }
    // The text typed into the dialog's text field.
    static void Enter(HWND dialog, const char* text)
    {
        auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, kCriteriaTextField).widget());
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromLatin1(text));
    }

    // Texts of the message boxes shown so far, in order. A test that loops over cases clears it
    // for each case.
    std::vector<std::string> boxes;
    // Written by the WhenShown callback, so it is meaningful only after the Ask call has returned.
    bool leftOpen = false;

 private:
    MessageBoxAnswerSink previousSink_;
    const ResourceModule* previousModule_ = nullptr;
    int savedMode_ = 0;
    QWidget* view_ = nullptr;
};

TEST_F(SearchDialogsTest, OkRefusesABadRangeWithItsMessageAndStaysOpen)
{
    struct Case {
        const char* text;
        int message;  // 0: accepted
    };
    // In a range, question marks must stand at the same place in both bounds: "A?C..A?D" has them
    // second in each and passes, "A?C..AB?" has them second and third and is refused. A leading
    // star is accepted in the lone text "*son" but not in the bound of "A..*C". "a..B" shows that
    // bounds are not compared by character code, where a (97) would lie above B (66).
    const Case cases[] = {
        {"Smith", 0},
        {"", 0},
        {"Sm*", 0},
        {"*son", 0},
        {"A..C", 0},
        {"a..B", 0},
        {"A?C..A?D", 0},
        {"..B", kMsgRangeWithoutFrom},
        {"S*th", kMsgStarInsideFrom},
        {"A?..AB", kMsgQuestionMarkInOneBound},
        {"A?C..AB?", kMsgQuestionMarksMisaligned},
        {"B..A", kMsgFromAboveTo},
        {"A*B..C", kMsgStarNotLast},
        {"A..*C", kMsgStarNotLast},
    };
    OpenAddressBook(3, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        // A new record for each case, so that an empty text after a refusal shows that nothing was
        // written to it.
        LastNameSearchCriteria criteria;
        WhenShown([&](HWND dialog) {
            Enter(dialog, c.text);
            Click(dialog, IDOK);
        });
        const int result = AskLastNameCriteria(HWND(), criteria);
        // A refused text gives 0 because WhenShown cancels the dialog that stayed open, not
        // because OK itself returned.
        EXPECT_EQ(result, c.message == 0 ? 1 : 0);
        EXPECT_EQ(leftOpen, c.message != 0);
        if (c.message == 0) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_STREQ(criteria.text, c.text);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], GetText(c.message));
            EXPECT_STREQ(criteria.text, "") << "a refused dialog leaves the record as it was";
        }
    }
}

// The entry-id dialog checks 24-character parts: what lies past them is cut
// before the check, as the search cuts it.
TEST_F(SearchDialogsTest, EntryIdDialogChecksItsOwnPartLength)
{
    OpenAddressBook(1, 0);
    // Compared in full, the from part ending in Z would lie above the to part ending in A and be
    // refused, as "B..A" is. Cut to 23 characters both parts are 23 times B, and equal bounds
    // pass. The record still receives the uncut text of 24 + 2 + 24 = 50 characters.
    const std::string longFrom = std::string(23, 'B') + "Z";  // past 23 characters only
    const std::string text = longFrom + ".." + std::string(23, 'B') + "A";
    EntryIdSearchCriteria criteria;
    WhenShown([&](HWND dialog) {
        Enter(dialog, text.c_str());
        Click(dialog, IDOK);
    });
    EXPECT_EQ(AskEntryIdCriteria(HWND(), criteria), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(std::string(criteria.text), text);
}

TEST_F(SearchDialogsTest, CombineRadiosPreselectTheLastModeAndGiveTheChosenOne)
{
    struct Case {
        int rows;
        int marked;
        int lastMode;
        int pick;      // radio offset clicked, -1 none
        int expected;  // combine mode after OK
        bool withinEnabled;
        bool markedCaption;
    };
    const Case cases[] = {
        {3, 0, kCombineAdd, -1, kCombineAdd, true, false},
        {3, 0, kCombineWithin, -1, kCombineWithin, true, false},
        {3, 0, kCombineReplace, -1, kCombineReplace, true, false},
        {3, 0, kCombineReplace, 0, kCombineAdd, true, false},
        {3, 1, kCombineAdd, 1, kCombineWithin, true, true},
        // An empty list has nothing to search within: the third radio is chosen.
        {0, 0, kCombineWithin, -1, kCombineReplace, false, false},
        {0, 0, kCombineAdd, -1, kCombineAdd, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << " rows, " << c.marked << " marked, last mode " << c.lastMode);
        ClearWindowTable();
        OpenAddressBook(c.rows, c.marked);
        // Set before the Ask call, since the dialog takes its preselected radio from it.
        LastCombineMode = c.lastMode;
        // The radios have the ids 108 to 110, and a combine mode equals the offset of its radio:
        // add is 0, within is 1, replace is 2.
        constexpr int kBase = 108;
        std::vector<bool> shown;
        bool enabled = false;
        std::string caption;
        // The opening state is collected before the click on `pick` changes it, and compared only
        // after the dialog has gone.
        WhenShown([&](HWND dialog) {
            for (int i = 0; i < 3; ++i)
                shown.push_back(Checked(dialog, kBase + i));
            enabled = Enabled(dialog, kBase + 1);
            caption = GetDlgItemText(dialog, kBase + 1);
            if (c.pick >= 0)
                Click(dialog, kBase + c.pick);
            Click(dialog, IDOK);
        });
        EntryIdSearchCriteria criteria;
        ASSERT_EQ(AskEntryIdCriteria(HWND(), criteria), 1);
        EXPECT_EQ(criteria.combineMode, c.expected);
        // The last mode is expected to be checked unless it is "within" on an empty list. The case
        // of 0 rows and kCombineWithin thus expects radio 110, while 0 rows and kCombineAdd keeps
        // radio 108.
        const int preselected = c.withinEnabled || c.lastMode != kCombineWithin ? c.lastMode : kCombineReplace;
        ASSERT_EQ(shown.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(shown[i], i == preselected) << "radio " << i;
        EXPECT_EQ(enabled, c.withinEnabled);
        EXPECT_EQ(caption == GetText(kTextWithinMarkedEntries), c.markedCaption) << caption;
    }
}

TEST_F(SearchDialogsTest, KindBoxesStartCheckedAndGiveWhatWasLeft)
{
    OpenAddressBook(2, 0);
    EntryIdSearchCriteria entryId;
    // Two flags are cleared beforehand to show that the boxes do not start from the record: the
    // three boxes open checked, and includeCompanies comes back as 1.
    entryId.includeCompanies = 0;
    entryId.includeContacts = 0;
    std::vector<bool> started;
    WhenShown([&](HWND dialog) {
        for (int id : {104, 105, 106})
            started.push_back(Checked(dialog, id));
        Click(dialog, 106);
        Click(dialog, IDOK);
    });
    ASSERT_EQ(AskEntryIdCriteria(HWND(), entryId), 1);
    EXPECT_EQ(started, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(entryId.includeCompanies, 1);
    EXPECT_EQ(entryId.includeIndividuals, 1);
    EXPECT_EQ(entryId.includeContacts, 0);

    LastNameSearchCriteria lastName;
    lastName.includeContacts = 0;
    WhenShown([&](HWND dialog) {
        // In the last-name dialog box 104 stands for the individuals, so unchecking it clears
        // includeIndividuals, while includeContacts returns as 1 from its untouched box.
        Click(dialog, 104);
        Click(dialog, IDOK);
    });
    ASSERT_EQ(AskLastNameCriteria(HWND(), lastName), 1);
    EXPECT_EQ(lastName.includeIndividuals, 0);
    EXPECT_EQ(lastName.includeContacts, 1);
}

TEST_F(SearchDialogsTest, CancelLeavesTheRecordAsItWas)
{
    OpenAddressBook(2, 0);
    LastNameSearchCriteria criteria;
    // These values differ from what the dialog shows at opening, an empty text and checked boxes,
    // so that a write-back on Cancel would be noticed.
    std::strcpy(criteria.text, "Before");
    criteria.includeContacts = 0;
    criteria.combineMode = kCombineAdd;
    std::string opened;
    WhenShown([&](HWND dialog) {
        opened = GetDlgItemText(dialog, kCriteriaTextField);
        Enter(dialog, "Jones");
        Click(dialog, 104);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(AskLastNameCriteria(HWND(), criteria), 0);
    EXPECT_EQ(opened, "") << "every dialog opens with an empty text";
    EXPECT_STREQ(criteria.text, "Before");
    EXPECT_EQ(criteria.includeIndividuals, 1);
    EXPECT_EQ(criteria.includeContacts, 0);
    EXPECT_EQ(criteria.combineMode, kCombineAdd);
}

TEST_F(SearchDialogsTest, HelpContextIsPushedWhileTheDialogRuns)
{
    OpenAddressBook(1, 0);
    const std::uint16_t before = TopHelpContext();
    std::uint16_t during = 0;
    // The drive only looks and closes nothing; the cancel in WhenShown ends the dialog. Comparing
    // the top context with `before` afterwards shows that the push was matched by a pop.
    WhenShown([&](HWND) { during = TopHelpContext(); });
    LastNameSearchCriteria criteria;
    AskLastNameCriteria(HWND(), criteria);
    EXPECT_EQ(during, 51226);
    EXPECT_EQ(TopHelpContext(), before);
}

// The range button opens the from..to dialog on the text split at its first "..",
// and writes the parts back joined; an empty to gives the from part alone.
TEST_F(SearchDialogsTest, RangeButtonSplitsAndJoinsTheText)
{
    struct Case {
        const char* typed;
        const char* from;   // what the range dialog shows
        const char* to;
        const char* newFrom;  // typed into it, nullptr: Cancel
        const char* newTo;
        const char* result;   // the text field afterwards
    };
    const Case cases[] = {
        {"Adams..Baker", "Adams", "Baker", "Cole", "", "Cole"},
        {"Adams", "Adams", "", "Adams", "Dunn", "Adams..Dunn"},
        {"A..B..C", "A", "B..C", "A", "B", "A..B"},
        {"Adams..Baker", "Adams", "Baker", nullptr, nullptr, "Adams..Baker"},
    };
    OpenAddressBook(1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string shownFrom, shownTo, after;
        WhenShown([&](HWND dialog) {
            Enter(dialog, c.typed);
            // The click on button 110 below does not return until the range dialog closes, so the
            // callback that drives that dialog must be queued first. This is the WhenShown pattern
            // one level deeper.
            QTimer::singleShot(0, [&] {
                QWidget* range = QApplication::activeModalWidget();
                ASSERT_NE(range, nullptr);
                // Makes sure that the callback met the range dialog and not the criteria dialog
                // beneath it.
                ASSERT_NE(range, dialog.widget());
                EXPECT_EQ(RunningSearchDialog(kTextRangeDialog), PvGetScreen(HWND(range)));
                shownFrom = GetDlgItemText(HWND(range), kRangeFromField);
                shownTo = GetDlgItemText(HWND(range), kRangeToField);
                if (!c.newFrom) {
                    Click(HWND(range), IDCANCEL);
                    return;
                }
                SetDlgItemText(HWND(range), kRangeFromField, c.newFrom);
                SetDlgItemText(HWND(range), kRangeToField, c.newTo);
                Click(HWND(range), IDOK);
            });
            Click(dialog, 110);
            // Read between the closing of the range dialog and the Cancel, because a cancelled
            // criteria dialog hands no text to the record.
            after = GetDlgItemText(dialog, kCriteriaTextField);
            Click(dialog, IDCANCEL);
        });
        LastNameSearchCriteria criteria;
        EXPECT_EQ(AskLastNameCriteria(HWND(), criteria), 0);
        EXPECT_EQ(shownFrom, c.from);
        EXPECT_EQ(shownTo, c.to);
        EXPECT_EQ(after, c.result);
    }
}

// Each range dialog keeps its parts within their buffers: the fields take no
// more than size - 1 characters.
TEST_F(SearchDialogsTest, RangeDialogsFillTheirPartsWithinTheirSize)
{
    struct Case {
        int which;  // 0 text, 1 limited, 2 entry id
        int size;
    };
    // The limited dialog is told its size by the caller and is therefore run with two of them; the
    // other two have sizes of their own.
    const Case cases[] = {{0, kTextRangePartSize}, {1, 20}, {1, 22}, {2, kEntryIdRangePartSize}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Each buffer is 8 characters longer than the size under test and filled with x as a
        // marker. With size 20, the 60 typed Ms are cut to 19 at indexes 0 to 18, the terminator
        // goes to 19, and the x at 20 must survive.
        std::vector<char> from(static_cast<std::size_t>(c.size) + 8, 'x');
        std::vector<char> to(from.size(), 'x');
        // Only the first character is cleared, so both fields open empty while the markers behind
        // it stay in place.
        from[0] = to[0] = '\0';
        const std::string longText(60, 'M');
        WhenShown([&](HWND dialog) {
            auto* fromEdit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, kRangeFromField).widget());
            auto* toEdit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, kRangeToField).widget());
            ASSERT_TRUE(fromEdit && toEdit);
            fromEdit->insert(QString::fromLatin1(longText.c_str()));
            toEdit->insert(QStringLiteral("N"));
            Click(dialog, IDOK);
        });
        int result = 0;
        switch (c.which) {
        case 0: result = AskTextRange(HWND(), from.data(), to.data()); break;
        case 1: result = AskLimitedTextRange(HWND(), from.data(), to.data(), c.size); break;
        default: result = AskEntryIdRange(HWND(), from.data(), to.data()); break;
        }
        EXPECT_EQ(result, 1);
        EXPECT_EQ(std::string(from.data()), std::string(static_cast<std::size_t>(c.size) - 1, 'M'));
        EXPECT_STREQ(to.data(), "N");
        EXPECT_EQ(from[static_cast<std::size_t>(c.size)], 'x') << "nothing written past the buffer";
    }
}

}  // namespace
