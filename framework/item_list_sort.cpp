#include "framework/item_list.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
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

// The arrays a sort of a long list works in live only while it runs, and a page
// new to the process costs far more than the bytes written on it: some fifteen
// microseconds on a virtual machine, where the 3,700 pages of a 100,000-row sort
// took longer than the sorting itself, and at a million rows the new pages were
// a fifth of the sort. An array of a quarter of a megabyte and more is mapped on
// 2 MB boundaries, in whole 2 MB, and asks for huge pages: one fault per 2 MB
// where the system grants them on request (elsewhere it gets small pages, as
// from the heap).
//
// The mappings of the last sorts are kept for the next one, which is often the
// same list sorted by another column. Up to 24 MB of them keep their pages;
// beyond that their pages are handed back with MADV_FREE, which leaves
// them in place for the next sort to write on at no cost while the system still
// takes them back when memory runs short (and some systems take back such pages
// as soon as they go unused for a moment). The mappings kept are few, and a new
// one takes the place of one too small to serve.
class ScratchMappings {
public:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    static ScratchMappings& Shared()
    {
        static ScratchMappings mappings;
        return mappings;
    }

    void* Take(std::size_t length)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Mapping* best = nullptr;
            for (Mapping& kept : kept_)
                if (kept.base && !kept.lent && kept.length >= length && (!best || kept.length < best->length))
                    best = &kept;
            if (best) {
                best->lent = true;
                return best->base;
            }
        }
        void* const base = MapAligned(length);
        if (!base) return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        Mapping* slot = nullptr;
        for (Mapping& kept : kept_)
            if (!kept.base) slot = &kept;
        if (!slot) {
            for (Mapping& kept : kept_)
                if (!kept.lent && (!slot || kept.length < slot->length)) slot = &kept;
            if (slot) munmap(slot->base, slot->length);
        }
        if (slot) *slot = {base, length, true, false};
        return base;
    }

    void Give(void* base, std::size_t length)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (Mapping& kept : kept_) {
                if (kept.base == base && kept.lent) {
                    std::size_t held = 0;
                    for (const Mapping& other : kept_)
                        if (other.base && !other.lent && other.holdsPages) held += other.length;
                    kept.holdsPages = held + kept.length <= kHeldBytes;
                    if (!kept.holdsPages) madvise(kept.base, kept.length, MADV_FREE);
                    kept.lent = false;
                    return;
                }
            }
        }
        munmap(base, length);
    }

private:
    // The pages the kept mappings hold on to between sorts: a sort of a
    // 100,000-row list needs about this much.
    static constexpr std::size_t kHeldBytes = std::size_t{24} << 20;

    struct Mapping {
        void* base = nullptr;
        std::size_t length = 0;
        bool lent = false;
        bool holdsPages = false;  // parked without MADV_FREE
    };

    static void* MapAligned(std::size_t length)
    {
        // A huge page must lie whole within the mapping: a boundary is found in a
        // mapping one huge page longer, and the rest given back.
        void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return nullptr;
        char* const base = static_cast<char*>(mapped);
        char* const start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(base) + kHugePage - 1) &
                                                    ~(kHugePage - 1));
        if (start > base) munmap(base, static_cast<std::size_t>(start - base));
        munmap(start + length, kHugePage - static_cast<std::size_t>(start - base));
        madvise(start, length, MADV_HUGEPAGE);
        return start;
    }

    std::mutex mutex_;
    Mapping kept_[8];  // the six arrays of a sort, and room for a larger one
};

