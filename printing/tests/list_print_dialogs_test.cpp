/*
 * Tests the questions asked before a printout: print scope, list report, list layout, label
 * options, label start position and calendar. A test stores its actions in step and calls the
 * function under test; the hook installed by SetUp then creates the dialog, hands it to step and
 * returns the dialog's result as if a user had closed it. The checks afterwards read the options
 * handed back, the template ids and output modes the hooks recorded, and any message boxes. Rights
 * come from the framework seams and label settings from UserRecordBuffer, both global, so they
 * have to be set before the dialog runs.
 */
#include "list_print_fixture.h"

#include "platform/ui/dialog_builder.h"
#include "platform/ui/messages.h"
#include "addressbook/windows/note_rows.h"
#include "data/user_file_record.h"
#include "framework/framework_seams.h"
#include "printing/calendar_print_dialog.h"
#include "printing/list_print_dialogs.h"
#include "printing/list_print_layout.h"
#include "printing/mailing_dialogs.h"
#include "printing/print_dialogs.h"

#include <functional>

namespace {

// Runs the print dialogs without a user: each is built, then the test's steps act
// on it and press a button.
class ListPrintDialogFixture : public ListPrintFixture {
protected:
    // The previous module and hooks are kept so that TearDown can put them back. The two lambdas
    // capture this and must not outlive the fixture.
    void SetUp() override {
        ListPrintFixture::SetUp();
        previousDialogs_ = SetDialogResourceModule(GetResourceModule());
        previous_ = SetPrintDialogRunner([this](CDialog& dialog) -> INT_PTR {
            templates.push_back(dialog.GetTemplateId());
            // A dialog that cannot be created yields -1 and step is never run, so the expectations
            // inside step are not reached either.
            if (!dialog.Create()) return -1;
            // The result is read after step returns; a step that presses no closing button hands
            // back whatever result the dialog holds at that point.
            if (step) step(dialog);
            return dialog.result();
        });
        // Stands in for the file question. Each call records the output mode it was asked for; an
        // empty fileAnswer plays a user who cancels, and otherwise the path is filled in and the
        // question counts as answered.
        previousQuestion_ = SetRtfFileQuestion([this](HWND, int mode, std::string* path) {
            asked.push_back(mode);
            if (fileAnswer.empty()) return false;
            *path = fileAnswer;
            return true;
        });
    }
    // The hooks go back before the base class takes down the list and its windows, the reverse of
    // the order in SetUp.
    void TearDown() override {
        SetPrintDialogRunner(previous_);
        SetRtfFileQuestion(previousQuestion_);
        SetDialogResourceModule(previousDialogs_);
        ListPrintFixture::TearDown();
    }
    // Sets the check mark itself and then sends the click notice the dialog reacts to. It does not
    // clear the other buttons of a radio group, so tests uncheck the old choice where that
    // matters.
    static void Click(CDialog& dialog, int button) {
        HWND self = dialog.GetSafeHwnd();
        CheckDlgButton(self, button, BST_CHECKED);
        SendMessage(self, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    }
    // The bare id leaves the high word of the parameter at 0, which is BN_CLICKED, so the dialog
    // sees an ordinary button press.
    static void Press(CDialog& dialog, int id) { SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, id, 0); }

    // Acts on the dialog between its creation and the reading of its result. It stays set until
    // replaced, so a test that opens several dialogs assigns it before each one.
    std::function<void(CDialog&)> step;
    // Template ids in the order the dialogs were opened; an empty list proves that no dialog
    // appeared. SetUp does not clear it, so loops do that themselves.
    std::vector<UINT> templates;
    std::vector<int> asked;
    std::string fileAnswer;

private:
    PrintDialogRunner previous_;
    RtfFileQuestion previousQuestion_;
    const ResourceModule* previousDialogs_ = nullptr;
};

}  // namespace

