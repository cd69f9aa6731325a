/*
 * Keeps the column set-ups of the entry lists and moves them between three forms: bytes in a
 * saved-definition record, a ColumnSetupBody, and the live columns of CurrentListState with their
 * window. ParseColumnSetupBody checks and unpacks the bytes, TakeColumn puts a parsed column into
 * the list, and SaveColumnSetup goes the opposite way through DescriptorFromColumn and
 * WriteColumnSetupBody. Set-ups are numbered records with an owner and a private flag, and a
 * user's record holds one chosen number for each kind of list, 0 meaning none. That record passes
 * through the shared UserRecordBuffer, so ReadCurrentUser has to run before a number is taken from
 * it.
 */
#include "addressbook/list/column_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include "addressbook/list/entry_rows.h"
#include "addressbook/list/open_files.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/saved_lists.h"
#include "data/user_file_record.h"
#include "platform/resources/resource_module.h"

namespace {

constexpr int kOutOfMemory = 32777;
// A set-up's name ends where its body's head (lines per row) begins.
constexpr size_t kSetupNameSize = kSetupLinesOffset - offsetof(SavedDefinitionRecord, name);
constexpr uint32_t kColumnColour = 0xFF0000;
// The user's three set-up numbers, in the reserved part of the user's record.
constexpr int kUserSetupNumbersOffset = 2118;

// One entry field as a column reads it: where its value lies in the entry record, how long it is,
// and the source and flags its descriptor gets.
struct ChooserField {
    int id;
    uint16_t offset;
    uint8_t length;
    uint16_t source;
    uint16_t flags;
};

// Fields 302, 305, 324 and 325 share offset 52, so an offset does not identify a field by itself;
// the other offsets occur once. FieldIdForDescriptor depends on both facts, so a new row with a
// repeated offset needs a test there.
constexpr ChooserField kChooserFields[] = {
    {299, 582, 40, 0x101, 0x100},  {300, 422, 40, 0x101, 0x100},  {301, 502, 2, 0x101, 0x100},
    {302, 52, 60, 0x101, 0x100},   {303, 662, 60, 0x101, 0x100},  {304, 742, 40, 0x101, 0x100},
    {305, 52, 60, 0x101, 0x105},   {306, 822, 40, 0x101, 0x104},  {307, 982, 40, 0x101, 0x104},
    {308, 1062, 40, 0x101, 0x104}, {309, 1142, 40, 0x101, 0x104}, {310, 1222, 40, 0x101, 0x104},
    {311, 1302, 40, 0x101, 0x104}, {312, 1462, 20, 0x101, 0x104}, {313, 1382, 40, 0x101, 0x104},
    {314, 152, 22, 0x101, 0x140},  {315, 196, 6, 0x101, 0x100},   {316, 218, 22, 0x101, 0x140},
    {317, 262, 6, 0x101, 0x100},   {318, 284, 22, 0x101, 0x140},  {319, 328, 6, 0x101, 0x100},
    {320, 350, 22, 0x101, 0x140},  {321, 394, 6, 0x101, 0x100},   {322, 24, 24, 0x104, 0x2008},
    {323, 22, 2, 0x401, 0x100},    {324, 52, 60, 0x104, 0x1008},  {325, 52, 60, 0x101, 0x102},
    {328, 418, 2, 0x101 | 0x400, 0x100}, {332, 10, 40, 0x101, 0x100},
};

// Copied bytewise because headings vary in length, so a word behind one can lie at an odd address.
uint16_t ReadWord(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
}

void WriteWord(uint8_t* p, uint16_t value) { std::memcpy(p, &value, 2); }

// The bytes an entry-field column reads at its offset: a yes/no word, a date, an
// amount, or the text's extracted length.
size_t EntryValueSize(const ColumnFieldDescriptor& d)
{
    switch (d.flags & kValueKindMask) {
        case kValueDate: return sizeof(CalendarDate);
        case kValueAmount: return sizeof(double);
        // The yes/no kind is looked for in the source word here, while date and amount are found
        // in the flags. For those three the descriptor's own length is ignored.
        default: return (d.source & kValueKindMask) == kValueYesNo ? sizeof(int16_t) : d.length;
    }
}

bool EntryValueFits(const ColumnFieldDescriptor& d)
{
    // Compares the end of the value, not its start: field 312 at offset 1462 with length 20 needs
    // a record of at least 1482 bytes.
    return d.fieldOffset + EntryValueSize(d) <= kEntryRecordSize;
}

// isfinite turns away NaN and infinities, whose conversion to int would be undefined.
bool IsUsableWidth(double width) { return std::isfinite(width) && width >= 0 && width <= kMaxColumnWidth; }

// A descriptor whose values lie where rows can use them: the width a real column
// width (it is made an int), a known source and value kind, and an entry field
// that ends inside the entry record.
bool IsUsableDescriptor(const ColumnFieldDescriptor& d)
{
    if (!IsUsableWidth(d.width)) return false;
    switch (d.flags & kValueKindMask) {
        case kValueReference: case kValueText: case kValueDate: case kValueYesNo: case kValueAmount: break;
        default: return false;
    }
    switch (d.source & kSourceMask) {
        case kSourceEntryField:
            // Offset 0 stands for no field: ColumnFromDescriptor then leaves the column's address
            // null, so there is no value whose end needs checking.
            return d.fieldOffset == 0 || EntryValueFits(d);
        // ColumnFromDescriptor takes no address in the entry record for these sources, so their
        // offset is not checked.
        case kSourceUserField: case kSourceEntryName: case kSourceCombined: return true;
        default: return false;
    }
}

// Reads one descriptor at *at: the fixed head, then variableLength bytes that start with a length
// word and the heading. *at moves on only after success. Any bytes left after the heading are
// stepped over, which is how the two words that PutDescriptor adds are passed.
bool ReadDescriptor(const uint8_t* bytes, size_t size, size_t* at, ColumnDescriptor* out)
{
    if (*at + sizeof(ColumnFieldDescriptor) > size) return false;
    std::memcpy(&out->head, bytes + *at, sizeof out->head);
    if (!IsUsableDescriptor(out->head)) return false;
    const size_t variable = out->head.variableLength;
    if (sizeof(ColumnFieldDescriptor) + variable > kMaxDescriptorSize) return false;
    const size_t start = *at + sizeof(ColumnFieldDescriptor);
    if (start + variable > size) return false;
    out->heading.clear();
    // A variable part shorter than the length word is accepted and leaves the heading empty.
    if (variable >= 2) {
        const size_t textLength = ReadWord(bytes + start);
        // The text must end inside its own descriptor, not merely inside the buffer, or it would
        // take in bytes of the next one.
        if (2 + textLength > variable) return false;
        const char* text = reinterpret_cast<const char*>(bytes + start + 2);
        // The stored length counts the closing zero, so strnlen cuts it off; it also copes with
        // text that has no zero at all.
        out->heading.assign(text, strnlen(text, textLength));
    }
    *at = start + variable;
    return true;
}

bool IsCombinedDescriptor(const ColumnFieldDescriptor& d) { return (d.source & kSourceMask) == kSourceCombined; }

// Must count exactly the bytes PutDescriptor writes, because WriteColumnSetupBody checks the total
// beforehand and PutDescriptor itself checks nothing. A heading is cut at 100 characters and takes
// one more byte for its zero; an empty one takes neither.
size_t DescriptorSize(const ColumnDescriptor& d)
{
    const size_t heading = d.heading.empty() ? 0 : std::min<size_t>(d.heading.size(), 100) + 1;
    return sizeof(ColumnFieldDescriptor) + 2 + heading + 4;
}

uint8_t* PutDescriptor(uint8_t* out, const ColumnDescriptor& d)
{
    ColumnFieldDescriptor head = d.head;
    const size_t heading = d.heading.empty() ? 0 : std::min<size_t>(d.heading.size(), 100) + 1;
    // Replaces whatever variable length the head carried from an earlier read. The heading "Name"
    // gives 2 + 5 + 4 = 11.
    head.variableLength = static_cast<uint16_t>(2 + heading + 4);
    std::memcpy(out, &head, sizeof head);
    out += sizeof head;
    WriteWord(out, static_cast<uint16_t>(heading));
    out += 2;
    if (heading) {
        std::memcpy(out, d.heading.data(), heading - 1);
        out[heading - 1] = 0;
        out += heading;
    }
    // Two zero words close the descriptor; they are part of the variable length computed above.
    WriteWord(out, 0);
    WriteWord(out + 2, 0);
    return out + 4;
}

// Owns one record buffer on the heap for the length of a scope. The pointer is null when memory
// ran out, so users test it before the first read. Do not copy an instance, as both copies would
// free the same buffer.
struct SetupRecord {
    SetupRecord() : record(static_cast<SavedDefinitionRecord*>(AllocateMemory(sizeof(SavedDefinitionRecord))))
    {
        if (!record) ReportError(kOutOfMemory, 0, 2, static_cast<int>(kSavedDefinitionRecordSize));
    }
    ~SetupRecord() { FreeMemory(record); }
    SavedDefinitionRecord* record;
};

// Reads one set-up by its key of kind and number and returns 0 or the status of the read. After a
// successful read with kLockWait the caller has to release the lock.
int ReadSetupRecord(SavedDefinitionRecord* record, int number, int lockType)
{
    uint16_t key[2] = {kColumnSetupKind, static_cast<uint16_t>(number)};
    InitSavedDefinitionRecord(record);
    uint32_t length = kSavedDefinitionRecordSize;
    return GetRecord(rm::kGetEqual, kSavedDefinitionFile, record, &length, key, 0, lockType,
                     MainFileTable());
}

// Every kind-2 record in key order; visit returns false to stop.
template <typename Visit>
void ForEachSetupRecord(SavedDefinitionRecord* record, Visit visit)
{
    // Number 0 comes before the first set-up, so the read lands on the lowest number in use.
    uint16_t key[2] = {kColumnSetupKind, 0};
    uint32_t length = kSavedDefinitionRecordSize;
    int status = GetRecord(rm::kGetGreaterOrEqual, kSavedDefinitionFile, record, &length, key, 0,
                           kNoLock, MainFileTable());
    // A failed read ends the walk just like the end of the set-ups does; callers cannot tell the
    // two apart.
    while (status == 0 && record->kind == kColumnSetupKind) {
        // The record is the shared buffer, which the next read overwrites, so visit has to copy
        // what it wants to keep.
        if (!visit(*record)) return;
        length = kSavedDefinitionRecordSize;
        status = GetRecord(rm::kGetNext, kSavedDefinitionFile, record, &length, key, 0, kNoLock,
                           MainFileTable());
    }
}

// Gives the lowest free number, filling gaps: with 1, 2 and 4 in use it returns 3. Counting starts
// at 1 because 0 means no set-up. The walk overwrites scratch, so a record being prepared must not
// be passed in.
int FirstUnusedSetupNumber(SavedDefinitionRecord* scratch)
{
    std::set<int> used;
    ForEachSetupRecord(scratch, [&](const SavedDefinitionRecord& r) {
        used.insert(r.number);
        return true;
    });
    int number = 1;
    while (used.count(number)) ++number;
    return number;
}

bool IsSetupOwner(const SavedDefinitionRecord& r)
{
    return CollateCompare(FieldText(r.owner, sizeof r.owner).c_str(), CurrentUserId) == 0;
}

// The administrator gets no exception here. ReadSetupForChange tests this before MayChangeSetup,
// so another user's private set-up stays closed to the administrator as well.
bool IsVisibleSetup(const SavedDefinitionRecord& r) { return r.privateFlag == 0 || IsSetupOwner(r); }

bool IsAdministrator() { return CollateCompare(CurrentUserId, MasterUserName) == 0; }

bool MayChangeSetup(const SavedDefinitionRecord& r) { return IsSetupOwner(r) || IsAdministrator(); }

// Callers find the record in UserRecordBuffer afterwards; kUsersFile must be open.
int ReadCurrentUser(int lockType)
{
    return GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, lockType, nullptr);
}

