// The search criteria dialogs driven offscreen: what OK accepts and refuses, the
// combine-mode radios, the kind check boxes and the range button.

#include "addressbook/search/search_dialogs.h"

#include "core/file_paths.h"
#include "core/help_context.h"
#include "core/search_patterns.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/new_folder.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every dialog here is modal, so a test queues its actions with WhenShown first and then makes the
// Ask... call, which returns only when the dialog has closed. The fixture swaps in process-wide
// state (program folder, text store, dialog module, message box sink, window table, item list,
// last combine mode), and TearDown has to give it back or clear it, or later tests would inherit
// it.
class SearchDialogsTest : public ::testing::Test {
 protected:
    void SetUp() override
    {
        CloseTextStore();
        SetProgramFolder(CRV_PROGRAM_DIR);
        // The sink answers each message box with IDOK, so no box waits for a user, and records its
        // text. An empty `boxes` therefore means that no box was raised since the last clear.
        previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
        ASSERT_EQ(OpenTextStore(), 0);
        previousModule_ = SetDialogResourceModule(GetResourceModule());
        // The lookup lists of the text fields read the definitions of an open folder.
        ASSERT_TRUE(folder_.isValid());
        CloseAllDataFiles();
        std::strcpy(CurrentUserId, "MASTER");
        SetDataDirectory(folder_.path().toStdString().c_str());
        ASSERT_EQ(CreateMissingDataFiles(MainFileTable()), 0);
        // LastCombineMode is a global that the combine-mode test overwrites, so the value found
        // here is kept for TearDown.
        savedMode_ = LastCombineMode;
        ClearWindowTable();
        ResetItemList();
    }
    void TearDown() override
    {
        // The table goes first because its Address Book slot still holds the handle of view_,
        // which the next line destroys. Deleting is harmless for tests that opened no window, as
        // view_ is then null.
        ClearWindowTable();
        delete view_;
        ResetItemList();
        LastCombineMode = savedMode_;
        CloseAllDataFiles();
        SetDialogResourceModule(previousModule_);
        CloseTextStore();
        SetProgramFolder(nullptr);
        SetMessageBoxAnswerSink(previousSink_);
    }

    // An Address Book window whose list holds `rows` entries, the first `marked`
    // of them marked.
    void OpenAddressBook(int rows, int marked)
    {
        delete view_;  // a table of cases opens one after another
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
        // The zero timer fires only once an event loop runs, which is the modal loop of the Ask...
        // call that follows. The callers' lambdas capture locals by reference, so those locals
        // must outlive that call. A failed ASSERT inside `drive` leaves only the lambda; the lines
        // after drive() still run and close the dialog.
        leftOpen = false;
        QTimer::singleShot(0, [this, drive] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            // Focus changes need the dialog to be the active window.
            ShowActive(dialog);
            drive(HWND(dialog));
            RunQueue(2);
            // A refused OK leaves the dialog as the active modal widget. Without this Cancel its
            // modal loop would go on and the Ask... call would never return.
            if (QApplication::activeModalWidget() == dialog) {
                leftOpen = true;
                Click(HWND(dialog), IDCANCEL);
            }
        });
    }

    // QAbstractButton::click does nothing on a disabled button, so a test that must reach the
    // handler of a disabled one has to send the command itself.
    static void Click(HWND dialog, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id).widget());
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }
    // The text typed into the dialog's text field, or into the lookup list that
    // covers it while it has the focus.
    static void Enter(HWND dialog, const char* text)
    {
        auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, kCriteriaTextField).widget());
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromLatin1(text));
        // The focus widget is looked up for the whole application, which works only because
        // WhenShown has made the dialog active. Both widgets get the same text, so it doesn't
        // matter which of them the dialog reads.
        if (auto* lookup = qobject_cast<QComboBox*>(QApplication::focusWidget()); lookup && lookup->isEditable())
            lookup->setEditText(QString::fromLatin1(text));
    }

    std::vector<std::string> boxes;
    // Reset by each WhenShown, so it speaks of the latest dialog only.
    bool leftOpen = false;

 private:
    MessageBoxAnswerSink previousSink_;
    const ResourceModule* previousModule_ = nullptr;
    int savedMode_ = 0;
    // Owned by the fixture: OpenAddressBook deletes the previous one before making another, and
    // TearDown deletes the last.
    QWidget* view_ = nullptr;
    // The folder is removed when the fixture is destroyed, which is after TearDown has closed the
    // data files in it.
    QTemporaryDir folder_;
};

