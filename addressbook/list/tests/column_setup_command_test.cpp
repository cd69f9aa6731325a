// The Column Setup command: stored set-ups and who may change them, the column
// field chooser's columns and preview, the dialogs driven offscreen, and the
// "SetListColumns" command form.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "addressbook/list/column_chooser.h"
#include "addressbook/list/column_setup.h"
#include "addressbook/list/column_setup_dialog.h"
#include "addressbook/list/tests/users_folder_fixture.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "data/saved_lists.h"
#include "data/user_file_record.h"
#include "framework/framework_seams.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/window_messages.h"

namespace list_test {
namespace {

// Used twice, as the text under kTextAddressBookLayout and as the name of the layout resource
// written in SetUp. The two must agree for the default set-up to find its layout.
constexpr const char* kLayoutName = "AbColumns";
constexpr const char* kDefaultName = "Address Book Columns";

// The State field has two texts here, State under 311 and the shorter St under 341, so the tests
// can tell a heading or preview value from a label.
const std::map<uint32_t, std::string> kTexts = {
    {kTextAddressBookLayout, kLayoutName}, {kTextAddressBookSetupName, kDefaultName},
    {kTextSetupInUse, "in use"}, {kTextDeleteSetupQuestion, "delete?"}, {kTextColumnNumber, "Column %d"},
    {kTextCloseCaption, "Close"}, {302, "Last Name"}, {310, "City"}, {311, "State"}, {314, "Phone 1"},
    {324, "Name"}, {341, "St"}, {kEntryTypeFieldNumber, "Type"}, {36300, "'comma space'"},
    {36301, "'double space'"}, {36302, "'single space'"}, {36303, "'blank'"}, {36304, "'dash'"},
    {36305, "'slash'"}};
const std::map<int, std::string> kMessages = {{kMessageSetupOfAnotherUser, "owned by %s"},
                                              {kMessageSetupTooLarge, "too large"},
                                              {kMessageColumnFull, "column full"},
                                              {32770, "generic %s"}, {32777, "no memory %d"}};

// Smallest body the tests store: one plain column of width 20, one line per row. It checks with
// EXPECT because ASSERT cannot be used in a function that returns a value.
ColumnSetupBody OneColumn(int fieldId, const char* heading)
{
    ColumnSetupBody body;
    SetupColumn column;
    EXPECT_TRUE(DescriptorForFieldId(fieldId, &column.column.head));
    column.column.head.width = 20;
    column.column.heading = heading;
    body.columns.push_back(column);
    body.linesPerRow = 1;
    return body;
}

class ColumnSetupCommandTest : public UsersFolderTest {
 protected:
    void SetUp() override
    {
        // Runs ListFolderTest's set-up by name and then fills in this file's own texts and
        // messages. An ASSERT that fails in a called function returns from that function alone,
        // hence the HasFatalFailure checks before going on.
        ListFolderTest::SetUp();
        if (HasFatalFailure()) return;
        SetUpTextsAndUsers(kTexts, kMessages);
        if (HasFatalFailure()) return;
        // The column layout the default set-ups are made from.
        CloseTextStore();
        std::string error;
        ResourceModuleWriter resources;
        // The layout is a whole zero-filled record with the body written at its start. The store
        // was closed above and is opened again afterwards so that it reads the resource file just
        // written.
        std::vector<uint8_t> layout(kSavedDefinitionRecordSize, 0);
        ASSERT_TRUE(WriteColumnSetupBody(OneColumn(324, "Name"), layout.data(), layout.size()));
        resources.Add(kColumnLayoutResourceType, ResourceId::Named(kLayoutName), layout);
        ASSERT_TRUE(resources.WriteFile(ProgramPath(kResourceModuleFile), &error)) << error;
        ASSERT_EQ(OpenTextStore(), 0);
        // The dialogs are loaded from the program folder and not from the temporary one. dialogs_
        // must stay alive while it is the dialog module, so TearDown puts the previous module back
        // before the fixture is destroyed.
        dialogs_ = ResourceModule::Load(std::string(CRV_PROGRAM_DIR) + "/KVRES32.res", &error);
        ASSERT_TRUE(dialogs_) << error;
        previousDialogs_ = SetDialogResourceModule(dialogs_.get());
    }
    void TearDown() override
    {
        ResetFrameworkSeams();
        SetDialogResourceModule(previousDialogs_);
        UsersFolderTest::TearDown();
    }

