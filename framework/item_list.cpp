#include "framework/item_list.h"

#include "core/memory.h"
#include "framework/private/item_list_current.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>

char* g_itemNodeRange = nullptr;
void** g_itemDataTable = nullptr;

// Four-byte links and data, then the rest without a gap.
static_assert(sizeof(ItemLink) == 4 && sizeof(ItemData) == 4 && alignof(ItemNode) == 4 &&
              offsetof(ItemNode, data) == 8 && offsetof(ItemNode, name) == 17);

namespace {

// The blocks ItemData keeps by their place: the places in use, and the free ones
// as a stack of their numbers. Never destroyed, as the nodes' range is not.
struct ItemDataTable {
    std::vector<void*> blocks;
    std::vector<std::uint32_t> freePlaces;
};

ItemDataTable& DataTable()
{
    static ItemDataTable* const table = new ItemDataTable;
    return *table;
}

}  // namespace

void ItemData::Set(void* data)
{
    if (value_ & kInTable) {
        ItemDataTable& table = DataTable();
        table.blocks[value_ & ~kInTable] = nullptr;
        table.freePlaces.push_back(value_ & ~kInTable);
    }
    value_ = 0;
    if (data == nullptr)
        return;
    const std::uintptr_t distance = reinterpret_cast<std::uintptr_t>(data) - reinterpret_cast<std::uintptr_t>(this);
    if (distance != 0 && distance < kInTable) {
        value_ = static_cast<std::uint32_t>(distance);
        return;
    }
    ItemDataTable& table = DataTable();
    std::uint32_t place = 0;
    if (!table.freePlaces.empty()) {
        place = table.freePlaces.back();
        table.freePlaces.pop_back();
    } else {
        place = static_cast<std::uint32_t>(table.blocks.size());
        table.blocks.push_back(nullptr);
        g_itemDataTable = table.blocks.data();
    }
    table.blocks[place] = data;
    value_ = place | kInTable;
}

// The current list. Its owner words are never used.
ItemListState g_currentItemList = [] {
    ItemListState state;
    state.compare = ItemNameCompare;
    return state;
}();

namespace {

ItemListState& Current()
{
    return g_currentItemList;
}

void Notify(ItemNode* node, ItemNode* other, int code)
{
    if (Current().notify != nullptr)
        Current().notify(node, other, code);
}

// Nodes are cut from slabs in classes of 4 bytes rather than allocated one by
// one: a heap block per node cost its header and the allocator's rounding, about
// as much again as a short node itself, and a list of a million rows made a
// million calls to allocate and free. Each slab holds nodes of one class and
// says which at its start; a freed node waits on its class's free list for the
// next node of its size, and once no node of any list is left the slabs' pages
// go back to the system. The classes reach past the longest row a list builds
// (its name and its values); a node longer still takes whole pages of its own,
// given back when it is freed.
//
// Every node lies in one range of addresses reserved once and made readable and
// writable as the nodes reach into it, so that a link between two nodes fits in
// four bytes (ItemLink): 2^32 units of 4 bytes span 16 GiB. Slabs are carved
// from its start upwards, long nodes' pages from its end downwards, so that an
// address tells which a node is.
class NodeSlabs {
public:
    static constexpr std::size_t kGrain = 4;
    static constexpr std::size_t kClasses = 1025;  // nodes up to 4,096 bytes
    static constexpr std::size_t kSlabBytes = 64 * 1024;
    // The class at its start.
    static constexpr std::size_t kSlabHead = 16;
    // Made readable and writable a huge page at a time, so that past the first
    // megabytes (a short list's, on small pages: clearing a huge page for a few
    // rows would cost more than the rows) a long list takes its nodes' memory in
    // 2 MB pages rather than 4 KB ones, each of which the system must find and
    // clear when first touched.
    static constexpr std::size_t kCommitStep = 2 * 1024 * 1024;
    static constexpr std::size_t kSmallPagesBytes = 8 * 1024 * 1024;
    static constexpr std::size_t kPage = 4096;
    // A long node's page count, in front of the node.
    static constexpr std::size_t kLongHead = 16;

