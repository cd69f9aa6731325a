#pragma once
// The one current item list: the in-memory list of named items behind every list a
// user sees. Every operation here works on the current list, held in program-wide
// variables; any other list waits, detached, in an ItemListState record and is made
// current by loading that record. A routine that must work on another list borrows
// it: PushItemList, LoadItemListState (or LoadItemListFromSlot), work,
// StoreItemListState (or SaveItemListToSlot) back into the record, PopItemList. A
// failed push is reported as error 32772 (severity 2) and the work is skipped, a
// failed pop as error 32773. User-interface thread only; nothing is locked.

#include <cassert>
#include <cstddef>
#include <cstdint>

struct ItemNode;

// Every node of every list lies in one address range reserved once (see
// item_list.cpp), so a link between two nodes is their distance from its start
// in 4-byte units: four bytes where a pointer took eight, and a list of a million
// rows holds two million links. Null is 0, which no node can be: the range starts
// with a slab's head. A link reads and writes as an ItemNode*.
extern char* g_itemNodeRange;

class ItemLink {
public:
    ItemLink() = default;
    ItemLink(std::nullptr_t) : offset_(0) {}
    // Assigned from a node but not made from one, so that `c ? node : link` reads
    // as a node.
    ItemLink& operator=(ItemNode* node)
    {
        offset_ = Encode(node);
        return *this;
    }
    operator ItemNode*() const
    {
        return offset_ == 0 ? nullptr : reinterpret_cast<ItemNode*>(g_itemNodeRange + std::size_t{offset_} * 4);
    }
    ItemNode* operator->() const { return *this; }

private:
    static std::uint32_t Encode(ItemNode* node);
    std::uint32_t offset_;
};

// Where the data blocks that do not lie just after their node are kept (see
// ItemData): a table the lists share, grown as nodes take such blocks.
extern void** g_itemDataTable;

// A node's data block: four bytes where a pointer took eight. A block within 2 GB
// after these four bytes (the block AppendItemWithData places after the node's
// name, which every row of a long list has) is kept as its distance from them;
// any other block's address goes into g_itemDataTable, and the four bytes hold
// its place there with the top bit set. Zero is null. It reads as any pointer
// and is assigned a void* or another node's data; it lives only inside a node,
// so it is never copied out: take it out as a pointer (`void* data = node->data;`).
class ItemData {
public:
    ItemData() = default;
    ItemData(const ItemData&) = delete;
    ItemData& operator=(const ItemData& other)
    {
        Set(other.Get());
        return *this;
    }
    ItemData& operator=(void* data)
    {
        Set(data);
        return *this;
    }
    template <class T>
    operator T*() const
    {
        return static_cast<T*>(Get());
    }
    explicit operator bool() const { return value_ != 0; }
    friend bool operator==(const ItemData& data, std::nullptr_t) { return data.value_ == 0; }
    template <class T>
    friend bool operator==(const ItemData& data, T* other)
    {
        return data.Get() == other;
    }

private:
    static constexpr std::uint32_t kInTable = 0x80000000u;
    void* Get() const
    {
        if (value_ == 0)
            return nullptr;
        if (value_ & kInTable)
            return g_itemDataTable[value_ & ~kInTable];
        return const_cast<char*>(reinterpret_cast<const char*>(this)) + value_;
    }
    void Set(void* data);
    std::uint32_t value_;
};

// One item in one block, sized for its name (and for its data, see
// AppendItemWithData). Every field of the head takes four bytes or one, so the
// name follows the position and flags without padding before or inside the head
// and a node needs lining up on four bytes only: a list of a million rows holds
// a million nodes.
struct ItemNode {
    ItemLink previous;      // null for the first node
    ItemLink next;          // null for the last node
    ItemData data;          // owned by the node (may be null); freed with FreeMemory
    std::int32_t position;  // 0-based place in the list; right only while the list is numbered
    std::uint8_t flags;     // bit 0 marked; bits 1 to 7 marks saved by PushItemMarks
    char name[];            // NUL-ended, of any length, inline at the end of the block
};

// A node made outside the lists, with no name, that borrows its data for as long
// as it lives: a row head to find or show an entry by. Data outside the node's
// own block takes a place in the lists' table, which the node gives back when it
// goes.
class LooseItemNode {
public:
    explicit LooseItemNode(void* data) { get()->data = data; }
    ~LooseItemNode() { get()->data = nullptr; }
    LooseItemNode(const LooseItemNode&) = delete;
    LooseItemNode& operator=(const LooseItemNode&) = delete;

    ItemNode* get() { return reinterpret_cast<ItemNode*>(block_); }

private:
    alignas(ItemNode) unsigned char block_[sizeof(ItemNode) + 1] = {};
};

