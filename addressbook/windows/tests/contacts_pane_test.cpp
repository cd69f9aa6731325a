// The Contacts pane over a small folder: the rows its loader lists for the main
// list's current entry, their order, and adding contacts under an entry.

#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addressbook/list/column_setup.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/entry/private/entry_editor_pages.h"
#include "addressbook/entry/tests/entry_operations_fixture.h"
#include "addressbook/windows/contact_operations.h"
#include "addressbook/windows/contacts_pane.h"
#include "addressbook/windows/contacts_window.h"
#include "addressbook/windows/tests/combined_book_column.h"
#include "core/memory.h"
#include "framework/entry_row_head.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/window_classes.h"

namespace {

constexpr const char* kCompany = "PANE-COMPANY";
constexpr const char* kHidden = "PANE-HIDDEN";
constexpr const char* kFull = "PANE-FULL";

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

class ContactsPaneTest : public list_test::EntryOperationsTest {
 protected:
    void SetUp() override
    {
        EntryOperationsTest::SetUp();
        if (HasFatalFailure()) return;
        CopyTextField(CurrentUserId, sizeof CurrentUserId, "MASTER");
        ASSERT_TRUE(RegisterListWindowClasses());
        WNDCLASS plain;
        plain.lpszClassName = "TestContactsHost";
        plain.lpfnWndProc = &PlainProc;
        RegisterClass(plain);
        ClearWindowTable();
        // A company whose own name sorts after its contacts' names, contacts 1 to
        // 3, one contact of another user kept private, and an alternate address.
        AddEntry(kCompany, 0, '1', "Zenith");
        AddEntry(kCompany, 1, '3', "Young");
        AddEntry(kCompany, 2, '3', "Adams");
        AddEntry(kCompany, 3, '3', "Brown");
        AddEntry(kCompany, 4, '3', "Private", "", "OTHER", 1);
        AddEntry(kCompany, 60000, '4', "Annex");
        AddEntry(kHidden, 0, '1', "Hidden Ltd", "", "OTHER", 1);
        AddEntry(kFull, 0, '1', "Full Inc");
        SetContactEditor([this](HWND, int adding, EditorFieldValues*, const EntryRecord* main) {
            ++editorRuns;
            editorParent = main ? main->key.IDentification : "";
            if (adding) CopyTextField(EntryBuffer.Last_Name, sizeof EntryBuffer.Last_Name, "Newcomer");
            return editorAnswer;
        });
    }
    void TearDown() override
    {
        SetContactEditor({});
        delete top_;
        ClearWindowTable();
        ResetItemList();
        EntryOperationsTest::TearDown();
    }