    ItemNode* Allocate(std::size_t size)
    {
        const std::size_t cls = (size + kGrain - 1) / kGrain;
        if (cls >= kClasses)
            return AllocateLong(size);
        const std::size_t bytes = cls * kGrain;
        void* block = free_[cls];
        if (block != nullptr) {
            std::memcpy(&free_[cls], block, sizeof(void*));
        } else {
            if (left_[cls] < bytes) {
                char* slab = CarveSlab();
                if (slab == nullptr)
                    return nullptr;
                const auto stored = static_cast<std::uint16_t>(cls);
                std::memcpy(slab, &stored, sizeof stored);
                cursor_[cls] = slab + kSlabHead;
                left_[cls] = kSlabBytes - kSlabHead;
            }
            block = cursor_[cls];
            cursor_[cls] += bytes;
            left_[cls] -= bytes;
        }
        std::memset(block, 0, bytes);
        ++live_;
        return static_cast<ItemNode*>(block);
    }

    void Free(ItemNode* node)
    {
        char* at = reinterpret_cast<char*>(node);
        if (at >= g_itemNodeRange + longLow_) {
            FreeLong(at - kLongHead);
        } else {
            char* slab = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(node) & ~(kSlabBytes - 1));
            std::uint16_t cls = 0;
            std::memcpy(&cls, slab, sizeof cls);
            std::memcpy(static_cast<void*>(node), &free_[cls], sizeof(void*));
            free_[cls] = node;
        }
        if (--live_ == 0)
            Release();
    }

    // The bytes of slabs and long nodes' pages held now, free nodes waiting in
    // slabs included.
    std::size_t HeldBytes() const { return carved_ + (reserved_ - longLow_) - parked_ * kPage; }

private:
    ItemNode* AllocateLong(std::size_t size)
    {
        const std::size_t pages = (kLongHead + size + kPage - 1) / kPage;
        char* run = nullptr;
        // The first parked run long enough; what it has over stays parked.
        for (auto it = runs_.begin(); it != runs_.end(); ++it) {
            if (it->second < pages)
                continue;
            run = g_itemNodeRange + it->first;
            if (it->second == pages) {
                runs_.erase(it);
            } else {
                it->first += pages * kPage;
                it->second -= pages;
            }
            parked_ -= pages;
            break;
        }
        if (run == nullptr && (run = CarveLong(pages)) == nullptr)
            return nullptr;
        std::memset(run, 0, kLongHead + size);
        std::memcpy(run, &pages, sizeof pages);
        ++live_;
        return reinterpret_cast<ItemNode*>(run + kLongHead);
    }

    void FreeLong(char* run)
    {
        std::size_t pages = 0;
        std::memcpy(&pages, run, sizeof pages);
        // Its pages go back to the system now; the addresses wait for the next
        // long node.
        madvise(run, pages * kPage, MADV_DONTNEED);
        runs_.push_back({static_cast<std::size_t>(run - g_itemNodeRange), pages});
        parked_ += pages;
    }

    // A slab above those carved, readable and writable.
    char* CarveSlab()
    {
        if (g_itemNodeRange == nullptr && !Reserve())
            return nullptr;
        if (kSlabBytes > longLow_ - carved_)
            return nullptr;
        if (carved_ + kSlabBytes > committed_) {
            const std::size_t want = std::min(longLow_, std::max(carved_ + kSlabBytes, committed_ + kCommitStep));
            if (mprotect(g_itemNodeRange + committed_, want - committed_, PROT_READ | PROT_WRITE) != 0)
                return nullptr;
            committed_ = want;
        }
        char* slab = g_itemNodeRange + carved_;
        carved_ += kSlabBytes;
        return slab;
    }

    // pages below the long nodes' pages, readable and writable.
    char* CarveLong(std::size_t pages)
    {
        if (g_itemNodeRange == nullptr && !Reserve())
            return nullptr;
        const std::size_t bytes = pages * kPage;
        // The slabs' committed bytes may not be carved yet, but they are theirs.
        if (bytes > longLow_ - std::max(carved_, committed_))
            return nullptr;
        char* run = g_itemNodeRange + longLow_ - bytes;
        if (longLow_ - bytes < longCommitted_) {
            if (mprotect(run, longCommitted_ - (longLow_ - bytes), PROT_READ | PROT_WRITE) != 0)
                return nullptr;
            longCommitted_ = longLow_ - bytes;
        }
        longLow_ -= bytes;
        return run;
    }