    // Reads the user's chosen set-up from the users file and not from the list state, which shows
    // that a choice was really stored. The record stays in UserRecordBuffer after the file is
    // closed, so the number can be taken from there.
    int16_t UserSetup(const char* user)
    {
        EXPECT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
        GetUserFileRecord(kUsersFile, user, kUserRecordKind, kNoLock, nullptr);
        CloseDataFile(kUsersFile, Main());
        return GetUserSetupNumber(&UserRecordBuffer, kAddressBookList);
    }
    // Stores as the current user, who becomes the owner, so As() must come first when the owner
    // matters. The answer is the new number, or 0 after a failed store.
    int Store(const char* name, int privateFlag, const ColumnSetupBody& body = OneColumn(310, "City"))
    {
        int number = 0;
        EXPECT_EQ(StoreNewColumnSetup(name, privateFlag, body, &number), 0) << name;
        return number;
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const ColumnSetupHead& head : ListVisibleColumnSetups()) names.push_back(head.name);
        return names;
    }

    // A null handle when no dialog is up; the drivers that use it for the first dialog return at
    // once in that case.
    static HWND TopDialog() { return HWND(QApplication::activeModalWidget()); }
    // Sends the command straight to the dialog and returns once it has been handled, which for a
    // button that opens another dialog means after that one has closed. It does not change the
    // check mark of a radio button.
    static void Press(HWND dialog, int id) { SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // LB_SETCURSEL does not notify the dialog, so the selection command is sent separately;
    // without it the dialog would not react to the new row.
    static void Pick(HWND dialog, int id, int index, UINT code = LBN_SELCHANGE)
    {
        SendMessage(GetDlgItem(dialog, id), LB_SETCURSEL, index);
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, code), 0);
    }
    // Matches the whole text, case included, and gives -1 when there is none. A list text must fit
    // 128 characters with its terminator.
    static int FindItem(HWND dialog, int id, const std::string& text)
    {
        HWND list = GetDlgItem(dialog, id);
        const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT));
        for (int i = 0; i < count; ++i) {
            char buffer[128] = {};
            SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer));
            if (text == buffer) return i;
        }
        return -1;
    }
    static int Count(HWND dialog, int id) { return static_cast<int>(SendMessage(GetDlgItem(dialog, id), LB_GETCOUNT)); }

 private:
    std::unique_ptr<ResourceModule> dialogs_;
    const ResourceModule* previousDialogs_ = nullptr;
};

TEST_F(ColumnSetupCommandTest, NewSetupsTakeTheSmallestFreeNumber)
{
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(Store("one", 0), 1);
    EXPECT_EQ(Store("two", 0), 2);
    EXPECT_EQ(Store("three", 0), 3);
    EXPECT_EQ(Store("four", 0), 4);
    // Leaves 1, 2 and 4 in use, so the next store must fill the gap with 3 and not take 5. The
    // names then come back in number order, with again in third place.
    ASSERT_EQ(DeleteStoredColumnSetup(3), 0);
    EXPECT_EQ(Store("again", 0), 3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"one", "two", "again", "four"}));
}

