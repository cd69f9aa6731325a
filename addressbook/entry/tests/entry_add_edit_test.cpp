/*
 * Drives adding, editing, the default entry and global edit through the entry editor, as a user
 * would. The operations return only when the editor has ended, so each test first queues a
 * zero-delay timer whose callback fills in the controls and presses OK or Cancel. The operation
 * then runs that callback from its message loop, and the test checks the stored records and the
 * window's rows. Tests that insert records themselves search again, because the list was built in
 * SetUp.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "addressbook/entry/entry_add_edit.h"
#include "addressbook/entry/entry_address_page.h"
#include "addressbook/entry/entry_alternate_addresses.h"
#include "addressbook/entry/tests/entry_editor_fixture.h"
#include "data/field_definitions.h"
#include "data/user_file_record.h"
#include "folders/access.h"

namespace list_test {
namespace {

class AddEditTest : public EditorTest {
 protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        if (HasFatalFailure()) return;
        // Fills the window's list, so that the tests have rows to edit and row counts to compare.
        Search(kCombineNewList);
    }
    // The window's first row of an individual entry (not a contact).
    ItemNode* FirstIndividualRow()
    {
        ItemNode* row = nullptr;
        PushItemList();
        LoadItemListState(&window.list);
        // Walks the shared item list, which holds the window's rows only between the load above
        // and the pop below. The result is null when the list has no individual.
        for (ItemNode* n = GetFirstItem(); n; n = n->next)
            if (RowKind(n->data) == '2' && RowContactNumber(n->data) == 0) {
                row = n;
                break;
            }
        PopItemList();
        return row;
    }
    bool RowShown(const std::string& id, uint16_t contact)
    {
        for (const std::string& row : window.Rows())
            if (row == id + "/" + std::to_string(contact)) return true;
        return false;
    }
    // The places of the rows of these entries in the window's list.
    std::vector<int> PlacesOf(const std::vector<std::string>& rows)
    {
        // The places follow the order of the names asked for, not that of the list. A row that is
        // not shown is left out without a failure.
        std::vector<int> places;
        const auto shown = window.Rows();
        for (const std::string& r : rows)
            for (size_t i = 0; i < shown.size(); ++i)
                if (shown[i] == r) places.push_back(static_cast<int>(i));
        return places;
    }
};

TEST_F(AddEditTest, AddedEntryIsStoredAndBecomesTheCurrentRow)
{
    CopyTextField(CurrentUserId, sizeof CurrentUserId, "MASTER");
    int added = 0;
    std::string id;
    // The callback captures locals by reference. They are still alive when it runs, because
    // AddEntry does not return before the editor has ended.
    QTimer::singleShot(0, [&] {
        SetDlgItemText(Page(kAddressPage), kEntryIdControl, "ADDED0001");
        SetDlgItemText(Page(kAddressPage), 109, "Newman");
        SetDlgItemText(Page(kAddressPage), 126, "Oslo");
        Press(CurrentEntryEditor(), IDOK);
        // When OK is refused the editor stays open, and AddEntry would then never return. Cancel
        // ends it, so the test fails on its checks instead of hanging.
        if (!EditorEnded()) Press(CurrentEntryEditor(), IDCANCEL);
    });
    AddEntry(&window, HWND(), 0, 0, nullptr, nullptr, nullptr, &added);
    EXPECT_EQ(added, 1);
    EntryRecord r;
    ASSERT_EQ(Read("ADDED0001", 0, &r), 0);
    EXPECT_STREQ(r.Last_Name, "Newman");
    EXPECT_STREQ(r.city, "Oslo");
    // Type 0 was passed to AddEntry, and the entry is stored as an individual.
    EXPECT_EQ(r.RecType[0], '2');
    EXPECT_TRUE(RowShown("ADDED0001", 0));
    ASSERT_NE(window.current, nullptr);
    EXPECT_STREQ(RowEntryId(window.current->data).c_str(), "ADDED0001");
}

TEST_F(AddEditTest, NamesGivenPresetTheNewEntry)
{
    struct Case {
        int type;
        const char* last;
        const char* company;
    };
    // Every case passes the same three names. An individual gets only the last name, a company
    // gets them joined as "Jane K. Doe" with a period after the initial, and a company contact
    // gets both.
    const Case cases[] = {{kRequestIndividual, "Doe", ""}, {kRequestCompany, "", "Jane K. Doe"},
                          {kRequestCompanyContact, "Doe", "Jane K. Doe"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::string last, company;
        QTimer::singleShot(0, [&] {
            // The controls exist only while the editor is open, so their texts are copied out
            // here. Cancel then keeps each case from leaving an entry behind.
            last = GetDlgItemText(Page(kAddressPage), 109);
            company = GetDlgItemText(Page(kAddressPage), 116);
            Press(CurrentEntryEditor(), IDCANCEL);
        });
        int added = 0;
        AddEntry(&window, HWND(), c.type, 1, "Doe", "Jane", "K", &added);
        EXPECT_EQ(added, 0);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(company, c.company);
    }
}

TEST_F(AddEditTest, EditedRowShowsTheChangeAtOnce)
{
    ItemNode* row = FirstIndividualRow();
    ASSERT_NE(row, nullptr);
    // Taken before the edit, so that the checks afterwards need not rely on the row, which the
    // edit refreshes and moves.
    const std::string id = RowEntryId(row->data).c_str();
    window.current = row;
    QTimer::singleShot(0, [&] {
        SetDlgItemText(Page(kAddressPage), 109, "Zyxwvut");
        Press(CurrentEntryEditor(), IDOK);
        if (!EditorEnded()) Press(CurrentEntryEditor(), IDCANCEL);
    });
    EditEntryRow(&window, HWND(), row);
    EntryRecord r;
    ASSERT_EQ(Read(id.c_str(), 0, &r), 0);
    EXPECT_STREQ(r.Last_Name, "Zyxwvut");
    // A changed last name must be recorded in this bit of the mask.
    EXPECT_TRUE(r.changedFieldMask & 0x8);
    // Sorted by name, the renamed entry is now the last row.
    EXPECT_EQ(window.Rows().back(), id + "/0");
}

// Saving only a user-defined value reported the entry unchanged, so neither its
// row nor the Categories window showed the value until the entry was reselected.
TEST_F(AddEditTest, SavingOnlyAUserFieldValueRefreshesTheRowAndTheEntryViews)
{
    // A definition is needed before the editor's field page can offer the field; 0 means that it
    // was not added.
    ASSERT_NE(AddFieldDefinition(0x0328, "Hobby", 0), 0);
    ItemNode* row = FirstIndividualRow();
    ASSERT_NE(row, nullptr);
    window.current = row;
    const int updatesBefore = window.updates;
    bool typed = false;
    QTimer::singleShot(0, [&] {
        if (SelectEntryEditorPage(kFieldValuesPage)) {
            const HWND page = Page(kFieldValuesPage);
            // Labels have the odd control numbers and their values the next even ones: 203 and 204
            // for the first row, 221 and 222 for the tenth. The row is found by its label because
            // its position is not fixed here.
            for (int r = 0; r < 10; ++r)
                if (GetDlgItemText(page, 203 + 2 * r) == "Hobby:") {
                    SetDlgItemText(page, 204 + 2 * r, "Sailing");
                    typed = true;
                }
        }
        Press(CurrentEntryEditor(), IDOK);
        if (!EditorEnded()) Press(CurrentEntryEditor(), IDCANCEL);
    });
    EditEntryRow(&window, HWND(), row);
    // Without this, a field missing from the page would look like a failed refresh.
    ASSERT_TRUE(typed);
    EXPECT_GT(window.updates, updatesBefore);
    // One save must send exactly one notice to the entry views, even though no field of the entry
    // record itself was changed.
    EXPECT_EQ(window.entryNotices, 1);
}

// The alternate-address page left file 1 positioned on another record, and the
// edited entry was then not stored.
TEST_F(AddEditTest, EditAfterShowingAlternateAddressesStoresTheEntry)
{
    EntryRecord company = NewEntry("POS1", 0, "1", "Acme Holdings");
    // The field is a signed 16-bit word, so 60000 is held as 60000 - 65536 = -5536. The check
    // below casts it back to unsigned before comparing.
    company.listRowWord = static_cast<int16_t>(60000);
    ASSERT_EQ(Insert(company), 0);
    ASSERT_EQ(Insert(NewEntry("POS1", 60000, "41", "Warehouse")), 0);
    Search(kCombineNewList);
    ItemNode* row = nullptr;
    PushItemList();
    LoadItemListState(&window.list);
    for (ItemNode* n = GetFirstItem(); n; n = n->next)
        if (std::string(RowEntryId(n->data).c_str()) == "POS1") row = n;
    PopItemList();
    ASSERT_NE(row, nullptr);
    QTimer::singleShot(0, [&] {
        // Showing the alternate addresses moves the position in the entry file. Going back to the
        // address page before saving makes the store depend on the right record being found again.
        SelectEntryEditorPage(kAlternateAddressPage);
        SelectEntryEditorPage(kAddressPage);
        // Control 116 is the company field, yet for a company its text is stored in Last_Name, as
        // the check below shows.
        SetDlgItemText(Page(kAddressPage), 116, "Acme Holdings ASA");
        Press(CurrentEntryEditor(), IDOK);
        if (!EditorEnded()) Press(CurrentEntryEditor(), IDCANCEL);
    });
    EditEntryRow(&window, HWND(), row);
    EntryRecord r;
    ASSERT_EQ(Read("POS1", 0, &r), 0);
    EXPECT_STREQ(r.Last_Name, "Acme Holdings ASA");
    EXPECT_EQ(static_cast<uint16_t>(r.listRowWord), 60000);
    // The address record must be untouched: a store at the wrong position could have overwritten
    // it with the company.
    ASSERT_EQ(Read("POS1", 60000, &r), 0);
    EXPECT_STREQ(r.Last_Name, "Warehouse");
}

TEST_F(AddEditTest, DefaultEntryIsMadeWhenMissingAndEdited)
{
    QTimer::singleShot(0, [&] {
        SetDlgItemText(Page(kAddressPage), 126, "Bergen");
        Press(CurrentEntryEditor(), IDOK);
        if (!EditorEnded()) Press(CurrentEntryEditor(), IDCANCEL);
    });
    EXPECT_EQ(EditDefaultEntry(&window, HWND()), 0);
    EntryRecord r;
    // The id is "DEFAULT_" followed by the user's id. The record did not exist before, so the
    // preset name and the typed city show that it was both made and edited.
    ASSERT_EQ(Read("DEFAULT_MASTER", 0, &r), 0);
    EXPECT_EQ(r.RecType[0], '5');
    EXPECT_STREQ(r.Last_Name, "Default Entry");
    EXPECT_STREQ(r.city, "Bergen");
}

TEST_F(AddEditTest, GlobalEditChangesTheCityOfTheMarkedCompaniesAndIndividuals)
{
    ASSERT_EQ(Insert(NewEntry("GE1", 0, "1", "Alpha Corp")), 0);
    ASSERT_EQ(Insert(NewEntry("GE2", 0, "2", "Beta")), 0);
    // Only this contact of GE3 is marked, and it has a city of its own. The change is expected in
    // the company's record, GE3/0, while the contact keeps "Own Town".
    EntryRecord contact = NewEntry("GE3", 1, "31", "Gamma");
    CopyTextField(contact.city, sizeof contact.city, "Own Town");
    ASSERT_EQ(Insert(NewEntry("GE3", 0, "1", "Gamma Corp")), 0);
    ASSERT_EQ(Insert(contact), 0);
    ASSERT_EQ(Insert(NewEntry("GE4", 0, "2", "Delta")), 0);
    Search(kCombineNewList);
    // GE4 is left unmarked to show that the change stays within the marked rows.
    window.Mark(PlacesOf({"GE1/0", "GE2/0", "GE3/1"}));
    QTimer::singleShot(0, [&] {
        SetDlgItemText(Page(kAddressPage), 126, "Trondheim");
        Press(CurrentEntryEditor(), IDOK);
        if (!EditorEnded()) Press(CurrentEntryEditor(), IDCANCEL);
    });
    // The editor opens once for all marked rows, so one queued callback is enough.
    GlobalEditEntries(&window, HWND());
    struct Expect {
        const char* id;
        uint16_t contact;
        const char* city;
    };
    const Expect expected[] = {{"GE1", 0, "Trondheim"}, {"GE2", 0, "Trondheim"}, {"GE3", 1, "Own Town"},
                               {"GE3", 0, "Trondheim"}, {"GE4", 0, ""}};
    for (const Expect& e : expected) {
        SCOPED_TRACE(std::string(e.id) + "/" + std::to_string(e.contact));
        EntryRecord r;
        ASSERT_EQ(Read(e.id, e.contact, &r), 0);
        EXPECT_STREQ(r.city, e.city);
        // The city's bit is expected only where the city was changed: set for the three
        // "Trondheim" records, clear for "Own Town" and for GE4's empty city.
        EXPECT_EQ((r.changedFieldMask & 0x800) != 0, e.city[0] && std::strcmp(e.city, "Own Town") != 0);
    }
}

// Fault guarded: global edit wrote its address into the alternate address an
// entry mails to without the right to change alternate addresses.
TEST_F(AddEditTest, GlobalEditChangesAnAlternateAddressOnlyWithItsRight)
{
    EntryRecord entry = NewEntry("GEA", 0, "2", "Epsilon");
    // Makes 60000 the address this entry mails to, so global edit writes there and not only to the
    // entry itself.
    entry.listRowWord = static_cast<int16_t>(60000);
    ASSERT_EQ(Insert(entry), 0);
    EntryRecord alternate = NewEntry("GEA", 60000, "42", "Cabin");
    CopyTextField(alternate.city, sizeof alternate.city, "Old Town");
    ASSERT_EQ(Insert(alternate), 0);
    Search(kCombineNewList);
    // The refused pass comes first and leaves "Old Town" in place, so the second pass starts from
    // the same record.
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "with the right" : "without the right");
        rights[4] = 0xFFFF;
        boxes_.clear();
        window.Mark(PlacesOf({"GEA/0"}));
        QTimer::singleShot(0, [&] {
            SetDlgItemText(Page(kAddressPage), 126, "Trondheim");
            // The right goes once the editor is up: the operation itself decides.
            if (!allowed) rights[4] = 0xFFFF & ~kAlternateRightChange;
            Press(CurrentEntryEditor(), IDOK);
            if (!EditorEnded()) Press(CurrentEntryEditor(), IDCANCEL);
        });
        GlobalEditEntries(&window, HWND());
        EntryRecord r;
        ASSERT_EQ(Read("GEA", 60000, &r), 0);
        EXPECT_STREQ(r.city, allowed ? "Trondheim" : "Old Town");
        const std::vector<std::string> said = BoxTexts();
        // Compares two truths: the refusal must be the last message without the right, and must
        // not be with it.
        EXPECT_EQ(!said.empty() && said.back() == "no alternate change", !allowed);
    }
    rights[4] = 0xFFFF;
}

TEST_F(AddEditTest, GlobalOwnerChangeSkipsEntriesSeenOnlyByTheRightToSeeOthers)
{
    rights[0] &= ~kRightNoPrivateRecords;
    EntryRecord mine = NewEntry("OWN1", 0, "2", "Mine");
    EntryRecord others = NewEntry("OWN2", 0, "2", "Others");
    CopyTextField(others.owner, sizeof others.owner, "OTHER");
    // Private and owned by someone else, so the user can see this entry only through the right to
    // see other users' records. That right must not be enough to take it over.
    others.privateFlag = 1;
    ASSERT_EQ(Insert(mine), 0);
    ASSERT_EQ(Insert(others), 0);
    Search(kCombineNewList);
    window.Mark(PlacesOf({"OWN1/0", "OWN2/0"}));
    ASSERT_EQ(window.Rows().size() > 0, true);
    QTimer::singleShot(0, [&] {
        SendDlgItemMessage(Page(kAddressPage), 152, CB_SETCURSEL, 1);  // the current user
        Press(CurrentEntryEditor(), IDOK);
        if (!EditorEnded()) Press(CurrentEntryEditor(), IDCANCEL);
    });
    GlobalEditEntries(&window, HWND());
    EntryRecord r;
    ASSERT_EQ(Read("OWN1", 0, &r), 0);
    EXPECT_STREQ(r.owner, "MASTER");
    // Giving an entry an owner is expected to make it private too.
    EXPECT_EQ(r.privateFlag, 1);
    ASSERT_EQ(Read("OWN2", 0, &r), 0);
    EXPECT_STREQ(r.owner, "OTHER");
}

// A cancelled new entry left the alternate addresses it had stored under its
// generated id.
TEST_F(AddEditTest, CancelledAddLeavesNothingUnderTheGeneratedId)
{
    const int before = window.Rows().size();
    QTimer::singleShot(0, [&] {
        SetDlgItemText(Page(kAddressPage), kEntryIdControl, "CANCEL001");
        SetDlgItemText(Page(kAddressPage), 109, "Gone");
        SelectEntryEditorPage(kAlternateAddressPage);
        // The answer has to be in place before the button is pressed, because the press opens the
        // address dialog and does not return until that dialog is closed.
        AnswerNextDialog([](HWND dialog) {
            SetDlgItemText(dialog, 103, "Somewhere");
            Press(dialog, IDOK);
        });
        Press(Page(kAlternateAddressPage), 306);
        // By now the alternate address has been stored under the new id although the entry itself
        // has not, so Cancel has to remove it.
        Press(CurrentEntryEditor(), IDCANCEL);
    });
    int added = 0;
    AddEntry(&window, HWND(), 0, 0, nullptr, nullptr, nullptr, &added);
    EXPECT_EQ(added, 0);
    // Counts whatever is stored under the id, so a leftover alternate address is caught as well as
    // the entry.
    EXPECT_EQ(RecordsWithId("CANCEL001"), 0);
    EXPECT_EQ(static_cast<int>(window.Rows().size()), before);
}

}  // namespace
}  // namespace list_test
