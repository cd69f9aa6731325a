#include "framework/item_list.h"

#include "core/collation.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "item_data_support.h"

namespace {

struct NotifyEvent {
    ItemNode* node;
    ItemNode* other;
    int code;
};
std::vector<NotifyEvent> g_events;
void RecordNotify(ItemNode* node, ItemNode* other, int code)
{
    g_events.push_back({node, other, code});
}

std::vector<void*> g_freedData;
void RecordFree(void* data)
{
    g_freedData.push_back(data);
}

void* DataBlock(int value, std::size_t size = sizeof(int))
{
    void* block = AllocateMemory(size);
    std::memcpy(block, &value, sizeof value);
    return block;
}

// Every test starts and ends with an empty current list, an empty save stack and no
// callbacks, so that no node outlives its test.
class ItemListTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }

    static void Clear()
    {
        while (PopItemList()) {
        }
        SetItemListNotify(nullptr);
        SetItemFreeCallback(nullptr);
        FreeItemList();
        ResetItemList();
        g_events.clear();
        g_freedData.clear();
    }

    static std::vector<ItemNode*> Build(const std::vector<std::string>& names)
    {
        std::vector<ItemNode*> nodes;
        for (const auto& name : names)
            nodes.push_back(AppendItem(name.c_str(), nullptr));
        return nodes;
    }

    // The names from the first node on, checking the links both ways and the count.
    static std::vector<std::string> ListedNames()
    {
        std::vector<std::string> names;
        ItemNode* previous = nullptr;
        for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next) {
            EXPECT_EQ(node->previous, previous) << node->name;
            names.emplace_back(node->name);
            previous = node;
        }
        EXPECT_EQ(GetLastItem(), previous);
        EXPECT_EQ(GetItemCount(), static_cast<int>(names.size()));
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(ItemListTest, AppendToEmptyListMakesHeadAndTailNumberedAtZero)
{
    SetItemListNotify(RecordNotify);
    ItemNode* node = AppendItem("Smith", nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(GetFirstItem(), node);
    EXPECT_EQ(GetLastItem(), node);
    EXPECT_EQ(node->position, 0);
    EXPECT_STREQ(node->name, "Smith");
    EXPECT_EQ(GetItemIndex(node), 0);
    EXPECT_EQ(GetItemCount(), 1);
    ItemListState state;
    StoreItemListState(&state);
    EXPECT_EQ(state.numbered, 1);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].code, kItemAppended);
    EXPECT_EQ(g_events[0].node, node);
    EXPECT_EQ(g_events[0].other, nullptr);

    std::string longName(5000, 'x');
    ItemNode* second = AppendItem(longName.c_str(), nullptr);
    EXPECT_EQ(second->name, longName);
    EXPECT_EQ(second->position, 1);
}

// Nodes share blocks cut for their name's length: a node freed and taken again,
// or a neighbour of another size, must never reach into another node's name.
TEST_F(ItemListTest, NamesOfEveryLengthSurviveDeletesAndReuse)
{
    const std::vector<std::size_t> lengths = {0, 1, 7, 8, 9, 23, 24, 100, 324, 325, 343, 344, 345, 400, 5000};
    auto name = [](std::size_t length, char fill) { return std::string(length, fill); };
    Names expected;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        ASSERT_NE(AppendItem(name(lengths[i], 'a').c_str(), DataBlock(static_cast<int>(i))), nullptr);
        expected.push_back(name(lengths[i], 'a'));
    }
    // Every other node goes, then as many come back with other names of the same lengths.
    ItemNode* node = GetFirstItem();
    for (std::size_t i = 0; node != nullptr; ++i)
        node = i % 2 == 0 ? DeleteItem(node) : node->next;
    Names kept;
    for (std::size_t i = 1; i < lengths.size(); i += 2)
        kept.push_back(expected[i]);
    for (std::size_t i = 0; i < lengths.size(); i += 2) {
        ASSERT_NE(AppendItem(name(lengths[i], 'z').c_str(), nullptr), nullptr);
        kept.push_back(name(lengths[i], 'z'));
    }
    EXPECT_EQ(ListedNames(), kept);

    FreeItemList();
    EXPECT_EQ(ListedNames(), Names{});
    FreeItemList();
    EXPECT_EQ(GetItemCount(), 0);
    // A list of one node, emptied and filled again.
    for (int round = 0; round < 3; ++round) {
        ItemNode* only = AppendItem("only", DataBlock(round));
        ASSERT_NE(only, nullptr);
        EXPECT_EQ(ListedNames(), Names{"only"});
        EXPECT_EQ(DataValue(only), round);
        EXPECT_EQ(DeleteItem(only), nullptr);
        EXPECT_EQ(ListedNames(), Names{});
    }
}

// Nodes link to each other by where they lie in the lists' one address range:
// two lists of many slabs each, with nodes too long for a slab among them (their
// own runs), must walk both ways, sort, lose nodes, trade nodes and give every
// slab back once the last node is gone.
TEST_F(ItemListTest, ListsOverManySlabsWalkSortDeleteMoveAndGiveTheirSlabsBack)
{
    ASSERT_EQ(GetItemNodeSlabBytes(), 0u);
    constexpr int kRows = 12000;
    // Lengths from 0 to 60 (many classes), and now and then one of a run of slabs.
    const auto name = [](int i) {
        const std::size_t length = i % 997 == 0 ? 70000 + i % 5 : i % 500 == 0 ? 900 : i % 61;
        std::string text(length, 'a');
        const std::string number = std::to_string(i);
        text.replace(0, std::min(length, number.size()), number, 0, std::min(length, number.size()));
        return text;
    };
    ItemListState parked;
    InitItemListState(&parked);
    // The parked list fills first and stays alive while the current list is made.
    for (int i = 0; i < kRows; ++i)
        ASSERT_NE(AppendItemWithData(name(i).c_str(), &i, sizeof i), nullptr) << i;
    StoreItemListState(&parked);
    ResetItemList();
    Names expected;
    for (int i = kRows; i < 2 * kRows; ++i) {
        ASSERT_NE(AppendItemWithData(name(i).c_str(), &i, sizeof i), nullptr) << i;
        expected.push_back(name(i));
    }
    EXPECT_GT(GetItemNodeSlabBytes(), 40u * 64 * 1024);
    EXPECT_EQ(ListedNames(), expected);

    SortItemList();
    std::vector<std::string> sorted = ListedNames();
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                               [](const std::string& a, const std::string& b) { return CollateCompare(a.c_str(), b.c_str()) < 0; }));
    std::sort(expected.begin(), expected.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);

    // Every third node goes; every fifth of the rest moves to the parked list.
    std::vector<ItemNode*> nodes;
    for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next)
        nodes.push_back(node);
    int moved = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (i % 3 == 0) {
            DeleteItem(nodes[i]);
        } else if (i % 5 == 0) {
            MoveItemToSavedList(nodes[i], &parked);
            ++moved;
        }
    }
    const Names left = ListedNames();
    EXPECT_EQ(static_cast<int>(left.size()), kRows - (kRows + 2) / 3 - moved);
    for (const std::string& kept : left)
        EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), kept)) << kept.substr(0, 20);

    // The parked list, walked in its own right, holds its rows and the moved ones.
    ASSERT_EQ(PushItemList(), 1);
    LoadItemListState(&parked);
    EXPECT_EQ(static_cast<int>(ListedNames().size()), kRows + moved);
    int value = -1;
    std::memcpy(&value, GetFirstItem()->data, sizeof value);
    EXPECT_EQ(value, 0);
    FreeItemList();
    ASSERT_EQ(PopItemList(), 1);

    // Slabs freed by one list serve the next before any new one is carved.
    const std::size_t held = GetItemNodeSlabBytes();
    for (int i = 0; i < kRows / 2; ++i) {
        if (name(i).size() < 100) {
            ASSERT_NE(AppendItemWithData(name(i).c_str(), &i, sizeof i), nullptr);
        }
    }
    EXPECT_EQ(GetItemNodeSlabBytes(), held);
    FreeItemList();
    EXPECT_EQ(GetItemNodeSlabBytes(), 0u);
}