// Regression: any user could change, rename or delete a shared set-up another
// user stored, and a change made the changing user its owner.
TEST_F(ColumnSetupCommandTest, OnlyTheOwnerOrMasterChangesOrDeletesASetup)
{
    As("ANNE");
    const int shared = Store("Anne shared", 0);
    const int own = Store("Anne private", 1);
    // The three users cover the three rights: the owner sees and changes everything, another user
    // neither sees the private set-up nor changes the shared one, and MASTER changes the shared
    // one without seeing the private one.
    const struct {
        const char* user;
        bool sees, mayChange;
    } cases[] = {{"ANNE", true, true}, {"BOB", false, false}, {"MASTER", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        As(c.user);
        const std::vector<std::string> names = Names();
        EXPECT_EQ(std::count(names.begin(), names.end(), "Anne private"), c.sees ? 1 : 0);
        // The search by name ignores case. It also leaves out private set-ups of other users,
        // giving 0 for them as for an unknown name.
        EXPECT_EQ(FindColumnSetupByName("ANNE SHARED"), shared);
        EXPECT_EQ(FindColumnSetupByName("Anne private"), c.sees ? own : 0);
        const int answer = ChangeStoredColumnSetup(shared, "Renamed", 0, OneColumn(311, "State"));
        EXPECT_EQ(answer, c.mayChange ? 0 : kColumnSetupNotOwner);
        ColumnSetupHead head;
        ColumnSetupBody body;
        ASSERT_EQ(ReadColumnSetup(shared, &head, &body), 0);
        EXPECT_EQ(head.owner, "ANNE");  // renaming keeps the owner
        EXPECT_EQ(head.name, c.mayChange ? "Renamed" : "Anne shared");
        // Takes the rename back so that the next user starts from the same name. For BOB this is a
        // second refused change, with the same answer.
        ASSERT_EQ(ChangeStoredColumnSetup(shared, "Anne shared", 0, OneColumn(310, "City")),
                  c.mayChange ? 0 : kColumnSetupNotOwner);
        // Deletion is tried here just for the user who must be refused; a successful one would
        // leave nothing for the following cases.
        if (!c.mayChange) EXPECT_EQ(DeleteStoredColumnSetup(shared), kColumnSetupNotOwner);
    }
    ReportColumnSetupRefusal(kColumnSetupNotOwner, "ANNE");
    EXPECT_EQ(BoxTexts().back(), "owned by ANNE");
    As("BOB");
    EXPECT_EQ(FindColumnSetupByName("Anne shared"), shared);
    As("MASTER");
    EXPECT_EQ(DeleteStoredColumnSetup(shared), 0);
    EXPECT_EQ(FindColumnSetupByName("Anne shared"), 0);
}

// Regression: a set-up whose descriptors did not fit its record was written cut
// short; it is refused before anything is written.
TEST_F(ColumnSetupCommandTest, SetupThatWouldNotFitItsRecordIsRefusedUnwritten)
{
    ColumnChooserModel model;
    ChooserField field;
    ASSERT_TRUE(MakeEntryChooserField(314, &field));
    // Fills every chooser column with its full number of fields, each with the longest label,
    // which makes the largest set-up the chooser allows. Add puts a field after the given index,
    // so f - 1 appends and -1 starts an empty column.
    for (int c = 0; c < kChooserColumns; ++c) {
        model.current = c;
        for (int f = 0; f < kChooserFieldsPerColumn; ++f) {
            ASSERT_GE(model.Add(field, f - 1), 0);
            model.SetLabel(f, std::string(kChooserLabelLength, 'x'));
        }
    }
    const ColumnSetupBody huge = model.ToBody();
    EXPECT_FALSE(ColumnSetupBodyFits(huge));
    int number = 0;
    EXPECT_EQ(StoreNewColumnSetup("huge", 0, huge, &number), kColumnSetupTooLarge);
    EXPECT_TRUE(Names().empty());
    const int small = Store("small", 0);
    // The change must be refused as a whole: the name huge would fit on its own, but the stored
    // name and column are both expected untouched.
    EXPECT_EQ(ChangeStoredColumnSetup(small, "huge", 0, huge), kColumnSetupTooLarge);
    ColumnSetupHead head;
    ColumnSetupBody body;
    ASSERT_EQ(ReadColumnSetup(small, &head, &body), 0);
    EXPECT_EQ(head.name, "small");
    ASSERT_EQ(body.columns.size(), 1u);
    EXPECT_EQ(body.columns[0].column.heading, "City");
}

// A set-up another user has chosen is deleted; that user's list falls back to the
// layout's default set-up on its next load. One the current user's lists show is
// refused.
TEST_F(ColumnSetupCommandTest, DeletedSetupFallsBackToTheDefaultForItsOtherUsers)
{
    As("ANNE");
    // Loading a list for a user without a choice makes a default set-up and remembers it, so the
    // number read next is above 0.
    ASSERT_EQ(LoadColumnSetupForList(window, kAddressBookList), 0);
    const int annesDefault = UserSetup("ANNE");
    ASSERT_GT(annesDefault, 0);
    As("MASTER");
    const int shared = Store("Shared", 0);
    As("ANNE");
    const std::string name = "Shared";
    // With a name given, the command applies that set-up without opening a dialog, so no driver is
    // needed here.
    ASSERT_EQ(RunColumnSetupCommand(HWND(), 0, kAddressBookList, &name, nullptr), 1);
    EXPECT_EQ(UserSetup("ANNE"), shared);
    EXPECT_EQ(DeleteStoredColumnSetup(shared), kColumnSetupInUse);
    As("MASTER");
    // A set-up counts as in use through the current user's record as well as through the list
    // state. Both are cleared before the delete is tried again; Anne's record still names the
    // set-up, and that does not stop it.
    ASSERT_EQ(RememberUserColumnSetup(kAddressBookList, shared), 0);
    EXPECT_EQ(DeleteStoredColumnSetup(shared), kColumnSetupInUse);
    ASSERT_EQ(RememberUserColumnSetup(kAddressBookList, 0), 0);
    CurrentListState->setupNumber = 0;
    EXPECT_EQ(DeleteStoredColumnSetup(shared), 0);

    As("ANNE");
    // The load finds that Anne's chosen set-up is gone, returns to the default she already had
    // instead of making another, and stores that number in her record again.
    EXPECT_EQ(LoadColumnSetupForList(window, kAddressBookList), 0);
    EXPECT_EQ(UserSetup("ANNE"), annesDefault);
    EXPECT_EQ(CurrentListState->setupNumber, annesDefault);
    EXPECT_EQ(window.headings[0], "Name");
}

TEST_F(ColumnSetupCommandTest, SetListColumnsAppliesTheNamedSetupOrAnswersArgumentError)
{
    const int shared = Store("Wide", 0);
    As("ANNE");
    Store("Anne only", 1);
    As("BOB");
    std::vector<int> applied;
    const auto apply = [&](int number) { applied.push_back(number); };
    // An empty name, an unknown one and another user's private one all answer -100, so the caller
    // cannot tell them apart. The lower-case wide finds Wide, and apply must have run for that
    // case alone.
    const struct {
        const char* name;
        int answer;
    } cases[] = {{"", -100}, {"Nowhere", -100}, {"Anne only", -100}, {"wide", 0}};
    for (const auto& c : cases) EXPECT_EQ(SetListColumnsByCommand(c.name, kAddressBookList, apply), c.answer) << c.name;
    EXPECT_EQ(applied, std::vector<int>{shared});
    EXPECT_EQ(UserSetup("BOB"), shared);
}

TEST_F(ColumnSetupCommandTest, ChooserColumnsPreviewAndMoves)
{
    ColumnChooserModel model;
    // A new set-up is not empty: it starts with the name field in the first column.
    model.StartNew();
    ASSERT_EQ(model.columns[0].fields.size(), 1u);
    EXPECT_EQ(model.columns[0].fields[0].number, 324);
    EXPECT_EQ(model.columns[0].heading, "Name");
    EXPECT_EQ(model.RowLines(), 1);

    ChooserField city, state, phone;
    ASSERT_TRUE(MakeEntryChooserField(310, &city));
    ASSERT_TRUE(MakeEntryChooserField(311, &state));
    ASSERT_TRUE(MakeEntryChooserField(314, &phone));
    EXPECT_EQ(state.label, "St: ");
    // Field 326 is not offered as an entry field. The refused call was given city, so city is made
    // again before it is used.
    EXPECT_FALSE(MakeEntryChooserField(326, &city));
    ASSERT_TRUE(MakeEntryChooserField(310, &city));

    // Separators: "" starts a new line, "/" and ", " keep the field on the line.
    const struct {
        const char* separator;
        std::vector<std::string> lines;
        int rowLines;
    } cases[] = {
        {"", {"City", "State"}, 2},
        {"/", {"City/State"}, 1},
        {", ", {"City, State"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.separator);
        ColumnChooserModel two;
        two.current = 1;
        ASSERT_EQ(two.Add(city, -1), 0);
        ASSERT_EQ(two.Add(state, 0), 1);
        // The label of a column's first field has nothing before it to separate, so it is emptied
        // to leave the bare value. The preview uses the field's name as its sample value.
        two.SetLabel(0, "");
        two.SetLabel(1, c.separator);
        EXPECT_EQ(two.PreviewLines(1), c.lines);
        EXPECT_EQ(two.RowLines(), c.rowLines);
    }
    // Labels line up: each starts a line, right-aligned to the widest.
    model.current = 1;
    // City: with its space is 6 characters and Phone 1: with its space is 9, so the first line is
    // padded with 3 spaces. The row then needs 2 lines, as its tallest column does, though the
    // first column has 1.
    model.Add(city, -1);
    model.Add(phone, 0);
    EXPECT_EQ(model.PreviewLines(1), (std::vector<std::string>{"   City: City", "Phone 1: Phone 1"}));
    EXPECT_EQ(model.RowLines(), 2);

    // Moves swap with the neighbour and refuse at the ends.
    EXPECT_TRUE(model.Move(-1));
    // The current index follows the moved column. From here on column 0 holds City and Phone 1 and
    // column 1 holds the name, which the round trip below relies on.
    EXPECT_EQ(model.current, 0);
    EXPECT_EQ(model.columns[0].fields.size(), 2u);
    EXPECT_EQ(model.columns[1].heading, "Name");
    EXPECT_FALSE(model.Move(-1));
    model.current = kChooserColumns - 1;
    EXPECT_FALSE(model.Move(1));

    // A 21st field is refused; removing everything leaves no line.
    model.current = 2;
    for (int i = 0; i < kChooserFieldsPerColumn; ++i) ASSERT_GE(model.Add(city, i - 1), 0);
    EXPECT_EQ(model.Add(city, 0), -1);
    ColumnChooserModel empty;
    empty.StartNew();
    // -1 means that no field is left to select; a set-up without fields has 0 lines.
    EXPECT_EQ(empty.Remove(0), -1);
    EXPECT_EQ(empty.RowLines(), 0);

    // The body round trip keeps combined columns, labels, headings and widths.
    model.columns[2].fields.clear();
    model.columns[0].width = 31;
    ColumnChooserModel back;
    back.Load(model.ToBody());
    ASSERT_EQ(back.columns[0].fields.size(), 2u);
    EXPECT_EQ(back.columns[0].fields[1].number, 314);
    EXPECT_EQ(back.columns[0].fields[1].label, "Phone 1: ");
    EXPECT_EQ(back.columns[0].width, 31);
    EXPECT_EQ(back.columns[1].heading, "Name");
    EXPECT_EQ(back.columns[1].fields[0].number, 324);
}

// The whole round: New in the Column Setup dialog opens the chooser, which builds
// a combined column; the set-up is stored, listed, chosen and applied, and opens
// again in the chooser with the same columns.
TEST_F(ColumnSetupCommandTest, SetupBuiltInTheChooserIsStoredChosenAndReopened)
{
    std::vector<int> applied;
    std::string failure;
    // Queued before the command is run, because the command blocks in its dialog until a choice is
    // made; the dialog's event loop then calls this.
    QTimer::singleShot(0, [&] {
        HWND setup = TopDialog();
        if (!setup) return;
        EXPECT_EQ(Count(setup, kSetupListField), 0);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(setup, IDOK)));
        // Queued before New is pressed for the same reason: that press returns only when the
        // chooser has closed, and the checks after it see the set-up dialog again.
        QTimer::singleShot(0, [&] {
            HWND chooser = TopDialog();
            EXPECT_NE(chooser, setup);
            EXPECT_TRUE(IsDlgButtonChecked(chooser, kChooserPrivateRadio));
            EXPECT_EQ(Count(chooser, kChooserColumnFields), 1);
            SetDlgItemText(chooser, kChooserNameField, "Reach");
            Press(chooser, kChooserSharedRadio);
            // Press sends the command without moving the check mark, so both radio buttons are set
            // by hand to the state a real click would leave.
            CheckDlgButton(chooser, kChooserSharedRadio, BST_CHECKED);
            CheckDlgButton(chooser, kChooserPrivateRadio, BST_UNCHECKED);
            Pick(chooser, kChooserFieldList, FindItem(chooser, kChooserFieldList, "City"));
            Press(chooser, kChooserAddButton);
            EXPECT_EQ(Count(chooser, kChooserColumnFields), 2);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(chooser, kChooserLabelCombo)));
            // The City field gets the "'comma space'" choice: it follows the name
            // on the name's line.
            SendMessage(GetDlgItem(chooser, kChooserLabelCombo), CB_SETCURSEL, 1);
            // Setting the combo's selection sends no notification either, so this message makes
            // the chooser take over the separator and redraw the preview. City then joins the
            // name's line: Name: Name, City.
            SendMessage(chooser, WM_COMMAND, MAKEWPARAM(kChooserLabelCombo, CBN_SELCHANGE), 0);
            EXPECT_EQ(GetDlgItemText(chooser, kChooserPreview), "Name: Name, City\n");
            // Column 2: the phone alone.
            Pick(chooser, kChooserColumnList, 1);
            Pick(chooser, kChooserFieldList, FindItem(chooser, kChooserFieldList, "Phone 1"));
            Press(chooser, kChooserAddButton);
            Press(chooser, IDOK);
        });
        Press(setup, kSetupNewButton);
        // The new set-up is listed and already selected, so OK can take it without a pick. Cancel
        // now reads Close, since something has been stored.
        EXPECT_EQ(Count(setup, kSetupListField), 1);
        EXPECT_EQ(GetDlgItemText(setup, IDCANCEL), "Close");
        Press(setup, IDOK);
    });
    EXPECT_EQ(RunColumnSetupCommand(HWND(), 0, kAddressBookList, nullptr,
                                    [&](int number) { applied.push_back(number); }),
              1);
    ASSERT_EQ(applied.size(), 1u);
    const int number = applied[0];
    EXPECT_EQ(UserSetup("MASTER"), number);
    ColumnSetupHead head;
    ColumnSetupBody body;
    ASSERT_EQ(ReadColumnSetup(number, &head, &body), 0);
    EXPECT_EQ(head.name, "Reach");
    EXPECT_EQ(head.privateFlag, 0);
    EXPECT_EQ(head.owner, "MASTER");
    // Chooser columns without fields are not stored. The first column is a combined one with two
    // sub-fields, and the separator chosen for City is kept as that sub-field's heading.
    ASSERT_EQ(body.columns.size(), 2u);
    ASSERT_EQ(body.columns[0].subFields.size(), 2u);
    EXPECT_EQ(body.columns[0].column.heading, "Name");
    EXPECT_EQ(body.columns[0].subFields[1].heading, ", ");
    EXPECT_EQ(body.columns[1].column.heading, "Phone 1");
    EXPECT_EQ(body.linesPerRow, 1);

    // The set-up applies to a list: one combined column of two fields.
    ASSERT_EQ(ApplyColumnSetup(window, number), 1);
    ASSERT_NE(CurrentListState->columns[0].subFields, nullptr);
    EXPECT_EQ(CurrentListState->columns[0].subFields->count, 2);

    // Change opens the chooser on the stored columns; Cancel changes nothing.
    QTimer::singleShot(0, [&] {
        HWND setup = TopDialog();
        if (!setup) return;
        QTimer::singleShot(0, [&] {
            HWND chooser = TopDialog();
            EXPECT_EQ(GetDlgItemText(chooser, kChooserNameField), "Reach");
            EXPECT_EQ(Count(chooser, kChooserColumnFields), 2);
            EXPECT_TRUE(IsDlgButtonChecked(chooser, kChooserSharedRadio));
            Press(chooser, IDCANCEL);
        });
        // Change blocks until the inner driver cancels the chooser. Cancel in the set-up dialog
        // then ends the command with 0, and the stored body must still have its two columns.
        Pick(setup, kSetupListField, 0);
        Press(setup, kSetupChangeButton);
        Press(setup, IDCANCEL);
    });
    EXPECT_EQ(RunColumnSetupCommand(HWND(), number, kAddressBookList, nullptr, nullptr), 0);
    ASSERT_EQ(ReadColumnSetup(number, &head, &body), 0);
    EXPECT_EQ(body.columns.size(), 2u);
}