    // The whole range at once, lined up on a huge page and so on a slab (a node's
    // slab is its address rounded down); smaller ranges are tried where the
    // system refuses.
    bool Reserve()
    {
        for (std::size_t bytes = std::size_t{1} << 34; bytes >= (std::size_t{1} << 28); bytes /= 2) {
            void* at = mmap(nullptr, bytes + kCommitStep, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (at == MAP_FAILED)
                continue;
            const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(at);
            g_itemNodeRange = reinterpret_cast<char*>((start + kCommitStep - 1) & ~(kCommitStep - 1));
            // Advice only: where the system keeps no huge pages the range works
            // on small ones.
            madvise(g_itemNodeRange + kSmallPagesBytes, bytes - kSmallPagesBytes, MADV_HUGEPAGE);
            reserved_ = bytes;
            longLow_ = bytes;
            longCommitted_ = bytes;
            return true;
        }
        return false;
    }

    // The slabs' pages are lent back to the system (MADV_FREE): it takes them when
    // memory runs short, and until then the next list writes its nodes on them
    // without a fault, where a new huge page is cleared first. Every node is
    // cleared as it is handed out, so what a page still holds does not matter.
    void Release()
    {
        if (carved_ != 0)
            madvise(g_itemNodeRange, carved_, MADV_FREE);
        if (longLow_ != reserved_)
            madvise(g_itemNodeRange + longLow_, reserved_ - longLow_, MADV_DONTNEED);
        carved_ = 0;
        longLow_ = reserved_;
        parked_ = 0;
        runs_.clear();
        std::fill(std::begin(free_), std::end(free_), nullptr);
        std::fill(std::begin(cursor_), std::end(cursor_), nullptr);
        std::fill(std::begin(left_), std::end(left_), 0);
    }

    void* free_[kClasses] = {};
    char* cursor_[kClasses] = {};
    std::size_t left_[kClasses] = {};
    std::vector<std::pair<std::size_t, std::size_t>> runs_;  // parked long nodes' pages: offset, count
    std::size_t reserved_ = 0;
    std::size_t committed_ = 0;      // slabs' bytes readable and writable, from the start
    std::size_t carved_ = 0;         // slabs' bytes carved, from the start
    std::size_t longLow_ = 0;        // long nodes' pages carved, from here to the end
    std::size_t longCommitted_ = 0;  // long nodes' pages readable and writable, from here
    std::size_t parked_ = 0;         // pages of freed long nodes
    std::size_t live_ = 0;
};

NodeSlabs& Slabs()
{
    // Never destroyed: a list freed by another object's destructor at the end of
    // the program still finds its slabs.
    static NodeSlabs* const slabs = new NodeSlabs;
    return *slabs;
}

ItemNode* NewNode(const char* name, void* data)
{
    if (name == nullptr)
        name = "";
    std::size_t length = std::strlen(name);
    ItemNode* node = Slabs().Allocate(offsetof(ItemNode, name) + length + 1);
    if (node == nullptr)
        return nullptr;
    std::memcpy(node->name, name, length + 1);
    node->data = data;
    return node;
}

// A node whose data bytes follow its name in the same block: one block per row
// instead of two, and no heap header or rounding for the second. The data's
// short header follows the name's end at once and the data that header: lining
// the data up on 8 bytes cost a million-row list 3.5 bytes a row on average,
// and its readers copy what they take out of it rather than load it in place.
ItemNode* NewNodeWithData(const char* name, const void* data, std::size_t size)
{
    if (name == nullptr)
        name = "";
    std::size_t length = std::strlen(name);
    const std::size_t head = PlacedHeaderSize(size);
    const std::size_t at = offsetof(ItemNode, name) + length + 1 + head;
    ItemNode* node = Slabs().Allocate(at + size);
    if (node == nullptr)
        return nullptr;
    std::memcpy(node->name, name, length + 1);
    node->data = PlaceMemoryBlock(reinterpret_cast<char*>(node) + at - head, size);
    if (node->data == nullptr) {
        Slabs().Free(node);
        return nullptr;
    }
    std::memcpy(node->data, data, size);
    return node;
}

void FreeNode(ItemNode* node)
{
    // Gives back its place in the data table, if it has one.
    node->data = nullptr;
    Slabs().Free(node);
}

}  // namespace

std::size_t GetItemNodeSlabBytes()
{
    return Slabs().HeldBytes();
}

