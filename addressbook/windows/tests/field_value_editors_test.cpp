// The value editors driven offscreen: what they give back for an unchanged and a
// changed value, the table value they open on, and who may add to or change the
// reserved field.

#include "addressbook/windows/field_value_editors.h"
#include "data/record_heads.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "addressbook/windows/categories_pane.h"
#include "core/amounts.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/new_folder.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "framework/framework_seams.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_messages.h"

namespace {

// Drives the modal value editors without a user. A test queues a callback through WhenShown, then
// calls the dialog function, whose event loop runs the callback while the call blocks; afterwards
// the test checks the return value and the caller's record. SetUp gives each test a fresh data
// folder whose definition file holds the table field "Region" with the values North and East, and
// the user rights are read live from the static `rights`. TearDown puts back the process-wide
// hooks and the user id that SetUp or a test replaced.
class EditorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloseTextStore();
        SetProgramFolder(CRV_PROGRAM_DIR);
        // Answers each message box with OK, so a box raised by an editor cannot hold the run
        // waiting for a user.
        previousSink_ = SetMessageBoxAnswerSink([](const MessageBoxRequest&) { return IDOK; });
        ASSERT_EQ(OpenTextStore(), 0);
        previousModule_ = SetDialogResourceModule(GetResourceModule());
        ASSERT_TRUE(folder_.isValid());
        // Closes whatever is still open before the data directory moves to this test's folder.
        CloseAllDataFiles();
        // The tests start as the master user; a test for another user overwrites CurrentUserId and
        // TearDown sets it back.
        std::strcpy(CurrentUserId, "MASTER");
        std::strcpy(MasterUserName, "MASTER");
        SetDataDirectory(folder_.path().toStdString().c_str());
        ASSERT_EQ(CreateMissingDataFiles(MainFileTable()), 0);
        // The definition file stays open for the whole test, since the lines below and the table
        // dialogs work on its records; CloseAllDataFiles in TearDown ends that.
        ASSERT_EQ(OpenDataFile(kDefinitionFile, 0, "", 0, MainFileTable(), 0), 0);
        region = AddFieldDefinition(0x001D, "Region", 0);
        north = AddTableValueRecord(region, "North");
        east = AddTableValueRecord(region, "East");
        rights = 0xFFFF;
        // The lambda reads `rights` at the time of the call, so a test can lower the rights after
        // SetUp and before it opens a dialog.
        GetFrameworkSeams().rightsWord = [](int) { return rights; };
        SetReservedFieldRightsSource(nullptr);
    }
    void TearDown() override
    {
        GetFrameworkSeams().rightsWord = nullptr;
        SetReservedFieldRightsSource(nullptr);
        std::strcpy(CurrentUserId, "MASTER");
        // Files are closed here because folder_ deletes its directory when the fixture is
        // destroyed, which happens after TearDown.
        CloseAllDataFiles();
        SetDialogResourceModule(previousModule_);
        CloseTextStore();
        SetProgramFolder(nullptr);
        SetMessageBoxAnswerSink(previousSink_);
    }

    // Runs `drive` on the dialog once it is shown; still open afterwards, it is
    // cancelled.
    void WhenShown(std::function<void(HWND)> drive)
    {
        // A zero timer fires once an event loop runs, so WhenShown must come before the blocking
        // dialog call. `drive` is copied into the timer, but what it captures by reference must
        // live until the dialog has closed.
        QTimer::singleShot(0, [drive] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            ShowActive(dialog);
            drive(HWND(dialog));
            // Lets the messages set off by `drive` be handled before the check whether the dialog
            // is still up.
            RunQueue(2);
            // Without this a dialog that `drive` left open, for instance by clicking a disabled
            // OK, would keep the test in its modal loop.
            if (QApplication::activeModalWidget() == dialog) Click(HWND(dialog), IDCANCEL);
        });
    }
    static void Click(HWND dialog, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id).widget());
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }
    static std::string FieldText(HWND dialog, int id)
    {
        auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, id).widget());
        // A control that is not a line edit gives "?", which fails the caller's comparison instead
        // of dereferencing null.
        return edit ? QStringToAnsi(edit->text()) : "?";
    }
    static void SetFieldText(HWND dialog, int id, const char* text)
    {
        auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, id).widget());
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromLatin1(text));
    }
    static DefinitionRecord Definition(uint16_t number, uint16_t format, const char* name)
    {
        DefinitionRecord d;
        InitDefinitionRecord(&d);
        d.kind = kFieldDefinition;
        d.fieldNumber = number;
        d.valueFormat = format;
        // Copies at most one byte less than the field, so the last byte stays as
        // InitDefinitionRecord left it.
        std::strncpy(d.name, name, sizeof d.name - 1);
        return d;
    }

    // Static because the rights hook captures nothing; SetUp resets it, as a value lowered by one
    // test would otherwise reach the next.
    inline static unsigned rights = 0xFFFF;
    uint16_t region = 0, north = 0, east = 0;

