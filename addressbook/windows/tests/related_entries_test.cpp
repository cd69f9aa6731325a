// Relationship links between entries: making, finding and removing them, and the
// loader that lists an entry's related entries.

#include <algorithm>
#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "addressbook/entry/entry_dependants.h"
#include "addressbook/entry/new_entry_keys.h"
#include "addressbook/entry/tests/entry_operations_fixture.h"
#include "addressbook/windows/contacts_pane.h"
#include "addressbook/windows/entry_drops.h"
#include "addressbook/windows/related_entries.h"
#include "addressbook/windows/related_entry_dialogs.h"
#include "addressbook/windows/tests/combined_book_column.h"
#include "core/memory.h"
#include "framework/base_documents.h"
#include "framework/entry_row_head.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_messages.h"

namespace {

// Passes each message on to the default handling, so the host windows made in MakeWindows add no
// behaviour of their own and only give the lists a parent.
LRESULT RelatedPlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

// Gives each case the same small set of entries, the program's dialogs and a clock that moves on.
// A case makes its links with LinkEntries, builds windows with MakeWindows if it needs a list,
// fills that list through Load, and arms WhenShown before any call that opens a modal dialog.
class RelatedEntriesTest : public list_test::EntryOperationsTest {
 protected:
    void SetUp() override
    {
        EntryOperationsTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be asked for here. Without this the rest would run on a half-made database.
        if (HasFatalFailure()) return;
        CopyTextField(CurrentUserId, sizeof CurrentUserId, "MASTER");
        // Each link takes a time stamp of its own: the clock moves on between reads.
        SetClockSource([] {
            // The counter is static, so it goes on through later cases of the same run and no two
            // reads give the same time: the first gives the start value plus 100, the second plus
            // 200.
            static int64_t now = int64_t{1797242400000};
            return now += 100;
        });
        AddEntry("REL-A", 0, '1', "Acme");
        AddEntry("REL-B", 0, '1', "Bolt");
        // Same entry id as Bolt but contact number 1. An entry is named by id and contact number
        // together, so REL-B/0 and REL-B/1 can be linked to each other.
        AddEntry("REL-B", 1, '3', "Carter");
        AddEntry("REL-C", 0, '2', "Dunn");
        // The entry MASTER may not see: the loader case links it to REL-B like the others and
        // expects it to be missing from the rows.
        AddEntry("REL-P", 0, '2', "Private", "", "OTHER", 1);
        AddEntry(GetDefaultEntryId(), 0, '5', "Default");
        ClearWindowTable();
        // The program's own dialogs and their texts.
        CloseTextStore();
        // With an error code the copy reports failure as a value, so the assertion below can end
        // SetUp with the message instead of an exception. Overwriting is allowed because an
        // earlier copy may still be in the program directory.
        std::error_code copyError;
        std::filesystem::copy_file(std::string(CRV_PROGRAM_DIR) + "/" + kResourceModuleFile,
                                   ProgramPath(kResourceModuleFile),
                                   std::filesystem::copy_options::overwrite_existing, copyError);
        ASSERT_FALSE(copyError) << copyError.message();
        ASSERT_EQ(OpenTextStore(), 0);
        ASSERT_NE(GetResourceModule(), nullptr);
        // Kept so that TearDown can put the earlier dialog module back. TearDown also runs when
        // SetUp stopped early; the pointer is then still null.
        previousDialogs_ = SetDialogResourceModule(GetResourceModule());
    }
    void TearDown() override
    {
        SetDialogResourceModule(previousDialogs_);
        // The windows go while the base fixture is still up, since its TearDown comes last. A case
        // that deletes top_ itself must set it to null, or it would be deleted twice here.
        delete top_;
        ClearWindowTable();
        ResetItemList();
        EntryOperationsTest::TearDown();
    }