// Changes one list's number in the user's record. The record is read again under a lock first, so
// that the update writes back its current contents with just that slot altered.
int StoreUserSetupNumber(int listKind, int16_t number)
{
    int status = ReadCurrentUser(kLockWait);
    if (status) return status;
    SetUserSetupNumber(&UserRecordBuffer, listKind, number);
    uint32_t length = kUserFileRecordSize;
    char key[64] = {};
    status = UpdateRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, MainFileTable());
    UnlockCurrentRecord(kUsersFile);
    // Brings the buffer back in line with the file, whether or not the update went through; the
    // status returned is still the update's.
    ReadCurrentUser(kNoLock);
    return status;
}

// Puts one parsed column into the list state and the window. *changed is set but not cleared here,
// so a caller can gather it over a run of columns. With hideUnseen, a column the user may not see
// gets width 0 and no heading but keeps its index, so the other columns stay in place.
void TakeColumn(EntryListWindow& window, int index, const SetupColumn& setup, bool hideUnseen,
                bool* changed)
{
    ListState& state = *CurrentListState;
    ColumnDefinition& column = state.columns[index];
    const ColumnFieldDescriptor& head = setup.column.head;
    // The entry's type is exempt, so it is shown whatever the user's rights to definitions are.
    auto hidden = [&](const ColumnFieldDescriptor& d) {
        return hideUnseen && (d.source & kSourceUserField) && d.fieldNumber != kEntryTypeFieldNumber &&
               !CanSeeDefinition(d.fieldNumber);
    };
    if (IsCombinedDescriptor(head)) {
        const int count = static_cast<int>(setup.subFields.size());
        if ((column.source & kSourceMask) != kSourceCombined) *changed = true;
        // A column that is already combined keeps its allocation and is filled anew. The column
        // owns it until it turns plain or FreeColumnsFrom clears it.
        CombinedColumnFields* fields = column.subFields;
        if (!fields) {
            fields = static_cast<CombinedColumnFields*>(AllocateMemory(sizeof(CombinedColumnFields)));
            if (!fields) return;
            *changed = true;
        }
        if (fields->count != count) *changed = true;
        std::string heading;
        int width = -1;
        fields->count = count;
        fields->flags = 0;
        for (int j = 0; j < count; ++j) {
            // There is no bounds check on j here; ParseColumnSetupBody has limited the count to
            // kMaxCombinedFields.
            ColumnDefinition& sub = fields->fields[j];
            if (ColumnFromDescriptor(&sub, setup.subFields[j].head)) *changed = true;
            std::snprintf(sub.label, sizeof sub.label, "%s", setup.subFields[j].heading.c_str());
            fields->flags |= sub.flags;
            state.allFieldFlags |= sub.flags;
            // Of a combined column only the first field counts for the first line, while a plain
            // column's flags go in whole.
            if (j == 0) state.firstLineFlags |= sub.flags;
            // One visible field is enough to show the column. With width 20 and fields hidden,
            // visible, the second sets width to 20; if all are hidden it stays -1 and becomes 0
            // below.
            if (width < 0 && !hidden(setup.subFields[j].head)) {
                width = static_cast<int>(head.width);
                heading = setup.column.heading;
            }
        }
        column.field = nullptr;
        column.width = static_cast<int32_t>(head.width);
        column.source = head.source;
        column.flags = 0;
        column.length = static_cast<uint32_t>(count);
        column.subFields = fields;
        if (width < 0) width = 0;
        window.DefineColumn(index, heading, width, kColumnColour, (head.flags & 0xF0) | 1);
        return;
    }
    // ColumnFromDescriptor does not touch subFields, so the old fields are released here, before
    // the column becomes plain.
    if ((column.source & kSourceMask) == kSourceCombined && column.subFields) {
        FreeMemory(column.subFields);
        column.subFields = nullptr;
        *changed = true;
    }
    if (ColumnFromDescriptor(&column, head)) *changed = true;
    state.allFieldFlags |= column.flags;
    state.firstLineFlags |= column.flags;
    const bool hide = hidden(head);
    window.DefineColumn(index, hide ? std::string() : setup.column.heading,
                        hide ? 0 : static_cast<int>(head.width), kColumnColour,
                        (head.flags & 0xF0) | 2 | 1);
}

