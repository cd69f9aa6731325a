/*
 * Builds and filters the rows that show an entry's stored field values. AppendEntryFieldValueRows
 * walks the value records of one entry and contact, has BuildFieldValueRow join each with its
 * definition, and appends the rows the user may see to the current item list. HideRowsByFilter and
 * ShowHiddenRows move nodes between a visible and a hidden list, using a row's fresh flag to tell
 * where it came from. Both load the visible list as the current one and must store it back before
 * PopItemList.
 */
#include "addressbook/windows/field_value_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "addressbook/list/entry_rows.h"
#include "core/amounts.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/memory.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/record_calls.h"
#include "framework/framework_seams.h"
#include "framework/list_loader.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

constexpr int kRightSeesOthersPrivate = 0x200;
constexpr int kTextNoMemoryForRows = 33271;

const FieldValueRow& Row(const ItemNode* node) { return *static_cast<const FieldValueRow*>(node->data); }

// Copies up to the terminator, limit or size - 1 bytes, whichever comes first, then terminates, so
// the source need not be terminated within limit. size must be at least 1, since size - 1 is
// unsigned.
void CopyText(char* to, size_t size, const char* from, size_t limit)
{
    const size_t n = strnlen(from, std::min(size - 1, limit));
    std::memcpy(to, from, n);
    to[n] = 0;
}

// The definition {kind, field, sub} read into `out` through `table`; a missing
// one leaves the cleared record (a table field, no name, all entry types).
void ReadDefinition(uint16_t kind, uint16_t field, uint16_t sub, DefinitionRecord* out, FileTable& table)
{
    InitDefinitionRecord(out);
    DefinitionRecord found;
    // The key is three 16-bit numbers at offsets 0, 2 and 4 over a cleared key. Reading into found
    // keeps a failed read from disturbing *out.
    char key[64] = {};
    ClearDefinitionKey(key);
    std::memcpy(key, &kind, 2);
    std::memcpy(key + 2, &field, 2);
    std::memcpy(key + 4, &sub, 2);
    uint32_t length = sizeof found;
    if (GetRecord(rm::kGetEqual, kDefinitionFile, &found, &length, key, 0, kNoLock, table) == 0) *out = found;
}

unsigned OthersRight()
{
    const auto& rights = GetFrameworkSeams().rightsWord;
    return rights ? rights(0) & kRightSeesOthersPrivate : 0;
}

}  // namespace

FieldValueRow* AllocateFieldValueRow()
{
    void* block = AllocateMemory(sizeof(FieldValueRow));
    if (block) std::memset(block, 0, sizeof(FieldValueRow));
    return static_cast<FieldValueRow*>(block);
}

FieldValueRow* BuildFieldValueRow(bool readPosition, const FieldValueRecord& record, FileTable& table, int* access)
{
    FieldValueRow* row = AllocateFieldValueRow();
    if (!row) return nullptr;
    row->fresh = 1;
    row->fieldNumber = record.fieldNumber;
    row->sequence = record.subNumber;
    // A failed read leaves position 0, the mark of a row that is not stored.
    if (readPosition) {
        uint32_t position = 0;
        uint32_t length = sizeof position;
        char key[kFieldValueKeySize] = {};
        if (GetRecordPosition(kFieldValueFile, &position, &length, key, 0, table) == 0) row->position = position;
    }
    DefinitionRecord definition;
    ReadDefinition(kFieldDefinition, record.fieldNumber, 0, &definition, table);
    // The row is built and returned even when access is refused; the caller has to look at *access
    // and free it.
    const int seen = CanAccessRecordOwner(definition.privateFlag, definition.owner, static_cast<int>(OthersRight()));
    if (access) *access = seen ? 1 : 0;
    CopyText(row->fieldName, sizeof row->fieldName, definition.name, sizeof definition.name);
    row->lengthOrDecimals = static_cast<uint8_t>(definition.valueFormat & 0xFF);
    row->type = static_cast<uint8_t>(definition.valueFormat >> 8);
    row->appliesTo = definition.appliesTo;
    switch (row->type) {
    case kRowTableValue: {
        // A table value's text is the name of a second definition record, found by field number
        // and table value number.
        DefinitionRecord value;
        ReadDefinition(kTableValueDefinition, record.fieldNumber, record.subNumber, &value, table);
        CopyText(row->valueText, sizeof row->valueText, value.name, sizeof value.name);
        break;
    }
    case kRowDateValue:
        row->year = record.dateMemory.year;
        row->month = record.dateMemory.month;
        row->day = record.dateMemory.day;
        // The in-memory date of a blank value is {65535, 255, 255}.
        if (row->month < 1 || row->month > 12) row->year = row->month = row->day = 0;
        break;
    case kRowNumberValue:
        row->number = record.numberValue;
        if (!IsBlankAmount(record.numberValue))
            CopyText(row->valueText, sizeof row->valueText,
                     FormatAmountText(record.numberValue, row->lengthOrDecimals, true).c_str(), 119);
        break;
    case kRowTextValue:
        // A length of 0 sets no limit of its own, and the size of textValue caps the rest, so a
        // text without a terminator is not read past its array.
        CopyText(row->valueText, sizeof row->valueText, record.textValue,
                 std::min<size_t>(row->lengthOrDecimals ? row->lengthOrDecimals : 119, sizeof record.textValue));
        break;
    default: break;
    }
    return row;
}