    // A main list of one row (the entry) and a host for the loader's list.
    // With pane set, the loader's list is the Related Entries pane itself (its own
    // columns and row callbacks).
    HWND MakeWindows(const char* id, uint16_t contact, bool pane = false)
    {
        RegisterListWindowClasses();
        WNDCLASS plain;
        plain.lpszClassName = "TestRelatedHost";
        plain.lpfnWndProc = &RelatedPlainProc;
        RegisterClass(plain);
        top_ = new QWidget;
        book_ = CreateWindowEx(0, "TestRelatedHost", "", WS_CHILD | WS_VISIBLE, 320, 0, 300, 200, HWND(top_), 1);
        // Lists are built in one shared work list. Push sets the caller's aside and Pop brings it
        // back, so building windows does not disturb a list the case is working on.
        PushItemList();
        ResetItemList();
        char* data = static_cast<char*>(AllocateMemory(32));
        // Only the id and the contact number are filled in; the cleared bytes keep the rest of the
        // row from holding leftovers.
        std::memset(data, 0, 32);
        SetRowEntryId(data, id);
        SetRowContactNumber(data, contact);
        AppendItem(id, data);
        ListWindowCreation creation;
        creation.columnCount = 1;
        CreateListWindow(book_, creation);
        // Emptied again so that the loader's list does not start with the Address Book's row in
        // it.
        ResetItemList();
        HWND host = CreateWindowEx(0, "TestRelatedHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, HWND(top_), 2);
        HWND list = pane ? HWND() : CreateListWindow(host, creation);
        PopItemList();
        // Made only after the work list is restored, because the pane sets up its own columns and
        // rows rather than taking the one-column creation used above.
        if (pane) list = CreateRelatedEntriesPane(host, 0xFF);
        SetMainListView(book_);
        // The main list and the current-entry view are both book_, so its single row is the entry
        // whose relations are listed. A case that wants another source changes the view after this
        // call.
        SetCurrentEntryView(book_);
        return list;
    }

    std::vector<std::string> Load(HWND list)
    {
        // A new loader is forced to restart and then fed batches until it no longer reports
        // reading; after 100 batches the loop gives up, so a loader that never ends fails the case
        // instead of hanging it. Rows come back as id/contact, for example REL-B/1 for Carter, in
        // the list's own order, so cases expecting several rows sort them first.
        RelatedEntriesLoader loader;
        loader.Step(list, book_, kLoaderForceRestart);
        for (int guard = 0; guard < 100 && loader.GetStatus() == kLoaderReading; ++guard) loader.LoadBatch(list, 0);
        std::vector<std::string> rows;
        PushItemList();
        LoadListWindowList(list);
        for (ItemNode* n = GetFirstItem(); n; n = n->next) {
            rows.push_back(std::string(RowEntryId(n->data).c_str()) + "/" + std::to_string(RowContactNumber(n->data)));
        }
        PopItemList();
        return rows;
    }

    // Runs drive on the modal dialog once it shows; one left open is cancelled,
    // and one that will not close fails the case instead of hanging it.
    static void WhenShown(std::function<void(HWND)> drive)
    {
        // The timer fires once an event loop runs, which is the dialog's own loop, so WhenShown
        // must be called before the call that opens the dialog. The function is copied because
        // WhenShown has returned by then; the locals it refers to are still alive, as the modal
        // call is made in the same scope.
        QTimer::singleShot(0, [drive] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            ShowActive(dialog);
            RunQueue(2);
            drive(HWND(dialog));
            RunQueue(2);
            if (QApplication::activeModalWidget() == dialog) Click(HWND(dialog), IDCANCEL);
            RunQueue(2);
            if (QApplication::activeModalWidget() == dialog) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog->close();
            }
        });
    }
    static void Click(HWND dialog, int id)
    {
        // Pressing the real button takes the same path as a user's click, and a disabled button
        // ignores it.
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id).widget());
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    static std::string Text(HWND dialog, int id) { return GetDlgItemText(dialog, id); }
    // A row as a dragged copy holds it; Free gives it back.
    static ItemNode* Row(const char* id, uint16_t contact, const char* name)
    {
        // The node and its name share one block, the name with its ending zero lying in the extra
        // bytes, while the row data is a block of its own. That is why Free releases two blocks
        // for each row.
        auto* row = static_cast<ItemNode*>(AllocateMemory(sizeof(ItemNode) + std::strlen(name) + 1));
        std::memset(row, 0, sizeof(ItemNode));
        std::strcpy(row->name, name);
        char* data = static_cast<char*>(AllocateMemory(64));
        std::memset(data, 0, 64);
        SetRowEntryId(data, id);
        SetRowContactNumber(data, contact);
        row->data = data;
        return row;
    }
    static void Free(std::initializer_list<ItemNode*> rows)
    {
        for (ItemNode* row : rows) {
            // The data goes first, since its pointer is read from the row.
            FreeMemory(row->data);
            FreeMemory(row);
        }
    }
    static std::string StoredDescription(const char* related, const char* entry)
    {
        LinkId id;
        // The link is stored with the entry that was the target, so it is looked up by the pair
        // and then read from the target's side. The text "(no link)" keeps a missing link apart
        // from one whose description is empty.
        OpportunityLinkRecord link{};
        if (!AreEntriesLinked(related, 0, entry, 0, &id) || ReadEntryLink(entry, 0, id, &link, false) != 0)
            return "(no link)";
        return LinkDescription(link);
    }

    QWidget* top_ = nullptr;
    HWND book_;
    const ResourceModule* previousDialogs_ = nullptr;
};