// Clears the columns a narrower set-up leaves over: going from eight columns to five clears index
// 5 onwards. Zeroing also removes the freed pointer, which TakeColumn would otherwise reuse.
void FreeColumnsFrom(int first)
{
    ListState& state = *CurrentListState;
    for (int i = first; i < kMaxListColumns; ++i) {
        ColumnDefinition& column = state.columns[i];
        if (column.subFields) FreeMemory(column.subFields);
        std::memset(&column, 0, sizeof column);
    }
}

}  // namespace

// Unpacks the bytes of a set-up, with offsets counted from the start of the record and not of the
// body. *body is assigned at the very end, so a refused set-up leaves it as it was. The limits
// checked here are the ones TakeColumn relies on when it indexes the list's columns and combined
// fields.
bool ParseColumnSetupBody(const uint8_t* bytes, size_t size, ColumnSetupBody* body)
{
    if (!bytes || size < kSetupDescriptorsOffset) return false;
    ColumnSetupBody result;
    // Zero lines per row are let through; LoadColumnLayout and ApplyColumnSetup turn them into 1.
    result.linesPerRow = ReadWord(bytes + kSetupLinesOffset);
    const int count = ReadWord(bytes + kSetupCountOffset);
    if (count < 1 || count > kMaxListColumns) return false;
    size_t at = kSetupDescriptorsOffset;
    for (int i = 0; i < count; ++i) {
        SetupColumn column;
        if (!ReadDescriptor(bytes, size, &at, &column.column)) return false;
        if (IsCombinedDescriptor(column.column.head)) {
            // For a combined column the length field holds the number of descriptors behind it,
            // not a size in bytes.
            const int subCount = column.column.head.length;
            if (subCount > kMaxCombinedFields) return false;
            column.subFields.resize(subCount);
            for (int j = 0; j < subCount; ++j) {
                if (!ReadDescriptor(bytes, size, &at, &column.subFields[j])) return false;
                // Combined columns go one level deep, so a combined field inside another is
                // treated as damage.
                if (IsCombinedDescriptor(column.subFields[j].head)) return false;
            }
        }
        result.columns.push_back(std::move(column));
    }
    *body = std::move(result);
    return true;
}