    // The main list (its view holding a list of the given ids, the first
    // current) and the view of the pane.
    HWND MakeWindows(const std::vector<const char*>& ids)
    {
        MakeBook(ids);
        host_ = CreateWindowEx(0, "TestContactsHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, HWND(top_), 2);
        return CreateContactsPane(host_, 0xFF);
    }

    void MakeBook(const std::vector<const char*>& ids)
    {
        top_ = new QWidget;
        top_->resize(700, 300);
        book_ = CreateWindowEx(0, "TestContactsHost", "", WS_CHILD | WS_VISIBLE, 320, 0, 300, 200, HWND(top_), 1);
        PushItemList();
        ResetItemList();
        for (const char* id : ids) {
            char* data = static_cast<char*>(AllocateMemory(32));
            std::memset(data, 0, 32);
            SetRowEntryId(data, id);
            AppendItem(id, data);
        }
        ListWindowCreation creation;
        creation.columnCount = 1;
        CreateListWindow(book_, creation);
        PopItemList();
        SetMainListView(book_);
        SetCurrentEntryView(book_);
    }

    // Lets the loader read the main list's current entry to its end.
    void Load(EntryContactsLoader& loader, HWND pane)
    {
        loader.Step(pane, book_, kLoaderForceRestart);
        for (int guard = 0; guard < 100 && loader.GetStatus() == kLoaderReading; ++guard) loader.LoadBatch(pane, 0);
    }

    static std::vector<std::string> Rows(HWND pane)
    {
        std::vector<std::string> rows;
        PushItemList();
        LoadListWindowList(pane);
        for (ItemNode* n = GetFirstItem(); n; n = n->next)
            rows.push_back(std::string(RowEntryId(n->data).c_str()) + "/" + std::to_string(RowContactNumber(n->data)));
        PopItemList();
        return rows;
    }

    static void SortPane(HWND pane, int descending)
    {
        PushItemList();
        LoadListWindowList(pane);
        SetItemListDescending(descending);
        SetItemListSorted(0);
        SortItemList();
        StoreListWindowList(pane);
        PopItemList();
    }

    // A row naming the entry, as any list of it would hold.
    static ItemNode* RowOf(const char* id)
    {
        static char data[32];
        static ItemNode node;
        std::memset(data, 0, sizeof data);
        SetRowEntryId(data, id);
        node.data = data;
        return &node;
    }

    QWidget* top_ = nullptr;
    HWND book_;
    HWND host_;
    int editorRuns = 0;
    int editorAnswer = 1;
    std::string editorParent;
};

TEST_F(ContactsPaneTest, TheEntrysOwnRowComesFirstInEitherOrderAndOnlyVisibleContactsShow)
{
    HWND pane = MakeWindows({kCompany});
    ASSERT_TRUE(pane);
    EntryContactsLoader loader;
    Load(loader, pane);
    const std::string own = std::string(kCompany) + "/0";
    const auto shown = Rows(pane);
    // Contact 4 is another user's private record, 60000 an alternate address.
    EXPECT_EQ(shown, (std::vector<std::string>{own, std::string(kCompany) + "/2", std::string(kCompany) + "/3",
                                                std::string(kCompany) + "/1"}));
    for (int descending : {1, 0}) {
        SortPane(pane, descending);
        const auto rows = Rows(pane);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows.front(), own) << "descending " << descending;
    }
    SortPane(pane, 1);
    EXPECT_EQ(Rows(pane)[1], std::string(kCompany) + "/1") << "the contacts themselves follow the direction";
}

TEST_F(ContactsPaneTest, AContactStoredThroughAnotherFileTableShowsAfterTheRefresh)
{
    HWND pane = MakeWindows({kCompany});
    ASSERT_TRUE(pane);
    EntryContactsLoader loader;
    Load(loader, pane);
    ASSERT_EQ(Rows(pane).size(), 4u);
    {
        // Another program's handle on the folder.
        RecordContext other;
        ASSERT_EQ(OpenDataFile(kEntryFile, 0, "", 0, other.Table(), 0), 0);
        static EntryRecord contact;
        InitEntryRecord(&contact);
        contact.key = MakeEntryKey(kCompany, 7);
        contact.RecType[0] = '3';
        contact.RecType[1] = '1';
        CopyTextField(contact.nameKind, sizeof contact.nameKind, "I");
        CopyTextField(contact.Last_Name, sizeof contact.Last_Name, "Elsewhere");
        CopyTextField(contact.owner, sizeof contact.owner, "MASTER");
        uint32_t length = kEntryRecordSize;
        uint8_t key[256] = {};
        ASSERT_EQ(InsertRecord(kEntryFile, &contact, &length, key, 0, other.Table()), 0);
        CloseDataFile(kEntryFile, other.Table());
    }
    Load(loader, pane);
    const auto rows = Rows(pane);
    EXPECT_EQ(rows.size(), 5u);
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::string(kCompany) + "/7"), rows.end());
    EXPECT_EQ(rows.front(), std::string(kCompany) + "/0");
}