TEST_F(SearchDialogsTest, OkRefusesABadRangeWithItsMessageAndStaysOpen)
{
    struct Case {
        const char* text;
        int message;  // 0: accepted
    };
    // In the accepted "a..B" the byte value of 'a' (97) lies above that of 'B' (66), so the bounds
    // must not be compared as plain bytes. "A?C..A?D" passes because both question marks stand at
    // the second character; in "A?C..AB?" they stand at the second and the third.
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
        // The sink only appends, so without this a refused case would still count the boxes of the
        // cases before it.
        boxes.clear();
        LastNameSearchCriteria criteria;
        WhenShown([&](HWND dialog) {
            Enter(dialog, c.text);
            Click(dialog, IDOK);
        });
        const int result = AskLastNameCriteria(HWND(), criteria);
        EXPECT_EQ(result, c.message == 0 ? 1 : 0);
        // A refused case also returns 0 because WhenShown cancels it, so the result alone can't
        // tell a dialog that stayed open from one that closed itself with 0. leftOpen makes that
        // difference.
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
    // Both parts start with the same 23 letters and differ only in the 24th, Z against A. Compared
    // whole, from would lie above to and be refused; compared over 23 characters they are equal
    // and pass. The record still gets all 24 + 2 + 24 = 50 characters.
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
    // The rows with pick -1 press OK untouched, so they show that the preselected radio is also
    // the mode given back. The rows that click a radio start from a different last mode, so the
    // result can only come from the click.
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
        // OpenAddressBook deletes the previous view, so the slot that still points at it is
        // emptied beforehand.
        ClearWindowTable();
        OpenAddressBook(c.rows, c.marked);
        LastCombineMode = c.lastMode;
        // The radios are controls 108, 109 and 110, and the offset of each is compared directly
        // with the combine mode. Renumbering either the controls or the modes breaks this test.
        constexpr int kBase = 108;
        std::vector<bool> shown;
        bool enabled = false;
        std::string caption;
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
        // Only a last mode of kCombineWithin on an empty list is replaced. With 0 rows,
        // kCombineWithin gives kCombineReplace, while kCombineAdd stays as it is.
        const int preselected = c.withinEnabled || c.lastMode != kCombineWithin ? c.lastMode : kCombineReplace;
        ASSERT_EQ(shown.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(shown[i], i == preselected) << "radio " << i;
        EXPECT_EQ(enabled, c.withinEnabled);
        // The comparison is itself compared with the expected flag, so a row without marked
        // entries also fails if the caption speaks of marked ones.
        EXPECT_EQ(caption == GetText(kTextWithinMarkedEntries), c.markedCaption) << caption;
    }
}

