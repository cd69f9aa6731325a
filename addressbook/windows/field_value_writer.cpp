/*
 * Stores an entry's field value rows in the field value file and then brings the lists that show
 * them up to date. WriteFieldValueRows walks the rows: PrepareRow fills a record and picks an
 * action, WriteRow carries it out, and the kinds that succeeded are gathered in one change word.
 * Outside new-entry and merge mode, a non-zero word leads on to dropping unstored rows, refreshing
 * the entry's row, marking the entry and filling the open pane. Those later steps work on a
 * current item list that the framework calls share, so it is pushed before and popped after.
 */
#include "addressbook/windows/field_value_writer.h"

#include <cstring>
#include <string>

#include "addressbook/windows/categories_pane.h"
#include "addressbook/windows/contact_operations.h"
#include "addressbook/windows/field_value_rows.h"
#include "addressbook/windows/history_notes.h"
#include "addressbook/list/entry_list_window.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/open_files.h"
#include "core/amounts.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/record_calls.h"
#include "framework/list_window.h"

namespace {

enum class Action { kNone, kInsert, kUpdate, kDelete };

constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;

FieldValueRow& Row(ItemNode* node) { return *static_cast<FieldValueRow*>(node->data); }

// Table rows fall to the default: their record carries a sequence in subNumber and no date, number
// or text.
int RecordTypeOf(const FieldValueRow& row)
{
    switch (row.type) {
    case kRowDateValue: return kDateFieldValue;
    case kRowNumberValue: return kNumberFieldValue;
    case kRowTextValue: return kTextFieldValue;
    default: return kNoFieldValue;
    }
}

// Fills the record from the row and decides what the row needs.
Action PrepareRow(const FieldValueRow& row, const char* entryId, std::uint16_t contact, bool newEntry,
                  FieldValueRecord* record)
{
    InitFieldValueRecord(RecordTypeOf(row), record);
    std::strncpy(record->entry.IDentification, entryId, sizeof record->entry.IDentification);
    record->entry.Contact_Number = contact;
    record->fieldNumber = row.fieldNumber;
    record->subNumber = row.sequence;
    // Position 0 means that the row has no record in the file. WriteRow sets the position after an
    // insert and clears it after a delete.
    const bool stored = row.position != 0;
    switch (row.type) {
    case kRowTableValue:
        record->valueFlags = newEntry ? 0 : row.previousSequence;
        if (row.sequence == 0) return Action::kNone;
        if (newEntry || !stored) return Action::kInsert;
        if (row.tableMark == kTableMarkDelete) return Action::kDelete;
        // The changed flag is not consulted for a stored table row; a non-zero previous sequence
        // is what asks for the update.
        return row.previousSequence != 0 ? Action::kUpdate : Action::kNone;
    case kRowDateValue:
        record->dateMemory = CalendarDate{row.year, row.month, row.day};
        // A date cleared to none is stored blank, not deleted.
        if (row.month == 0) record->dateMemory = CalendarDate{65535, 255, 255};
        // Month 0 stands for no date, so an unstored row without one is not inserted.
        if (newEntry || !stored) return row.month != 0 ? Action::kInsert : Action::kNone;
        return row.changed ? Action::kUpdate : Action::kNone;
    case kRowTextValue: {
        // A field with length 20 takes at most 20 characters, and length 0 means as many as the
        // record holds. The cap of one less than the buffer keeps the last zero of the memset as
        // terminator.
        const size_t limit = row.lengthOrDecimals ? row.lengthOrDecimals : sizeof record->textValue - 1;
        std::memset(record->textValue, 0, sizeof record->textValue);
        std::strncpy(record->textValue, row.valueText, std::min(limit, sizeof record->textValue - 1));
        if (newEntry || !stored) return row.valueText[0] ? Action::kInsert : Action::kNone;
        return row.changed ? Action::kUpdate : Action::kNone;
    }
    case kRowNumberValue:
        // A blank amount is written as 0.0. Unstored rows that are blank or zero are therefore
        // skipped, while a stored value that was blanked is updated to 0.0.
        record->numberValue = IsBlankAmount(row.number) ? 0.0 : row.number;
        if (newEntry || !stored) return record->numberValue != 0.0 ? Action::kInsert : Action::kNone;
        return row.changed ? Action::kUpdate : Action::kNone;
    default: return Action::kNone;
    }
}

bool DefinitionPresent(const FieldValueRow& row)
{
    char key[kDefinitionKeySize] = {};
    ClearDefinitionKey(key);
    // Sequence 0 asks for the field's own definition, any other for that table value's. Field 12
    // with sequence 3 gives the key words table value kind, 12, 3 at offsets 0, 2 and 4.
    const std::uint16_t kind = row.sequence ? kTableValueDefinition : kFieldDefinition;
    std::memcpy(key, &kind, 2);
    std::memcpy(key + 2, &row.fieldNumber, 2);
    std::memcpy(key + 4, &row.sequence, 2);
    DefinitionRecord definition;
    uint32_t length = sizeof definition;
    // Whether the key exists is the whole answer, so the read is key-only and the definition
    // buffer is not looked at.
    return GetRecord(rm::kGetEqual, kDefinitionFile, &definition, &length, key, 0, kKeyOnly, MainFileTable()) == 0;
}

bool MayDo(Action action)
{
    const unsigned rights = CategoriesRightsWord();
    switch (action) {
    case Action::kInsert: return rights & kCategoriesAddRight;
    case Action::kUpdate: return rights & kCategoriesChangeRight;
    case Action::kDelete: return rights & kCategoriesDeleteRight;
    default: return false;
    }
}

int ChangeKind(Action action)
{
    switch (action) {
    case Action::kInsert: return kValueInserted;
    case Action::kUpdate: return kValueChanged;
    case Action::kDelete: return kValueDeleted;
    default: return 0;
    }
}

// Reads the stored record of the row by its position, locked; 0 when it is there.
int ReadStoredLocked(const FieldValueRow& row, FieldValueRecord* stored, char* key)
{
    std::memset(stored, 0, sizeof *stored);
    // The direct read takes the wanted position from the first four bytes of the data buffer,
    // which it then overwrites with the record.
    std::memcpy(stored, &row.position, sizeof row.position);
    uint32_t length = sizeof *stored;
    return GetRecordDirect(kFieldValueFile, stored, &length, key, 0, kLockWait, MainFileTable());
}

// One row's write: 0 when done, else the status that stopped it (-1 when it was
// not allowed or its definition is gone).
int WriteRow(FieldValueRow& row, Action action, FieldValueRecord& record, bool merge)
{
    // The -1 keeps these refusals apart from record statuses: WriteFieldValueRows remembers only
    // positive ones.
    if (!DefinitionPresent(row) || !MayDo(action)) return -1;
    char key[kFieldValueKeySize] = {};
    uint32_t length = kFieldValueRecordSize;
    if (action == Action::kInsert) {
        int status = InsertRecord(kFieldValueFile, &record, &length, key, 0, MainFileTable());
        // In merge mode a duplicate key means that the entry already has this value. The existing
        // record is fetched by key, with a lock, to make it the current one, and is then
        // overwritten; outside merge mode the duplicate status goes back to the caller.
        if (status == rm::kStatusDuplicateKey && merge) {
            FieldValueRecord existing = record;
            // The key is the leading part of the record itself.
            std::memcpy(key, &record, kFieldValueKeySize);
            length = sizeof existing;
            status = GetRecord(rm::kGetEqual, kFieldValueFile, &existing, &length, key, 0, kLockWait,
                               MainFileTable());
            if (status != 0) return status;
            length = kFieldValueRecordSize;
            status = UpdateRecord(kFieldValueFile, &record, &length, key, 0, MainFileTable());
            UnlockRecord(kFieldValueFile, &record, &length, -1, MainFileTable());
            return status;
        }
        if (status != 0) return status;
        // With its position the row counts as stored: it can be updated or deleted later, and it
        // survives the removal of unstored rows.
        uint32_t position = 0;
        length = sizeof position;
        if (GetRecordPosition(kFieldValueFile, &position, &length, key, 0, MainFileTable()) == 0)
            row.position = position;
        return 0;
    }
    FieldValueRecord stored;
    // Update and delete act on the current record, so this read must come first, and its failure
    // ends the write.
    int status = ReadStoredLocked(row, &stored, key);
    if (status != 0) return status;
    length = kFieldValueRecordSize;
    if (action == Action::kUpdate) {
        status = UpdateRecord(kFieldValueFile, &record, &length, key, 0, MainFileTable());
        uint32_t unlockLength = sizeof row.position;
        std::uint32_t position = row.position;
        UnlockRecord(kFieldValueFile, &position, &unlockLength, -1, MainFileTable());
        return status;
    }
    status = DeleteRecord(kFieldValueFile, &stored, &length, key, 0, MainFileTable());
    // Position 0 is what later makes WriteFieldValueRows drop the row from the list.
    if (status == 0) row.position = 0;
    return status;
}

// The pane's list takes the written rows; the caller's list is left empty.
void MoveRowsIntoPane(HWND pane, ItemListState* rows)
{
    ListWindowData* window = LoadListWindowList(pane);
    if (!window) return;
    FreeItemList();
    // The head need not be the first node, so the walk first steps back to the start.
    ItemNode* node = rows->head;
    while (node && node->previous) node = node->previous;
    while (node) {
        // Moving the node relinks it into the pane's list, so its successor is taken beforehand.
        ItemNode* next = node->next;
        MoveItemFromSavedList(node, rows);
        node = next;
    }
    SetItemListSorted(0);
    SortItemList(&CompareFieldValueRowsByName);
    // The former current row went with the freed list, so a new one is chosen, after the sort has
    // settled which row is first.
    window->current = GetFirstItem();
    StoreListWindowList(pane);
    ResetListWindowView(pane, window->current, true, true);
}

}  // namespace