// A row of many columns makes a node of a few kilobytes and a long name one of
// many: each takes about its own size, not a slab or more of its own, and gives
// it back when freed.
TEST_F(ItemListTest, LongNodesTakeAboutTheirOwnSize)
{
    const struct {
        std::size_t nameLength, dataSize;
        int count;
    } cases[] = {{20, 1000, 200}, {300, 3060, 100}, {20000, 0, 5}, {9000, 70000, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nameLength << " + " << c.dataSize);
        ASSERT_EQ(GetItemNodeSlabBytes(), 0u);
        const std::string data(c.dataSize, 'd');
        std::size_t own = 0;
        for (int i = 0; i < c.count; ++i) {
            const std::string name = std::string(c.nameLength, 'a') + std::to_string(i);
            ASSERT_NE(AppendItemWithData(name.c_str(), data.data(), data.size()), nullptr) << i;
            own += name.size() + c.dataSize + 32;
        }
        EXPECT_LT(GetItemNodeSlabBytes(), own + own / 4 + 64 * 1024);
        NumberItems(1);
        int index = 0;
        for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next, ++index) {
            ASSERT_EQ(node->position, index);
            ASSERT_EQ(std::string(node->name), std::string(c.nameLength, 'a') + std::to_string(index));
            ASSERT_EQ(GetMemoryBlockSize(node->data), c.dataSize);
        }
        // A long node freed among others leaves its pages for the next one.
        if (c.count > 2) {
            const std::size_t held = GetItemNodeSlabBytes();
            DeleteItem(GetItemAt(1));
            const std::string name = std::string(c.nameLength, 'a') + "1";
            ASSERT_NE(AppendItemWithData(name.c_str(), data.data(), data.size()), nullptr);
            EXPECT_EQ(GetItemNodeSlabBytes(), held);
        }
        FreeItemList();
        EXPECT_EQ(GetItemNodeSlabBytes(), 0u);
    }
}

enum class Op { Delete, InsertBefore, MoveIn, MoveOut };

// Node indexes: 0.. the nodes of the list, -1 null, -2 the node the operation made
// or moved in.
struct NotifyCase {
    const char* what;
    Names names;
    Op op;
    int target;
    Names after;
    int result;
    int notifiedNode;
    int notifiedOther;
    int code;
};