template <typename T>
struct ScratchAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePage = ScratchMappings::kHugePage;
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
        void* const array = ScratchMappings::Shared().Take(MappedLength(count));
        if (!array) throw std::bad_alloc();
        return static_cast<T*>(array);
    }

    void deallocate(T* array, std::size_t count) noexcept
    {
        if (count * sizeof(T) < kMappedFrom)
            std::allocator<T>().deallocate(array, count);
        else
            ScratchMappings::Shared().Give(array, MappedLength(count));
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

constexpr std::size_t kKeyRoom = 64;
constexpr std::size_t kKeyWords = 4;
constexpr std::size_t kKeyInline = kKeyWords * 8;

struct Keyed {
    std::uint64_t words[kKeyWords];  // key bytes 0 to 31, big-endian, zero-padded
    std::uint32_t at;                // where the bytes past them start in the second array
    std::uint32_t place;             // the row's place in the list
    std::uint8_t length;
};
static_assert(kKeyRoom <= UINT8_MAX);

// Puts rows[0, count) in the order of their buckets, 0 first, each row swapped
// straight into the next free place of its bucket; `starts` gets where each
// bucket begins, and one past the last. `next` is room for one place a bucket.
// The order within a bucket is left as it falls.
template <typename BucketOf>
void DealIntoBuckets(Keyed* rows, std::size_t count, std::size_t buckets, BucketOf bucketOf, std::uint32_t* starts,
                     std::uint32_t* next)
{
    std::fill(starts, starts + buckets + 1, 0);
    for (std::size_t i = 0; i < count; ++i) ++starts[bucketOf(rows[i]) + 1];
    for (std::size_t bucket = 1; bucket <= buckets; ++bucket) starts[bucket] += starts[bucket - 1];
    std::copy(starts, starts + buckets, next);
    for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
        // Buckets before this one are full, so a row met here belongs to this
        // bucket or a later one.
        while (next[bucket] < starts[bucket + 1]) {
            Keyed& row = rows[next[bucket]];
            const std::size_t its = bucketOf(row);
            if (its == bucket)
                ++next[bucket];
            else
                std::swap(row, rows[next[its]++]);
        }
    }
}