TEST_F(RelatedEntriesTest, ThePropertiesDialogShowsTheLinkAndKeepsADescriptionOf253Characters)
{
    ASSERT_EQ(LinkEntries("REL-A", 0, "REL-B", 0), LinkResult::kLinked);
    const LinkedEntries pair{"REL-A", 0, "REL-B", 0};
    // The texts are copied out while the dialog is open; after ShowRelatedEntryProperties returns
    // there are no controls left to read.
    std::string related, entry, creator, detailsButton;
    bool detailsEnabled = true;
    WhenShown([&](HWND dialog) {
        related = Text(dialog, 1272);
        entry = Text(dialog, 1273);
        creator = Text(dialog, 1279);
        detailsButton = Text(dialog, 1007);
        detailsEnabled = IsWindowEnabled(GetDlgItem(dialog, 1277));
        auto* edit = qobject_cast<QPlainTextEdit*>(GetDlgItem(dialog, 1015).widget());
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // Inserted at the cursor as typed text would be: of the 300 characters, 47 must be
        // refused.
        edit->insertPlainText(QString(300, QLatin1Char('x')));
        RunQueue(2);
        Click(dialog, IDOK);
    });
    EXPECT_TRUE(ShowRelatedEntryProperties(HWND(), pair));
    EXPECT_EQ(related, "Acme");
    EXPECT_EQ(entry, "Bolt");
    EXPECT_EQ(creator, "MASTER");
    EXPECT_EQ(detailsButton, ProgramString(kTextShowLinkDetails)) << "the details open folded away";
    EXPECT_FALSE(detailsEnabled);
    EXPECT_EQ(StoredDescription("REL-A", "REL-B"), std::string(253, 'x')) << "typing stops at 253 characters";

    // Without the right to change entries the description is read-only: OK
    // stores nothing.
    UserRecordBuffer.user.rights[0] = static_cast<int16_t>(0x00FF & ~kRightChangeEntries);
    bool readOnly = false;
    WhenShown([&](HWND dialog) {
        auto* edit = qobject_cast<QPlainTextEdit*>(GetDlgItem(dialog, 1015).widget());
        ASSERT_NE(edit, nullptr);
        readOnly = edit->isReadOnly();
        // Setting the text from code works even on a read-only edit, so the control really holds
        // the new words when OK is pressed. The check after it therefore shows that OK itself
        // stores nothing without the right.
        edit->setPlainText("changed anyway");
        Click(dialog, IDOK);
    });
    EXPECT_TRUE(ShowRelatedEntryProperties(HWND(), pair));
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(StoredDescription("REL-A", "REL-B"), std::string(253, 'x'));

    // Entries that are not linked, or one the user may not see, open nothing.
    for (const LinkedEntries& none : {LinkedEntries{"REL-C", 0, "REL-A", 0}, LinkedEntries{"REL-P", 0, "REL-B", 0}})
        EXPECT_FALSE(ShowRelatedEntryProperties(HWND(), none)) << none.relatedId;

    // The relation shows at both its ends, and so do its properties: from the
    // other end they read and store the same link.
    UserRecordBuffer.user.rights[0] = 0x00FF;
    std::string shownDescription;
    WhenShown([&](HWND dialog) {
        auto* edit = qobject_cast<QPlainTextEdit*>(GetDlgItem(dialog, 1015).widget());
        ASSERT_NE(edit, nullptr);
        shownDescription = QStringToAnsi(edit->toPlainText());
        edit->setPlainText("from the other end");
        Click(dialog, IDOK);
    });
    // The pair is given the other way round, though only the link stored with REL-B exists.
    // Reading it back as REL-A to REL-B proves that the same record was changed.
    EXPECT_TRUE(ShowRelatedEntryProperties(HWND(), LinkedEntries{"REL-B", 0, "REL-A", 0}));
    EXPECT_EQ(shownDescription, std::string(253, 'x'));
    EXPECT_EQ(StoredDescription("REL-A", "REL-B"), "from the other end");
}