// Fault guarded: the loader freed the pane's rows by the Address Book's columns,
// so with a combined column there a contact's name was freed as a pointer (a bad
// free, then rows painted from garbage).
TEST_F(ContactsPaneTest, ReloadingAndClosingThePaneFreeItsRowsByItsOwnColumns)
{
    ASSERT_EQ(ResetListState(0), 1);
    HWND pane = MakeWindows({kCompany, kFull});
    ASSERT_TRUE(pane);
    windows_test::CombinedBookColumn combined;
    EntryContactsLoader loader;
    Load(loader, pane);
    ASSERT_EQ(Rows(pane).size(), 4u);
    // The same entry again, forced, then another entry: each frees the rows shown.
    Load(loader, pane);
    ASSERT_EQ(Rows(pane).size(), 4u);
    *GetListWindowCurrentItemRef(GetViewListWindow(book_)) = [&] {
        PushItemList();
        LoadListWindowList(GetViewListWindow(book_));
        ItemNode* second = GetFirstItem()->next;
        PopItemList();
        return second;
    }();
    loader.Step(pane, book_, 0);
    for (int guard = 0; guard < 100 && loader.GetStatus() == kLoaderReading; ++guard) loader.LoadBatch(pane, 0);
    EXPECT_EQ(Rows(pane), (std::vector<std::string>{std::string(kFull) + "/0"}));
    // Closing the pane frees what it shows last.
    delete top_;
    top_ = nullptr;
}

ColumnDescriptor SetupField(int id, const char* heading)
{
    ColumnDescriptor d;
    EXPECT_TRUE(DescriptorForFieldId(id, &d.head)) << id;
    d.head.width = 20;
    d.heading = heading;
    return d;
}

// Fault guarded: the Columns choice of the Contacts window had the loader's
// restart free the rows shown under the new set-up's columns, so a set-up with a
// combined column freed a name's text as the combined value's pointer (a bad
// free), and one without it left the combined values unfreed.
TEST_F(ContactsPaneTest, ChoosingAnotherSetupFreesTheRowsShownUnderTheColumnsTheyWereBuiltWith)
{
    ColumnSetupBody plain;
    plain.linesPerRow = 1;
    plain.columns.push_back({SetupField(324, "Name"), {}});
    plain.columns.push_back({SetupField(310, "City"), {}});
    ColumnSetupBody combined = plain;
    SetupColumn both;
    both.column.head.source = kSourceCombined;
    both.column.head.length = 2;
    both.column.head.width = 30;
    both.column.heading = "Name, City";
    both.subFields = {SetupField(324, "Name"), SetupField(310, "City")};
    combined.columns.insert(combined.columns.begin(), both);
    int plainNumber = 0;
    int combinedNumber = 0;
    ASSERT_EQ(StoreNewColumnSetup("Plain", 0, plain, &plainNumber), 0);
    ASSERT_EQ(StoreNewColumnSetup("Combined", 0, combined, &combinedNumber), 0);

    MakeBook({kCompany});
    CContactDoc document;
    document.m_bAutoDelete = false;
    auto view = std::make_unique<CContactView>();
    view->setParent(top_);
    document.AddView(view.get());
    ASSERT_EQ(view->OnCreate(), 0);
    const HWND pane = view->GetListWindow();
    auto loadAll = [&] {
        for (int guard = 0; guard < 100 && view->GetLoader()->GetStatus() == kLoaderReading; ++guard)
            view->GetLoader()->LoadBatch(pane, 0);
    };
    loadAll();
    ASSERT_EQ(Rows(pane).size(), 4u);
    for (int number : {combinedNumber, plainNumber, combinedNumber}) {
        ASSERT_EQ(view->ApplyColumnSetupChoice(0, number), 1) << "set-up " << number;
        loadAll();
        EXPECT_EQ(ContactsListState.setupNumber, number);
        EXPECT_EQ(Rows(pane).size(), 4u) << "set-up " << number;
    }
    view->OnDestroy();
    view.reset();
}

TEST_F(ContactsPaneTest, WithoutACurrentEntryThePaneIsEmpty)
{
    HWND pane = MakeWindows({});
    ASSERT_TRUE(pane);
    EntryContactsLoader loader;
    Load(loader, pane);
    EXPECT_TRUE(Rows(pane).empty());
    EXPECT_EQ(loader.GetStatus(), kLoaderNothingToLoad);
    EXPECT_STREQ(loader.ShownEntryId(), "");
}