TEST_F(ItemListTest, NodeChangesReturnAndNotifyTheNeighbours)
{
    const NotifyCase cases[] = {
        {"delete middle", {"a", "b", "c"}, Op::Delete, 1, {"a", "c"}, 2, 2, 1, kItemDeleted},
        {"delete first", {"a", "b", "c"}, Op::Delete, 0, {"b", "c"}, 1, 1, 0, kItemDeleted},
        {"delete last", {"a", "b", "c"}, Op::Delete, 2, {"a", "b"}, 1, 1, 2, kItemDeleted},
        {"delete only", {"a"}, Op::Delete, 0, {}, -1, -1, 0, kItemDeleted},
        {"insert before head", {"a", "b"}, Op::InsertBefore, 0, {"new", "a", "b"}, -2, -2, 0, kItemInserted},
        {"insert before last", {"a", "b"}, Op::InsertBefore, 1, {"a", "new", "b"}, -2, -2, 1, kItemInserted},
        {"insert before null", {"a", "b"}, Op::InsertBefore, -1, {"a", "b", "new"}, -2, -2, -1, kItemAppended},
        {"insert into empty", {}, Op::InsertBefore, -1, {"new"}, -2, -2, -1, kItemAppended},
        {"move in", {"a", "b"}, Op::MoveIn, 0, {"a", "b", "new"}, -2, -2, -1, kItemMovedIn},
        {"move out middle", {"a", "b", "c"}, Op::MoveOut, 1, {"a", "c"}, 2, 2, 1, kItemMovedOut},
        {"move out last", {"a", "b", "c"}, Op::MoveOut, 2, {"a", "b"}, 1, 1, 2, kItemMovedOut},
        {"move out only", {"a"}, Op::MoveOut, 0, {}, -1, -1, 0, kItemMovedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        // A stored list to move nodes from and to.
        ItemListState other;
        InitItemListState(&other);
        ASSERT_TRUE(PushItemList());
        ResetItemList();
        ItemNode* outside = AppendItem("new", nullptr);
        StoreItemListState(&other);
        ASSERT_TRUE(PopItemList());

        std::vector<ItemNode*> nodes = Build(c.names);
        SetItemListNotify(RecordNotify);
        ItemNode* target = c.target >= 0 ? nodes[c.target] : nullptr;
        ItemNode* made = nullptr;
        ItemNode* result = nullptr;
        switch (c.op) {
        case Op::Delete:
            result = DeleteItem(target);
            break;
        case Op::InsertBefore:
            result = made = InsertItemBefore("new", nullptr, target);
            break;
        case Op::MoveIn:
            result = made = MoveItemFromSavedList(outside, &other);
            EXPECT_EQ(other.count, 0);
            break;
        case Op::MoveOut:
            result = MoveItemToSavedList(target, &other);
            EXPECT_EQ(other.count, 2);
            EXPECT_EQ(other.tail, target);
            EXPECT_EQ(target->position, 1);
            break;
        }
        auto node = [&](int index) -> ItemNode* {
            return index == -2 ? made : index == -1 ? nullptr : nodes[index];
        };
        EXPECT_EQ(ListedNames(), c.after);
        EXPECT_EQ(result, node(c.result));
        ASSERT_EQ(g_events.size(), 1u);
        EXPECT_EQ(g_events[0].code, c.code);
        EXPECT_EQ(g_events[0].node, node(c.notifiedNode));
        EXPECT_EQ(g_events[0].other, node(c.notifiedOther));

        SetItemListNotify(nullptr);
        FreeSavedItemList(&other);
    }
}

std::vector<ItemNode*> g_visited;
void RecordVisit(ItemNode* node)
{
    g_visited.push_back(node);
}

// Every node moves behind what the stored list held, in the order of their
// blocks, numbered there; the notify callback hears of each move as if the nodes
// had left one after another from the first.
TEST_F(ItemListTest, MovingEveryNodeOutParksThemInMemoryOrderAndTellsOfEachMove)
{
    for (const Names& names : {Names{}, Names{"only"}, Names{"delta", "alpha", "charlie", "bravo", "echo"}}) {
        SCOPED_TRACE(names.size());
        Clear();
        g_visited.clear();
        ItemListState other;
        InitItemListState(&other);
        ASSERT_TRUE(PushItemList());
        ResetItemList();
        ItemNode* parked = AppendItem("parked", nullptr);
        StoreItemListState(&other);
        ASSERT_TRUE(PopItemList());

        Build(names);
        SortItemList();  // list order is no longer the order the nodes were made in
        std::vector<ItemNode*> listed;
        for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next)
            listed.push_back(node);
        SetItemListNotify(RecordNotify);
        EXPECT_EQ(MoveAllItemsToSavedList(&other, RecordVisit), 1);
        SetItemListNotify(nullptr);

        EXPECT_EQ(GetItemCount(), 0);
        EXPECT_EQ(GetFirstItem(), nullptr);
        ASSERT_EQ(g_events.size(), listed.size());
        for (std::size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(g_events[i].code, kItemMovedOut);
            EXPECT_EQ(g_events[i].other, listed[i]);
            EXPECT_EQ(g_events[i].node, i + 1 < listed.size() ? listed[i + 1] : nullptr);
        }
        std::vector<ItemNode*> expected = listed;
        std::sort(expected.begin(), expected.end(), std::less<ItemNode*>());
        EXPECT_EQ(g_visited, expected);
        expected.insert(expected.begin(), parked);

        ASSERT_TRUE(PushItemList());
        LoadItemListState(&other);
        std::vector<ItemNode*> stored;
        for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next) {
            EXPECT_EQ(node->position, static_cast<int>(stored.size()));
            EXPECT_EQ(node->previous, stored.empty() ? nullptr : stored.back());
            stored.push_back(node);
        }
        EXPECT_EQ(GetItemCount(), static_cast<int>(expected.size()));
        EXPECT_EQ(GetLastItem(), expected.back());
        FreeItemList();
        ASSERT_TRUE(PopItemList());
        EXPECT_EQ(stored, expected);
    }
}

TEST_F(ItemListTest, InsertBeforeKeepsTheSortedFlagAndRenumbersLazily)
{
    for (int sorted : {0, 1}) {
        Clear();
        std::vector<ItemNode*> nodes = Build({"a", "b", "c"});
        SetItemListSorted(sorted);
        ItemNode* made = InsertItemBefore("x", nullptr, nodes[1]);
        EXPECT_EQ(IsItemListSorted(), sorted);
        ItemListState state;
        StoreItemListState(&state);
        EXPECT_EQ(state.numbered, 0);
        EXPECT_EQ(GetItemIndex(made), 1);
        EXPECT_EQ(GetItemIndex(nodes[2]), 3);
        EXPECT_EQ(GetItemIndex(nullptr), 0);
    }
    // An append keeps the numbering right; it clears the sorted flag.
    SetItemListSorted(1);
    ItemNode* appended = AppendItem("d", nullptr);
    EXPECT_EQ(IsItemListSorted(), 0);
    EXPECT_EQ(appended->position, 4);
}

struct SortedInsertCase {
    Names names;
    int descending;
    const char* name;
    int expectedIndex;
};

