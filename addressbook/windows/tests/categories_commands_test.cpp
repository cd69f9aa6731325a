// The pane's delete command: which marked values it deletes, and that it leaves
// no lock behind whatever step failed.

#include "addressbook/windows/categories_commands.h"


#include "addressbook/windows/field_value_editors.h"
#include "addressbook/windows/history_notes.h"
#include "core/busy_windows.h"
#include "core/date_time.h"
#include "core/tests/busy_test_support.h"
#include "core/tests/program_screens.h"
#include "data/entry_record.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/window_messages.h"
#include "categories_fixture.h"
#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/user_file_record.h"
#include "platform/ui/message_box.h"

namespace categories_test {
namespace {

// Adds "VIP", a value of the reserved category field, to ENTRY1. With the base's three Region
// values, one Amount and one Code, the pane then lists six rows.
class DeleteTest : public CategoriesTest {
protected:
    void SetUp() override
    {
        CategoriesTest::SetUp();
        if (HasFatalFailure()) return;
        // Every message box is answered with OK, so the command runs through without a user. The
        // earlier sink is kept for TearDown, as the sink is global.
        previousSink_ = SetMessageBoxAnswerSink([](const MessageBoxRequest&) { return IDOK; });
        ASSERT_EQ(Open(kDefinitionFile), 0);
        ASSERT_EQ(Open(kFieldValueFile), 0);
        // The reserved field must be defined before a table value can be added to it, and that
        // value's number is what the entry's record stores.
        ASSERT_EQ(AddDefaultFieldDefinition(kCategoryFieldNumber), 0);
        const uint16_t vip = AddTableValueRecord(kCategoryFieldNumber, "VIP");
        InsertTable("ENTRY1", kCategoryFieldNumber, vip);
        CloseDataFile(kFieldValueFile, Main());
        CloseDataFile(kDefinitionFile, Main());
        // The cases below sign in as CLERK, a name that differs from the master user's, so the
        // rights word decides what may go.
        std::strcpy(MasterUserName, "MASTER");
    }
    void TearDown() override
    {
        // The sink, the rights source and the user id are all global, so each is put back before
        // the base cleans up.
        SetMessageBoxAnswerSink(previousSink_);
        SetReservedFieldRightsSource(nullptr);
        std::strcpy(CurrentUserId, "MASTER");
        CategoriesTest::TearDown();
    }
    // Marks every row of the pane; with a stale row, one whose record cannot be
    // read any more (another position).
    void MarkAll(PaneView& view, bool withUnreadable)
    {
        // The list functions work on one current list. Push sets the caller's list aside, the
        // pane's list takes its place, and Pop brings the caller's list back.
        PushItemList();
        LoadListWindowList(view.pane);
        for (ItemNode* n = GetFirstItem(); n; n = n->next) n->flags |= kItemMarked;
        if (withUnreadable) {
            FieldValueRow* row = AllocateFieldValueRow();
            // The stale row is a copy of the Code row, so it is sound in everything but its
            // position and only reading the record can fail.
            for (ItemNode* n = GetFirstItem(); n; n = n->next)
                if (static_cast<FieldValueRow*>(n->data)->fieldNumber == code)
                    *row = *static_cast<FieldValueRow*>(n->data);
            row->position = 0x7FFFFF00;
            AppendItem("ENTRY1", row)->flags |= kItemMarked;
        }
        // The appended row belongs to the current list, which has to be written back to the pane
        // before Pop replaces it.
        StoreListWindowList(view.pane);
        PopItemList();
    }
    bool AnotherUserCanLockTheEntry()
    {
        // A record context of its own acts as a second user. kLockNoWait makes a held lock fail at
        // once and not block the test. A file that cannot be opened also counts as "cannot lock",
        // so the caller's check fails.
        RecordContext other;
        if (OpenDataFile(kFieldValueFile, 0, "", 0, other.Table(), 0) != 0) return false;
        EntryKey key{};
        std::strcpy(key.IDentification, "ENTRY1");
        const bool locked = LockEntryKey(kFieldValueFile, &key, kLockNoWait, other.Table()) == 0;
        // The probe gives up its own lock before it closes the file, so it leaves nothing behind.
        UnlockAllRecords(kFieldValueFile, other.Table());
        CloseDataFile(kFieldValueFile, other.Table());
        return locked;
    }

private:
    MessageBoxAnswerSink previousSink_;
};

struct DeleteCase {
    // The rights word for the reserved field: in the cases below 0x4 lets its values go, while 0x0
    // keeps them.
    unsigned reserved;
    bool unreadable;
    // The number the command returns, which leaves out a row whose record could not be read.
    int deleted;
    std::vector<std::string> left;  // the values left in the pane
};

class DeleteCases : public DeleteTest, public ::testing::WithParamInterface<DeleteCase> {};

// Regression: a delete that met a row it could not read kept the entry locked.
TEST_P(DeleteCases, TheReservedFieldsValuesGoOnlyWithItsRightsAndNoLockStays)
{
    const DeleteCase& c = GetParam();
    std::strcpy(CurrentUserId, "CLERK");
    static unsigned reserved;
    // The lambda captures nothing, so it can read only a static. The value is assigned separately
    // because an initialiser would run just once and keep the first case's word.
    reserved = c.reserved;
    SetReservedFieldRightsSource([] { return reserved; });
    PaneView& view = MakeView();
    LoadAll(view);
    ASSERT_EQ(Shown(view).size(), 6u);
    MarkAll(view, c.unreadable);
    // With 0x0, six rows are marked and VIP is kept, which gives 5. With the stale row seven are
    // marked, and the result is still 5.
    EXPECT_EQ(DeleteMarkedFieldValues(view.pane, &GetListWindowData(view.pane)->current), c.deleted);
    std::vector<std::string> left;
    // Only the part after "=" is compared, so the reserved field's name does not matter.
    for (const std::string& shown : Shown(view)) left.push_back(shown.substr(shown.find('=') + 1));
    EXPECT_EQ(left, c.left);
    EXPECT_TRUE(AnotherUserCanLockTheEntry());
}

INSTANTIATE_TEST_SUITE_P(Rights, DeleteCases,
                         ::testing::Values(DeleteCase{0x0, false, 5, {"VIP"}},
                                           DeleteCase{0x4, false, 6, {}},
                                           // A row whose record is gone leaves the pane uncounted; the locks go all the same.
                                           DeleteCase{0x0, true, 5, {"VIP"}}));

TEST_F(DeleteTest, CancellingTheBusyWindowKeepsTheRowsNotReached)
{
    static unsigned reserved;
    // With this right no row is held back, so a result of 0 can only come from the cancelling.
    reserved = 0x4;
    SetReservedFieldRightsSource([] { return reserved; });
    // The program's own busy window, whose Cancel the user presses.
    std::string error;
    ASSERT_TRUE(UseProgramScreens(ProgramPath(kResourceModuleFile), &error)) << error;
    // Dialogs are built from the folder's resource module for this test only; the earlier module
    // is put back at the end.
    const ResourceModule* previousDialogs = SetDialogResourceModule(GetResourceModule());
    PaneView& view = MakeView();
    LoadAll(view);
    const auto before = Shown(view);
    MarkAll(view, false);
    // Cancel is pressed as soon as the busy window is up, before the first row.
    BusyCancelPress press([](const std::vector<std::string>&) { return true; });
    EXPECT_EQ(DeleteMarkedFieldValues(view.pane, &GetListWindowData(view.pane)->current), 0);
    EXPECT_EQ(press.Titles(), std::vector<std::string>{"Searching."}) << "the found kind, not the sorting kind";
    EXPECT_EQ(Shown(view), before);
    EXPECT_FALSE(GetBusyWindow());
    // Cancelling is one more way out of the command, and it must release the entry's lock too.
    EXPECT_TRUE(AnotherUserCanLockTheEntry());
    SetDialogResourceModule(previousDialogs);
}

// Gives ENTRY1 a record in the entry file and replaces the call's notes with a string in memory,
// so a test can read what was written into them.
class ActivityTest : public CategoriesTest {
protected:
    void SetUp() override
    {
        CategoriesTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Open(kEntryFile), 0);
        static EntryRecord entry;
        InitEntryRecord(&entry);
        entry.key = MakeEntryKey("ENTRY1", 0);
        entry.RecType[0] = '2';
        uint32_t length = kEntryRecordSize;
        char key[256] = {};
        ASSERT_EQ(InsertRecord(kEntryFile, &entry, &length, key, 0, Main()), 0);
        CloseDataFile(kEntryFile, Main());
        // The first function hands out the notes and the second replaces them. Both hold a pointer
        // to this fixture, so TearDown must remove them before it is destroyed.
        SetDialerNotes({[this](std::string* text) {
                            *text = dialerText;
                            return true;
                        },
                        [this](const std::string& text) { dialerText = text; }});
    }
    void TearDown() override
    {
        SetDialerNotes({});
        CategoriesTest::TearDown();
    }
    std::string dialerText;
};

// Regression: a value written during a call did not reach the call's notes.
TEST_F(ActivityTest, AValueStoredDuringACallIsWrittenIntoItsNotes)
{
    PaneView& view = MakeView();
    LoadAll(view);
    FieldValueRecord value = Value("ENTRY1", birthday, kDateFieldValue);
    value.dateMemory = CalendarDate{1990, 5, 17};
    EXPECT_EQ(InsertFieldValue(&value), 0);
    char date[kDateTextSize] = {};
    // The expected date comes from the program's own formatter, so the test does not fix the
    // layout of a date.
    FormatLongDate(CalendarDate{1990, 5, 17}, date);
    // A search and not a comparison: other text may stand around the value in the notes.
    EXPECT_NE(dialerText.find(std::string("Birthday - ") + date), std::string::npos) << dialerText;
}

// Regression: a value of the reserved field was refused only by greying the
// pickers' OK button; a caller that stored it straight away went past the rights.
TEST_F(ActivityTest, AValueOfTheReservedFieldIsStoredOnlyWithItsRights)
{
    ASSERT_EQ(Open(kDefinitionFile), 0);
    ASSERT_EQ(EnsureFieldDefinition59900(), 0);
    const uint16_t category = AddTableValueRecord(kCategoryFieldNumber, "Key account");
    CloseDataFile(kDefinitionFile, Main());
    ASSERT_NE(category, 0);
    const struct {
        ReservedFieldRightsSource rights;
        // How often the value is in use after the attempt. The refused case must come first, since
        // a value stored by the other case would stay in the file and be counted.
        int stored;
    } kCases[] = {{[]() -> unsigned { return 0x1; }, 0}, {[]() -> unsigned { return 0x4; }, 1}};
    PaneView& view = MakeView();
    LoadAll(view);
    for (const auto& c : kCases) {
        SetReservedFieldRightsSource(c.rights);
        FieldValueRecord value = Value("ENTRY1", kCategoryFieldNumber, kNoFieldValue);
        value.subNumber = category;
        // The check is made on the file and not on the return value, so it shows whether a record
        // was really written.
        InsertFieldValue(&value);
        ASSERT_EQ(Open(kFieldValueFile), 0);
        EXPECT_EQ(SubNumberInUse(kCategoryFieldNumber, category), c.stored);
        CloseDataFile(kFieldValueFile, Main());
    }
    SetReservedFieldRightsSource(nullptr);
}

}  // namespace
}  // namespace categories_test