private:
    MessageBoxAnswerSink previousSink_;
    const ResourceModule* previousModule_ = nullptr;
    QTemporaryDir folder_;
};

// The high byte of the format picks the kind of value: 0x0314 >> 8 is 3, a text, and 0x0202 >> 8
// is 2, a number. OK on an unchanged field must return 0, and OK after typing must return 1 with
// the record updated.
TEST_F(EditorsTest, AnUnchangedValueGivesNothingAndAChangedOneIsTakenIntoTheRecord)
{
    struct Case {
        const char* what;
        uint16_t format;
        const char* typed;  // null: leave the field as it opens
        int result;
    };
    const Case cases[] = {
        {"text kept", 0x0314, nullptr, 0},
        {"text changed", 0x0314, "Other", 1},
        {"number kept", 0x0202, nullptr, 0},
        {"number changed", 0x0202, "99.25", 1},
    };
    for (const Case& c : cases) {
        const DefinitionRecord definition = Definition(7, c.format, "Field");
        FieldValueRecord value;
        InitFieldValueRecord((c.format >> 8) == 3 ? kTextFieldValue : kNumberFieldValue, &value);
        // Both members are filled whatever the format; the checks below look at the one that the
        // format selects.
        std::strcpy(value.textValue, "Zed");
        value.numberValue = 12.5;
        const int field = (c.format >> 8) == 3 ? kValueTextField : kValueNumberField;
        std::string shown;
        WhenShown([&](HWND dialog) {
            shown = FieldText(dialog, field);
            if (c.typed) SetFieldText(dialog, field, c.typed);
            Click(dialog, IDOK);
        });
        EXPECT_EQ(EditFieldValueDialog(HWND(), kTextEditValueTitle, false, definition, &value), c.result) << c.what;
        if ((c.format >> 8) == 3) {
            EXPECT_EQ(shown, "Zed") << c.what;
            EXPECT_STREQ(value.textValue, c.typed ? c.typed : "Zed") << c.what;
        } else {
            EXPECT_EQ(shown, "12.50") << c.what << ": two decimals";
            EXPECT_EQ(FieldValue(value.numberValue), c.typed ? 99.25 : 12.5) << c.what;
        }
    }
}