TEST_F(ItemListTest, InsertSortedGoesBeforeEqualNamesAndFlagsTheListSorted)
{
    const SortedInsertCase cases[] = {
        {{}, 0, "m", 0},
        {{"b", "d", "d", "f"}, 0, "D", 1},
        {{"b", "d", "d", "f"}, 0, "a", 0},
        {{"b", "d", "d", "f"}, 0, "z", 4},
        {{"b", "d", "d", "f"}, 0, "e", 3},
        {{"f", "d", "d", "b"}, 1, "d", 1},
        {{"f", "d", "d", "b"}, 1, "z", 0},
        {{"f", "d", "d", "b"}, 1, "a", 4},
        {{"Alpha", "Muller", "Zed"}, 0, "M\xFCller", 1},
        {{"Alpha", "Muller", "Zed"}, 0, "MULLER", 1},
        {{"Alpha", "\xC9mile", "Zed"}, 0, "emil", 1},
    };
    for (const auto& c : cases) {
        Clear();
        Build(c.names);
        SetItemListDescending(c.descending);
        SetItemListSorted(0);
        ItemNode* made = InsertItemSorted(c.name, nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(GetItemAt(c.expectedIndex), made) << c.name;
        EXPECT_EQ(IsItemListSorted(), 1) << c.name;
        EXPECT_EQ(GetItemCount(), static_cast<int>(c.names.size()) + 1);
    }
}

TEST_F(ItemListTest, InsertSortedShowsTheNewNodeWithItsDataToTheCompare)
{
    std::vector<int> seen;
    static std::vector<int>* s_seen;
    s_seen = &seen;
    SetItemListCompare([](const ItemNode* a, const ItemNode* b) {
        s_seen->push_back(DataValue(a));
        return DataValue(a) - DataValue(b);
    });
    AppendItem("one", DataBlock(1));
    AppendItem("three", DataBlock(3));
    ItemNode* made = InsertItemSorted("two", DataBlock(2));
    EXPECT_EQ(GetItemAt(1), made);
    EXPECT_EQ(seen, (std::vector<int>{2, 2}));
}

TEST_F(ItemListTest, GetItemAtAnswersNullOutsideTheList)
{
    Build({"a", "b", "c"});
    const struct {
        int n;
        const char* expected;
    } cases[] = {{-1, nullptr}, {0, "a"}, {2, "c"}, {3, nullptr}, {100, nullptr}};
    for (const auto& c : cases) {
        ItemNode* node = GetItemAt(c.n);
        if (c.expected == nullptr)
            EXPECT_EQ(node, nullptr) << c.n;
        else
            EXPECT_STREQ(node ? node->name : "(null)", c.expected) << c.n;
    }
}

TEST_F(ItemListTest, FirstAndLastFollowTheLinksFromStaleHints)
{
    std::vector<ItemNode*> nodes = Build({"a", "b", "c", "d"});
    SetItemListHead(nodes[2]);
    SetItemListTail(nodes[1]);
    EXPECT_EQ(GetFirstItem(), nodes[0]);
    EXPECT_EQ(GetLastItem(), nodes[3]);
    ItemListState state;
    StoreItemListState(&state);
    EXPECT_EQ(state.head, nodes[0]);
    EXPECT_EQ(state.tail, nodes[3]);

    // An append behind a stale tail still goes to the end.
    SetItemListTail(nodes[1]);
    AppendItem("e", nullptr);
    EXPECT_EQ(ListedNames(), (Names{"a", "b", "c", "d", "e"}));
}

TEST_F(ItemListTest, SeventeenthPushFailsAndPopsComeBackInOrder)
{
    Build({"kept"});
    for (int i = 0; i < kItemListStackDepth; ++i) {
        SetItemSortColumn(i);
        ASSERT_EQ(PushItemList(), 1) << "push " << i + 1;
    }
    SetItemSortColumn(99);
    EXPECT_EQ(PushItemList(), 0);
    EXPECT_EQ(GetItemListStackDepth(), kItemListStackDepth);
    EXPECT_EQ(GetItemSortColumn(), 99);
    EXPECT_EQ(ListedNames(), Names{"kept"});

    for (int i = kItemListStackDepth - 1; i >= 0; --i) {
        ASSERT_EQ(PopItemList(), 1);
        EXPECT_EQ(GetItemSortColumn(), i);
    }
    EXPECT_EQ(PopItemList(), 0);
    EXPECT_EQ(GetItemSortColumn(), 0);
    EXPECT_EQ(ListedNames(), Names{"kept"});
}

TEST_F(ItemListTest, SlotsOutsideZeroToTenAreRefused)
{
    const struct {
        int slot;
        int expected;
    } cases[] = {{-1, 0}, {0, 1}, {5, 1}, {10, 1}, {11, 0}, {1000, 0}};
    for (const auto& c : cases) {
        Clear();
        SetItemSortColumn(7);
        EXPECT_EQ(SaveItemListToSlot(c.slot), c.expected) << c.slot;
        SetItemSortColumn(3);
        EXPECT_EQ(LoadItemListFromSlot(c.slot), c.expected) << c.slot;
        EXPECT_EQ(GetItemSortColumn(), c.expected ? 7 : 3) << c.slot;
    }
}

TEST_F(ItemListTest, StoredStatesKeepTheirOwnerWords)
{
    ItemListState state;
    state.ownerWord1 = 0x1111;
    state.ownerWord2 = 0x2222;
    state.userWord = 5;
    EXPECT_EQ(InitItemListState(&state), &state);
    EXPECT_EQ(state.ownerWord1, 0x1111u);
    EXPECT_EQ(state.ownerWord2, 0x2222u);
    EXPECT_EQ(state.userWord, 0);
    EXPECT_EQ(state.compare, &ItemNameCompare);
    EXPECT_EQ(state.numbered, 1);

    ItemNode* node = AppendItem("a", nullptr);
    SetItemListUserWord(42);
    StoreItemListState(&state);
    EXPECT_EQ(state.ownerWord1, 0x1111u);
    EXPECT_EQ(state.head, node);
    EXPECT_EQ(state.userWord, 42);

    // Loading a record and storing it back never carries owner words over.
    ItemListState other;
    other.ownerWord1 = 0x3333;
    StoreItemListState(&other);
    EXPECT_EQ(other.ownerWord1, 0x3333u);
}

TEST_F(ItemListTest, SavedMarksComeBackExactly)
{
    std::vector<ItemNode*> nodes = Build({"a", "b", "c", "d"});
    nodes[0]->flags = kItemMarked;
    nodes[2]->flags = kItemMarked;

    PushItemMarks();
    EXPECT_EQ(HasMarkedItems(), 0);
    nodes[1]->flags |= kItemMarked;
    nodes[2]->flags |= kItemMarked;
    PopItemMarks();

    EXPECT_EQ(IsItemMarked(nodes[0]), 1);
    EXPECT_EQ(IsItemMarked(nodes[1]), 0);
    EXPECT_EQ(IsItemMarked(nodes[2]), 1);
    EXPECT_EQ(IsItemMarked(nodes[3]), 0);
    EXPECT_EQ(CountMarkedItems(), 2);
}

TEST_F(ItemListTest, MarksStayWithTheNodesAcrossPushAndPop)
{
    std::vector<ItemNode*> nodes = Build({"a", "b", "c"});
    nodes[1]->flags = kItemMarked;
    ASSERT_TRUE(PushItemList());
    ResetItemList();
    Build({"other"});
    MarkAllItems();
    ItemListState other;
    StoreItemListState(&other);
    ASSERT_TRUE(PopItemList());

    EXPECT_EQ(IsItemMarked(nodes[1]), 1);
    EXPECT_EQ(GetMarkedItemCount(), 1);
    // A marked node of another list is not marked in the current one.
    EXPECT_EQ(IsItemMarked(other.head), 0);
    FreeSavedItemList(&other);
}

TEST_F(ItemListTest, MarkQueriesCountMarkedNodes)
{
    const struct {
        std::vector<int> marks;
        int has;
        int several;
        int count;
    } cases[] = {
        {{}, 0, 0, 0},
        {{0}, 0, 0, 0},
        {{1}, 1, 0, 1},
        {{0, 1, 0}, 1, 0, 1},
        {{1, 0, 1}, 1, 1, 2},
        {{2, 2}, 0, 0, 0},   // saved marks only
        {{3, 1, 1}, 1, 1, 3},
    };
    for (const auto& c : cases) {
        Clear();
        for (int mark : c.marks)
            AppendItem("n", nullptr)->flags = static_cast<std::uint8_t>(mark);
        EXPECT_EQ(HasMarkedItems(), c.has);
        EXPECT_EQ(HasSeveralMarkedItems(), c.several);
        EXPECT_EQ(CountMarkedItems(), c.count);
        EXPECT_EQ(GetMarkedItemCount(), c.count);
    }
    MarkAllItems();
    EXPECT_EQ(CountMarkedItems(), 3);
    PushItemMarks();
    UnmarkAllItems();
    PopItemMarks();
    EXPECT_EQ(CountMarkedItems(), 0);   // unmarking clears saved marks too
}

TEST_F(ItemListTest, FreeItemListReleasesDataThroughTheCallbackThenNotifiesOnce)
{
    void* first = DataBlock(1);
    void* third = DataBlock(3);
    AppendItem("a", first);
    AppendItem("b", nullptr);
    AppendItem("c", third);
    SetItemListSorted(1);
    SetItemFreeCallback(RecordFree);
    SetItemListNotify(RecordNotify);

    FreeItemList();

    EXPECT_EQ(g_freedData, (std::vector<void*>{first, third}));
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].code, kItemListFreed);
    EXPECT_EQ(g_events[0].node, nullptr);
    EXPECT_EQ(GetItemCount(), 0);
    EXPECT_EQ(GetFirstItem(), nullptr);
    EXPECT_EQ(IsItemListSorted(), 1);
    EXPECT_EQ(GetItemFreeCallback(), &RecordFree);
}