// A result of 1 means go on printing and 0 means cancelled. With one row, or with marked rows, the
// answer is 1 and no dialog opens.
TEST_F(ListPrintDialogFixture, ThePrintScopeIsAskedOnlyOfSeveralUnmarkedRows) {
    struct Case {
        const char* what;
        int rows;
        std::vector<int> marked;
        int button;  // 0: Cancel
        int result;
        bool asks;
        int currentOnly;
    } cases[] = {
        {"one row", 1, {}, 0, 1, false, 7},
        {"marked rows", 3, {1}, 0, 1, false, 7},
        {"current entry", 3, {}, 102, 1, true, 1},
        {"all entries", 3, {}, 103, 1, true, 0},
        {"cancel", 3, {}, 0, 0, true, 7},
    };
    for (const Case& c : cases) {
        std::vector<std::string> rows;
        for (int i = 0; i < c.rows; ++i) rows.push_back("Row " + std::to_string(i));
        MakeList({{20, "Name"}}, rows);
        Mark(std::initializer_list<int>{});
        for (int m : c.marked) Mark({m});
        // 7 is neither of the values the dialog stores (1 for the current entry, 0 for all), so a
        // 7 afterwards proves the scope was left untouched. It is set in each round because SetUp
        // puts the scope back to 0.
        PrintCurrentEntryOnly = 7;
        templates.clear();
        step = [&c](CDialog& dialog) {
            if (c.button) Click(dialog, c.button);
            Press(dialog, c.button ? IDOK : IDCANCEL);
        };
        EXPECT_EQ(AskPrintScope(HWND(), list), c.result) << c.what;
        EXPECT_EQ(!templates.empty(), c.asks) << c.what;
        EXPECT_EQ(PrintCurrentEntryOnly, c.currentOnly) << c.what;
        // Each round builds its own list, so the rows and host window of this one are released and
        // the hooks installed afresh before the next MakeList.
        TearDown();
        SetUp();
    }
}

TEST_F(ListPrintDialogFixture, TheListReportDialogHandsBackTheChosenOptions) {
    ListReportOptions options;
    options.title = "Customers";
    // Button 110 is clicked before box 111 because 111 is enabled only once 110 is chosen.
    step = [](CDialog& dialog) {
        HWND self = dialog.GetSafeHwnd();
        EXPECT_EQ(GetDlgItemText(self, 102), "Customers");
        SetDlgItemText(self, 102, "Key accounts");
        SetDlgItemText(self, 105, "3");
        Click(dialog, 110);
        Click(dialog, 111);
        Click(dialog, 118);
        Press(dialog, IDOK);
    };
    ASSERT_NE(RunListReportDialog(HWND(), &options), 0);
    EXPECT_EQ(options.title, "Key accounts");
    EXPECT_EQ(options.output.copies, 3);
    EXPECT_EQ(options.layout, 1);
    EXPECT_TRUE(options.fieldNames);
    EXPECT_TRUE(options.totals);
    EXPECT_EQ(options.output.mode, kPrintToPrinter);
    // Printer output needs no file, so the file question must not have been asked.
    EXPECT_TRUE(asked.empty());
}

// Only the printer prints copies: the other outputs set the count back to one and
// lock it; RTF output has no draft quality. Field names go with the record layout.
TEST_F(ListPrintDialogFixture, TheOutputChoiceSetsWhatElseMayBeChosen) {
    ListReportOptions options;
    step = [](CDialog& dialog) {
        HWND self = dialog.GetSafeHwnd();
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(self, 111)));
        // Four copies are entered first, so the 1 read after the click on 116 can only come from
        // the dialog. Returning to 113 enables the draft box again but does not bring the 4 back.
        SetDlgItemText(self, 105, "4");
        CheckDlgButton(self, 106, BST_CHECKED);
        Click(dialog, 116);
        EXPECT_EQ(GetDlgItemText(self, 105), "1");
        // Output 116 keeps the draft mark; the RTF output 114 both removes it and disables the
        // box.
        EXPECT_EQ(IsDlgButtonChecked(self, 106), static_cast<UINT>(BST_CHECKED));
        Click(dialog, 114);
        EXPECT_EQ(IsDlgButtonChecked(self, 106), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(self, 106)));
        Click(dialog, 113);
        EXPECT_EQ(GetDlgItemText(self, 105), "1");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(self, 106)));
        Click(dialog, 110);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(self, 111)));
        Click(dialog, 109);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(self, 111)));
        Press(dialog, IDCANCEL);
    };
    EXPECT_EQ(RunListReportDialog(HWND(), &options), 0);
}

TEST_F(ListPrintDialogFixture, AnRtfChoiceAsksForTheFileAndStaysOpenWhenThatIsCancelled) {
    ListReportOptions options;
    int okPresses = 0;
    step = [&](CDialog& dialog) {
        // With fileAnswer still empty, each OK asks for a file and is refused, so the result has
        // to stay 0 and the dialog open.
        for (const int button : {114, 115}) {
            Click(dialog, button);
            Press(dialog, IDOK);
            ++okPresses;
            EXPECT_EQ(dialog.result(), 0) << "the dialog ended although the file question was cancelled";
        }
        // Now the question is answered. Button 115 is still the choice, so this third OK asks for
        // the mail mode once more, which makes three questions for two refused presses.
        fileAnswer = "/tmp/list.rtf";
        Press(dialog, IDOK);
    };
    ASSERT_NE(RunListReportDialog(HWND(), &options), 0);
    EXPECT_EQ(asked, (std::vector<int>{kPrintToRtfFile, kPrintRtfByMail, kPrintRtfByMail}));
    EXPECT_EQ(options.output.mode, kPrintRtfByMail);
    EXPECT_EQ(options.output.rtfPath, "/tmp/list.rtf");
    EXPECT_EQ(okPresses, 2);
}