TEST_F(SearchDialogsTest, KindBoxesStartCheckedAndGiveWhatWasLeft)
{
    OpenAddressBook(2, 0);
    EntryIdSearchCriteria entryId;
    // The flags are cleared on purpose: the boxes must come up checked all the same, which shows
    // that the dialog does not take its starting state from the record.
    entryId.includeCompanies = 0;
    entryId.includeContacts = 0;
    std::vector<bool> started;
    WhenShown([&](HWND dialog) {
        for (int id : {104, 105, 106})
            started.push_back(Checked(dialog, id));
        // Unticks the third box, so contacts is the one kind expected to come back as 0.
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
        // Control 104 stands for a different kind here: companies in the entry-id dialog,
        // individuals in the last-name dialog. includeContacts goes in as 0 and must come back as
        // 1 from its untouched box.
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
    // Each value set here differs from what the dialog would store: the text from the typed
    // "Jones", and includeContacts from its ticked box. A record written in spite of Cancel would
    // therefore show.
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

TEST_F(SearchDialogsTest, AMissingTemplateGivesZeroSilently)
{
    // No WhenShown is queued because no dialog is expected; one that did open would wait here
    // unanswered. The checks up to the restoring call are EXPECTs, so a failure doesn't skip it.
    const ResourceModule* module = SetDialogResourceModule(nullptr);
    const std::uint16_t help = TopHelpContext();
    LastNameSearchCriteria lastName;
    std::strcpy(lastName.text, "Kept");
    EXPECT_EQ(AskLastNameCriteria(HWND(), lastName), 0);
    EXPECT_STREQ(lastName.text, "Kept");
    FieldSearchCriteria field;
    EXPECT_EQ(AskFieldSearchCriteria(HWND(), field, kCommandSearchOwner), 0);
    char from[kTextRangePartSize] = "a", to[kTextRangePartSize] = "b";
    EXPECT_EQ(AskTextRange(HWND(), from, to), 0);
    EXPECT_STREQ(from, "a");
    EXPECT_TRUE(boxes.empty());
    // A call that pushed its help context before finding the template missing would have to pop it
    // again, or this comparison fails.
    EXPECT_EQ(TopHelpContext(), help);
    SetDialogResourceModule(module);
}

TEST_F(SearchDialogsTest, HelpContextIsPushedWhileTheDialogRuns)
{
    OpenAddressBook(1, 0);
    const std::uint16_t before = TopHelpContext();
    std::uint16_t during = 0;
    // The lambda only reads the context and leaves the dialog open, so WhenShown cancels it.
    // `during` starts at 0, so a dialog that never appeared fails the check too.
    WhenShown([&](HWND) { during = TopHelpContext(); });
    LastNameSearchCriteria criteria;
    AskLastNameCriteria(HWND(), criteria);
    EXPECT_EQ(during, 51226);
    EXPECT_EQ(TopHelpContext(), before);
}

// The range button opens the command's from..to dialog on the text split at its
// first "..", and writes the parts back joined; an empty to gives the from part
// alone. In a lookup dialog the text comes from the lookup list over the field.
TEST_F(SearchDialogsTest, RangeButtonSplitsAndJoinsTheText)
{
    struct Case {
        int command;  // 0: the last-name dialog
        const char* typed;
        int rangeTemplate;
        std::intptr_t rangeUserValue;
        const char* from;  // what the range dialog shows
        const char* to;
        const char* newFrom;  // typed into it, nullptr: Cancel
        const char* newTo;
        const char* result;  // the text field afterwards, and the text OK gives
    };
    // The postal code row types 20 digits before the "..", but the range dialog shows only the
    // first 19, which is also the user value expected there. The row "A..B..C" shows that a second
    // ".." stays in the to part: "A" and "B..C".
    const Case cases[] = {
        {0, "Adams..Baker", kTextRangeDialog, 0, "Adams", "Baker", "Cole", "", "Cole"},
        {0, "Adams", kTextRangeDialog, 0, "Adams", "", "Adams", "Dunn", "Adams..Dunn"},
        {0, "A..B..C", kTextRangeDialog, 0, "A", "B..C", "A", "B", "A..B"},
        {0, "Adams..Baker", kTextRangeDialog, 0, "Adams", "Baker", nullptr, nullptr, "Adams..Baker"},
        {kCommandSearchCity, "Berlin..Bonn", kLimitedTextRangeDialog, 39, "Berlin", "Bonn", "Aachen", "Bonn",
         "Aachen..Bonn"},
        {kCommandSearchPostalCode, "12345678901234567890..2", kLimitedTextRangeDialog, 19, "1234567890123456789",
         "2", "1", "2", "1..2"},
        {kCommandSearchPhone1, "555", kLimitedTextRangeDialog, 21, "555", "", "555", "556", "555..556"},
        {kCommandSearchFirstName, "Al..Bo", kTextRangeDialog, 0, "Al", "Bo", "Al", "", "Al"},
    };
    OpenAddressBook(1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string shownFrom, shownTo, after;
        // No row expects -1, so a range dialog that never opened can't pass for one whose user
        // value is 0.
        std::intptr_t userValue = -1;
        WhenShown([&](HWND dialog) {
            Enter(dialog, c.typed);
            // Queued before the range button is clicked, because that click runs the second modal
            // loop and returns only when the range dialog has closed. For the same reason the
            // captured `dialog` is still alive when this runs.
            QTimer::singleShot(0, [&] {
                QWidget* range = QApplication::activeModalWidget();
                ASSERT_NE(range, nullptr);
                // If the button opened nothing, the active modal widget is still the criteria
                // dialog, and the lines below would drive the wrong one.
                ASSERT_NE(range, dialog.widget());
                const PVSCREEN screen = RunningSearchDialog(c.rangeTemplate);
                // The screen found under the expected template number must be the one on display,
                // which proves that the command opened the right kind of range dialog.
                EXPECT_EQ(screen, PvGetScreen(HWND(range)));
                userValue = PvGetUserData(screen);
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
            // The range button is control 110 in the last-name dialog and 111 in the field
            // dialogs, while 110 is the third combine radio in the entry-id dialog.
            Click(dialog, c.command ? 111 : 110);
            // Read between the range dialog and OK, so a fault in writing the parts back can be
            // told from one in storing the text.
            after = GetDlgItemText(dialog, kCriteriaTextField);
            Click(dialog, IDOK);
        });
        std::string given;
        if (c.command) {
            FieldSearchCriteria criteria;
            EXPECT_EQ(AskFieldSearchCriteria(HWND(), criteria, c.command), 1);
            given = criteria.text;
        } else {
            LastNameSearchCriteria criteria;
            EXPECT_EQ(AskLastNameCriteria(HWND(), criteria), 1);
            given = criteria.text;
        }
        EXPECT_EQ(shownFrom, c.from);
        EXPECT_EQ(shownTo, c.to);
        EXPECT_EQ(userValue, c.rangeUserValue);
        EXPECT_EQ(after, c.result);
        EXPECT_EQ(given, c.result);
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
    // Size 20 stands for a part of 19 characters and size 22 for one of 21, the limits that the
    // postal code and phone rows expect of the range button. The other two dialogs take no size
    // argument, so their constants are used.
    const Case cases[] = {{0, kTextRangePartSize}, {1, 20}, {1, 22}, {2, kEntryIdRangePartSize}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Eight spare bytes follow each part, all filled with 'x', so a write past the given size
        // lands in memory the test owns and changes a known value.
        std::vector<char> from(static_cast<std::size_t>(c.size) + 8, 'x');
        std::vector<char> to(from.size(), 'x');
        // The parts are input as well as output: the dialog shows what they hold. The filler has
        // no terminator, so without this the text would run past the end of the vector.
        from[0] = to[0] = '\0';
        const std::string longText(60, 'M');
        WhenShown([&](HWND dialog) {
            auto* fromEdit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, kRangeFromField).widget());
            auto* toEdit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, kRangeToField).widget());
            ASSERT_TRUE(fromEdit && toEdit);
            // 60 characters go in and size - 1 must come out: for size 20 that is 19 times 'M',
            // with the terminator at index 19 and the 'x' at index 20 untouched.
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

// The shared field dialog follows its command: caption, label, lookup tag, the
// kinds offered, the range button; the other field dialogs their own template.
TEST_F(SearchDialogsTest, FieldDialogsFollowTheirCommand)
{
    struct Case {
        int command;
        int templateNumber;
        int caption;  // text number, 0: the template's
        int label;
        int tag;      // 0: the template's tag
        bool companiesOffered;
        bool contactsChecked;
        bool rangeEnabled;
        std::uint16_t help;
    };
    // Company, city, state and postal code have templates of their own; the other commands share
    // kFieldCriteriaDialog. Only the owner search has its range button disabled, only first name
    // and position don't offer companies, and only the company dialog starts with contacts
    // unticked.
    const Case cases[] = {
        {kCommandSearchCompany, kCompanyCriteriaDialog, 0, 0, 0, true, false, true, 51238},
        {kCommandSearchCity, kCityCriteriaDialog, 0, 0, 0, true, true, true, 51229},
        {kCommandSearchState, kStateCriteriaDialog, 0, 0, 0, true, true, true, 51230},
        {kCommandSearchPostalCode, kPostalCodeCriteriaDialog, 0, 0, 0, true, true, true, 51231},
        {kCommandSearchPhone1, kFieldCriteriaDialog, 290, 289, 0, true, true, true, 51239},
        {kCommandSearchFirstName, kFieldCriteriaDialog, 280, 279, 0, false, true, true, 51239},
        {kCommandSearchPosition, kFieldCriteriaDialog, 282, 281, 947, false, true, true, 51239},
        {kCommandSearchAddress1, kFieldCriteriaDialog, 0, 0, 948, true, true, true, 51239},
        {kCommandSearchAddress2, kFieldCriteriaDialog, 284, 283, 949, true, true, true, 51239},
        {kCommandSearchCountry, kFieldCriteriaDialog, 286, 285, 950, true, true, true, 51239},
        {kCommandSearchAnyPhone, kFieldCriteriaDialog, 2695, 2694, 0, true, true, true, 51239},
        {kCommandSearchPhone4, kFieldCriteriaDialog, 296, 295, 0, true, true, true, 51239},
        {kCommandSearchAddress4, kFieldCriteriaDialog, 388, 387, 0, true, true, true, 51239},
        {kCommandSearchOwner, kFieldCriteriaDialog, 288, 287, 951, true, true, false, 51239},
    };
    OpenAddressBook(2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(FieldSearchDialogId(c.command), c.templateNumber) << "the search asks the same dialog";
        boxes.clear();
        std::string caption, label, tag;
        bool companiesEnabled = false, companies = false, contacts = false, range = false, rangeOpened = false;
        std::intptr_t userValue = 0;
        std::uint16_t help = 0;
        WhenShown([&](HWND dialog) {
            const PVSCREEN screen = RunningSearchDialog(c.templateNumber);
            // Ending the lambda here on a wrong dialog also skips the OK click. WhenShown then
            // cancels, and the ASSERT on the result below reports the case as well.
            ASSERT_EQ(screen, PvGetScreen(dialog));
            caption = QStringToAnsi(dialog.widget()->windowTitle());
            label = GetDlgItemText(dialog, kCriteriaLabelField);
            tag = PvGetFieldTag(screen, kCriteriaTextField);
            companiesEnabled = Enabled(dialog, 104);
            companies = Checked(dialog, 104);
            contacts = Checked(dialog, 106);
            range = Enabled(dialog, 111);
            userValue = PvGetUserData(screen);
            help = TopHelpContext();
            if (!c.rangeEnabled) {
                // A range dialog that opened anyway is closed again and counted.
                QTimer::singleShot(0, [&] {
                    QWidget* top = QApplication::activeModalWidget();
                    if (top && top != dialog.widget()) {
                        rangeOpened = true;
                        Click(HWND(top), IDCANCEL);
                    }
                });
                // The button is disabled and Click would do nothing, so the command is sent
                // straight to the dialog to show that its handler refuses too.
                SendCommand(dialog, 111, BN_CLICKED, GetDlgItem(dialog, 111));
                // Lets the queued timer fire while `dialog` and the captured locals still exist.
                // With no range dialog open it finds the criteria dialog itself and leaves
                // rangeOpened false.
                RunQueue(1);
            }
            Click(dialog, IDOK);
        });
        FieldSearchCriteria criteria;
        // Starting from 0, a 1 can come only from the ticked box; where companies aren't offered,
        // the 0 must survive.
        criteria.includeCompanies = 0;
        ASSERT_EQ(AskFieldSearchCriteria(HWND(), criteria, c.command), 1);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        if (c.caption) {
            EXPECT_EQ(caption, GetText(c.caption));
            EXPECT_EQ(label, GetText(c.label));
        } else {
            // Texts that come from the template have no text number to compare with, so they are
            // only required not to be empty.
            EXPECT_NE(caption, "");
            EXPECT_NE(label, "");
        }
        if (c.tag) {
            EXPECT_EQ(tag, GetText(c.tag));
        }
        EXPECT_EQ(companiesEnabled, c.companiesOffered);
        EXPECT_EQ(companies, c.companiesOffered);
        EXPECT_EQ(criteria.includeCompanies, c.companiesOffered ? 1 : 0);
        EXPECT_EQ(contacts, c.contactsChecked);
        EXPECT_EQ(criteria.includeContacts, c.contactsChecked ? 1 : 0);
        EXPECT_EQ(range, c.rangeEnabled);
        EXPECT_FALSE(rangeOpened);
        EXPECT_EQ(help, c.help);
        // The shared dialog serves many commands and carries the current one as its user value.
        // The dialogs with their own template are not checked for this.
        if (c.templateNumber == kFieldCriteriaDialog) {
            EXPECT_EQ(userValue, c.command);
        }
    }
    FieldSearchCriteria criteria;
    EXPECT_EQ(AskFieldSearchCriteria(HWND(), criteria, 10063), 0) << "not a field search";
    // AskFieldSearchCriteria picks the dialog from the command and accepts the city in the table
    // above, whereas AskFieldCriteria handles just the commands of the shared dialog.
    EXPECT_EQ(AskFieldCriteria(HWND(), criteria, kCommandSearchCity), 0) << "the city has its own dialog";
}

// OK checks the parts as long as the command's field: a difference past them
// does not count.
TEST_F(SearchDialogsTest, FieldDialogsCheckTheLengthOfTheirField)
{
    struct Case {
        int command;
        int length;    // the checked part: the text differs in its last character
        int message;
    };
    // The rows for postal code and phone 2 sit on both sides of the limit. With a postal code of
    // length 20 the parts are 19 times 'B' plus Z or A: the first 19 characters are equal and it
    // passes. With length 19 the difference is the 19th character, and from above to is refused.
    // The any-phone search refuses at 22, where phone 2 still accepts.
    const Case cases[] = {
        {kCommandSearchPostalCode, 20, 0},
        {kCommandSearchPostalCode, 19, kMsgFromAboveTo},
        {kCommandSearchPhone2, 22, 0},
        {kCommandSearchPhone2, 21, kMsgFromAboveTo},
        {kCommandSearchAnyPhone, 22, kMsgFromAboveTo},
        {kCommandSearchCity, 40, 0},
        {kCommandSearchCompany, 39, kMsgFromAboveTo},
    };
    OpenAddressBook(2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.command << " " << c.length);
        boxes.clear();
        const std::string stem(static_cast<std::size_t>(c.length) - 1, 'B');
        const std::string text = stem + "Z.." + stem + "A";
        WhenShown([&](HWND dialog) {
            Enter(dialog, text.c_str());
            Click(dialog, IDOK);
        });
        FieldSearchCriteria criteria;
        EXPECT_EQ(AskFieldSearchCriteria(HWND(), criteria, c.command), c.message == 0 ? 1 : 0);
        if (c.message == 0) {
            EXPECT_TRUE(boxes.empty());
            // Only the check ignores the tail; the record receives the text uncut.
            EXPECT_EQ(std::string(criteria.text), text);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], GetText(c.message));
        }
    }
}

}  // namespace