void FieldValueRowText(const FieldValueRow& row, char* out, int size)
{
    if (size <= 0) return;
    if (row.type == kRowDateValue) {
        out[0] = 0;
        if (row.month == 0) return;
        char text[64] = {};
        FormatDateText(text, row.year, row.month, row.day, 0);
        CopyText(out, static_cast<size_t>(size), text, sizeof text);
        return;
    }
    CopyText(out, static_cast<size_t>(size), row.valueText, sizeof row.valueText);
}

// Dates and numbers are compared by their formatted text, not by calendar or amount.
int CompareFieldValueRowsByName(const ItemNode* a, const ItemNode* b)
{
    if (int c = CollateCompare(Row(a).fieldName, Row(b).fieldName)) return c;
    char left[120];
    char right[120];
    FieldValueRowText(Row(a), left, sizeof left);
    FieldValueRowText(Row(b), right, sizeof right);
    return CollateCompare(left, right);
}

int FieldValueTypeAhead(const ItemNode* node, const char* text, int length, int phase)
{
    // Phase 1 compares the first length characters of the field name; any other phase reports 0.
    if (phase == 1) return CollateCompareN(Row(node).fieldName, text, length);
    return 0;
}

// A filter outside 1 to 4 shows every row; filter 3 shows type 2, the numbers.
bool FilterShowsRow(int filter, const FieldValueRow& row)
{
    return filter < kFilterTable || filter > kFilterAlphanumeric || row.type == filter - 1;
}

void HideRowsByFilter(int filter, ItemListState* visible, ItemListState* hidden)
{
    if (filter < kFilterTable || filter > kFilterAlphanumeric) return;
    PushItemList();
    LoadItemListState(visible);
    for (ItemNode* node = GetFirstItem(); node;) {
        auto* row = static_cast<FieldValueRow*>(node->data);
        if (FilterShowsRow(filter, *row)) {
            node = node->next;
            continue;
        }
        row->fresh = 0;
        // Taken before the move, which takes the node out of this list.
        ItemNode* next = node->next;
        MoveItemToSavedList(node, hidden);
        node = next;
    }
    StoreItemListState(visible);
    PopItemList();
}

void ShowHiddenRows(ItemListState* visible, ItemListState* hidden)
{
    PushItemList();
    LoadItemListState(visible);
    // Collected before the hidden rows come back, so it holds the visible keys only. If field 12,
    // sequence 3 was hidden and then added again, the returning row has fresh 0 and a key in this
    // set, and is dropped.
    std::set<std::pair<uint16_t, uint16_t>> shown;
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        shown.insert({Row(node).fieldNumber, Row(node).sequence});
    MoveRowsFromSavedList(hidden, [](ItemNode*) { return false; });
    // A row both hidden and shown (added again while hidden) is kept once: the
    // shown one, which came first.
    for (ItemNode* node = GetFirstItem(); node;) {
        ItemNode* next = node->next;
        if (static_cast<FieldValueRow*>(node->data)->fresh == 0 &&
            shown.count({Row(node).fieldNumber, Row(node).sequence}))
            DeleteItem(node);
        else
            static_cast<FieldValueRow*>(node->data)->fresh = 1;
        node = next;
    }
    // The returned rows break the order, so the sorted mark is cleared before sorting.
    SetItemListSorted(0);
    SortItemList();
    StoreItemListState(visible);
    PopItemList();
}

int AppendEntryFieldValueRows(const char* entryId, uint16_t contact, FileTable& table)
{
    FieldValueRecord record;
    char key[kFieldValueKeySize] = {};
    // Only the entry and contact are filled in, so the greater-or-equal read lands on that
    // contact's first value or on a later record, which the loop condition then refuses.
    ClearFieldValueKey(key);
    EntryKey start{};
    std::strncpy(start.IDentification, entryId, sizeof start.IDentification - 1);
    start.Contact_Number = contact;
    std::memcpy(key, &start, sizeof start);
    uint32_t length = sizeof record;
    int status = GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &record, &length, key, 0, kNoLock, table);
    while (status == 0 && CollateCompare(record.entry.IDentification, start.IDentification) == 0 &&
           record.entry.Contact_Number == contact && record.fieldNumber < kFirstNonValueField) {
        int access = 0;
        FieldValueRow* row = BuildFieldValueRow(true, record, table, &access);
        if (!row) return kTextNoMemoryForRows;
        if (access != 1) {
            FreeMemory(row);
        } else if (!AppendItem(start.IDentification, row)) {
            // A row that did not get into the list still belongs to this function; rows appended
            // earlier stay in the list.
            FreeMemory(row);
            return kTextNoMemoryForRows;
        }
        length = sizeof record;
        status = GetRecord(rm::kGetNext, kFieldValueFile, &record, &length, key, 0, kNoLock, table);
    }
    // 0 here means the walk stopped at a record of another entry or contact or at a lock record;
    // nonzero is the status that ended the reading.
    return status;
}