TEST_F(ItemListTest, DeleteAndFreeItemDataReleaseData)
{
    SetItemFreeCallback(RecordFree);
    void* kept = DataBlock(1);
    void* dropped = DataBlock(2);
    ItemNode* a = AppendItem("a", kept);
    ItemNode* b = AppendItem("b", dropped);
    FreeItemData(a);   // without the callback
    EXPECT_EQ(a->data, nullptr);
    EXPECT_TRUE(g_freedData.empty());
    DeleteItem(b);
    EXPECT_EQ(g_freedData, (std::vector<void*>{dropped}));
}

TEST_F(ItemListTest, FreeSavedItemListEmptiesTheRecordAndLeavesTheCurrentList)
{
    ItemListState stored;
    ASSERT_TRUE(PushItemList());
    ResetItemList();
    SetItemFreeCallback(RecordFree);
    void* data = DataBlock(9);
    AppendItem("stored", data);
    StoreItemListState(&stored);
    ASSERT_TRUE(PopItemList());
    Build({"current"});

    FreeSavedItemList(&stored);

    EXPECT_EQ(stored.count, 0);
    EXPECT_EQ(stored.head, nullptr);
    EXPECT_EQ(g_freedData, (std::vector<void*>{data}));
    EXPECT_EQ(ListedNames(), Names{"current"});
    EXPECT_EQ(GetItemListStackDepth(), 0);
}

TEST_F(ItemListTest, FreeSavedItemListOnAFullStackReportsAndFreesNothing)
{
    // The error's text comes from the message files the build writes into the
    // program folder.
    std::vector<MessageBoxRequest> boxes;
    MessageBoxAnswerSink previous = SetMessageBoxAnswerSink([&](const MessageBoxRequest& box) {
        boxes.push_back(box);
        return IDOK;
    });
    SetProgramFolder(CRV_PROGRAM_DIR);
    ASSERT_EQ(OpenTextStore(), 0) << "the message files are built by the message_files target";
    ASSERT_EQ(OpenErrorFile(), 0);
    ASSERT_TRUE(boxes.empty());
    const std::string saveFailed = GetText(32772);
    ASSERT_FALSE(saveFailed.empty());

    ItemListState stored;
    ASSERT_TRUE(PushItemList());
    ResetItemList();
    AppendItem("stored", nullptr);
    StoreItemListState(&stored);
    ASSERT_TRUE(PopItemList());
    for (int i = 0; i < kItemListStackDepth; ++i)
        ASSERT_TRUE(PushItemList());

    FreeSavedItemList(&stored);
    SetMessageBoxAnswerSink(previous);

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, saveFailed);
    EXPECT_EQ(boxes[0].style & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(stored.count, 1);
    EXPECT_STREQ(stored.head->name, "stored");
    EXPECT_EQ(GetItemListStackDepth(), kItemListStackDepth);

    while (PopItemList()) {
    }
    FreeSavedItemList(&stored);
}

TEST_F(ItemListTest, DuplicateCopiesNamesAndDataWithDefaults)
{
    // An empty list comes out empty with the defaults.
    SetItemSortColumn(4);
    SetItemListNotify(RecordNotify);
    EXPECT_EQ(DuplicateItemList(), 1);
    EXPECT_EQ(GetItemCount(), 0);
    EXPECT_EQ(GetItemSortColumn(), 0);
    EXPECT_EQ(GetItemListNotify(), nullptr);
    EXPECT_EQ(GetItemListCompare(), &ItemNameCompare);

    void* data = DataBlock(77, 40);
    std::vector<ItemNode*> old = {AppendItem("a", data), AppendItem("b", nullptr)};
    ItemListState original;
    StoreItemListState(&original);
    SetItemFreeCallback(RecordFree);

    EXPECT_EQ(DuplicateItemList(), 1);
    EXPECT_EQ(ListedNames(), (Names{"a", "b"}));
    ItemNode* copy = GetFirstItem();
    EXPECT_NE(copy, old[0]);
    ASSERT_NE(copy->data, nullptr);
    EXPECT_NE(copy->data, data);
    EXPECT_EQ(GetMemoryBlockSize(copy->data), 40u);
    EXPECT_EQ(std::memcmp(copy->data, data, 40), 0);
    EXPECT_EQ(GetItemAt(1)->data, nullptr);
    EXPECT_EQ(GetItemFreeCallback(), nullptr);
    // The old nodes are whole and still linked for whoever holds them.
    EXPECT_EQ(old[0]->next, old[1]);
    EXPECT_EQ(old[0]->data, data);

    FreeSavedItemList(&original);
}

TEST_F(ItemListTest, ReverseExchangesHeadAndTail)
{
    Build({"a", "b", "c"});
    ReverseItemList();
    EXPECT_EQ(ListedNames(), (Names{"c", "b", "a"}));
    ItemListState state;
    StoreItemListState(&state);
    EXPECT_EQ(state.numbered, 0);
    EXPECT_EQ(GetItemIndex(GetFirstItem()), 0);
}