TEST_F(ContactsPaneTest, ContactNumbersCountUpAroundTakenOnesAndStayBelowTheAlternates)
{
    const struct {
        uint16_t highest;
        std::vector<uint16_t> taken;
        std::optional<uint16_t> expected;
    } kCases[] = {
        {0, {}, 1},
        {0, {1, 2}, 3},
        {2, {3, 5}, 4},
        {59998, {}, 59999},
        {59997, {59998, 59999}, std::nullopt},
        {59999, {}, std::nullopt},
    };
    int n = 0;
    for (const auto& c : kCases) {
        const std::string id = "NUMBERS-" + std::to_string(n++);
        AddEntry(id.c_str(), 0, '1', "Numbers");
        for (uint16_t taken : c.taken) AddEntry(id.c_str(), taken, '3', "Taken");
        uint16_t number = 0;
        const bool found = NextFreeContactNumber(id.c_str(), c.highest, &number);
        EXPECT_EQ(found, c.expected.has_value()) << id;
        if (c.expected) EXPECT_EQ(number, *c.expected) << id;
    }
}

TEST_F(ContactsPaneTest, ReadingTheMainEntryAnswersEachFailureWithItsOwnCode)
{
    const struct {
        const char* id;
        MainEntryRead expected;
    } kCases[] = {
        {kCompany, MainEntryRead::kRead},
        {nullptr, MainEntryRead::kNoNode},
        {"PANE-NOBODY", MainEntryRead::kMissing},
        {kHidden, MainEntryRead::kNotVisible},
    };
    for (const auto& c : kCases) {
        std::unique_ptr<EntryRecord> copy;
        EXPECT_EQ(ReadMainEntryForContact(c.id ? RowOf(c.id) : nullptr, &copy), c.expected)
            << (c.id ? c.id : "no row");
    }
}

TEST_F(ContactsPaneTest, AddingAContactStoresItUnderTheEntryOrRefusesWithoutTouchingTheFile)
{
    // The company's highest contact number says 3; the full entry's that all are used.
    for (const auto& [id, highest] : {std::pair{kCompany, 3}, {kFull, 59999}}) {
        EntryRecord entry{};
        ASSERT_EQ(ReadEntryRecord(id, 0, &entry, kNoLock), 0);
        entry.highestContact = static_cast<uint16_t>(highest);
        ASSERT_EQ(UpdateEntryRecord(&entry), 0) << id;
    }
    const struct {
        const char* id;
        bool added;
        int editorRuns;
    } kCases[] = {
        // Contact 4 is taken (another user's private contact): the new one is 5.
        {kCompany, true, 1},
        // Fault guarded: at the bound the number became an alternate address's.
        {kFull, false, 0},
        // Fault guarded: a contact was added under an entry the user may not see.
        {kHidden, false, 0},
    };
    HWND pane = MakeWindows({kCompany});
    ASSERT_TRUE(pane);
    for (const auto& c : kCases) {
        const size_t before = list_test::ReadEntryRecords().size();
        editorRuns = 0;
        EXPECT_EQ(AddContact(pane, HWND(), RowOf(c.id)), c.added) << c.id;
        EXPECT_EQ(editorRuns, c.editorRuns) << c.id;
        EXPECT_EQ(list_test::ReadEntryRecords().size(), before + (c.added ? 1 : 0)) << c.id;
    }
    EntryRecord added{};
    ASSERT_EQ(ReadEntryRecord(kCompany, 5, &added, kNoLock), 0);
    EXPECT_EQ(added.RecType[0], '3');
    EXPECT_EQ(added.RecType[1], '1') << "the main entry's kind";
    EXPECT_STREQ(added.Last_Name, "Newcomer");
    EXPECT_EQ(editorParent, kCompany);
    EntryRecord company{};
    ASSERT_EQ(ReadEntryRecord(kCompany, 0, &company, kNoLock), 0);
    EXPECT_EQ(company.highestContact, 5);
    const auto rows = Rows(pane);
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::string(kCompany) + "/5"), rows.end());
}

// The names of the pane's row of a contact, by contact number.
std::string RowName(HWND pane, uint16_t contact)
{
    std::string name = "(none)";
    PushItemList();
    LoadListWindowList(pane);
    for (ItemNode* n = GetFirstItem(); n; n = n->next)
        if (RowContactNumber(n->data) == contact) name = n->name ? n->name : "";
    PopItemList();
    return name;
}