// Writes the body into a record, leaving the bytes before kSetupLinesOffset alone. The size is
// worked out first, so a body that does not fit leaves the record untouched. A combined column's
// head.length must match its subFields, because the parser goes by that number.
bool WriteColumnSetupBody(const ColumnSetupBody& body, uint8_t* record, size_t recordSize)
{
    size_t needed = kSetupDescriptorsOffset;
    for (const SetupColumn& c : body.columns) {
        needed += DescriptorSize(c.column);
        for (const ColumnDescriptor& s : c.subFields) needed += DescriptorSize(s);
    }
    if (needed > recordSize || body.columns.size() > kMaxListColumns) return false;
    WriteWord(record + kSetupLinesOffset, static_cast<uint16_t>(body.linesPerRow));
    WriteWord(record + kSetupCountOffset, static_cast<uint16_t>(body.columns.size()));
    uint8_t* out = record + kSetupDescriptorsOffset;
    for (const SetupColumn& c : body.columns) {
        out = PutDescriptor(out, c.column);
        for (const ColumnDescriptor& s : c.subFields) out = PutDescriptor(out, s);
    }
    return true;
}

// Copies a descriptor into a live column and returns whether it now shows something else. A
// different width alone does not count as a change.
int ColumnFromDescriptor(ColumnDefinition* column, const ColumnFieldDescriptor& d)
{
    char* field = nullptr;
    // Only a value that ends inside the entry record gets an address; otherwise the field pointer
    // is null.
    if ((d.source & kSourceMask) == kSourceEntryField && d.fieldOffset > 0 && EntryValueFits(d))
        field = EntryFieldAddress(d.fieldOffset);
    const int changed = column->field != field || column->source != d.source ||
                        column->flags != d.flags || column->fieldNumber != d.fieldNumber ||
                        column->fieldType != d.fieldType || column->length != d.length;
    column->field = field;
    column->source = d.source;
    column->flags = d.flags;
    column->fieldNumber = d.fieldNumber;
    column->fieldType = d.fieldType;
    column->length = d.length;
    column->width = IsUsableWidth(d.width) ? static_cast<int32_t>(d.width) : 0;
    return changed;
}

// The way back from ColumnFromDescriptor: the address becomes an offset again, and an offset that
// is not positive becomes 0, meaning no field. The width comes from the caller, as the window's
// width may differ from the column's.
ColumnFieldDescriptor DescriptorFromColumn(const ColumnDefinition& column, double width)
{
    ColumnFieldDescriptor d{};
    const int offset = ColumnFieldOffset(column);
    d.fieldOffset = static_cast<uint16_t>(offset > 0 ? offset : 0);
    d.writtenHere = 1;
    d.width = width;
    d.source = static_cast<uint16_t>(column.source);
    d.flags = static_cast<uint16_t>(column.flags);
    d.fieldNumber = column.fieldNumber;
    d.fieldType = column.fieldType;
    // The descriptor has one byte for the length, so 300 is stored as 255 instead of wrapping to
    // 44.
    d.length = static_cast<uint8_t>(std::min<uint32_t>(column.length, 255));
    return d;
}

// The width stays 0 in the result; whoever places the field in a column sets it, as ToBody does.
// *out is untouched for an id outside the table.
bool DescriptorForFieldId(int fieldId, ColumnFieldDescriptor* out)
{
    for (const ChooserField& f : kChooserFields) {
        if (f.id != fieldId) continue;
        ColumnFieldDescriptor d{};
        d.fieldOffset = f.offset;
        d.writtenHere = 1;
        d.source = f.source;
        d.flags = f.flags;
        d.length = f.length;
        *out = d;
        return true;
    }
    return false;
}

ColumnFieldDescriptor DescriptorForUserField(int fieldNumber, int16_t typeWord)
{
    ColumnFieldDescriptor d{};
    d.writtenHere = 1;
    d.source = kSourceUserField;
    d.length = 29;
    d.fieldNumber = static_cast<int16_t>(fieldNumber);
    // The entry's type has fixed flags, and the type word passed in is ignored.
    if (fieldNumber == kEntryTypeFieldNumber) {
        d.flags = 0x400;
        return d;
    }
    d.fieldType = typeWord;
    // The high byte of the type word picks the value flags: 0x0200 gives 0x840, and a high byte
    // above 2 gives 0x100. ChooserKindForType splits the word in the same way, so the two should
    // change together.
    switch ((typeWord >> 8) & 0xFF) {
        case 0: d.flags = 0x400; break;
        case 1: d.flags = 0x200; break;
        case 2: d.flags = 0x840; break;
        default: d.flags = 0x100;
    }
    return d;
}

