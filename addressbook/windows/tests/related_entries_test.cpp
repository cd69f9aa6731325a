// Relationship links between entries: making, finding and removing them, and the
// loader that lists an entry's related entries.

#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "addressbook/list/entry_dependants.h"
#include "addressbook/list/new_entry_keys.h"
#include "addressbook/list/tests/entry_operations_fixture.h"
#include "addressbook/windows/contacts_pane.h"
#include "addressbook/windows/related_entries.h"
#include "core/memory.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/window_classes.h"

namespace {

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

class RelatedEntriesTest : public list_test::EntryOperationsTest {
 protected:
    void SetUp() override
    {
        EntryOperationsTest::SetUp();
        if (HasFatalFailure()) return;
        CopyTextField(CurrentUserId, sizeof CurrentUserId, "MASTER");
        // Each link takes a time stamp of its own: the clock moves on between reads.
        SetClockSource([] {
            static int64_t now = int64_t{1797242400000};
            return now += 100;
        });
        AddEntry("REL-A", 0, '1', "Acme");
        AddEntry("REL-B", 0, '1', "Bolt");
        AddEntry("REL-B", 1, '3', "Carter");
        AddEntry("REL-C", 0, '2', "Dunn");
        AddEntry("REL-P", 0, '2', "Private", "", "OTHER", 1);
        AddEntry(GetDefaultEntryId(), 0, '5', "Default");
        ClearWindowTable();
    }
    void TearDown() override
    {
        delete top_;
        ClearWindowTable();
        ResetItemList();
        EntryOperationsTest::TearDown();
    }

    // A main list of one row (the entry) and a host for the loader's list.
    HWND MakeWindows(const char* id, uint16_t contact)
    {
        RegisterListWindowClasses();
        WNDCLASS plain;
        plain.lpszClassName = "TestRelatedHost";
        plain.lpfnWndProc = &PlainProc;
        RegisterClass(plain);
        top_ = new QWidget;
        book_ = CreateWindowEx(0, "TestRelatedHost", "", WS_CHILD | WS_VISIBLE, 320, 0, 300, 200, HWND(top_), 1);
        PushItemList();
        ResetItemList();
        char* data = static_cast<char*>(AllocateMemory(32));
        std::memset(data, 0, 32);
        std::snprintf(data, 25, "%s", id);
        std::memcpy(data + 24, &contact, sizeof contact);
        AppendItem(id, data);
        ListWindowCreation creation;
        creation.columnCount = 1;
        CreateListWindow(book_, creation);
        ResetItemList();
        HWND host = CreateWindowEx(0, "TestRelatedHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, HWND(top_), 2);
        HWND list = CreateListWindow(host, creation);
        PopItemList();
        SetMainListView(book_);
        SetCurrentEntryView(book_);
        return list;
    }

    std::vector<std::string> Load(HWND list)
    {
        RelatedEntriesLoader loader;
        loader.Step(list, book_, kLoaderForceRestart);
        for (int guard = 0; guard < 100 && loader.GetStatus() == kLoaderReading; ++guard) loader.LoadBatch(list, 0);
        std::vector<std::string> rows;
        PushItemList();
        LoadListWindowList(list);
        for (ItemNode* n = GetFirstItem(); n; n = n->next) {
            uint16_t contact = 0;
            std::memcpy(&contact, static_cast<const char*>(n->data) + 24, sizeof contact);
            rows.push_back(std::string(static_cast<const char*>(n->data)) + "/" + std::to_string(contact));
        }
        PopItemList();
        return rows;
    }

    QWidget* top_ = nullptr;
    HWND book_;
};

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
    EXPECT_FALSE(AreEntriesLinked("REL-C", 0, "REL-B", 0, &id));
    EXPECT_EQ(id, LinkId{}) << "no link, no id";
    EXPECT_FALSE(AreEntriesLinked("REL-B", 0, "REL-B", 1, &id)) << "the link goes from the target only";
}

TEST_F(RelatedEntriesTest, UnlinkingRemovesOnlyThatLink)
{
    ASSERT_EQ(LinkEntries("REL-A", 0, "REL-B", 0), LinkResult::kLinked);
    ASSERT_EQ(LinkEntries("REL-C", 0, "REL-B", 0), LinkResult::kLinked);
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
    auto markAll = [list] {
        PushItemList();
        LoadListWindowList(list);
        for (ItemNode* n = GetFirstItem(); n; n = n->next) n->flags |= kItemMarked;
        StoreListWindowList(list);
        PopItemList();
    };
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
    ASSERT_EQ(LinkEntries("REL-B", 0, "REL-A", 0), LinkResult::kLinked);
    // A related entry deleted since is passed over.
    EntryRecord gone{};
    ASSERT_EQ(ReadEntryRecord("REL-C", 0, &gone, kNoLock), 0);
    uint8_t key[256] = {};
    std::memcpy(key, &gone.key, sizeof gone.key);
    uint32_t length = kEntryRecordSize;
    ASSERT_EQ(DeleteRecord(kEntryFile, &gone, &length, key, 0, MainFileTable()), 0);

    HWND list = MakeWindows("REL-B", 0);
    auto rows = Load(list);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"REL-A/0", "REL-B/1"}));
}

TEST_F(RelatedEntriesTest, TheListFollowsTheCurrentEntryViewButNeverItself)
{
    // Fault guarded: once active, the Related Entries view was its own source and
    // listed the entries related to its own current row.
    QWidget related, contacts, book;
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