// Fault guarded: a contact changed in the Address Book's entry editor, or in the
// User-defined Fields window, kept its old row in the Contacts list.
TEST_F(ContactsPaneTest, AContactChangedElsewhereRebuildsItsRowInThePane)
{
    HWND pane = MakeWindows({kCompany});
    ASSERT_TRUE(pane);
    EntryContactsLoader loader;
    Load(loader, pane);
    ASSERT_NE(RowName(pane, 2).find("Adams"), std::string::npos);
    const struct {
        const char* how;
        const char* newName;
        std::function<void()> refresh;
    } kCases[] = {
        {"the Address Book's editor", "Baker", [] { ReplaceEntryNode(nullptr, 1); }},
        {"a field value written", "Carter", [] { RefreshContactRow(kCompany, 2); }},
    };
    for (const auto& c : kCases) {
        EntryRecord contact{};
        ASSERT_EQ(ReadEntryRecord(kCompany, 2, &contact, kNoLock), 0);
        CopyTextField(contact.Last_Name, sizeof contact.Last_Name, c.newName);
        ASSERT_EQ(UpdateEntryRecord(&contact), 0);
        EntryBuffer = contact;
        PushItemList();
        ResetItemList();
        c.refresh();
        PopItemList();
        EXPECT_NE(RowName(pane, 2).find(c.newName), std::string::npos) << c.how;
        EXPECT_EQ(Rows(pane).size(), 4u) << c.how << ": the row is replaced, not added";
        EXPECT_EQ(Rows(pane).front(), std::string(kCompany) + "/0") << c.how;
    }
}

TEST_F(ContactsPaneTest, AContactAddedWithNamesOpensTheEditorOnThem)
{
    HWND pane = MakeWindows({kCompany});
    ASSERT_TRUE(pane);
    std::string seen;
    SetContactEditor([&seen](HWND, int, EditorFieldValues*, const EntryRecord*) {
        seen = std::string(EntryBuffer.First_Name) + "|" + EntryBuffer.middleInitial + "|" + EntryBuffer.Last_Name;
        return 1;
    });
    const ContactNames names{"Quill", "Ada", "B"};
    EXPECT_TRUE(AddContactWithNames(pane, HWND(), RowOf(kCompany), &names));
    EXPECT_EQ(seen, "Ada|B|Quill");
    EntryRecord added{};
    ASSERT_EQ(ReadEntryRecord(kCompany, 5, &added, kNoLock), 0);
    EXPECT_STREQ(added.Last_Name, "Quill");

    // Without the right to add entries nothing opens and nothing is stored.
    UserRecordBuffer.user.rights[0] = static_cast<int16_t>(0x00FF & ~kRightAddEntries);
    seen.clear();
    EXPECT_FALSE(AddContact(pane, HWND(), RowOf(kCompany)));
    EXPECT_TRUE(seen.empty());
    EXPECT_NE(ReadEntryRecord(kCompany, 6, &added, kNoLock), 0);
}

TEST_F(ContactsPaneTest, AnEntryWithManyContactsLoadsThemAllAcrossBatchesAndNothingOfTheNextEntry)
{
    // Twelve contacts take the record manager three batches; the entry after it
    // in key order has contacts of its own.
    constexpr const char* kMany = "PANE-MANY";
    AddEntry(kMany, 0, '1', "Many Corp");
    for (uint16_t n = 1; n <= 12; ++n) AddEntry(kMany, n, '3', ("Staff" + std::to_string(n)).c_str());
    AddEntry(kMany, 60001, '4', "Depot");
    AddEntry("PANE-MANZ", 0, '1', "Next Corp");
    AddEntry("PANE-MANZ", 1, '3', "Neighbour");
    HWND pane = MakeWindows({kMany});
    ASSERT_TRUE(pane);
    EntryContactsLoader loader;
    Load(loader, pane);
    auto rows = Rows(pane);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), std::string(kMany) + "/0");
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> expected;
    for (int n = 0; n <= 12; ++n) expected.push_back(std::string(kMany) + "/" + std::to_string(n));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
}