// The layout question offers its option box only with the second layout and only
// to a user holding bit 0 of the first rights word, and hands back what was chosen.
TEST_F(ListPrintDialogFixture, TheLayoutQuestionOffersItsOptionByLayoutAndRight) {
    struct Case {
        const char* what;
        unsigned rights;
        int layoutButton;
        bool optionEnabled;
        int layout;
        bool option;
    } cases[] = {
        {"the list, with the right", 0x1, 107, false, 0, false},
        {"the second layout, with the right", 0x1, 108, true, 1, true},
        {"the second layout, without the right", 0x200, 108, false, 1, false},
        {"the second layout, no rights at all", 0, 108, false, 1, false},
    };
    for (const Case& c : cases) {
        ResetFrameworkSeams();
        // Every word but the first reports all 16 low bits set, so a dialog that looked at the
        // wrong word would offer the option in the last two cases and fail. The value 0x200
        // likewise catches a test for any right at all: the word is not zero, but its bit 0 is
        // clear.
        GetFrameworkSeams().rightsWord = [&c](int word) { return word == 0 ? c.rights : 0xFFFFu; };
        templates.clear();
        PrintCopiesOptions options;
        step = [&c](CDialog& dialog) {
            HWND self = dialog.GetSafeHwnd();
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(self, 109))) << c.what << ": offered before a layout was chosen";
            // Click leaves 107 alone when 108 is chosen, so it is unchecked here first; in the
            // first case Click simply checks it again.
            CheckDlgButton(self, 107, BST_UNCHECKED);
            Click(dialog, c.layoutButton);
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(self, 109)), c.optionEnabled) << c.what;
            // The mark is set by force even where the box is disabled. The option must still come
            // back false in those cases, so the dialog may not rely on the check mark alone.
            CheckDlgButton(self, 109, BST_CHECKED);
            SetDlgItemText(self, 103, "3");
            Press(dialog, IDOK);
        };
        ASSERT_NE(RunListPrintLayoutDialog(HWND(), &options), 0) << c.what;
        EXPECT_EQ(templates, std::vector<UINT>{kListPrintLayoutDialog}) << c.what;
        EXPECT_EQ(options.layout, c.layout) << c.what;
        EXPECT_EQ(options.extraOption, c.option) << c.what;
        EXPECT_EQ(options.output.copies, 3) << c.what;
        EXPECT_EQ(options.output.mode, kPrintToPrinter) << c.what;
    }
    // The rights lambda refers to the case table of this test and must be dropped before the table
    // goes out of scope.
    ResetFrameworkSeams();
}

// ---- Labels and envelopes ----------------------------------------------------------------

namespace {

// Adds what the label dialogs read from global state: a sheet of 3 by 10 labels, the note setting
// and the rights to notes in word 3. Each SetUp writes the sheet again, so a test may change it
// freely.
class MailingDialogFixture : public ListPrintDialogFixture {
protected:
    void SetUp() override {
        ListPrintDialogFixture::SetUp();
        ResetFrameworkSeams();
        // The lambda reads notesRights at each call, so a test can change the member after SetUp
        // and the next dialog sees the new value.
        GetFrameworkSeams().rightsWord = [this](int word) { return word == 3 ? notesRights : 0u; };
        UserRecordBuffer.user.labelSheet.across = 3;
        UserRecordBuffer.user.labelSheet.down = 10;
        UserRecordBuffer.user.words982[1] = 1;  // labels leave a note on the entry
    }
    void TearDown() override {
        // The seam holds this, so it is reset before the fixture is taken down.
        ResetFrameworkSeams();
        ListPrintDialogFixture::TearDown();
    }
    unsigned notesRights = kNotesRightOpen | kNotesRightAdd;
};

}  // namespace

// A sheet of 0 by 0 has no cell to print on: the call returns 0 after one message box and opens no
// dialog.
TEST_F(MailingDialogFixture, LabelsAreRefusedWhileTheSheetHasNoLabels) {
    UserRecordBuffer.user.labelSheet.across = 0;
    UserRecordBuffer.user.labelSheet.down = 0;
    BoxRecorder boxes;
    MailingPrintOptions options;
    MailingDialogAnswer answer;
    EXPECT_EQ(RunLabelPrintDialog(HWND(), nullptr, true, &options, &answer), 0);
    EXPECT_TRUE(templates.empty());
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], GetText(454));
}