TEST_F(RelatedEntriesTest, TheDetailsButtonFoldsAndUnfoldsTheCreationDetails)
{
    ASSERT_EQ(LinkEntries("REL-A", 0, "REL-B", 0), LinkResult::kLinked);
    std::vector<std::pair<std::string, bool>> states;
    std::vector<int> heights;
    WhenShown([&](HWND dialog) {
        // Each pass notes the state before it clicks, so the three records are folded, unfolded
        // and folded again. The third click leaves the dialog open and WhenShown cancels it; the
        // call still returns true, which here means that the dialog was shown, not that OK was
        // pressed.
        for (int click = 0; click < 3; ++click) {
            states.emplace_back(Text(dialog, 1007), IsWindowEnabled(GetDlgItem(dialog, 1278)));
            heights.push_back(dialog.widget()->height());
            Click(dialog, 1007);
            RunQueue(1);
        }
    });
    EXPECT_TRUE(ShowRelatedEntryProperties(HWND(), LinkedEntries{"REL-A", 0, "REL-B", 0}));
    const std::string more = ProgramString(kTextShowLinkDetails), less = ProgramString(kTextHideLinkDetails);
    EXPECT_EQ(states, (std::vector<std::pair<std::string, bool>>{{more, false}, {less, true}, {more, false}}));
    ASSERT_EQ(heights.size(), 3u);
    EXPECT_LT(heights[0], heights[1]);
    EXPECT_EQ(heights[0], heights[2]);
}