void FreeItemNode(ItemNode* node)
{
    if (node != nullptr)
        FreeNode(node);
}

namespace {

void FreeNodeData(const ItemListState& list, ItemNode* node)
{
    if (node->data == nullptr)
        return;
    if (list.freeData != nullptr)
        list.freeData(node->data);
    FreeMemory(node->data);
    node->data = nullptr;
}

void LinkAtEnd(ItemListState& list, ItemNode* node)
{
    // The stored tail is a hint: a node linked behind a stale one would cut the list.
    if (list.tail == nullptr)
        list.tail = list.head;
    while (list.tail != nullptr && list.tail->next != nullptr)
        list.tail = list.tail->next;
    node->next = nullptr;
    node->previous = list.tail;
    if (list.tail != nullptr)
        list.tail->next = node;
    else
        list.head = node;
    list.tail = node;
    node->position = list.count;
    ++list.count;
}

void LinkBefore(ItemListState& list, ItemNode* node, ItemNode* before)
{
    node->next = before;
    node->previous = before->previous;
    if (before->previous != nullptr)
        before->previous->next = node;
    else
        list.head = node;
    before->previous = node;
    ++list.count;
    list.numbered = 0;
}

// Takes the node out of the list's links. Returns the node that now follows it, or the
// new last node when it was last.
ItemNode* UnlinkItem(ItemListState& list, ItemNode* node)
{
    ItemNode* previous = node->previous;
    ItemNode* next = node->next;
    if (next != nullptr)
        next->previous = previous;
    if (previous != nullptr)
        previous->next = next;
    // The links decide, not the stored head and tail: those are hints that may lag.
    if (previous == nullptr || list.head == node)
        list.head = next;
    node->previous = nullptr;
    node->next = nullptr;
    if (next == nullptr || list.tail == node) {
        list.tail = previous;
        return previous;
    }
    return next;
}

template <class Visit>
void ForEachNode(Visit visit)
{
    for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next)
        visit(node);
}

}  // namespace

// --- The list as a whole ----------------------------------------------------

void ResetItemList()
{
    InitItemListState(&Current());
}

ItemListState* InitItemListState(ItemListState* state)
{
    std::uintptr_t ownerWord1 = state->ownerWord1;
    std::uintptr_t ownerWord2 = state->ownerWord2;
    *state = ItemListState{};
    state->compare = ItemNameCompare;
    state->numbered = 1;
    state->ownerWord1 = ownerWord1;
    state->ownerWord2 = ownerWord2;
    return state;
}

void CopyItemListWords(ItemListState& to, const ItemListState& from)
{
    std::uintptr_t ownerWord1 = to.ownerWord1;
    std::uintptr_t ownerWord2 = to.ownerWord2;
    to = from;
    to.ownerWord1 = ownerWord1;
    to.ownerWord2 = ownerWord2;
}

void StoreItemListState(ItemListState* state)
{
    CopyItemListWords(*state, Current());
}

void LoadItemListState(const ItemListState* state)
{
    CopyItemListWords(Current(), *state);
}

void FreeItemList()
{
    ItemListState& list = Current();
    ItemNode* node = GetFirstItem();
    while (node != nullptr) {
        ItemNode* next = node->next;
        FreeNodeData(list, node);
        FreeNode(node);
        node = next;
    }
    list.head = nullptr;
    list.tail = nullptr;
    list.count = 0;
    Notify(nullptr, nullptr, kItemListFreed);
}

int DuplicateItemList()
{
    ItemNode* old = GetFirstItem();
    ResetItemList();
    for (; old != nullptr; old = old->next) {
        void* copy = nullptr;
        if (old->data != nullptr) {
            std::size_t size = GetMemoryBlockSize(old->data);
            copy = AllocateMemory(size);
            if (copy != nullptr)
                std::memcpy(copy, old->data, size);
        }
        if (AppendItem(old->name, copy) == nullptr) {
            FreeMemory(copy);
            return 0;
        }
    }
    return 1;
}

void ReverseItemList()
{
    ItemListState& list = Current();
    ItemNode* first = GetFirstItem();
    ItemNode* last = first;
    for (ItemNode* node = first; node != nullptr;) {
        ItemNode* next = node->next;
        node->next = node->previous;
        node->previous = next;
        last = node;
        node = next;
    }
    list.head = last;
    list.tail = first;
    list.numbered = 0;
}