// A node's links hold only where it lies in the range, which needs every node to
// have come from the list's own functions; a node anywhere else stays unlinked.
inline std::uint32_t ItemLink::Encode(ItemNode* node)
{
    if (node == nullptr)
        return 0;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(node) - reinterpret_cast<std::uintptr_t>(g_itemNodeRange);
    assert(g_itemNodeRange != nullptr && at % 4 == 0 && at / 4 != 0 && at / 4 <= UINT32_MAX);
    return static_cast<std::uint32_t>(at / 4);
}

inline constexpr std::uint8_t kItemMarked = 0x01;

using ItemCompare = int (*)(const ItemNode* a, const ItemNode* b);
// (node, typed text, length of the text, phase of the type-ahead search)
using ItemTypeAheadCompare = int (*)(const ItemNode* node, const char* text, int length, int phase);
// Called with a node's data block just before the list frees it, so that the owner can
// release what the block points to.
using ItemFreeCallback = void (*)(void* data);
// Called after each change of the current list with (node, other node, code).
using ItemListNotify = void (*)(ItemNode* node, ItemNode* other, int code);

// Notify codes, and what node and other node are for each.
inline constexpr int kItemListFreed = 0;     // null, null
inline constexpr int kItemAppended = 1;      // the new node, null
inline constexpr int kItemDeleted = 2;       // the follower (or new last node, or null), the freed node
inline constexpr int kItemInserted = 3;      // the new node, the node it went before
inline constexpr int kItemMovedIn = 4;       // the node moved in from a stored list, null
inline constexpr int kItemMovedOut = 5;      // the follower (or new last node), the moved node

// A whole list: fourteen words, in this order. The save stack and the numbered slots
// hold all but the two owner words, which belong to whoever owns the record.
struct ItemListState {
    ItemNode* head = nullptr;              // 0 a hint: GetFirstItem walks back from it
    ItemNode* tail = nullptr;              // 1 a hint: GetLastItem walks on from it
    std::int32_t sorted = 0;               // 2 in the order of the node compare; a sort then does nothing
    std::int32_t numbered = 0;             // 3 every node's position is right
    ItemCompare compare = nullptr;         // 4 node compare
    std::uintptr_t ownerWord1 = 0;         // 5 never read or copied by the list operations
    std::uintptr_t ownerWord2 = 0;         // 6 likewise
    ItemTypeAheadCompare typeAheadCompare = nullptr;  // 7 null: names are compared
    std::intptr_t userWord = 0;            // 8 carried along, never read
    ItemFreeCallback freeData = nullptr;   // 9
    ItemListNotify notify = nullptr;       // 10
    std::int32_t sortColumn = 0;           // 11 read by column compares
    std::int32_t count = 0;                // 12
    std::int32_t descending = 0;           // 13 the list is kept in descending order
};

inline constexpr int kItemListStackDepth = 16;
inline constexpr int kItemListSlotCount = 11;

// --- The list as a whole ----------------------------------------------------

// Empties the current list without freeing anything and sets the defaults: name
// compare, no callbacks, unsorted, ascending, sort column 0, numbered.
void ResetItemList();
// Writes the same empty list into a record (its owner words stay); returns the record.
ItemListState* InitItemListState(ItemListState* state);
void StoreItemListState(ItemListState* state);
void LoadItemListState(const ItemListState* state);

// 1, or 0 with nothing saved when 16 lists are saved already.
int PushItemList();
// 1, or 0 with the current list unchanged when nothing is saved.
int PopItemList();
// Slots 0 to 10: 1, or 0 with nothing changed for any other number.
int SaveItemListToSlot(int slot);
int LoadItemListFromSlot(int slot);
// Lists saved on the stack now (0 to 16).
int GetItemListStackDepth();

// Frees every node and its data (through the free-data callback first), empties the
// list and notifies kItemListFreed. Flags and callbacks stay.
void FreeItemList();
// Frees the nodes of a stored list by borrowing it (errors 32772 and 32773).
void FreeSavedItemList(ItemListState* state);
// Makes the current list a copy of itself with the defaults and no callbacks: new
// nodes with the same names and copies of their data blocks. The old nodes stay
// untouched for whoever holds the old state. Returns 0 when memory ran out (the copy
// then ends early), else 1.
int DuplicateItemList();
// Reverses the order of the nodes; the list is no longer numbered.
void ReverseItemList();