// Fault guarded: after a new link the properties opened on the main list's
// current entry, not on the drop target, and found no link.
TEST_F(RelatedEntriesTest, RelatingByDropOpensThePropertiesOnTheTwoEntriesJustLinked)
{
    MakeWindows("REL-C", 0);  // the current entry is neither of the two
    QWidget relatedView;
    // A plain widget fills the Related Entries slot for this case. It is a local, so the slot is
    // emptied at the end before the widget goes.
    SetWindowTableSlot(kKindRelatedEntries, HWND(&relatedView));
    ItemNode *dragged = Row("REL-A", 0, "Acme"), *target = Row("REL-B", 0, "Bolt");
    std::string related, entry;
    WhenShown([&](HWND dialog) {
        related = Text(dialog, 1272);
        entry = Text(dialog, 1273);
        SetDlgItemText(dialog, 1015, "Supplier");
        Click(dialog, IDOK);
    });
    EXPECT_TRUE(RelateEntryNodes(HWND(), dragged, target));
    EXPECT_EQ(related, "Acme");
    EXPECT_EQ(entry, "Bolt");
    EXPECT_EQ(StoredDescription("REL-A", "REL-B"), "Supplier");

    // Relating again, the Default Entry or a row whose entry is gone is refused
    // with a reason and opens no dialog.
    ItemNode* defaultRow = Row(GetDefaultEntryId(), 0, "Default");
    // Row leaves the kind byte at zero, so the Default Entry's row has to be given the same '5'
    // that SetUp passes to AddEntry.
    static_cast<char*>(defaultRow->data)[kRowKindOffset] = '5';
    ItemNode* gone = Row("REL-GONE", 0, "Gone Ltd");
    const struct {
        ItemNode* dragged;
        ItemNode* target;
        std::string said;
    } kRefusals[] = {
        {dragged, target, Said(kMessageAlreadyLinked)},
        {defaultRow, target, Said(kMessageLinkDefaultEntry)},
        {gone, target, Said(kMessageDroppedEntryGone, "Gone Ltd")},
        {dragged, gone, Said(kMessageDroppedEntryGone, "Gone Ltd")},
    };
    // Each refusal must add exactly one message box with the expected text. The first one depends
    // on the link made above, so these come after the successful drop.
    for (const auto& c : kRefusals) {
        const size_t before = boxes.size();
        EXPECT_FALSE(RelateEntryNodes(HWND(), c.dragged, c.target)) << c.said;
        ASSERT_EQ(boxes.size(), before + 1) << c.said;
        EXPECT_EQ(boxes.back(), c.said);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    Free({dragged, target, defaultRow, gone});
    SetWindowTableSlot(kKindRelatedEntries, HWND());
}

TEST_F(RelatedEntriesTest, ADropFromAnotherListRelatesOrShowsTheEntryAsChosen)
{
    ItemNode *dragged = Row("REL-A", 0, "Acme"), *target = Row("REL-C", 0, "Dunn");
    // DropEntryOnEntry is handed the address of this copy, so target keeps the pointer that Free
    // needs whatever the call does to it.
    ItemNode* targetRef = target;
    // The order matters because a link stays for the passes after it: Cancel and the choice that
    // links nothing come first, and the one that relates comes last.
    const struct {
        int choice;  // the radio button clicked, 0 for Cancel
        bool linked;
    } kCases[] = {{0, false}, {1276, false}, {1274, true}};
    for (const auto& c : kCases) {
        std::string source, shownTarget;
        WhenShown([&](HWND dialog) {
            source = Text(dialog, 1321);
            shownTarget = Text(dialog, 1320);
            if (!c.choice) return;
            Click(dialog, c.choice);
            Click(dialog, IDOK);
        });
        DropEntryOnEntry(HWND(), dragged, &targetRef);
        EXPECT_EQ(source, "Acme");
        EXPECT_EQ(shownTarget, "Dunn");
        EXPECT_EQ(AreEntriesLinked("REL-A", 0, "REL-C", 0, nullptr), c.linked) << c.choice;
    }
    Free({dragged, target});
}

TEST_F(RelatedEntriesTest, TheAddressBookDropDialogOffersOnlyWhatMayBeDone)
{
    // Relate follows relateAllowed, while combine and move both follow combineAllowed. If relate
    // is not offered, the check falls on combine and the answer is 1. If nothing is offered,
    // relate stays checked but disabled and the answer is -1, so a caller must not take the
    // checked button for the answer.
    const struct {
        bool relatedOpen;
        bool mayChange;
        bool relate, combine, move;
        int checked;
        int answer;
    } kCases[] = {
        {true, true, true, true, true, 1274, 0},
        {false, true, false, true, true, 1275, 1},
        {true, false, true, false, false, 1274, 0},
        {false, false, false, false, false, 1274, -1},
    };
    for (const auto& c : kCases) {
        EntryDropDialog dialog(true);
        dialog.action = 0;
        dialog.relateAllowed = c.relatedOpen;
        dialog.combineAllowed = c.mayChange;
        bool relate = false, combine = false, move = false;
        int checked = 0;
        WhenShown([&](HWND self) {
            relate = IsWindowEnabled(GetDlgItem(self, 1274));
            combine = IsWindowEnabled(GetDlgItem(self, 1275));
            move = IsWindowEnabled(GetDlgItem(self, 1276));
            // Read before OK is pressed, so it is the dialog's own first choice that is compared.
            for (int id : {1274, 1275, 1276})
                if (IsDlgButtonChecked(self, id) == BST_CHECKED) checked = id;
            Click(self, IDOK);
        });
        const int answer = RunEntryDropDialog(dialog);
        EXPECT_EQ(relate, c.relate);
        EXPECT_EQ(combine, c.combine);
        EXPECT_EQ(move, c.move);
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(answer, c.answer) << "a choice not offered is never answered";
    }
}

// The rows run in order on the same data: the second is a duplicate only because the first made
// the link. The reverse pair is a link of its own, not a duplicate, and Carter may be related to
// Bolt because the contact numbers differ although the id is the same.
TEST_F(RelatedEntriesTest, RelatingStoresOneLinkFromTheTargetAndRefusesWhatCannotBeRelated)
{
    const struct {
        const char* related;
        uint16_t relatedContact;
        const char* target;
        uint16_t targetContact;
        LinkResult expected;
    } kCases[] = {
        {"REL-A", 0, "REL-B", 0, LinkResult::kLinked},
        {"REL-A", 0, "REL-B", 0, LinkResult::kAlreadyLinked},
        {"REL-B", 0, "REL-A", 0, LinkResult::kLinked},
        {"REL-B", 1, "REL-B", 0, LinkResult::kLinked},
        {"REL-C", 0, "REL-C", 0, LinkResult::kToItself},
        {"REL-GONE", 0, "REL-A", 0, LinkResult::kEntryMissing},
        {GetDefaultEntryId(), 0, "REL-A", 0, LinkResult::kDefaultEntry},
        {"REL-A", 0, GetDefaultEntryId(), 0, LinkResult::kDefaultEntry},
    };
    for (const auto& c : kCases) {
        const size_t boxesBefore = boxes.size();
        EXPECT_EQ(LinkEntries(c.related, c.relatedContact, c.target, c.targetContact), c.expected)
            << c.related << " onto " << c.target;
        EXPECT_EQ(boxes.size() > boxesBefore, c.expected != LinkResult::kLinked)
            << c.related << " onto " << c.target << ": a refusal says why, a link says nothing";
    }
    LinkId id;
    EXPECT_TRUE(AreEntriesLinked("REL-A", 0, "REL-B", 0, &id));
    EXPECT_NE(id, LinkId{});
    // The id still holds the link found just above, so this also shows that a failed search clears
    // it.
    EXPECT_FALSE(AreEntriesLinked("REL-C", 0, "REL-B", 0, &id));
    EXPECT_EQ(id, LinkId{}) << "no link, no id";
    EXPECT_FALSE(AreEntriesLinked("REL-B", 0, "REL-B", 1, &id)) << "the link goes from the target only";
}

TEST_F(RelatedEntriesTest, UnlinkingRemovesOnlyThatLink)
{
    ASSERT_EQ(LinkEntries("REL-A", 0, "REL-B", 0), LinkResult::kLinked);
    ASSERT_EQ(LinkEntries("REL-C", 0, "REL-B", 0), LinkResult::kLinked);
    // UnlinkEntries works in one direction only: the related entry comes first and the entry that
    // stores the link second. Callers that show a relation from both ends have to try both orders.
    EXPECT_FALSE(UnlinkEntries("REL-B", 0, "REL-A", 0)) << "no link that way round";
    EXPECT_TRUE(UnlinkEntries("REL-A", 0, "REL-B", 0));
    EXPECT_FALSE(AreEntriesLinked("REL-A", 0, "REL-B", 0, nullptr));
    EXPECT_TRUE(AreEntriesLinked("REL-C", 0, "REL-B", 0, nullptr));
    EXPECT_FALSE(UnlinkEntries("REL-A", 0, "REL-B", 0)) << "already gone";
}

// Unlinking from the list relied on the list offering its delete event: a macro
// or automation could remove links without the right to delete entries. And a Yes
// to the question unlinked nothing: the answer was taken for the box's button id.
TEST_F(RelatedEntriesTest, UnlinkingTheMarkedRowsNeedsTheRightToDeleteEntries)
{
    ASSERT_EQ(LinkEntries("REL-A", 0, "REL-B", 0), LinkResult::kLinked);
    HWND list = MakeWindows("REL-B", 0);
    ASSERT_EQ(Load(list), (std::vector<std::string>{"REL-A/0"}));
    // Marks are set on the work list and reach the window only when it is stored back. The marking
    // is done again before the second attempt, so that attempt does not depend on what the refused
    // one left marked.
    auto markAll = [list] {
        PushItemList();
        LoadListWindowList(list);
        for (ItemNode* n = GetFirstItem(); n; n = n->next) n->flags |= kItemMarked;
        StoreListWindowList(list);
        PopItemList();
    };
    // Yes is the answer from the start, so in the first attempt only the missing right can keep
    // the link.
    boxAnswer = IDYES;
    UserRecordBuffer.user.rights[0] = static_cast<int16_t>(0x00FF & ~kRightDeleteEntries);
    markAll();
    UnlinkMarkedRows(list);
    EXPECT_TRUE(AreEntriesLinked("REL-A", 0, "REL-B", 0, nullptr));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), Said(kMessageUnlinkNotAllowed));

    UserRecordBuffer.user.rights[0] = 0x00FF;
    markAll();
    UnlinkMarkedRows(list);
    EXPECT_FALSE(AreEntriesLinked("REL-A", 0, "REL-B", 0, nullptr)) << "a Yes to the question unlinks";
}