TEST_F(MailingDialogFixture, TheLabelDialogHandsBackItsOptions) {
    MailingPrintOptions options;
    MailingDialogAnswer answer;
    step = [](CDialog& dialog) {
        HWND self = dialog.GetSafeHwnd();
        SetDlgItemText(self, 103, "2");
        SetDlgItemText(self, 109, "Label sent");
        // The lower part opens on request.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(self, 111)));
        Press(dialog, 121);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(self, 111)));
        Click(dialog, 111);
        Click(dialog, 112);
        SetDlgItemText(self, 116, "Attn: Accounts");
        // The index counts from 0, so 1 picks the second line of the box. The field expected for
        // it below has 299 in the high word and 0xFFFF in the low one, together 0x012BFFFF.
        SendDlgItemMessage(self, 118, CB_SETCURSEL, 1);
        Press(dialog, IDOK);
    };
    ASSERT_NE(RunLabelPrintDialog(HWND(), nullptr, true, &options, &answer), 0);
    EXPECT_EQ(options.copies, 2);
    EXPECT_EQ(answer.mode, kPrintToPrinter);
    EXPECT_EQ(options.noteText, "Label sent");
    EXPECT_TRUE(options.postalForm);
    EXPECT_TRUE(options.includeContacts);
    EXPECT_EQ(options.extraLine, "Attn: Accounts");
    // The first field of the list: the title.
    EXPECT_EQ(options.printField, (299u << 16) | 0xFFFF);
}

// What stays off whatever the more-options button does: the history note without
// the right to add notes, contacts where the command allows none, and for an address
// typed by hand everything that needs an entry.
TEST_F(MailingDialogFixture, FieldsThatCannotApplyStayOff) {
    struct Case {
        const char* what;
        bool typed, contactsAllowed;
        unsigned rights;
        std::vector<int> off;
        std::vector<int> on;
    } cases[] = {
        // The bar code (113) is drawn as bars, so it needs no bar-code font
        // (regression: without that font it could never be chosen).
        {"an entry", false, true, kNotesRightOpen | kNotesRightAdd, {}, {109, 111, 112, 113, 116, 118}},
        {"no right to add notes", false, true, kNotesRightOpen, {108, 109}, {111, 112}},
        {"no contacts", false, false, kNotesRightOpen | kNotesRightAdd, {112}, {109, 111}},
        {"typed", true, false, kNotesRightOpen | kNotesRightAdd, {108, 109, 111, 112, 113, 116, 118}, {}},
    };
    for (const Case& c : cases) {
        notesRights = c.rights;
        MailingPrintOptions options;
        MailingDialogAnswer answer;
        const std::string typedTitle;
        // The title pointer tells the two kinds of address apart: it is null for an entry and set
        // for a typed address. For an entry the lower part is opened first, since its fields would
        // otherwise be disabled for that reason alone and the check would prove nothing.
        step = [&c](CDialog& dialog) {
            HWND self = dialog.GetSafeHwnd();
            if (!c.typed) Press(dialog, 121);
            for (int id : c.off) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(self, id))) << c.what << " " << id;
            for (int id : c.on) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(self, id))) << c.what << " " << id;
            Press(dialog, IDCANCEL);
        };
        EXPECT_EQ(RunLabelPrintDialog(HWND(), c.typed ? &typedTitle : nullptr, c.contactsAllowed, &options, &answer),
                  0);
    }
}

// The position is the control's id less 2. On this sheet of 3 by 2 labels, control 7 gives
// position 5 and control 8, the last cell, gives 6. After Cancel the starting value 2 remains
// although a cell was clicked.
TEST_F(MailingDialogFixture, TheStartPositionIsTheCellChosenAndStaysOnCancel) {
    UserRecordBuffer.user.labelSheet.down = 2;
    struct Case {
        int cell;  // the control of the cell clicked: positions from 3 on
        int button;
        int position;
    } cases[] = {{3 + 4, IDOK, 5}, {3 + 4, IDCANCEL, 2}, {3 + 5, IDOK, 6}};
    for (const Case& c : cases) {
        int position = 2;
        step = [&c](CDialog& dialog) {
            SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(c.cell, BN_CLICKED), 0);
            Press(dialog, c.button);
        };
        RunLabelStartPositionDialog(HWND(), &position);
        EXPECT_EQ(position, c.position) << "cell " << c.cell;
    }
}

// ---- The calendar's print question ---------------------------------------------------------