int GetItemCount();
int IsItemListSorted();
void SetItemListSorted(int flag);
int GetItemSortColumn();
void SetItemSortColumn(int column);
int IsItemListDescending();
void SetItemListDescending(int flag);
ItemTypeAheadCompare GetItemTypeAheadCompare();
void SetItemTypeAheadCompare(ItemTypeAheadCompare compare);
ItemListNotify GetItemListNotify();
void SetItemListNotify(ItemListNotify notify);
ItemFreeCallback GetItemFreeCallback();
void SetItemFreeCallback(ItemFreeCallback callback);
void SetItemListUserWord(std::intptr_t value);
std::intptr_t GetItemListUserWord();
void SetItemListHead(ItemNode* node);
void SetItemListTail(ItemNode* node);

// --- Order -----------------------------------------------------------------

// The default node compare: the names under the collation, at most 32,767 characters.
int ItemNameCompare(const ItemNode* a, const ItemNode* b);
void SetItemListCompare(ItemCompare compare);
ItemCompare GetItemListCompare();
// Sorts the current list with compare (null: the list's own). A list of fewer than
// two nodes or one already flagged sorted is left in its order. Afterwards the list is
// flagged sorted and numbered; a list that was sorted now is reversed when its
// descending flag is set. Nodes keep their data; equal nodes keep their order.
// Links the nodes in the order given as the whole current list, numbered.
void LinkItemsInOrder(ItemNode* const* nodes, size_t count);
void SortItemList(ItemCompare compare = nullptr);
// A key per node that a compare may come with, so that a sort of a long list
// calls the compare only between nodes whose keys leave the order open: the
// bytes written to out (at most room; the count is returned) must be such that
// wherever two nodes' keys differ within the shorter one's length, the node
// whose key has the smaller byte there is the one the compare puts first.
// Registered once per compare (null removes it); at most eight.
using ItemSortKey = std::size_t (*)(const ItemNode* node, unsigned char* out, std::size_t room);
void SetItemSortKey(ItemCompare compare, ItemSortKey key);

// --- Nodes -----------------------------------------------------------------

// The list takes over data (a block of AllocateMemory) only when a node is returned;
// on null (out of memory) nothing changed and the caller still owns data.
ItemNode* AppendItem(const char* name, void* data);
// As AppendItem with a copy of `size` bytes of data kept in the node's own block
// (a list of a million rows then makes a million blocks fewer): the node's data
// is a placed block (core/memory.h), which FreeMemory leaves alone, so the list
// and the data's owner free it as any other, and it ends with the node. Null
// when memory runs out; the caller still owns what data refers to.
ItemNode* AppendItemWithData(const char* name, const void* data, std::size_t size);
ItemNode* InsertItemBefore(const char* name, void* data, ItemNode* before);
// Inserts before the first node that does not sort before the new one (ascending) or
// after it (descending): a name equal to existing ones goes before them. The list is
// flagged sorted afterwards.
ItemNode* InsertItemSorted(const char* name, void* data);
// Returns the node that now follows the deleted one, the new last node when it was
// last, or null when the list is empty now.
ItemNode* DeleteItem(ItemNode* node);
// From the list held in state to the end of the current list; returns the node.
ItemNode* MoveItemFromSavedList(ItemNode* node, ItemListState* state);
// From the current list to the end of the list held in state (its flags stay);
// returns the node that now follows it in the current list, or the new last node.
ItemNode* MoveItemToSavedList(ItemNode* node, ItemListState* state);
// Moves every node of the current list to the end of the list held in state, as
// MoveItemToSavedList would one after another from the first (the notify
// callback hears of each move), but linked there in the order their blocks lie in
// memory: a list of a million rows is sorted by its names, so a later walk, index
// or take-out of the parked rows in list order would miss the processor's caches
// at every row. visit, unless null, sees each node as it moves, in no set order.
// Returns 0 when memory ran out (the nodes were then moved in list order), else 1.
int MoveAllItemsToSavedList(ItemListState* state, void (*visit)(ItemNode* node) = nullptr);
// Frees the node's data without the free-data callback.
void FreeItemData(ItemNode* node);
// The bytes the nodes of all lists take from the system now, free nodes waiting
// for reuse included (the heap's counts do not see them).
std::size_t GetItemNodeSlabBytes();

// --- Walking and positions -------------------------------------------------

ItemNode* GetFirstItem();
ItemNode* GetLastItem();
// The node n steps after the first; null for a negative n and at or past the end.
ItemNode* GetItemAt(int n);
void NumberItems(int force);
// 0 for null; renumbers the list first when needed.
int GetItemIndex(const ItemNode* node);

// --- Marks -----------------------------------------------------------------

// Both also clear saved marks.
void MarkAllItems();
void UnmarkAllItems();
// Saves every node's mark (no node is marked afterwards) and brings it back.
void PushItemMarks();
void PopItemMarks();
int HasMarkedItems();
int HasSeveralMarkedItems();
int CountMarkedItems();
int GetMarkedItemCount();
// 1 when the node is in the current list and marked.
int IsItemMarked(const ItemNode* node);