struct SortCase {
    Names names;
    int descending;
    Names expected;   // compared under the collation: equal names may come in any order
};

TEST_F(ItemListTest, SortOrdersByTheCollationAndNumbers)
{
    const SortCase cases[] = {
        {{}, 0, {}},
        {{"only"}, 0, {"only"}},
        {{"zeta", "\xC4pfel", "apple", "_x", "\xA9 2000", "Bob", "bob", "\xE9t\xE9", "Ete"}, 0,
         {"\xA9 2000", "_x", "\xC4pfel", "apple", "bob", "bob", "ete", "ete", "zeta"}},
        {{"b\\c", "b/a", "b-z"}, 0, {"b-z", "b/a", "b/c"}},
        {{"a", "c", "b", "e", "d"}, 1, {"e", "d", "c", "b", "a"}},
        {{"Same", "SAME", "same", "s\xE0me"}, 0, {"same", "same", "same", "same"}},
    };
    for (const auto& c : cases) {
        Clear();
        Build(c.names);
        SetItemListDescending(c.descending);
        SortItemList();
        Names actual = ListedNames();
        ASSERT_EQ(actual.size(), c.expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
            EXPECT_EQ(CollateCompare(actual[i].c_str(), c.expected[i].c_str()), 0)
                << "place " << i << ": " << actual[i];
        EXPECT_EQ(IsItemListSorted(), 1);
        int index = 0;
        for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next)
            EXPECT_EQ(node->position, index++);
    }
}

int g_compareCalls = 0;
int CountingCompare(const ItemNode* a, const ItemNode* b)
{
    ++g_compareCalls;
    return ItemNameCompare(a, b);
}

TEST_F(ItemListTest, SortOfASortedListCallsNoCompareAndKeepsItsDirection)
{
    Build({"c", "a", "b"});
    SetItemListDescending(1);
    SortItemList(CountingCompare);
    EXPECT_EQ(ListedNames(), (Names{"c", "b", "a"}));

    // Sorting again must not turn a list kept descending into ascending order under
    // the same flags.
    g_compareCalls = 0;
    SortItemList(CountingCompare);
    EXPECT_EQ(g_compareCalls, 0);
    EXPECT_EQ(ListedNames(), (Names{"c", "b", "a"}));

    // The list's own compare is the default; the data stays with its node.
    Clear();
    AppendItem("x", DataBlock(2));
    AppendItem("y", DataBlock(1));
    SetItemListCompare([](const ItemNode* a, const ItemNode* b) { return DataValue(a) - DataValue(b); });
    SortItemList();
    EXPECT_EQ(ListedNames(), (Names{"y", "x"}));
    EXPECT_EQ(DataValue(GetFirstItem()), 1);
}

// A list already in its order (all names equal, or ascending) is sorted with one
// compare per neighbouring pair rather than a full sort's, keeps the order of its
// equal names and is numbered; one pair out of order sorts it all the same.
TEST_F(ItemListTest, SortOfAListInItsOrderAsksTheCompareOncePerPair)
{
    constexpr int kRows = 200;
    const auto equal = [](int) { return std::string("same"); };
    const auto ascending = [](int i) {
        char name[16];
        std::snprintf(name, sizeof name, "n%04d", i);
        return std::string(name);
    };
    const auto oneSwapped = [&](int i) { return ascending(i == 50 ? 51 : i == 51 ? 50 : i); };
    struct OrderCase {
        const char* what;
        std::function<std::string(int)> name;
        int descending;
        bool inOrder;
    };
    const OrderCase cases[] = {
        {"equal", equal, 0, true},
        {"ascending", ascending, 0, true},
        {"ascending, shown descending", ascending, 1, true},
        {"one pair swapped", oneSwapped, 0, false},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        for (int i = 0; i < kRows; ++i) AppendItem(c.name(i).c_str(), DataBlock(i));
        SetItemListDescending(c.descending);
        g_compareCalls = 0;
        SortItemList(CountingCompare);
        if (c.inOrder) {
            EXPECT_EQ(g_compareCalls, kRows - 1);
        }
        std::vector<int> places;
        int index = 0;
        for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next) {
            places.push_back(DataValue(node));
            EXPECT_EQ(node->position, index++);
        }
        std::vector<int> expected(kRows);
        for (int i = 0; i < kRows; ++i) expected[i] = i;
        if (!c.inOrder) std::swap(expected[50], expected[51]);
        if (c.descending) std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(places, expected);
    }
}

// Data kept in the node's own block: any name length and data size (past the
// slab classes too) gives a block of that size holding the bytes; the
// free-data callback sees it when the list is freed, a node may be given a heap
// block in its place, and a copy of the list copies the bytes into heap blocks.
// The data's header follows the name's end at once: every name length from 0
// to 9 (each place of the name's end within a word) keeps the whole name.
TEST_F(ItemListTest, DataKeptInTheNodeLivesAndEndsWithIt)
{
    struct DataCase {
        std::size_t nameLength;
        std::size_t dataSize;
    };
    const DataCase cases[] = {{0, 1},  {1, 31}, {7, 8},    {8, 50},   {9, 3092},
                              {300, 64}, {2, 5}, {3, 52}, {4, 17}, {5, 9}, {6, 71}};
    SetItemFreeCallback(RecordFree);
    std::vector<std::string> bytes;
    for (const DataCase& c : cases) {
        std::string data(c.dataSize, '\0');
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + (i + c.nameLength) % 26);
        bytes.push_back(data);
        ItemNode* node = AppendItemWithData(std::string(c.nameLength, 'n').c_str(), data.data(), data.size());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(std::strlen(node->name), c.nameLength);
        EXPECT_EQ(std::string(node->name), std::string(c.nameLength, 'n'));
        // No padding between the name and the data: a row pays for its bytes alone.
        EXPECT_EQ(static_cast<char*>(node->data), node->name + c.nameLength + 1 + PlacedHeaderSize(data.size()));
        EXPECT_EQ(GetMemoryBlockSize(node->data), c.dataSize);
        EXPECT_EQ(std::string(static_cast<const char*>(node->data), c.dataSize), data);
    }
    EXPECT_EQ(GetItemCount(), 11);
    // Freeing the data in place (the list's own way and the owner's) leaves the
    // node whole; the owner may then give it a heap block.
    ItemNode* first = GetFirstItem();
    FreeMemory(first->data);
    EXPECT_EQ(std::string(first->name), "");
    EXPECT_EQ(GetMemoryBlockSize(first->data), 1u);
    first->data = DataBlock(7);
    EXPECT_EQ(DataValue(first), 7);
    FreeItemData(first->next);
    EXPECT_EQ(first->next->data, nullptr);
    // A copy of the list holds heap blocks with the same bytes.
    ItemListState original{};
    StoreItemListState(&original);
    ASSERT_EQ(DuplicateItemList(), 1);
    int place = 0;
    for (ItemNode* node = GetFirstItem(); node; node = node->next, ++place) {
        if (place < 2) continue;
        EXPECT_EQ(std::string(static_cast<const char*>(node->data), GetMemoryBlockSize(node->data)), bytes[place]);
    }
    FreeItemList();
    LoadItemListState(&original);
    SetItemFreeCallback(RecordFree);
    g_freedData.clear();
    std::vector<void*> held;
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (node->data) held.push_back(node->data);
    FreeItemList();
    EXPECT_EQ(g_freedData, held);
    EXPECT_EQ(GetItemCount(), 0);
    // Without data, or with none to copy, the node holds none.
    ItemNode* bare = AppendItemWithData("bare", nullptr, 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->data, nullptr);
}