void NoteFieldValueActivity(const FieldValueRow& row, const char* entryId, std::uint16_t contact)
{
    std::string value = row.valueText;
    if (row.type == kRowDateValue) {
        char text[kDateTextSize] = {};
        // Without a month the text stays empty and the line ends after the dash.
        if (row.month != 0) FormatLongDate(CalendarDate{row.year, row.month, row.day}, text);
        value = text;
    }
    const std::string line = std::string(row.fieldName) + " - " + value;
    // The date and time are left empty because this activity kind adds only the text to the line.
    AppendActivityToOpenNotes(kActivityFieldValue, entryId, contact, CalendarDate{}, ClockTime{}, line.c_str());
}

int CompareFieldValueRowsByNumber(const ItemNode* a, const ItemNode* b)
{
    const auto& x = *static_cast<const FieldValueRow*>(a->data);
    const auto& y = *static_cast<const FieldValueRow*>(b->data);
    // Field 5 sequence 2 comes before field 5 sequence 10, and both before field 6 sequence 1.
    if (x.fieldNumber != y.fieldNumber) return x.fieldNumber < y.fieldNumber ? -1 : 1;
    if (x.sequence != y.sequence) return x.sequence < y.sequence ? -1 : 1;
    return 0;
}

int RefreshEntryRowForFieldValues(const char* entryId, std::uint16_t contact)
{
    RefreshContactRow(entryId, contact);
    EntryListWindow* window = GetAddressBookListWindow();
    if (!window || !window->IsAlive()) return 0;
    // WriteFieldValueRows calls this with its own rows as the current list; the push keeps them
    // while the Address Book's list takes their place.
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return 0;
    }
    LoadItemListState(&window->List());
    int found = 0;
    if (ItemNode* row = FindEntryRow(entryId, contact)) found = RereadEntryNode(row);
    StoreItemListState(&window->List());
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    if (found) window->Update();
    return found;
}