// Fault guarded: the links were taken from the current entry, which the Related
// Entries window holds itself while active: its current row lost the link.
TEST_F(RelatedEntriesTest, UnlinkingGoesFromTheEntryTheListShows)
{
    ASSERT_EQ(LinkEntries("REL-A", 0, "REL-B", 0), LinkResult::kLinked);
    ASSERT_EQ(LinkEntries("REL-C", 0, "REL-B", 0), LinkResult::kLinked);
    // Gives Acme a link to Dunn as well. Unlinking from the wrong entry would then find something
    // to remove, and the checks at the end would show it.
    ASSERT_EQ(LinkEntries("REL-C", 0, "REL-A", 0), LinkResult::kLinked);
    HWND list = MakeWindows("REL-B", 0);
    std::vector<std::string> rows = Load(list);
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(rows, (std::vector<std::string>{"REL-A/0", "REL-C/0"}));
    // Acme is the window's current row, and the window the current-entry view.
    PushItemList();
    LoadListWindowList(list);
    for (ItemNode* n = GetFirstItem(); n; n = n->next) {
        const std::string id = RowEntryId(n->data).c_str();
        if (id == "REL-A") GetListWindowData(list)->current = n;
        if (id == "REL-C") n->flags |= kItemMarked;
    }
    StoreListWindowList(list);
    PopItemList();
    // Changed only after Load, so the rows were still read for Bolt from the main list while the
    // unlinking runs with the pane as the current view.
    SetCurrentEntryView(GetParent(list));
    boxAnswer = IDYES;
    UserRecordBuffer.user.rights[0] = 0x00FF;
    UnlinkMarkedRows(list);
    EXPECT_FALSE(AreEntriesLinked("REL-C", 0, "REL-B", 0, nullptr)) << "Bolt's link to Dunn goes";
    EXPECT_TRUE(AreEntriesLinked("REL-C", 0, "REL-A", 0, nullptr)) << "Acme's link to Dunn stays";
    EXPECT_TRUE(AreEntriesLinked("REL-A", 0, "REL-B", 0, nullptr));
}