// A node keeps its data in four bytes whether the block lies after it (placed in
// its own memory), before it (another node's), or anywhere on the heap; a block's
// place is given back when the node lets go of it and taken by the next.
TEST_F(ItemListTest, NodeDataReadsBackWhereverItsBlockLies)
{
    constexpr int kNodes = 3000;
    std::vector<ItemNode*> nodes;
    std::vector<void*> given;
    for (int i = 0; i < kNodes; ++i) {
        const int value = i;
        ItemNode* node = i % 3 == 0 ? AppendItemWithData(std::to_string(i).c_str(), &value, sizeof value)
                                    : AppendItem(std::to_string(i).c_str(), DataBlock(i));
        ASSERT_NE(node, nullptr);
        nodes.push_back(node);
        given.push_back(node->data);
    }
    // Every third node also points at the placed block of the node before it,
    // which lies below it; the heap block it held goes back to the heap.
    static int outside = 42;
    for (int i = 1; i < kNodes; ++i) {
        if (i % 3 != 1) continue;
        FreeMemory(nodes[i]->data);
        nodes[i]->data = nodes[i - 1]->data;
        given[i] = given[i - 1];
    }
    FreeMemory(nodes[2]->data);
    nodes[2]->data = nullptr;
    given[2] = nullptr;
    FreeMemory(nodes[5]->data);
    nodes[5]->data = &outside;
    given[5] = &outside;
    for (int i = 0; i < kNodes; ++i) {
        const void* data = nodes[i]->data;
        EXPECT_EQ(data, given[i]) << i;
        EXPECT_EQ(nodes[i]->data == given[i], true) << i;
        EXPECT_EQ(static_cast<bool>(nodes[i]->data), given[i] != nullptr) << i;
    }
    EXPECT_EQ(*static_cast<const int*>(nodes[5]->data), 42);
    EXPECT_EQ(*static_cast<const int*>(nodes[4]->data), 3);
    EXPECT_EQ(*static_cast<const int*>(nodes[kNodes - 1]->data), kNodes - 1);
    // Let go of the borrowed and outside blocks so that freeing the list frees
    // each heap block once.
    for (int i = 1; i < kNodes; ++i)
        if (i % 3 == 1 || i == 5) nodes[i]->data = nullptr;
    FreeItemList();
    // The places given back serve new nodes: their blocks read back as theirs.
    for (int i = 0; i < kNodes; ++i)
        ASSERT_NE(AppendItem("again", DataBlock(kNodes + i)), nullptr);
    int expected = kNodes;
    for (ItemNode* node = GetFirstItem(); node; node = node->next) EXPECT_EQ(DataValue(node), expected++);
}

// A loose node's borrowed data holds a place in the lists' table only while the
// node lives: a hundred thousand of them, one after another, leave the table
// where the first one left it.
TEST_F(ItemListTest, LooseNodesGiveBackTheirDataPlaces)
{
    std::vector<char> data(16);  // on the heap, too far from any node to lie beside it
    {
        LooseItemNode first(data.data());
        EXPECT_EQ(static_cast<void*>(first.get()->data), data.data());
    }
    void** const table = g_itemDataTable;
    for (int i = 0; i < 100000; ++i) {
        LooseItemNode node(data.data());
        ASSERT_EQ(static_cast<void*>(node.get()->data), data.data());
    }
    EXPECT_EQ(g_itemDataTable, table);
}

// A compare by name with a key of the first letter alone: the sort must come out
// as the compare alone orders, equal names in their old order, and the compare
// must only be asked between nodes of the same letter.
std::vector<std::pair<char, char>> g_comparedLetters;
int LetterCountedCompare(const ItemNode* a, const ItemNode* b)
{
    g_comparedLetters.emplace_back(a->name[0], b->name[0]);
    return std::strcmp(a->name, b->name);
}
std::size_t FirstLetterKey(const ItemNode* node, unsigned char* out, std::size_t room)
{
    if (room < 1) return 0;
    out[0] = static_cast<unsigned char>(node->name[0]);
    return 1;
}

TEST_F(ItemListTest, SortByKeysKeepsTheCompareOrderAndComparesOnlyEqualKeys)
{
    struct KeyCase {
        Names names;
        int descending;
        Names expected;
    };
    const KeyCase cases[] = {
        {{"bx", "ab", "bb", "aa", "c", "ba"}, 0, {"aa", "ab", "ba", "bb", "bx", "c"}},
        {{"bx", "ab", "bb", "aa", "c", "ba"}, 1, {"c", "bx", "bb", "ba", "ab", "aa"}},
        {{"b", "a"}, 0, {"a", "b"}},
    };
    SetItemSortKey(LetterCountedCompare, FirstLetterKey);
    for (const KeyCase& c : cases) {
        Clear();
        // Equal names stay in their order: the data tells them apart.
        int order = 0;
        for (const std::string& name : c.names) AppendItem(name.c_str(), DataBlock(order++));
        AppendItem(c.names.front().c_str(), DataBlock(order++));
        g_comparedLetters.clear();
        SetItemListDescending(c.descending);
        SortItemList(LetterCountedCompare);
        Names actual = ListedNames();
        Names expected = c.expected;
        expected.insert(std::find(expected.begin(), expected.end(), c.names.front()), c.names.front());
        EXPECT_EQ(actual, expected);
        std::vector<int> equalOrder;
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            if (c.names.front() == node->name) equalOrder.push_back(DataValue(node));
        EXPECT_EQ(equalOrder, (std::vector<int>{c.descending ? order - 1 : 0, c.descending ? 0 : order - 1}));
        for (const auto& [a, b] : g_comparedLetters) EXPECT_EQ(a, b);
        // Numbered in the sorted order, descending lists too.
        int place = 0;
        for (ItemNode* node = GetFirstItem(); node; node = node->next) EXPECT_EQ(node->position, place++);
    }
    SetItemSortKey(LetterCountedCompare, nullptr);
    // Without its key the same compare is asked across letters again.
    Clear();
    Build({"b", "a"});
    g_comparedLetters.clear();
    SortItemList(LetterCountedCompare);
    EXPECT_EQ(ListedNames(), (Names{"a", "b"}));
    EXPECT_FALSE(g_comparedLetters.empty());
}