// Sorts rows whose keys agree in their first `depth` bytes. While a run is long
// and every key in it reaches past those bytes, the rows are dealt by their
// next key byte, which decides between any two of them, and each bucket goes
// on to the byte after: a long list's names often share their first letters,
// and a comparison sort would pass over a whole run at every level. A key that
// ends sooner leaves its order among the rest to the compare, so such a run is
// sorted by comparing.
template <typename Before>
void SortKeyedRun(Keyed* rows, std::size_t count, std::size_t depth, const Before& before)
{
    constexpr std::size_t kDealtFrom = 64;
    constexpr std::size_t kBuckets = 256;
    for (;;) {
        if (count < 2) return;
        if (count < kDealtFrom) {
            std::sort(rows, rows + count, before);
            return;
        }
        // The bytes every key of the run shares are passed over at once.
        std::size_t shortest = kKeyRoom;
        for (std::size_t i = 0; i < count; ++i) shortest = std::min<std::size_t>(shortest, rows[i].length);
        while (depth < kKeyInline) {
            const std::size_t word = depth / 8;
            const std::uint64_t open = ~std::uint64_t{0} >> (8 * (depth % 8));
            std::uint64_t differs = 0;
            for (std::size_t i = 1; i < count; ++i) differs |= rows[i].words[word] ^ rows[0].words[word];
            differs &= open;
            if (differs) {
                depth = word * 8 + static_cast<std::size_t>(std::countl_zero(differs)) / 8;
                break;
            }
            depth = word * 8 + 8;
        }
        if (depth >= kKeyInline || depth >= shortest) {
            std::sort(rows, rows + count, before);
            return;
        }
        const std::size_t word = depth / 8;
        const unsigned shift = static_cast<unsigned>(56 - 8 * (depth % 8));
        const auto byteOf = [word, shift](const Keyed& row) {
            return static_cast<std::size_t>(row.words[word] >> shift & 0xff);
        };
        std::uint32_t starts[kBuckets + 1];
        std::uint32_t next[kBuckets];
        DealIntoBuckets(rows, count, kBuckets, byteOf, starts, next);
        ++depth;
        // The largest bucket goes on in this loop and the others by recursion;
        // each level moves at least one byte on, so the recursion ends within the
        // 32 bytes held beside the rows.
        std::size_t largest = 0;
        for (std::size_t bucket = 1; bucket < kBuckets; ++bucket)
            if (starts[bucket + 1] - starts[bucket] > starts[largest + 1] - starts[largest]) largest = bucket;
        for (std::size_t bucket = 0; bucket < kBuckets; ++bucket)
            if (bucket != largest && starts[bucket + 1] - starts[bucket] > 1)
                SortKeyedRun(rows + starts[bucket], starts[bucket + 1] - starts[bucket], depth, before);
        rows += starts[largest];
        count = starts[largest + 1] - starts[largest];
    }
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
    ScratchArray<Keyed> keyed;
    ScratchArray<unsigned char> bytes;
    try {
        keyed.reserve(nodes.size());
        // Room for every key's bytes past the inline ones at once: grown as the keys
        // came, the array was copied and its new pages written about twice over.
        // Room no key reaches is never touched.
        bytes.reserve(nodes.size() * (kKeyRoom - kKeyInline));
        unsigned char buffer[kKeyRoom];
        for (ItemNode* node : nodes) {
            const std::size_t length = std::min(key(node, buffer, kKeyRoom), kKeyRoom);
            if (length < kKeyInline) std::memset(buffer + length, 0, kKeyInline - length);
            Keyed row{};
            for (std::size_t w = 0; w < kKeyWords; ++w) {
                std::uint64_t word = 0;
                for (std::size_t i = 0; i < 8; ++i) word = word << 8 | buffer[w * 8 + i];
                row.words[w] = word;
            }
            row.at = static_cast<std::uint32_t>(bytes.size());
            row.place = static_cast<std::uint32_t>(keyed.size());
            row.length = static_cast<std::uint8_t>(length);
            keyed.push_back(row);
            if (length > kKeyInline) bytes.insert(bytes.end(), buffer + kKeyInline, buffer + length);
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
        for (std::size_t w = 0; w < kKeyWords; ++w) {
            if (a.words[w] == b.words[w]) continue;
            const std::size_t differs = w * 8 + static_cast<std::size_t>(std::countl_zero(a.words[w] ^ b.words[w])) / 8;
            if (differs < shorter) return a.words[w] < b.words[w];
            open = false;
            break;
        }
        if (open && shorter > kKeyInline) {
            const int order = std::memcmp(base + a.at, base + b.at, shorter - kKeyInline);
            if (order != 0) return order < 0;
        }
        if (const int order = compare(rows[a.place], rows[b.place])) return order < 0;
        return a.place < b.place;
    };
    // A long list is first dealt into runs by its keys' first two bytes at once,
    // in one pass over the whole array; each run then goes on within the
    // processor's caches. The rows are dealt within their own array: a second
    // array as large cost more in fresh pages than the dealing itself. The order
    // within a run before its sort does not matter, since the row's place
    // decides between rows the compare finds equal.
    constexpr std::size_t kDealtFrom = 1 << 14;
    constexpr std::size_t kRuns = 1 << 16;
    bool deal = keyed.size() >= kDealtFrom &&
                std::all_of(keyed.begin(), keyed.end(), [](const Keyed& row) { return row.length >= 2; });
    ScratchArray<std::uint32_t> starts;
    ScratchArray<std::uint32_t> next;
    if (deal) {
        try {
            starts.resize(kRuns + 1);
            next.resize(kRuns);
        } catch (const std::bad_alloc&) {
            deal = false;
        }
    }
    if (deal) {
        DealIntoBuckets(keyed.data(), keyed.size(), kRuns,
                        [](const Keyed& row) { return static_cast<std::size_t>(row.words[0] >> 48); },
                        starts.data(), next.data());
        for (std::size_t run = 0; run < kRuns; ++run)
            SortKeyedRun(keyed.data() + starts[run], starts[run + 1] - starts[run], 2, before);
    } else {
        SortKeyedRun(keyed.data(), keyed.size(), 0, before);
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