TEST_F(ColumnSetupCommandTest, DeleteInTheDialogAsksAndRefusesASetupInUse)
{
    const int first = Store("First", 0);
    const int second = Store("Second", 0);
    // Puts First in use through the list state alone; no user record names it.
    CurrentListState->setupNumber = static_cast<int16_t>(first);
    QTimer::singleShot(0, [&] {
        HWND setup = TopDialog();
        if (!setup) return;
        Pick(setup, kSetupListField, 0);
        // The question comes before the check for use, which is why the boxes at the end read
        // delete?, in use, delete?. Second is deleted after its question without a further box.
        Press(setup, kSetupDeleteButton);  // in use: refused
        EXPECT_EQ(Count(setup, kSetupListField), 2);
        Pick(setup, kSetupListField, 1);
        Press(setup, kSetupDeleteButton);
        EXPECT_EQ(Count(setup, kSetupListField), 1);
        Press(setup, IDCANCEL);
    });
    EXPECT_EQ(RunColumnSetupCommand(HWND(), first, kAddressBookList, nullptr, nullptr), 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"delete?", "in use", "delete?"}));
    EXPECT_EQ(FindColumnSetupByName("Second"), 0);
    EXPECT_EQ(FindColumnSetupByName("First"), first);
    (void)second;
}

}  // namespace
}  // namespace list_test