// Keys of the whole name, longer than the eight bytes held beside each row and
// some a prefix of another: the compare is asked only where one key begins the
// other, and the order is still the compare's.
std::vector<std::pair<std::string, std::string>> g_comparedNames;
int NameCountedCompare(const ItemNode* a, const ItemNode* b)
{
    g_comparedNames.emplace_back(a->name, b->name);
    return std::strcmp(a->name, b->name);
}
std::size_t WholeNameKey(const ItemNode* node, unsigned char* out, std::size_t room)
{
    const std::size_t length = std::min(std::strlen(node->name), room);
    std::memcpy(out, node->name, length);
    return length;
}

TEST_F(ItemListTest, SortByLongKeysAsksTheCompareOnlyWhereOneKeyBeginsTheOther)
{
    const Names names = {"abcdefghijz", "abc",       "abcdefghij", "abcdefgh",  "abcdefghija",
                         "abd",         "abcdefghi", "b",          "abcdefghij", "a"};
    SetItemSortKey(NameCountedCompare, WholeNameKey);
    Clear();
    for (const std::string& name : names) AppendItem(name.c_str(), nullptr);
    g_comparedNames.clear();
    SortItemList(NameCountedCompare);
    Names expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListedNames(), expected);
    for (const auto& [a, b] : g_comparedNames) {
        const std::string& shorter = a.size() < b.size() ? a : b;
        const std::string& longer = a.size() < b.size() ? b : a;
        EXPECT_EQ(longer.compare(0, shorter.size(), shorter), 0) << a << " against " << b;
    }
    SetItemSortKey(NameCountedCompare, nullptr);
}

// Keys that part around the 32 bytes held beside each row and around the 64 a key
// may fill (names sharing their first 64 bytes have equal keys): the order is
// still the compare's, and the compare is asked only where one key begins the
// other.
TEST_F(ItemListTest, SortByKeysPastTheBytesHeldBesideEachRow)
{
    const std::string shared(30, 'm');
    const std::string full(64, 'k');
    const Names names = {shared + "zz",          shared + "b",  shared + "ab", shared + "aab",
                         shared + "aaz",         shared + "aa", shared + "a",  shared + "aaaaaaaaaaaaaaaaab",
                         shared + "aaaaaaaaaaaaaaaaaa", full + "b", full + "a", full, full + "ab", full.substr(0, 63),
                         shared};
    const auto keyOf = [](const std::string& name) { return name.substr(0, 64); };
    SetItemSortKey(NameCountedCompare, WholeNameKey);
    Clear();
    for (const std::string& name : names) AppendItem(name.c_str(), nullptr);
    g_comparedNames.clear();
    SortItemList(NameCountedCompare);
    Names expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListedNames(), expected);
    for (const auto& [a, b] : g_comparedNames) {
        const std::string ka = keyOf(a), kb = keyOf(b);
        const std::string& shorter = ka.size() < kb.size() ? ka : kb;
        const std::string& longer = ka.size() < kb.size() ? kb : ka;
        EXPECT_EQ(longer.compare(0, shorter.size(), shorter), 0) << a << " against " << b;
    }
    SetItemSortKey(NameCountedCompare, nullptr);
}

// A long list is dealt into runs by its keys' first bytes, and a long run by
// the next byte its keys do not all share; a run holding a key that ends sooner
// is sorted by comparing. Whichever way each run goes, the order is the
// compare's, rows with equal names keep the order they had, and the compare is
// asked only where one key begins the other.
TEST_F(ItemListTest, SortOfALongListKeepsTheCompareOrderAndTheOrderOfEqualNames)
{
    struct LongCase {
        const char* what;
        std::vector<std::string> stems;  // each name is a stem and random letters
        int shortest, longest;           // how many letters follow the stem
        const char* shortName;           // put among the names, when not empty
    };
    const LongCase cases[] = {
        {"short names", {""}, 2, 7, ""},
        {"one name of one letter", {""}, 2, 7, "c"},
        {"names sharing long beginnings", {"smith, ", "smithson, ", "jones, ", std::string(29, 'w') + ", "}, 0, 40,
         ""},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        std::mt19937 random(7);
        Names names;
        for (int i = 0; i < 20000; ++i) {
            std::string name = c.stems[random() % c.stems.size()];
            const int length = c.shortest + static_cast<int>(random() % (c.longest - c.shortest + 1));
            for (int letter = 0; letter < length; ++letter) name += static_cast<char>('a' + random() % 4);
            names.push_back(name);
        }
        if (*c.shortName) names[12345] = c.shortName;
        SetItemSortKey(NameCountedCompare, WholeNameKey);
        int order = 0;
        for (const std::string& name : names) AppendItem(name.c_str(), DataBlock(order++));
        g_comparedNames.clear();
        SortItemList(NameCountedCompare);
        std::vector<std::pair<std::string, int>> expected;
        for (int i = 0; i < static_cast<int>(names.size()); ++i) expected.emplace_back(names[i], i);
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<std::string, int>> actual;
        for (ItemNode* node = GetFirstItem(); node; node = node->next) actual.emplace_back(node->name, DataValue(node));
        EXPECT_EQ(actual, expected);
        for (const auto& [a, b] : g_comparedNames) {
            const std::string ka = a.substr(0, 64), kb = b.substr(0, 64);
            const std::string& shorter = ka.size() < kb.size() ? ka : kb;
            const std::string& longer = ka.size() < kb.size() ? kb : ka;
            ASSERT_EQ(longer.compare(0, shorter.size(), shorter), 0) << a << " against " << b;
        }
        SetItemSortKey(NameCountedCompare, nullptr);
        g_comparedNames.clear();
    }
}

}  // namespace
