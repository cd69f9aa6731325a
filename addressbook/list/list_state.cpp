/*
 * Holds the column set-ups and parked rows of the lists and swaps them through one fixed object
 * that row code works on. WithListState pushes that object's contents, copies another list's in,
 * runs the work and pops the old contents back, while g_inUse tells whose contents are there. The
 * copies are shallow, so a state and its copy share the sub-field lists of combined columns by
 * pointer. ResetListState has to succeed before EntryRowBuffer can be used.
 */
#include "addressbook/list/list_state.h"

#include <cstring>

#include "addressbook/list/entry_rows.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "data/entry_record.h"

ListState AddressBookListState;
ListState ContactsListState;
ListState RelatedEntriesListState;
ListState* const CurrentListState = &AddressBookListState;
ListState ListStateStack[kListStateStackDepth];
int ListStateStackDepth = 0;
uint8_t* EntryRowBuffer = nullptr;

namespace {

constexpr int kOutOfMemory = 32777;
constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;

// Needed beside CurrentListState because that pointer is constant: only this one tells whose
// contents the object holds.
const ListState* g_inUse = &AddressBookListState;

struct DefaultColumn {
    int offset;  // 0: no field
    int32_t width;
    uint32_t source;
    uint32_t flags;
    uint32_t length;
};

// Name, city, state, postal code.
constexpr DefaultColumn kDefaultColumns[] = {
    {0, 25, 0x104, 0x1008, 39},
    {1222, 15, 0x101, 0x104, 39},
    {1302, 4, 0x101, 0x104, 39},
    {1462, 11, 0x101, 0x104, 20},
};

}  // namespace

char* EntryFieldAddress(int offset)
{
    return reinterpret_cast<char*>(&EntryBuffer) + offset;
}

// Undoes EntryFieldAddress: a column set up with offset 1222 gives 1222 back. The default name
// column has a null field, hence -1.
int ColumnFieldOffset(const ColumnDefinition& column)
{
    if (!column.field) return -1;
    return static_cast<int>(column.field - reinterpret_cast<char*>(&EntryBuffer));
}

// The row buffer comes first, so a failed allocation leaves the state as it was.
int ResetListState(int keepItems)
{
    if (!EntryRowBuffer) {
        EntryRowBuffer = static_cast<uint8_t*>(AllocateBuffer(kEntryRowBufferSize));
        if (!EntryRowBuffer) {
            ReportError(kOutOfMemory, 0, 2, kEntryRowBufferSize);
            return 0;
        }
    }
    ListState& state = *CurrentListState;
    if (!keepItems) {
        InitItemListState(&state.items);
        state.items.freeData = FreeEntryNodeData;
    }
    std::memset(state.columns, 0, sizeof state.columns);
    for (int i = 0; i < 4; ++i) {
        const DefaultColumn& d = kDefaultColumns[i];
        ColumnDefinition& c = state.columns[i];
        c.field = d.offset ? EntryFieldAddress(d.offset) : nullptr;
        c.width = d.width;
        c.source = d.source;
        c.flags = d.flags;
        c.length = d.length;
    }
    state.setupNumber = 0;
    state.reserved = 0;
    state.columnCount = 4;
    state.allFieldFlags = 260;
    state.firstLineFlags = 260;
    return 1;
}

void ClearListStateColumns(ListState* state)
{
    for (int i = 0; i < state->columnCount && i < kMaxListColumns; ++i) {
        ColumnDefinition& c = state->columns[i];
        if ((c.source & kSourceMask) == kSourceCombined && c.subFields) {
            FreeMemory(c.subFields);
            c.subFields = nullptr;
        }
    }
    std::memset(state->columns, 0, sizeof state->columns);
}

int PushListState(const ListState* state)
{
    if (ListStateStackDepth >= kListStateStackDepth) return 0;
    std::memcpy(&ListStateStack[ListStateStackDepth++], state, sizeof(ListState));
    return 1;
}

int PopListState(ListState* state)
{
    if (ListStateStackDepth <= 0) return 0;
    std::memcpy(state, &ListStateStack[--ListStateStackDepth], sizeof(ListState));
    return 1;
}

void GetOuterListState(ListState* out)
{
    if (ListStateStackDepth > 0) std::memcpy(out, &ListStateStack[0], sizeof(ListState));
}

// With the Contacts state in use, ListStateStack[0] holds the Address Book's contents. A nested
// call for the Address Book pushes the Contacts' contents to slot 1, works on a copy of slot 0
// and, with keep, writes it back there for the outer pop to restore. Work that frees or replaces
// sub-field lists needs keep, or state would go on pointing to the old ones.
void WithListState(ListState* state, const std::function<void()>& work, bool keep)
{
    // A second copy of the state in use would be an older one: work under a
    // set-up change still running would see the columns from before it.
    if (state == g_inUse) {
        // Here keep makes no difference: changes land directly in the state in use.
        work();
        return;
    }
    if (!PushListState(CurrentListState)) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    // The Address Book's own contents wait at the bottom of the stack while
    // another list's state is swapped in.
    ListState& contents = state == CurrentListState ? ListStateStack[0] : *state;
    const ListState* previous = g_inUse;
    *CurrentListState = contents;
    g_inUse = state;
    work();
    g_inUse = previous;
    // Has to come before the pop, which overwrites the object with the contents from before the
    // call.
    if (keep) contents = *CurrentListState;
    if (!PopListState(CurrentListState)) ReportError(kPopFailed, 0, 1);
}

const ListState* ListStateInUse() { return g_inUse; }

// A plain column with source 0x101 and a combined one holding a 0x104 sub-field give 0x105; the
// combined column's own 8 is left out.
uint32_t CollectColumnFlags(const ColumnDefinition* columns, int count)
{
    uint32_t flags = 0;
    for (int i = 0; i < count; ++i) {
        const ColumnDefinition& c = columns[i];
        if ((c.source & kSourceMask) == kSourceCombined && c.subFields)
            flags |= CollectColumnFlags(c.subFields->fields, c.subFields->count);
        else
            flags |= c.source;
    }
    return flags;
}

int ColumnsShowUserField(const ColumnDefinition* columns, int count, int fieldNumber)
{
    for (int i = 0; i < count; ++i) {
        const ColumnDefinition& c = columns[i];
        if ((c.source & kSourceMask) == kSourceCombined && c.subFields) {
            if (ColumnsShowUserField(c.subFields->fields, c.subFields->count, fieldNumber))
                return 1;
        } else if ((c.source & kSourceUserField) && c.fieldNumber == fieldNumber) {
            return 1;
        }
    }
    return 0;
}