int GetItemCount() { return Current().count; }
int IsItemListSorted() { return Current().sorted; }
void SetItemListSorted(int flag) { Current().sorted = flag; }
int GetItemSortColumn() { return Current().sortColumn; }
void SetItemSortColumn(int column) { Current().sortColumn = column; }
int IsItemListDescending() { return Current().descending; }
void SetItemListDescending(int flag) { Current().descending = flag; }
ItemTypeAheadCompare GetItemTypeAheadCompare() { return Current().typeAheadCompare; }
void SetItemTypeAheadCompare(ItemTypeAheadCompare compare) { Current().typeAheadCompare = compare; }
ItemListNotify GetItemListNotify() { return Current().notify; }
void SetItemListNotify(ItemListNotify notify) { Current().notify = notify; }
ItemFreeCallback GetItemFreeCallback() { return Current().freeData; }
void SetItemFreeCallback(ItemFreeCallback callback) { Current().freeData = callback; }
void SetItemListUserWord(std::intptr_t value) { Current().userWord = value; }
std::intptr_t GetItemListUserWord() { return Current().userWord; }
void SetItemListHead(ItemNode* node) { Current().head = node; }
void SetItemListTail(ItemNode* node) { Current().tail = node; }
void SetItemListCompare(ItemCompare compare) { Current().compare = compare; }
ItemCompare GetItemListCompare() { return Current().compare; }

// --- Nodes -----------------------------------------------------------------

ItemNode* AppendItem(const char* name, void* data)
{
    ItemNode* node = NewNode(name, data);
    if (node == nullptr)
        return nullptr;
    // The new position is right, so the numbered flag stays as it is.
    LinkAtEnd(Current(), node);
    Current().sorted = 0;
    Notify(node, nullptr, kItemAppended);
    return node;
}

ItemNode* AppendItemWithData(const char* name, const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return AppendItem(name, nullptr);
    ItemNode* node = NewNodeWithData(name, data, size);
    if (node == nullptr)
        return nullptr;
    LinkAtEnd(Current(), node);
    Current().sorted = 0;
    Notify(node, nullptr, kItemAppended);
    return node;
}

ItemNode* InsertItemBefore(const char* name, void* data, ItemNode* before)
{
    if (before == nullptr || Current().count == 0)
        return AppendItem(name, data);
    ItemNode* node = NewNode(name, data);
    if (node == nullptr)
        return nullptr;
    LinkBefore(Current(), node, before);
    Notify(node, before, kItemInserted);
    return node;
}

ItemNode* InsertItemSorted(const char* name, void* data)
{
    ItemListState& list = Current();
    // The compare sees the new node itself, name and data, before it is linked.
    ItemNode* node = NewNode(name, data);
    if (node == nullptr)
        return nullptr;
    ItemCompare compare = list.compare != nullptr ? list.compare : ItemNameCompare;
    ItemNode* stop = GetFirstItem();
    for (; stop != nullptr; stop = stop->next) {
        int order = compare(node, stop);
        if (list.descending ? order >= 0 : order <= 0)
            break;
    }
    if (stop != nullptr) {
        LinkBefore(list, node, stop);
        Notify(node, stop, kItemInserted);
    } else {
        LinkAtEnd(list, node);
        Notify(node, nullptr, kItemAppended);
    }
    list.sorted = 1;
    return node;
}

ItemNode* DeleteItem(ItemNode* node)
{
    if (node == nullptr)
        return nullptr;
    ItemListState& list = Current();
    ItemNode* follower = UnlinkItem(list, node);
    FreeNodeData(list, node);
    FreeNode(node);
    --list.count;
    list.numbered = 0;
    Notify(follower, node, kItemDeleted);
    return follower;
}

ItemNode* MoveItemFromSavedList(ItemNode* node, ItemListState* state)
{
    if (node == nullptr || state == nullptr)
        return nullptr;
    UnlinkItem(*state, node);
    --state->count;
    state->numbered = 0;
    LinkAtEnd(Current(), node);
    Current().sorted = 0;
    Notify(node, nullptr, kItemMovedIn);
    return node;
}