// Finds the entry field a stored descriptor stands for, which has to be worked out because the id
// itself is not stored. Returns 0 for user fields and for descriptors without an offset or with an
// unknown one.
int FieldIdForDescriptor(const ColumnFieldDescriptor& d)
{
    if ((d.source & kSourceMask) == kSourceUserField || d.fieldOffset == 0) return 0;
    // Four fields read offset 52, so their flags tell them apart; 302 is what remains when none of
    // the tests match. Descriptors with this offset do not reach the search below.
    if (d.fieldOffset == 52) {
        if (d.flags & (kNameFlag1 | kParentData)) return 305;
        if (d.flags & kColumnNoValue) return 324;
        if (d.flags & kNameFlag2) return 325;
        return 302;
    }
    for (const ChooserField& f : kChooserFields)
        if (f.offset == d.fieldOffset) return f.id;
    return 0;
}

int16_t GetUserSetupNumber(const void* userRecord, int listKind)
{
    // Address book and any unlisted kind use slot 0. The numbers thus lie at 2118, at 2120 for
    // contacts and at 2122 for related entries.
    const int slot = listKind == kContactsList ? 1 : listKind == kRelatedEntriesList ? 2 : 0;
    int16_t number;
    std::memcpy(&number, static_cast<const uint8_t*>(userRecord) + kUserSetupNumbersOffset + 2 * slot, 2);
    return number;
}

void SetUserSetupNumber(void* userRecord, int listKind, int16_t number)
{
    // The slots must match those in GetUserSetupNumber, or a choice would be read back for another
    // list.
    const int slot = listKind == kContactsList ? 1 : listKind == kRelatedEntriesList ? 2 : 0;
    std::memcpy(static_cast<uint8_t*>(userRecord) + kUserSetupNumbersOffset + 2 * slot, &number, 2);
}

// Shows the built-in layout from the resources, then makes sure *setupNumber names a set-up that
// can be read. If it does not, a visible set-up called setupName is taken, or a private one is
// created from the layout. The result goes into the user's record. Without a usable resource the
// list and the number stay as they are.
void LoadColumnLayout(EntryListWindow& window, int16_t* setupNumber, const char* resourceName,
                      const char* setupName, int listKind)
{
    const ResourceModule* module = GetResourceModule();
    if (!module || !resourceName) return;
    auto found = module->Find(ResourceId(kColumnLayoutResourceType), ResourceId::Named(resourceName));
    ColumnSetupBody body;
    if (!found) return;
    if (!ParseColumnSetupBody(found->data(), found->size(), &body)) {
        ShowMessage(kTextDamagedColumnSetup, 2, resourceName);
        return;
    }

    ListState& state = *CurrentListState;
    const int count = static_cast<int>(body.columns.size());
    window.SetColumnCount(count);
    ClearListStateColumns(&state);
    state.setupNumber = 0;
    state.reserved = 0;
    state.allFieldFlags = 0;
    state.firstLineFlags = 0;
    bool changed = false;
    // hideUnseen is false, so the built-in layout is shown without testing the user's rights to
    // definitions.
    for (int i = 0; i < count; ++i) TakeColumn(window, i, body.columns[i], false, &changed);

    OpenFiles files{kUsersFile, kSavedDefinitionFile};
    SetupRecord scratch;
    // If the files or the memory are lacking, the built-in layout still stands and the number is
    // left alone.
    if (files.ok && scratch.record) {
        ReadCurrentUser(kNoLock);
        bool store = false;
        // A number whose set-up can no longer be read is dropped, and the search below looks for a
        // replacement.
        if (*setupNumber != 0 && ReadSetupRecord(scratch.record, *setupNumber, kNoLock) != 0) {
            *setupNumber = 0;
            // Stores the outcome even if nothing replaces the number, so the stale one does not
            // stay in the user's record.
            store = true;
        }
        if (*setupNumber == 0) {
            ForEachSetupRecord(scratch.record, [&](const SavedDefinitionRecord& r) {
                // The name must match exactly, unlike in FindColumnSetupByName, which compares by
                // collation. The lowest matching number wins.
                if (FieldText(r.name, kSetupNameSize) == setupName && IsVisibleSetup(r)) {
                    *setupNumber = static_cast<int16_t>(r.number);
                    return false;
                }
                return true;
            });
            if (*setupNumber == 0) {
                const int number = FirstUnusedSetupNumber(scratch.record);
                SavedDefinitionRecord* r = scratch.record;
                // The walks above left some other set-up in the buffer, so it is initialised again
                // before the new one is filled in.
                InitSavedDefinitionRecord(r);
                r->kind = kColumnSetupKind;
                r->number = static_cast<uint16_t>(number);
                r->privateFlag = 1;
                CopyTextField(r->owner, sizeof r->owner, CurrentUserId);
                CopyTextField(r->name, kSetupNameSize, setupName);
                // The layout resource uses the record's own offsets, so its body is copied to the
                // same place. Parsing has already shown that it reaches past the body's head, so
                // the subtraction cannot go below zero.
                const size_t bodyBytes =
                    std::min<size_t>(found->size(), kSavedDefinitionRecordSize) - kSetupLinesOffset;
                std::memcpy(reinterpret_cast<uint8_t*>(r) + kSetupLinesOffset,
                            found->data() + kSetupLinesOffset, bodyBytes);
                uint32_t length = kSavedDefinitionRecordSize;
                uint16_t key[2] = {};
                // The number is handed on only if the record really was inserted; otherwise it
                // stays 0.
                if (InsertRecord(kSavedDefinitionFile, r, &length, key, 0, MainFileTable()) == 0)
                    *setupNumber = static_cast<int16_t>(number);
            }
            store = store || *setupNumber != 0;
        }
        if (store) StoreUserSetupNumber(listKind, *setupNumber);
    }
    state.columnCount = count;
    window.SetLinesPerRow(body.linesPerRow ? body.linesPerRow : 1);
}