// Clicking a disabled button does nothing in Qt, so the typed "Other" is not accepted, WhenShown
// cancels the dialog, and the result is 0 with "Zed" still in the record.
TEST_F(EditorsTest, WithoutTheChangeRightAValueCanOnlyBeLookedAt)
{
    rights = 0xFFFF & ~kCategoriesChangeRight;
    const DefinitionRecord definition = Definition(7, 0x0314, "Field");
    FieldValueRecord value;
    InitFieldValueRecord(kTextFieldValue, &value);
    std::strcpy(value.textValue, "Zed");
    // Starts as true so that a callback that never ran fails the check below.
    bool okEnabled = true;
    WhenShown([&](HWND dialog) {
        okEnabled = Enabled(dialog, IDOK);
        SetFieldText(dialog, kValueTextField, "Other");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(EditFieldValueDialog(HWND(), kTextEditValueTitle, false, definition, &value), 0);
    EXPECT_FALSE(okEnabled);
    EXPECT_STREQ(value.textValue, "Zed");
}

// The record stores East as its subNumber. Pressing OK on that selection must return 0, while
// selecting North first must return 1 and put North's number in the record.
TEST_F(EditorsTest, TheTableDialogOpensOnTheStoredValueAndReportsOnlyAnotherChoice)
{
    DefinitionRecord definition = Definition(region, 0x001D, "Region");
    for (bool pickOther : {false, true}) {
        FieldValueRecord value;
        InitFieldValueRecord(kNoFieldValue, &value);
        value.fieldNumber = region;
        value.subNumber = east;
        std::string selected;
        WhenShown([&](HWND dialog) {
            auto* list = qobject_cast<QListWidget*>(GetDlgItem(dialog, kTableValueList).widget());
            ASSERT_NE(list, nullptr);
            // A list with no current row gives an empty string, which fails against "East".
            selected = list->currentItem() ? QStringToAnsi(list->currentItem()->text()) : "";
            if (pickOther)
                for (int i = 0; i < list->count(); ++i)
                    if (list->item(i)->text() == "North") list->setCurrentRow(i);
            Click(dialog, IDOK);
        });
        EXPECT_EQ(ChooseTableValueDialog(HWND(), definition, &value), pickOther ? 1 : 0);
        EXPECT_EQ(selected, "East");
        EXPECT_EQ(value.subNumber, pickOther ? north : east);
    }
}

// Adding a value depends on being MASTER, and OK depends on the reserved rights: for CLERK the
// word 0x4 enables OK but not the new value button, while 0x0 and 0x1 enable neither.
TEST_F(EditorsTest, OnlyTheMasterAddsReservedValuesAndOnlyReservedRightsChangeThem)
{
    struct Case {
        const char* user;
        unsigned reserved;
        bool newValue;
        bool ok;
    };
    const Case cases[] = {
        {"MASTER", 0x4, true, true},
        {"CLERK", 0x4, false, true},
        {"CLERK", 0x0, false, false},
        {"CLERK", 0x1, false, false},
    };
    // SetUp defines Region alone, so the reserved field needs its own definition before the dialog
    // can work on it.
    ASSERT_EQ(AddDefaultFieldDefinition(kCategoryFieldNumber), 0);
    const DefinitionRecord definition = Definition(kCategoryFieldNumber, 0, "Category");
    for (const Case& c : cases) {
        std::strcpy(CurrentUserId, c.user);
        // The rights source captures nothing and reads this static; it is assigned on a separate
        // line because a static initializer would run for the first case only.
        static unsigned reserved;
        reserved = c.reserved;
        SetReservedFieldRightsSource([] { return reserved; });
        FieldValueRecord value;
        InitFieldValueRecord(kNoFieldValue, &value);
        value.fieldNumber = kCategoryFieldNumber;
        bool newValue = false, ok = false;
        // Looks at the buttons without clicking, so WhenShown cancels the dialog and its return
        // value is of no interest.
        WhenShown([&](HWND dialog) {
            newValue = Enabled(dialog, kNewTableValueButton);
            ok = Enabled(dialog, IDOK);
        });
        ChooseTableValueDialog(HWND(), definition, &value);
        EXPECT_EQ(newValue, c.newValue) << c.user << " " << c.reserved;
        EXPECT_EQ(ok, c.ok) << c.user << " " << c.reserved;
    }
}

TEST_F(EditorsTest, TheReservedFieldsRightsAreTheUsersFirstFieldRightsByte)
{
    // Fault guarded: nothing filled the rights source in the running program, so
    // nobody but MASTER could ever change a value of the reserved field.
    SetReservedFieldRightsSource(nullptr);
    // The user record buffer is global, so its byte is saved and put back. The checks between are
    // EXPECTs, which do not leave the test early and skip the restore.
    const uint8_t saved = UserRecordBuffer.user.fieldPermissions[0];
    UserRecordBuffer.user.fieldPermissions[0] = 0x4;
    EXPECT_TRUE(HoldsReservedFieldRights());
    UserRecordBuffer.user.fieldPermissions[0] = 0x1;
    EXPECT_FALSE(HoldsReservedFieldRights());
    UserRecordBuffer.user.fieldPermissions[0] = saved;
}

}  // namespace