// The month picture goes to the printer only: the other outputs, the range and
// the header box wait for a list layout, and going back to the picture puts the
// printer on again. The address box is offered with the details to a user who
// holds the first Address Book right.
TEST_F(ListPrintDialogFixture, TheCalendarsMonthPictureGoesToThePrinterOnly) {
    constexpr int kPrinter = 107, kPreview = 110, kRtf = 108, kMail = 109, kNoHeader = 105;
    constexpr int kMonth = 112, kList = 113, kDetails = 114, kAddresses = 115, kFrom = 118, kTo = 120;
    const CalendarDate shown{2025, 3, 10};
    char shownText[kDateTextSize] = {};
    FormatLongDate(shown, shownText);
    GetFrameworkSeams().rightsWord = [](int word) { return word == 0 ? 0x1u : 0u; };
    fileAnswer = "/tmp/calendar.rtf";
    CalendarPrintOptions options;
    // Only the first day is given, yet both date fields are expected to show it.
    options.first = shown;
    step = [&](CDialog& dialog) {
        HWND self = dialog.GetSafeHwnd();
        auto enabled = [self](int id) { return IsWindowEnabled(GetDlgItem(self, id)); };
        EXPECT_EQ(IsDlgButtonChecked(self, kMonth), BST_CHECKED);
        EXPECT_EQ(GetDlgItemText(self, kFrom), shownText);
        EXPECT_EQ(GetDlgItemText(self, kTo), shownText);
        for (int id : {kPreview, kRtf, kMail, kNoHeader, kFrom, kTo, kAddresses})
            EXPECT_FALSE(enabled(id)) << "control " << id << " with the month picture";
        CheckDlgButton(self, kMonth, BST_UNCHECKED);
        Click(dialog, kList);
        for (int id : {kPreview, kRtf, kNoHeader, kFrom, kTo}) EXPECT_TRUE(enabled(id)) << "control " << id;
        EXPECT_FALSE(enabled(kAddresses)) << "addresses come with the details";
        // The test moves the output to RTF by hand, then chooses the month picture without
        // touching the output buttons. The printer mark found afterwards is therefore the dialog's
        // own doing.
        CheckDlgButton(self, kPrinter, BST_UNCHECKED);
        Click(dialog, kRtf);
        CheckDlgButton(self, kList, BST_UNCHECKED);
        Click(dialog, kMonth);
        EXPECT_EQ(IsDlgButtonChecked(self, kPrinter), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(self, kRtf), BST_UNCHECKED);
        EXPECT_FALSE(enabled(kRtf));
        CheckDlgButton(self, kMonth, BST_UNCHECKED);
        Click(dialog, kDetails);
        EXPECT_TRUE(enabled(kAddresses));
        CheckDlgButton(self, kAddresses, BST_CHECKED);
        CheckDlgButton(self, kPrinter, BST_UNCHECKED);
        Click(dialog, kRtf);
        char last[kDateTextSize] = {};
        // The new last day is written in the format the dialog shows, so the check on options.last
        // proves that the text is read back into the same date, 14 March 2025.
        FormatLongDate(CalendarDate{2025, 3, 14}, last);
        SetDlgItemText(self, kTo, last);
        Press(dialog, IDOK);
    };
    ASSERT_NE(RunCalendarPrintDialog(HWND(), &options), 0);
    EXPECT_EQ(templates, std::vector<UINT>{kCalendarPrintDialog});
    EXPECT_EQ(options.layout, 2);
    EXPECT_TRUE(options.addresses);
    EXPECT_EQ(options.output.mode, kPrintToRtfFile);
    EXPECT_EQ(options.output.rtfPath, "/tmp/calendar.rtf");
    EXPECT_EQ(CompareDates(options.first, shown), 0);
    EXPECT_EQ(CompareDates(options.last, CalendarDate{2025, 3, 14}), 0);

    // A range that is no date keeps the question open on its field.
    BoxRecorder boxes;
    // The refused OK must leave the dialog open so that Cancel can still end it with 0. One
    // recorded box means that OK complained once and Cancel did not check the dates.
    step = [&](CDialog& dialog) {
        HWND self = dialog.GetSafeHwnd();
        CheckDlgButton(self, kMonth, BST_UNCHECKED);
        Click(dialog, kList);
        SetDlgItemText(self, kFrom, "no date");
        Press(dialog, IDOK);
        Press(dialog, IDCANCEL);
    };
    EXPECT_EQ(RunCalendarPrintDialog(HWND(), &options), 0);
    EXPECT_EQ(boxes.texts.size(), 1u);
    // The dialog fixture's TearDown does not reset the seams itself, so the rights set here are
    // removed by the test.
    ResetFrameworkSeams();
}