// Shows a stored set-up in the current list. Returns 1 when the number of columns or what they
// show has changed. Otherwise it returns 0, which also covers a set-up that cannot be opened, read
// or parsed; in those cases the list keeps its columns.
int ApplyColumnSetup(EntryListWindow& window, int number)
{
    OpenFiles files{kSavedDefinitionFile, kDefinitionFile};
    SetupRecord scratch;
    if (!files.ok || !scratch.record) return 0;
    if (ReadSetupRecord(scratch.record, number, kNoLock) != 0) return 0;
    ColumnSetupBody body;
    if (!ParseColumnSetupBody(reinterpret_cast<const uint8_t*>(scratch.record),
                              kSavedDefinitionRecordSize, &body)) {
        ShowMessage(kTextDamagedColumnSetup, 2, FieldText(scratch.record->name, kSetupNameSize).c_str());
        return 0;
    }
    ListState& state = *CurrentListState;
    const int count = static_cast<int>(body.columns.size());
    window.SetColumnCount(count);
    SetItemSortColumn(0);
    // Compared before state.columnCount is replaced further down.
    bool changed = count != state.columnCount;
    state.setupNumber = static_cast<int16_t>(number);
    state.allFieldFlags = 0;
    state.firstLineFlags = 0;
    for (int i = 0; i < count; ++i) TakeColumn(window, i, body.columns[i], true, &changed);
    // Comes after the new columns are in place and releases what the former, wider set-up had
    // beyond them.
    FreeColumnsFrom(count);
    window.SetLinesPerRow(body.linesPerRow ? body.linesPerRow : 1);
    state.columnCount = count;
    if (changed) return 1;
    // With the same columns as before, the view is reset here and keeps its current row.
    window.ResetView(window.CurrentRow());
    return 0;
}

// Loads the built-in layout first, so the list has columns even if the user has no set-up, and
// then lays the user's set-up over it. The related entries list shares the contacts layout and
// set-up name but has a number of its own. Returns what ApplyColumnSetup returns, or 0 without a
// set-up.
int LoadColumnSetupForList(EntryListWindow& window, int listKind)
{
    const bool addressBook = listKind == kAddressBookList;
    // GetText answers in a buffer of its own that the next call reuses.
    const char* text = GetText(addressBook ? kTextAddressBookLayout : kTextContactsLayout);
    const std::string resourceName = text ? text : "";
    text = GetText(addressBook ? kTextAddressBookSetupName : kTextContactsSetupName);
    const std::string setupName = text ? text : "";
    OpenFiles files{kUsersFile, kSavedDefinitionFile};
    if (!files.ok) return 0;
    ReadCurrentUser(kNoLock);
    int16_t number = GetUserSetupNumber(&UserRecordBuffer, listKind);
    LoadColumnLayout(window, &number, resourceName.c_str(), setupName.c_str(), listKind);
    // LoadColumnLayout may have replaced the number and stored it, so the one to apply is taken
    // afresh from the user's record.
    ReadCurrentUser(kNoLock);
    number = GetUserSetupNumber(&UserRecordBuffer, listKind);
    return number ? ApplyColumnSetup(window, number) : 0;
}

// Writes the list's present columns to its set-up, or to a new private one if it has none that can
// be read, and makes that the user's choice. Returns 0, the status of a failed file call, or -1
// when files, memory or room in the record are lacking.
int SaveColumnSetup(EntryListWindow& window, int listKind)
{
    OpenFiles files{kUsersFile, kSavedDefinitionFile};
    SetupRecord scratch;
    if (!files.ok || !scratch.record) return -1;
    ListState& state = *CurrentListState;
    SavedDefinitionRecord* r = scratch.record;
    // A successful read leaves the record locked, so the paths from here on have to unlock it when
    // existing is true.
    bool existing = state.setupNumber != 0 && ReadSetupRecord(r, state.setupNumber, kLockWait) == 0;
    if (!existing) InitSavedDefinitionRecord(r);

    ColumnSetupBody body;
    body.linesPerRow = window.LinesPerRow();
    for (int i = 0; i < state.columnCount && i < kMaxListColumns; ++i) {
        const ColumnDefinition& column = state.columns[i];
        // Widths and headings come from the window, as it holds what is on screen; the fields come
        // from the list state.
        const double width = window.ColumnWidthChars(i);
        SetupColumn setup;
        setup.column.heading = window.ColumnHeading(i);
        if ((column.source & kSourceMask) == kSourceCombined && column.subFields) {
            ColumnFieldDescriptor& d = setup.column.head;
            d = ColumnFieldDescriptor{};
            d.writtenHere = 1;
            d.width = width;
            d.source = kSourceCombined;
            d.length = static_cast<uint8_t>(column.subFields->count);
            for (int j = 0; j < column.subFields->count; ++j) {
                ColumnDescriptor sub;
                // Fields of a combined column have no width of their own and store that of the
                // column.
                sub.head = DescriptorFromColumn(column.subFields->fields[j], width);
                sub.heading = column.subFields->fields[j].label;
                setup.subFields.push_back(sub);
            }
        } else {
            setup.column.head = DescriptorFromColumn(column, width);
        }
        body.columns.push_back(std::move(setup));
    }
    // The descriptors are written over a blank text area, behind the head.
    std::memset(r->text, ' ', sizeof r->text);
    if (!WriteColumnSetupBody(body, reinterpret_cast<uint8_t*>(r), kSavedDefinitionRecordSize)) {
        if (existing) UnlockCurrentRecord(kSavedDefinitionFile);
        return -1;
    }
    uint32_t length = kSavedDefinitionRecordSize;
    uint16_t key[2] = {};
    int status;
    if (existing) {
        status = UpdateRecord(kSavedDefinitionFile, r, &length, key, 0, MainFileTable());
        UnlockCurrentRecord(kSavedDefinitionFile);
    } else {
        // Looking for a free number overwrites its buffer, and r already holds the finished body,
        // so a second record is needed.
        SetupRecord numbers;
        if (!numbers.record) return -1;
        const int number = FirstUnusedSetupNumber(numbers.record);
        r->kind = kColumnSetupKind;
        r->number = static_cast<uint16_t>(number);
        r->privateFlag = 1;
        CopyTextField(r->owner, sizeof r->owner, CurrentUserId);
        const char* name = GetText(listKind == kAddressBookList ? kTextAddressBookSetupName
                                                                : kTextContactsSetupName);
        CopyTextField(r->name, kSetupNameSize, name ? name : "");
        status = InsertRecord(kSavedDefinitionFile, r, &length, key, 0, MainFileTable());
        // The list takes the new number only once the record exists.
        if (status == 0) state.setupNumber = static_cast<int16_t>(number);
    }
    if (status) return status;
    // Comes last, so the user's record does not point to a set-up that failed to save.
    return StoreUserSetupNumber(listKind, state.setupNumber);
}

