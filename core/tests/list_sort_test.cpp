#include "core/list_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

namespace {

struct TestNode {
    TestNode* previous = nullptr;
    TestNode* next = nullptr;
    int key = 0;
    int id = 0;  // the node's place before sorting, to see that data stays with its node
};

// A linked list over nodes that never move in memory.
struct TestList {
    std::deque<TestNode> storage;
    TestNode* head = nullptr;
    TestNode* tail = nullptr;

    explicit TestList(const std::vector<int>& keys)
    {
        for (int key : keys) {
            TestNode& node = storage.emplace_back();
            node.key = key;
            node.id = static_cast<int>(storage.size()) - 1;
            node.previous = tail;
            if (tail != nullptr)
                tail->next = &node;
            else
                head = &node;
            tail = &node;
        }
    }

    // The nodes from head to tail, checking both directions of every link.
    std::vector<const TestNode*> Walk() const
    {
        std::vector<const TestNode*> nodes;
        const TestNode* previous = nullptr;
        for (const TestNode* node = head; node != nullptr; node = node->next) {
            EXPECT_EQ(node->previous, previous);
            nodes.push_back(node);
            previous = node;
            if (nodes.size() > storage.size())
                break;
        }
        EXPECT_EQ(tail, previous);
        return nodes;
    }
};

int CompareKeys(const TestNode* a, const TestNode* b)
{
    return (a->key > b->key) - (a->key < b->key);
}

std::vector<int> Scrambled(int count, int range)
{
    std::vector<int> keys;
    std::uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        keys.push_back(static_cast<int>((state >> 16) % static_cast<std::uint32_t>(range)));
    }
    return keys;
}

std::vector<int> Range(int from, int to)
{
    std::vector<int> keys;
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
        keys.push_back(i);
    return keys;
}

TEST(ListSortTest, SortsEveryShapeIntoOrderKeepingEachNodeOnce)
{
    const std::vector<std::vector<int>> inputs = {
        {},
        {5},
        {1, 2},
        {2, 1},
        {2, 2},
        {3, 1, 2},
        {2, 3, 1},
        {1, 1, 0, 1, 1},
        Range(1, 20),
        Range(20, 1),
        std::vector<int>(9, 7),
        Scrambled(200, 10),
        Scrambled(501, 1000),
    };
    for (const auto& keys : inputs) {
        TestList list(keys);
        SortLinkedList(list.head, list.tail, CompareKeys);

        std::vector<const TestNode*> nodes = list.Walk();
        ASSERT_EQ(nodes.size(), keys.size());
        std::vector<int> sortedKeys;
        std::set<const TestNode*> seen;
        for (const TestNode* node : nodes) {
            EXPECT_TRUE(seen.insert(node).second) << "node twice in the list";
            EXPECT_EQ(node->key, keys[node->id]) << "data moved between nodes";
            sortedKeys.push_back(node->key);
        }
        std::vector<int> expected = keys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sortedKeys, expected) << "list of " << keys.size();
    }
}

TEST(ListSortTest, CompareIsAlwaysCalledAgainstANodeOfTheList)
{
    TestList list(Scrambled(50, 7));
    std::set<const TestNode*> members;
    for (const TestNode& node : list.storage)
        members.insert(&node);
    SortLinkedList(list.head, list.tail, [&](const TestNode* a, const TestNode* pivot) {
        EXPECT_TRUE(members.count(a) && members.count(pivot));
        return CompareKeys(a, pivot);
    });
    EXPECT_EQ(list.Walk().size(), 50u);
}

// A compare that contradicts itself must still let the sort end with every node.
TEST(ListSortTest, ContradictoryCompareEndsAndKeepsAllNodes)
{
    for (int answer : {1, -1, 0}) {
        TestList list(Scrambled(40, 5));
        SortLinkedList(list.head, list.tail, [answer](const TestNode*, const TestNode*) { return answer; });
        EXPECT_EQ(list.Walk().size(), 40u) << "answer " << answer;
    }
}

// Regression: equal keys made the sort quadratic (a 1,000,000-row list of one name
// never finished sorting). Every shape stays within n log2 n compares.
TEST(ListSortTest, EqualSortedAndReversedKeysTakeAboutNLogNCompares)
{
    constexpr int n = 4096;  // log2 n = 12
    for (const std::vector<int>& keys : {std::vector<int>(n, 3), Range(1, n), Range(n, 1)}) {
        TestList list(keys);
        long compares = 0;
        SortLinkedList(list.head, list.tail, [&compares](const TestNode* a, const TestNode* b) {
            ++compares;
            return CompareKeys(a, b);
        });
        EXPECT_LE(compares, 12L * n);
        EXPECT_EQ(list.Walk().size(), static_cast<std::size_t>(n));
    }
}

// Equal nodes keep their order, so a list sorted again by another column keeps
// its earlier order among equals.
TEST(ListSortTest, EqualNodesKeepTheirOrder)
{
    TestList list({2, 1, 2, 1, 2});
    SortLinkedList(list.head, list.tail, CompareKeys);
    std::vector<int> ids;
    for (const TestNode* node : list.Walk())
        ids.push_back(node->id);
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 0, 2, 4}));
}

}  // namespace