int WriteFieldValueRows(ItemListState* rows, const char* entryId, std::uint16_t contact,
                        const FieldValueWriteOptions& options, int* changes)
{
    int changeWord = 0;
    int lastStatus = 0;
    if (changes) *changes = 0;
    const bool merge = options.mask == kMergeMask;
    {
        OpenFiles files{kFieldValueFile, kDefinitionFile};
        if (!files.ok) return -1;
        ItemNode* node = rows->head;
        while (node && node->previous) node = node->previous;
        for (; node; node = node->next) {
            FieldValueRow& row = Row(node);
            // With the default mask 7, a row whose appliesTo is 2 passes and one with 8 is
            // skipped. Existing entries and merge mode are not filtered.
            if (options.newEntry && !merge && !(row.appliesTo & options.mask)) continue;
            FieldValueRecord record;
            const Action action = PrepareRow(row, entryId, contact, options.newEntry, &record);
            if (action == Action::kNone) continue;
            const int status = WriteRow(row, action, record, merge);
            if (status != 0) {
                // A later failure replaces an earlier one, and the remaining rows are still tried.
                if (status > 0) lastStatus = status;
                continue;
            }
            if (action != Action::kDelete) NoteFieldValueActivity(row, entryId, contact);
            row.previousSequence = row.sequence;
            row.changed = 0;
            // The kinds are separate bits, so one insert and one delete give 0x40 + 0x100 = 0x140.
            changeWord |= ChangeKind(action);
        }
    }
    if (changes) *changes = changeWord;
    if (options.newEntry || merge || changeWord == 0) return lastStatus;

    // Rows deleted, or never stored, leave the list.
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return lastStatus;
    }
    LoadItemListState(rows);
    for (ItemNode* node = GetFirstItem(); node;) {
        ItemNode* next = node->next;
        if (Row(node).position == 0) DeleteItem(node);
        node = next;
    }
    SetItemListSorted(0);
    // Stored before the refresh, which loads another list in place of this one.
    StoreItemListState(rows);
    RefreshEntryRowForFieldValues(entryId, contact);
    // A deferring caller writes the entry record itself, with these kinds.
    if (options.defer)
        EntryBuffer.changeFlags |= static_cast<uint32_t>(changeWord) | kEntryChangeFlagTouched;
    else
        TouchEntryRecord(static_cast<uint32_t>(changeWord), entryId, contact, kLockWait);
    const HWND pane = GetFieldValuesPane();
    // The pane may be showing another entry or another contact of the same one, so both id and
    // contact must match before its rows are replaced.
    if (pane && std::strncmp(FieldValuesPaneEntry.id, entryId, kEntryIdLength) == 0 &&
        FieldValuesPaneEntry.contact == contact)
        MoveRowsIntoPane(pane, rows);
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    return lastStatus;
}