ItemNode* MoveItemToSavedList(ItemNode* node, ItemListState* state)
{
    if (node == nullptr || state == nullptr)
        return nullptr;
    ItemListState& list = Current();
    ItemNode* follower = UnlinkItem(list, node);
    --list.count;
    list.numbered = 0;
    LinkAtEnd(*state, node);
    Notify(follower, node, kItemMovedOut);
    return follower;
}

int MoveAllItemsToSavedList(ItemListState* state, void (*visit)(ItemNode* node))
{
    if (state == nullptr)
        return 1;
    std::vector<ItemNode*> nodes;
    try {
        nodes.reserve(static_cast<std::size_t>(std::max(GetItemCount(), 0)));
        for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next)
            nodes.push_back(node);
    } catch (const std::bad_alloc&) {
        for (ItemNode* node = GetFirstItem(); node != nullptr;) {
            if (visit != nullptr)
                visit(node);
            ItemNode* next = node->next;
            MoveItemToSavedList(node, state);
            node = next;
        }
        return 0;
    }
    ItemListState& list = Current();
    list.head = list.tail = nullptr;
    list.count = 0;
    list.numbered = 0;
    // As one move after another from the first: each node's follower was the next.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        Notify(i + 1 < nodes.size() ? nodes[i + 1] : nullptr, nodes[i], kItemMovedOut);
    std::sort(nodes.begin(), nodes.end(), std::less<ItemNode*>());
    // Visited in the same order, which reads the blocks one after another too.
    for (ItemNode* node : nodes) {
        if (visit != nullptr)
            visit(node);
        LinkAtEnd(*state, node);
    }
    return 1;
}

void FreeItemData(ItemNode* node)
{
    if (node == nullptr)
        return;
    FreeMemory(node->data);
    node->data = nullptr;
}

// --- Walking and positions -------------------------------------------------

ItemNode* GetFirstItem()
{
    ItemListState& list = Current();
    ItemNode* node = list.head != nullptr ? list.head : list.tail;
    if (node == nullptr)
        return nullptr;
    while (node->previous != nullptr)
        node = node->previous;
    list.head = node;
    return node;
}

ItemNode* GetLastItem()
{
    ItemListState& list = Current();
    ItemNode* node = list.tail != nullptr ? list.tail : list.head;
    if (node == nullptr)
        return nullptr;
    while (node->next != nullptr)
        node = node->next;
    list.tail = node;
    return node;
}

ItemNode* GetItemAt(int n)
{
    if (n < 0)
        return nullptr;
    ItemNode* node = GetFirstItem();
    for (; node != nullptr && n > 0; --n)
        node = node->next;
    return node;
}

void NumberItems(int force)
{
    ItemListState& list = Current();
    if (list.numbered && !force)
        return;
    std::int32_t position = 0;
    ForEachNode([&](ItemNode* node) { node->position = position++; });
    list.numbered = 1;
}

int GetItemIndex(const ItemNode* node)
{
    if (node == nullptr)
        return 0;
    if (Current().numbered != 1)
        NumberItems(0);
    return node->position;
}

// --- Marks -----------------------------------------------------------------

void MarkAllItems()
{
    ForEachNode([](ItemNode* node) { node->flags = kItemMarked; });
}

void UnmarkAllItems()
{
    ForEachNode([](ItemNode* node) { node->flags = 0; });
}

void PushItemMarks()
{
    ForEachNode([](ItemNode* node) { node->flags = static_cast<std::uint8_t>(node->flags << 1); });
}

void PopItemMarks()
{
    ForEachNode([](ItemNode* node) { node->flags = static_cast<std::uint8_t>(node->flags >> 1); });
}

int CountMarkedItems()
{
    int marked = 0;
    ForEachNode([&](ItemNode* node) { marked += (node->flags & kItemMarked) != 0; });
    return marked;
}

int GetMarkedItemCount()
{
    return Current().count == 0 ? 0 : CountMarkedItems();
}

int HasMarkedItems()
{
    for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next)
        if (node->flags & kItemMarked)
            return 1;
    return 0;
}

int HasSeveralMarkedItems()
{
    int marked = 0;
    for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next)
        if ((node->flags & kItemMarked) && ++marked > 1)
            return 1;
    return 0;
}

int IsItemMarked(const ItemNode* node)
{
    if (node == nullptr || !(node->flags & kItemMarked))
        return 0;
    for (ItemNode* member = GetFirstItem(); member != nullptr; member = member->next)
        if (member == node)
            return 1;
    return 0;
}