// Fault guarded: a contact row of the Address Book was edited even when its
// company belongs to someone the user may not see.
TEST_F(ContactsPaneTest, AContactEditedFromTheAddressBookNeedsItsMainEntryAndShowsInThePane)
{
    AddEntry(kHidden, 1, '3', "Open Contact");
    HWND pane = MakeWindows({kCompany});
    ASSERT_TRUE(pane);
    EntryContactsLoader loader;
    Load(loader, pane);
    SetContactEditor([this](HWND, int, EditorFieldValues*, const EntryRecord*) {
        ++editorRuns;
        CopyTextField(EntryBuffer.Last_Name, sizeof EntryBuffer.Last_Name, "Edited");
        return 1;
    });
    static char data[32];
    static ItemNode row;
    const struct {
        const char* id;
        uint16_t contact;
        bool edited;
    } kCases[] = {{kCompany, 2, true}, {kHidden, 1, false}};
    for (const auto& c : kCases) {
        std::memset(data, 0, sizeof data);
        SetRowEntryId(data, c.id);
        SetRowContactNumber(data, c.contact);
        row.data = data;
        editorRuns = 0;
        EXPECT_EQ(EditContactFromAddressBook(nullptr, HWND(), &row), c.edited) << c.id;
        EXPECT_EQ(editorRuns, c.edited ? 1 : 0) << c.id;
        EntryRecord stored{};
        ASSERT_EQ(ReadEntryRecord(c.id, c.contact, &stored, kNoLock), 0);
        EXPECT_EQ(std::string(stored.Last_Name) == "Edited", c.edited) << c.id;
    }
    EXPECT_NE(RowName(pane, 2).find("Edited"), std::string::npos) << "the Contacts list shows the change";
}

}  // namespace

// A contact added by command, without a dialog: it is mailed at the entry's
// alternate address of the given description, made when the entry has none.
TEST_F(ContactsPaneTest, AContactAddedByNameIsLinkedToTheNamedAlternateAddressAndNeedsTheAddRight)
{
    HWND pane = MakeWindows({kCompany});
    ASSERT_TRUE(pane);
    EntryContactsLoader loader;
    Load(loader, pane);
    const struct {
        const char* name;
        const char* text;
        uint16_t contact;    // the new contact's number
        uint16_t alternate;  // the record it is mailed at
        size_t newRecords;
    } kCases[] = {
        // Contact 4 is taken; the company's "Annex" is alternate address 60000.
        {"Linked", "Annex", 5, 60000, 1},
        // No alternate address says "Branch": one is made after the taken 60000.
        {"Branched", "Branch", 6, 60001, 2},
    };
    for (const auto& c : kCases) {
        const size_t before = list_test::ReadEntryRecords().size();
        EXPECT_TRUE(AddLinkedContactByName(host_, c.name, c.text)) << c.name;
        EXPECT_EQ(editorRuns, 0) << "a command opens no dialog";
        EXPECT_EQ(list_test::ReadEntryRecords().size(), before + c.newRecords) << c.name;
        EntryRecord contact{};
        ASSERT_EQ(ReadEntryRecord(kCompany, c.contact, &contact, kNoLock), 0) << c.name;
        EXPECT_EQ(contact.RecType[0], '3');
        EXPECT_STREQ(contact.Last_Name, c.name);
        EXPECT_EQ(static_cast<uint16_t>(contact.listRowWord), c.alternate) << c.name;
        EntryRecord alternate{};
        ASSERT_EQ(ReadEntryRecord(kCompany, c.alternate, &alternate, kNoLock), 0) << c.name;
        EXPECT_EQ(alternate.RecType[0], '4');
        EXPECT_STREQ(alternate.Last_Name, c.text);
        const auto rows = Rows(pane);
        EXPECT_NE(std::find(rows.begin(), rows.end(), std::string(kCompany) + "/" + std::to_string(c.contact)),
                  rows.end())
            << c.name;
    }
    EntryRecord company{};
    ASSERT_EQ(ReadEntryRecord(kCompany, 0, &company, kNoLock), 0);
    EXPECT_EQ(company.highestContact, 6);

    // Fault guarded: the command added records for a user without the right to add entries.
    UserRecordBuffer.user.rights[0] = static_cast<int16_t>(0x00FF & ~kRightAddEntries);
    const size_t before = list_test::ReadEntryRecords().size();
    EXPECT_FALSE(AddLinkedContactByName(host_, "Refused", "Depot"));
    EXPECT_EQ(list_test::ReadEntryRecords().size(), before);
}