// The lengths lie on both sides of the limit, and 12 after 400 shows that a shorter text leaves no
// tail of the longer one. Too long a text is cut without an error: of 254 letters the last is
// dropped and the write still returns 0. The running alphabet would show a cut in the wrong place.
TEST_F(RelatedEntriesTest, ADescriptionKeepsItsFirst253Characters)
{
    LinkId id;
    ASSERT_EQ(LinkEntries("REL-A", 0, "REL-B", 0, &id), LinkResult::kLinked);
    const struct {
        size_t length;
        size_t kept;
    } kCases[] = {{0, 0}, {40, 40}, {253, 253}, {254, 253}, {400, 253}, {12, 12}};
    for (const auto& c : kCases) {
        std::string text;
        for (size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
        ASSERT_EQ(WriteLinkDescription("REL-B", 0, id, text), 0) << c.length;
        OpportunityLinkRecord link{};
        ASSERT_EQ(ReadEntryLink("REL-B", 0, id, &link, false), 0);
        EXPECT_EQ(LinkDescription(link), text.substr(0, c.kept)) << c.length;
        EXPECT_EQ(LinkRelatedId(link), "REL-A") << "the rest of the link stays";
    }
}

TEST_F(RelatedEntriesTest, TheLoaderListsVisibleExistingRelatedEntriesOfTheCurrentEntryOnly)
{
    for (const char* related : {"REL-A", "REL-C", "REL-P"})
        ASSERT_EQ(LinkEntries(related, 0, "REL-B", 0), LinkResult::kLinked) << related;
    ASSERT_EQ(LinkEntries("REL-B", 1, "REL-B", 0), LinkResult::kLinked);
    // Acme and Bolt are now joined by two links, one stored with each, yet REL-A/0 is expected
    // only once.
    ASSERT_EQ(LinkEntries("REL-B", 0, "REL-A", 0), LinkResult::kLinked);
    // A related entry deleted since is passed over.
    EntryRecord gone{};
    ASSERT_EQ(ReadEntryRecord("REL-C", 0, &gone, kNoLock), 0);
    uint8_t key[256] = {};
    std::memcpy(key, &gone.key, sizeof gone.key);
    uint32_t length = kEntryRecordSize;
    // Deleted straight from the entry file, so that the link naming REL-C is still there for the
    // loader to meet.
    ASSERT_EQ(DeleteRecord(kEntryFile, &gone, &length, key, 0, MainFileTable()), 0);

    HWND list = MakeWindows("REL-B", 0);
    auto rows = Load(list);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"REL-A/0", "REL-B/1"}));
}