// Lists the set-ups a user can choose from, sorted by name.
std::vector<ColumnSetupChoice> ReadColumnSetupChoices(int wantedNumber)
{
    std::vector<ColumnSetupChoice> choices;
    OpenFiles files{kSavedDefinitionFile, kUsersFile};
    SetupRecord scratch;
    if (!files.ok || !scratch.record) return choices;
    ReadCurrentUser(kNoLock);
    ForEachSetupRecord(scratch.record, [&](const SavedDefinitionRecord& r) {
        // The set-up in use is offered even where its owner hides it now.
        if (CanAccessRecordOwner(r.privateFlag, r.owner, 0) || r.number == wantedNumber)
            choices.push_back({FieldText(r.name, kSetupNameSize), static_cast<int>(r.number)});
        return true;
    });
    // The walk delivers the set-ups by number, and the stable sort keeps that order among equal
    // names.
    std::stable_sort(choices.begin(), choices.end(), [](const ColumnSetupChoice& a, const ColumnSetupChoice& b) {
        return CollateCompare(a.name.c_str(), b.name.c_str()) < 0;
    });
    return choices;
}

// ---- Stored set-ups -------------------------------------------------------------------

namespace {

// The head and body of a record into the command's forms.
void TakeHead(const SavedDefinitionRecord& r, ColumnSetupHead* head)
{
    // ReadColumnSetup passes its head through unchecked, so a caller that wants just the body may
    // give null.
    if (!head) return;
    head->number = r.number;
    head->name = FieldText(r.name, kSetupNameSize);
    head->owner = FieldText(r.owner, sizeof r.owner);
    head->privateFlag = r.privateFlag;
}

// Name, private flag and body over a record's head (kind, number and owner stay).
void PutSetup(SavedDefinitionRecord* r, const std::string& name, int privateFlag, const ColumnSetupBody& body)
{
    // The clearing comes before the body is written, as the body goes into the same record
    // directly behind the name.
    std::memset(r->name, 0, sizeof r->name);
    CopyTextField(r->name, kSetupNameSize, name.substr(0, kColumnSetupNameLength).c_str());
    r->privateFlag = static_cast<int16_t>(privateFlag ? 1 : 0);
    std::memset(r->text, ' ', sizeof r->text);
    // The result is not looked at, so callers must have tested the body with ColumnSetupBodyFits
    // first.
    WriteColumnSetupBody(body, reinterpret_cast<uint8_t*>(r), kSavedDefinitionRecordSize);
}

// Reads set-up `number` locked for a change by the current user: 0, or why not.
int ReadSetupForChange(SavedDefinitionRecord* r, int number)
{
    const int status = ReadSetupRecord(r, number, kLockWait);
    if (status) return status;
    // Another user's private set-up is answered as if it did not exist, so its presence is not
    // given away. The lock is still held on this and the next return; the callers release it.
    if (!IsVisibleSetup(*r)) return rm::kStatusKeyNotFound;
    return MayChangeSetup(*r) ? 0 : kColumnSetupNotOwner;
}

}  // namespace

// The heads come in number order; the list is empty if the file or memory is not available.
std::vector<ColumnSetupHead> ListVisibleColumnSetups()
{
    std::vector<ColumnSetupHead> heads;
    OpenFiles files{kSavedDefinitionFile};
    SetupRecord scratch;
    if (!files.ok || !scratch.record) return heads;
    ForEachSetupRecord(scratch.record, [&](const SavedDefinitionRecord& r) {
        if (IsVisibleSetup(r)) {
            heads.emplace_back();
            TakeHead(r, &heads.back());
        }
        return true;
    });
    return heads;
}

int FindColumnSetupByName(const std::string& name)
{
    // Cut to the length PutSetup stores, so an overlong name still finds the set-up saved under
    // it.
    const std::string wanted = name.substr(0, kColumnSetupNameLength);
    int found = 0;
    OpenFiles files{kSavedDefinitionFile};
    SetupRecord scratch;
    if (!files.ok || !scratch.record) return 0;
    ForEachSetupRecord(scratch.record, [&](const SavedDefinitionRecord& r) {
        if (IsVisibleSetup(r) &&
            CollateCompare(FieldText(r.name, kSetupNameSize).c_str(), wanted.c_str()) == 0) {
            // The first match has the lowest number and ends the walk. A result of 0 means none,
            // since set-up numbers start at 1.
            found = r.number;
            return false;
        }
        return true;
    });
    return found;
}

