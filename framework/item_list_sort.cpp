#include "framework/item_list.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/collation.h"
#include "core/list_sort.h"
#include "framework/private/item_list_current.h"

int ItemNameCompare(const ItemNode* a, const ItemNode* b)
{
    return CollateCompareN(a->name, b->name, 32767);
}

namespace {

// The arrays a sort of a long list works in live only while it runs, so their
// pages are new to the process each time, and a new page costs far more than
// the bytes written on it: some fifteen microseconds on a virtual machine, where
// the 3,700 pages of a 100,000-row sort took longer than the sorting itself.
// An array of a quarter of a megabyte and more is mapped on 2 MB boundaries, in
// whole 2 MB, and asks for huge pages: one fault per 2 MB where the system grants
// them on request (elsewhere it gets small pages, as from the heap). The part
// of its last huge page an array leaves unused is held only while the sort runs.
template <typename T>
struct ScratchAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static constexpr std::size_t kMappedFrom = kHugePage / 8;

    ScratchAllocator() = default;
    template <typename U>
    ScratchAllocator(const ScratchAllocator<U>&) noexcept
    {
    }

    static std::size_t MappedLength(std::size_t count) { return (count * sizeof(T) + kHugePage - 1) & ~(kHugePage - 1); }

    T* allocate(std::size_t count)
    {
        if (count > (SIZE_MAX - 2 * kHugePage) / sizeof(T)) throw std::bad_alloc();
        if (count * sizeof(T) < kMappedFrom) return std::allocator<T>().allocate(count);
        const std::size_t length = MappedLength(count);
        // A huge page must lie whole within the mapping: a boundary is found in a
        // mapping one huge page longer, and the rest given back.
        void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        char* const base = static_cast<char*>(mapped);
        char* const start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(base) + kHugePage - 1) &
                                                    ~(kHugePage - 1));
        if (start > base) munmap(base, static_cast<std::size_t>(start - base));
        munmap(start + length, kHugePage - static_cast<std::size_t>(start - base));
        madvise(start, length, MADV_HUGEPAGE);
        return reinterpret_cast<T*>(start);
    }

    void deallocate(T* array, std::size_t count) noexcept
    {
        if (count * sizeof(T) < kMappedFrom)
            std::allocator<T>().deallocate(array, count);
        else
            munmap(array, MappedLength(count));
    }

    template <typename U>
    bool operator==(const ScratchAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <typename T>
using ScratchArray = std::vector<T, ScratchAllocator<T>>;
using NodeArray = ScratchArray<ItemNode*>;

struct SortKeyOf {
    ItemCompare compare = nullptr;
    ItemSortKey key = nullptr;
};
SortKeyOf sortKeys[8];

ItemSortKey FindSortKey(ItemCompare compare)
{
    for (const SortKeyOf& entry : sortKeys)
        if (entry.compare == compare) return entry.key;
    return nullptr;
}

// Orders by the keys and asks the compare only where they leave the order open
// (one key a prefix of the other): the order is the compare's own, since the keys
// never disagree with it. Each row's first 32 key bytes sit beside it as four
// numbers, so that nearly every comparison stays within the one array: rows of a
// long list often share a name, and then the next column decides some twenty
// bytes in. Only the bytes past them wait in a second array. Rows the compare
// finds equal keep their order.
bool SortByKeys(NodeArray& nodes, ItemCompare compare, ItemSortKey key)
{
    constexpr std::size_t kRoom = 64;
    constexpr std::size_t kWords = 4;
    constexpr std::size_t kInline = kWords * 8;
    struct Keyed {
        std::uint64_t words[kWords];  // key bytes 0 to 31, big-endian, zero-padded
        std::uint32_t at;             // where the bytes past them start in `bytes`
        std::uint32_t place;          // the row's place in the list
        std::uint8_t length;
    };
    static_assert(kRoom <= UINT8_MAX);
    ScratchArray<Keyed> keyed;
    ScratchArray<unsigned char> bytes;
    try {
        keyed.reserve(nodes.size());
        // Room for every key's bytes past the inline ones at once: grown as the keys
        // came, the array was copied and its new pages written about twice over.
        // Room no key reaches is never touched.
        bytes.reserve(nodes.size() * (kRoom - kInline));
        unsigned char buffer[kRoom];
        for (ItemNode* node : nodes) {
            const std::size_t length = std::min(key(node, buffer, kRoom), kRoom);
            if (length < kInline) std::memset(buffer + length, 0, kInline - length);
            Keyed row{};
            for (std::size_t w = 0; w < kWords; ++w) {
                std::uint64_t word = 0;
                for (std::size_t i = 0; i < 8; ++i) word = word << 8 | buffer[w * 8 + i];
                row.words[w] = word;
            }
            row.at = static_cast<std::uint32_t>(bytes.size());
            row.place = static_cast<std::uint32_t>(keyed.size());
            row.length = static_cast<std::uint8_t>(length);
            keyed.push_back(row);
            if (length > kInline) bytes.insert(bytes.end(), buffer + kInline, buffer + length);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    const unsigned char* base = bytes.data();
    ItemNode* const* rows = nodes.data();
    const auto before = [compare, base, rows](const Keyed& a, const Keyed& b) {
        const std::size_t shorter = std::min(a.length, b.length);
        // The key bytes decide where they differ within both keys.
        bool open = true;
        for (std::size_t w = 0; w < kWords; ++w) {
            if (a.words[w] == b.words[w]) continue;
            const std::size_t differs = w * 8 + static_cast<std::size_t>(std::countl_zero(a.words[w] ^ b.words[w])) / 8;
            if (differs < shorter) return a.words[w] < b.words[w];
            open = false;
            break;
        }
        if (open && shorter > kInline) {
            const int order = std::memcmp(base + a.at, base + b.at, shorter - kInline);
            if (order != 0) return order < 0;
        }
        if (const int order = compare(rows[a.place], rows[b.place])) return order < 0;
        return a.place < b.place;
    };
    // A long list is first dealt into runs by its keys' first two bytes, which
    // decide between any two keys of two bytes or more; each run is then sorted
    // within the processor's caches, where one sort of the whole array would pass
    // over all of it at every level. A key shorter than that leaves its order to
    // the compare, so such a list is sorted whole. The rows are dealt within
    // their own array, each swapped straight into the next free place of its
    // run: a second array as large cost more in fresh pages than the dealing
    // itself. The order within a run before its sort does not matter, since the
    // row's place decides between rows the compare finds equal.
    constexpr std::size_t kDealtFrom = 1 << 14;
    constexpr std::size_t kRuns = 1 << 16;
    bool deal = keyed.size() >= kDealtFrom &&
                std::all_of(keyed.begin(), keyed.end(), [](const Keyed& row) { return row.length >= 2; });
    ScratchArray<std::uint32_t> starts;
    ScratchArray<std::uint32_t> next;
    if (deal) {
        try {
            starts.assign(kRuns + 1, 0);
            next.resize(kRuns);
        } catch (const std::bad_alloc&) {
            deal = false;
        }
    }
    if (deal) {
        const auto runOf = [](const Keyed& row) { return static_cast<std::size_t>(row.words[0] >> 48); };
        for (const Keyed& row : keyed) ++starts[runOf(row) + 1];
        for (std::size_t run = 1; run <= kRuns; ++run) starts[run] += starts[run - 1];
        std::copy(starts.begin(), starts.end() - 1, next.begin());
        for (std::size_t run = 0; run < kRuns; ++run) {
            // Runs before this one are full, so a row met here belongs to this run
            // or a later one.
            while (next[run] < starts[run + 1]) {
                Keyed& row = keyed[next[run]];
                const std::size_t its = runOf(row);
                if (its == run)
                    ++next[run];
                else
                    std::swap(row, keyed[next[its]++]);
            }
        }
        for (std::size_t run = 0; run < kRuns; ++run)
            if (starts[run + 1] - starts[run] > 1)
                std::sort(keyed.begin() + starts[run], keyed.begin() + starts[run + 1], before);
    } else {
        std::sort(keyed.begin(), keyed.end(), before);
    }
    NodeArray sorted;
    try {
        sorted.reserve(keyed.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (const Keyed& row : keyed) sorted.push_back(rows[row.place]);
    nodes.swap(sorted);
    return true;
}

}  // namespace

void SetItemSortKey(ItemCompare compare, ItemSortKey key)
{
    if (!compare) return;
    for (SortKeyOf& entry : sortKeys) {
        if (entry.compare == compare) {
            entry.key = key;
            if (!key) entry.compare = nullptr;
            return;
        }
    }
    if (!key) return;
    for (SortKeyOf& entry : sortKeys) {
        if (!entry.compare) {
            entry = {compare, key};
            return;
        }
    }
}

void LinkItemsInOrder(ItemNode* const* nodes, size_t count)
{
    ItemNode* previous = nullptr;
    for (size_t i = 0; i < count; ++i) {
        nodes[i]->previous = previous;
        nodes[i]->position = static_cast<std::int32_t>(i);
        if (previous) previous->next = nodes[i];
        previous = nodes[i];
    }
    if (previous) previous->next = nullptr;
    SetItemListHead(count ? nodes[0] : nullptr);
    SetItemListTail(previous);
    g_currentItemList.numbered = 1;
}

void SortItemList(ItemCompare compare)
{
    ItemListState& list = g_currentItemList;
    if (compare == nullptr)
        compare = list.compare != nullptr ? list.compare : ItemNameCompare;
    bool alreadySorted = list.sorted != 0;
    bool numbered = false;  // linked just now, and numbered on the way
    if (!alreadySorted && list.count >= 2) {
        ItemNode* head = GetFirstItem();
        ItemNode* tail = GetLastItem();
        // Sorted as an array of the nodes: walking the links pass after pass costs a
        // cache miss per node and pass on long lists. Both sorts are stable, so the
        // order is the same; the links are the fallback when there is no memory.
        NodeArray nodes;
        try {
            nodes.reserve(static_cast<size_t>(list.count));
            for (ItemNode* node = head; node; node = node->next) nodes.push_back(node);
        } catch (const std::bad_alloc&) {
            nodes.clear();
        }
        if (!nodes.empty()) {
            // Without keys a list often comes in its order already (read along the
            // key that orders it, or rows that all compare equal): one pass finds
            // that, where the sort would ask the compare some twenty times a row.
            // Keys leave the compare to the few rows they cannot tell apart.
            const ItemSortKey key = FindSortKey(compare);
            const auto before = [compare](const ItemNode* a, const ItemNode* b) { return compare(a, b) < 0; };
            if (!key || !SortByKeys(nodes, compare, key)) {
                if (!std::is_sorted(nodes.begin(), nodes.end(), before))
                    std::stable_sort(nodes.begin(), nodes.end(), before);
            }
            LinkItemsInOrder(nodes.data(), nodes.size());
            numbered = true;
        } else {
            SortLinkedList(head, tail, [compare](const ItemNode* node, const ItemNode* pivot) {
                return compare(node, pivot);
            });
            SetItemListHead(head);
            SetItemListTail(tail);
        }
    }
    list.sorted = 1;
    // A list flagged sorted is in its order already, descending ones too: turning it
    // once more would flip a descending list to ascending under the same flags.
    if (list.descending && !alreadySorted) {
        ReverseItemList();
        numbered = false;
    }
    if (!numbered) NumberItems(1);
}