// Faults guarded: a relation showed only at the entry it was stored from (Acme
// dropped on Quinn: Quinn listed Acme, Acme nothing), a link naming the entry at
// both ends (as a restored copy held one) listed the entry as related to itself,
// and the loader freed the pane's rows by the Address Book's columns, a combined
// column there freeing a related entry's name as a pointer.
TEST_F(RelatedEntriesTest, ARelationIsListedFromBothEndsAndNeverAsTheEntryItself)
{
    ASSERT_EQ(ResetListState(0), 1);
    ASSERT_EQ(LinkEntries("REL-A", 0, "REL-B", 0), LinkResult::kLinked);
    ASSERT_EQ(LinkEntries("REL-B", 1, "REL-C", 0), LinkResult::kLinked);
    {
        // Written by hand because LinkEntries refuses to relate an entry to itself. Both the owner
        // and the related id are REL-C.
        OpportunityLinkRecord self{};
        InitOpportunityLinkRecord(&self);
        std::snprintf(self.linkedId, sizeof self.linkedId, "REL-C");
        self.linkKind = kRelationshipLinkKind;
        self.long34 = 77;
        std::memcpy(reinterpret_cast<char*>(&self) + kLinkRelatedIdOffset, "REL-C", 5);
        uint32_t length = kOpportunityLinkTextOffset + 1;
        char key[256] = {};
        ASSERT_EQ(InsertRecord(kLinkFile, &self, &length, key, 2, MainFileTable()), 0);
    }
    // Stays in place to the end of the case, so every pane below is loaded and freed while the
    // Address Book has a combined column.
    windows_test::CombinedBookColumn combined;
    // Two links give four views: each pair is listed from either end. REL-C shows only REL-B/1,
    // although the link written above also names REL-C itself.
    const struct {
        const char* entry;
        uint16_t contact;
        std::vector<std::string> rows;
    } kCases[] = {
        {"REL-B", 0, {"REL-A/0"}}, {"REL-A", 0, {"REL-B/0"}}, {"REL-C", 0, {"REL-B/1"}}, {"REL-B", 1, {"REL-C/0"}}};
    for (const auto& c : kCases) {
        HWND list = MakeWindows(c.entry, c.contact, true);
        ASSERT_TRUE(list);
        EXPECT_EQ(Load(list), c.rows) << c.entry;
        // The second load has to free the rows of the first, which is where the pane's own columns
        // must be used.
        EXPECT_EQ(Load(list), c.rows) << c.entry << " listed again";
        delete top_;
        // MakeWindows overwrites top_ on the next pass, and TearDown deletes whatever it still
        // holds.
        top_ = nullptr;
        ClearWindowTable();
    }
}

TEST_F(RelatedEntriesTest, UnlinkingFromTheEndTheLinkWasNotStoredFromRemovesIt)
{
    ASSERT_EQ(LinkEntries("REL-A", 0, "REL-B", 0), LinkResult::kLinked);
    HWND list = MakeWindows("REL-A", 0);
    ASSERT_EQ(Load(list), (std::vector<std::string>{"REL-B/0"}));
    PushItemList();
    LoadListWindowList(list);
    // The assertion on Load has shown that there is exactly one row, so the first item exists.
    GetFirstItem()->flags |= kItemMarked;
    StoreListWindowList(list);
    PopItemList();
    boxAnswer = IDYES;
    // The row shows Bolt under Acme, but the link is stored with Bolt. Taking it only from the
    // shown entry would find nothing, so the other direction has to be tried too.
    UnlinkMarkedRows(list);
    EXPECT_FALSE(AreEntriesLinked("REL-A", 0, "REL-B", 0, nullptr));
    EXPECT_TRUE(Load(list).empty());
}

TEST_F(RelatedEntriesTest, TheListFollowsTheCurrentEntryViewButNeverItself)
{
    // Fault guarded: once active, the Related Entries view was its own source and
    // listed the entries related to its own current row.
    QWidget related, contacts, book;
    // The current-entry view is the source unless it is the Related Entries view itself or there
    // is none; in both of those cases the main list takes its place.
    const struct {
        QWidget* current;
        QWidget* expected;
    } kCases[] = {{&contacts, &contacts}, {&book, &book}, {&related, &book}, {nullptr, &book}};
    SetWindowTableSlot(kKindRelatedEntries, HWND(&related));
    SetMainListView(HWND(&book));
    for (const auto& c : kCases) {
        SetCurrentEntryView(c.current ? HWND(c.current) : HWND());
        EXPECT_EQ(RelatedEntriesSource(), HWND(c.expected));
    }
}

}  // namespace