// Reads a set-up without locking it; head and body may each be null. A set-up the user may not see
// gives the same answer as a missing one.
int ReadColumnSetup(int number, ColumnSetupHead* head, ColumnSetupBody* body)
{
    OpenFiles files{kSavedDefinitionFile};
    SetupRecord scratch;
    if (!files.ok || !scratch.record) return kColumnSetupNoFiles;
    if (int status = ReadSetupRecord(scratch.record, number, kNoLock)) return status;
    if (!IsVisibleSetup(*scratch.record)) return rm::kStatusKeyNotFound;
    if (body && !ParseColumnSetupBody(reinterpret_cast<const uint8_t*>(scratch.record),
                                      kSavedDefinitionRecordSize, body)) {
        // A damaged body opens as an empty set-up: its head can still be renamed or
        // deleted.
        *body = ColumnSetupBody{};
    }
    TakeHead(*scratch.record, head);
    return 0;
}

// Tries the write on a scratch buffer the size of a record, so the test applies the very limits
// the real write has.
bool ColumnSetupBodyFits(const ColumnSetupBody& body)
{
    std::vector<uint8_t> bytes(kSavedDefinitionRecordSize, ' ');
    return WriteColumnSetupBody(body, bytes.data(), bytes.size());
}

// Stores a new set-up owned by the current user and returns 0 or the reason it failed. *number is
// set on success only and may be null.
int StoreNewColumnSetup(const std::string& name, int privateFlag, const ColumnSetupBody& body, int* number)
{
    // Tested before a record is touched, because PutSetup would not report a body that does not
    // fit.
    if (!ColumnSetupBodyFits(body)) return kColumnSetupTooLarge;
    OpenFiles files{kSavedDefinitionFile};
    SetupRecord scratch;
    if (!files.ok || !scratch.record) return kColumnSetupNoFiles;
    const int next = FirstUnusedSetupNumber(scratch.record);
    SavedDefinitionRecord* r = scratch.record;
    InitSavedDefinitionRecord(r);
    r->kind = kColumnSetupKind;
    r->number = static_cast<uint16_t>(next);
    CopyTextField(r->owner, sizeof r->owner, CurrentUserId);
    PutSetup(r, name, privateFlag, body);
    uint32_t length = kSavedDefinitionRecordSize;
    uint16_t key[2] = {};
    if (int status = InsertRecord(kSavedDefinitionFile, r, &length, key, 0, MainFileTable())) return status;
    if (number) *number = next;
    return 0;
}

// Replaces name, private flag and body of a stored set-up; number and owner stay, even when the
// administrator makes the change.
int ChangeStoredColumnSetup(int number, const std::string& name, int privateFlag, const ColumnSetupBody& body)
{
    if (!ColumnSetupBodyFits(body)) return kColumnSetupTooLarge;
    OpenFiles files{kSavedDefinitionFile};
    SetupRecord scratch;
    if (!files.ok || !scratch.record) return kColumnSetupNoFiles;
    SavedDefinitionRecord* r = scratch.record;
    int status = ReadSetupForChange(r, number);
    if (status == 0) {
        PutSetup(r, name, privateFlag, body);
        uint32_t length = kSavedDefinitionRecordSize;
        uint16_t key[2] = {};
        status = UpdateRecord(kSavedDefinitionFile, r, &length, key, 0, MainFileTable());
    }
    // Runs after a refusal too, since ReadSetupForChange may return with the record still locked.
    UnlockAllRecords(kSavedDefinitionFile, MainFileTable());
    return status;
}

// Refuses to delete a set-up that the current user has chosen or has on screen. Other users'
// choices are not looked at; when one of them next loads a list, LoadColumnLayout replaces a
// number that no longer reads.
int DeleteStoredColumnSetup(int number)
{
    OpenFiles files{kUsersFile, kSavedDefinitionFile};
    SetupRecord scratch;
    if (!files.ok || !scratch.record) return kColumnSetupNoFiles;
    // The lists open now, and the user's stored choices for the lists that are not.
    if (ReadCurrentUser(kNoLock) == 0)
        for (int kind : {kAddressBookList, kContactsList, kRelatedEntriesList})
            if (GetUserSetupNumber(&UserRecordBuffer, kind) == number) return kColumnSetupInUse;
    // A list on screen can use a number that is not in the user's record, so the live states are
    // checked as well. CurrentListState may be null, hence the test.
    for (const ListState* state : {CurrentListState, &ContactsListState, &RelatedEntriesListState})
        if (state && state->setupNumber == number) return kColumnSetupInUse;
    SavedDefinitionRecord* r = scratch.record;
    int status = ReadSetupForChange(r, number);
    if (status == 0) {
        uint32_t length = kSavedDefinitionRecordSize;
        uint16_t key[2] = {};
        status = DeleteRecord(kSavedDefinitionFile, r, &length, key, 0, MainFileTable());
    }
    UnlockAllRecords(kSavedDefinitionFile, MainFileTable());
    return status;
}

// The same rule as MayChangeSetup, for callers that hold a head and not the record.
bool MayChangeColumnSetup(const ColumnSetupHead& head)
{
    return CollateCompare(head.owner.c_str(), CurrentUserId) == 0 || IsAdministrator();
}

int RememberUserColumnSetup(int listKind, int number)
{
    OpenFiles files{kUsersFile};
    if (!files.ok) return kColumnSetupNoFiles;
    return StoreUserSetupNumber(listKind, static_cast<int16_t>(number));
}

// Shows a message for the three refusals below and nothing for other answers, such as a file
// status or kColumnSetupNoFiles; callers have to deal with those. The owner's name is used for
// kColumnSetupNotOwner alone.
void ReportColumnSetupRefusal(int answer, const std::string& owner)
{
    switch (answer) {
    case kColumnSetupNotOwner: ShowInfoMessage(kMessageSetupOfAnotherUser, owner.c_str()); break;
    case kColumnSetupTooLarge: ShowInfoMessage(kMessageSetupTooLarge); break;
    case kColumnSetupInUse: ShowInfoMessage(kTextSetupInUse); break;
    default: break;
    }
}
