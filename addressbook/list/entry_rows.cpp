/*
 * Builds the byte rows an entry list holds and reads them back. A row is a fixed head, with the
 * entry id, contact number, kind, history and stale flag, followed by packed column values without
 * stored offsets. Readers therefore step over the values in column order and need the same columns
 * and flags that built the row. Building takes the entry in EntryBuffer, merges fields of its
 * parent where columns ask for them, and collects the values in EntryRowBuffer before they go to
 * the row's block. A combined column's value is a pointer to a block of its own, which has to be
 * freed through the column layout before the row is.
 */
#include "addressbook/list/entry_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/amounts.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"
#include "folders/access.h"

int ParentDataEnabled = 1;

namespace {

constexpr int kReferenceSize = sizeof(void*);
constexpr int kDateSize = sizeof(CalendarDate);
constexpr int kAmountSize = sizeof(double);
// Byte offsets within EntryRecord. The owner, name and split-off offsets are matched against a
// column's own offset to pick out special cases; the company and display name offsets are read in
// place of the name field.
constexpr int kOwnerOffset = 10;
constexpr int kPrivateFlagOffset = 22;
constexpr int kNameOffset = 52;
constexpr int kCompanyOffset = 902;
constexpr int kDisplayNameOffset = 2038;
constexpr int kSplitOffOffset = 418;
constexpr int kAddressBlockStart = 822;
constexpr int kAddressBlockEnd = 1542;  // one past the last byte taken from a parent

// Null while no builder has set a table of its own; rows are then read through the main file
// table.
FileTable* rowTable = nullptr;
RowParentFileOpener parentFileOpener = nullptr;
void* parentFileOwner = nullptr;
CategoriesRightTest categoriesRight = nullptr;

// The record the parent reads go to, so EntryBuffer keeps the row's own entry.
EntryRecord parentRecord;
// While a builder's step reads rows through its own table, parentRecord may still
// hold the main record read for the contact before: the contacts of one entry
// follow each other, and their parent is read once per step. A new table (each
// step sets and clears one) forgets it, so nothing older than a step is reused.
bool parentKept = false;
// Has a meaning only while parentKept is true.
EntryKey keptParentKey{};
// Counts the calls that went on to look for a parent record, whether or not the read succeeded.
uint32_t parentMerges = 0;

uint32_t ValueKind(const ColumnDefinition& column) { return column.flags & kValueKindMask; }
bool IsCombined(const ColumnDefinition& column)
{
    return (column.source & kSourceMask) == kSourceCombined;
}

// The size of the value at p of a column, or -1 when it would pass end.
int StoredValueSize(const ColumnDefinition& column, const uint8_t* p, const uint8_t* end)
{
    int size;
    // Only a combined column holds a reference; any other kind 0 is counted text.
    const uint32_t kind = IsCombined(column) ? kValueReference
                          : ValueKind(column) == kValueReference ? kValueText
                                                                 : ValueKind(column);
    switch (kind) {
        case kValueReference: size = kReferenceSize; break;
        case kValueDate: size = kDateSize; break;
        case kValueAmount: size = kAmountSize; break;
        default:
            // The length byte itself has to lie inside the row before it is read.
            if (p >= end) return -1;
            // Counted text is a length byte and its characters: a length byte of 5 gives a size of
            // 6, and an empty text still takes one byte.
            size = 1 + *p;
    }
    return p + size <= end ? size : -1;
}

// Cuts the text to kCountedTextLimit and to the room left, and returns the bytes written, or -1
// when not even the length byte fits. With room 4, "Miller" is stored as 3 and "Mil", and 4 is
// returned.
int WriteCounted(uint8_t* out, int room, const char* text, size_t length)
{
    if (room <= 0) return -1;
    int n = static_cast<int>(std::min<size_t>(length, kCountedTextLimit));
    n = std::min(n, room - 1);
    out[0] = static_cast<uint8_t>(n);
    std::memcpy(out + 1, text, n);
    return 1 + n;
}

// A fixed value is not cut as text is: it is written whole, or -1 reports that it does not fit.
int WriteFixed(uint8_t* out, int room, const void* value, int size)
{
    if (size > room) return -1;
    // Values are packed without padding and may lie at odd addresses, hence memcpy and no typed
    // pointer.
    std::memcpy(out, value, size);
    return size;
}

// A value holding nothing, of the kind a column's readers expect.
int WriteBlankValue(uint8_t* out, int room, const ColumnDefinition& column)
{
    // A blank date or amount keeps its full width, because readers reach the later values by
    // stepping over the earlier ones.
    switch (ValueKind(column)) {
        case kValueDate: {
            CalendarDate none{};
            return WriteFixed(out, room, &none, kDateSize);
        }
        case kValueAmount: {
            double zero = 0;
            return WriteFixed(out, room, &zero, kAmountSize);
        }
        default: return WriteCounted(out, room, "", 0);
    }
}

std::string TrimLeading(const char* text, size_t length)
{
    size_t start = 0;
    while (start < length && text[start] == ' ') ++start;
    return std::string(text + start, length - start);
}

// A field of EntryBuffer within its width, without its leading blanks; read in
// place, since every row takes several of them.
std::string_view FieldView(int offset, uint32_t length)
{
    // An offset outside the record gives an empty view, and a width that runs past the record's
    // end is cut there.
    if (offset < 0 || offset >= static_cast<int>(kEntryRecordSize)) return {};
    length = std::min<uint32_t>(length, kEntryRecordSize - offset);
    const char* field = EntryFieldAddress(offset);
    size_t size = strnlen(field, length), start = 0;
    while (start < size && field[start] == ' ') ++start;
    // The view points into EntryBuffer, so it holds only until that buffer is filled again.
    return std::string_view(field + start, size - start);
}

std::string FieldText(int offset, uint32_t length)
{
    return std::string(FieldView(offset, length));
}

// A public entry shows the common text if there is one, an entry owned by a group shows the
// group's description, and the others show the owner field as stored.
std::string OwnerText()
{
    if (EntryBuffer.privateFlag == 0) {
        std::string text = Text(kTextPublicOwner, "");
        if (text.empty()) return FieldText(kOwnerOffset, kOwnerFieldSize);
        return text.substr(0, 18);
    }
    const char* owner = EntryBuffer.owner;
    if (owner[0] != kGroupKeyLead) return FieldText(kOwnerOffset, kOwnerFieldSize);
    char name[kOwnerFieldSize] = {};
    // The group's name follows the lead byte. It has at most six characters and ends early at a
    // terminator or a pad character.
    for (int i = 1; i < 7 && owner[i] && owner[i] != kGroupNamePad; ++i) name[i - 1] = owner[i];
    char description[64] = {};
    if (GetGroupDescription(owner, description) == 0) return description;
    std::string format = Text(kTextDeletedGroup, "%1 (Deleted)");
    // The group could not be described, so its name is put where %1 stands: "%1 (Deleted)" with
    // the name SALES reads "SALES (Deleted)". A format without %1 is shown unchanged.
    size_t at = format.find("%1");
    if (at != std::string::npos) format.replace(at, 2, name);
    return format;
}

// The name field (offset 52) by the entry's kind and the column's name flags.
std::string NameFieldText(uint32_t flags, uint32_t length)
{
    const char kind = EntryBuffer.RecType[0];
    // kParentData asks for the first form just as kNameFlag1 does, and where the two forms differ
    // the first one wins when both are asked for.
    const bool nameForm = flags & (kNameFlag1 | kParentData);
    const bool secondForm = flags & kNameFlag2;
    const bool anyForm = flags & 7;
    switch (kind) {
        case '1':
            return anyForm ? FieldText(kNameOffset, length) : std::string();
        case '2':
            if (nameForm) return FieldText(kCompanyOffset, length);
            if (secondForm) {
                char display[kDateTextSize * 6] = {};
                FormatEntryName(&EntryBuffer, display, 0);
                return TrimLeading(display, std::strlen(display));
            }
            return FieldText(kNameOffset, length);
        case '3':
            if (EntryBuffer.RecType[1] == '2') {
                if (nameForm) return FieldText(kCompanyOffset, length);
                if (secondForm) return FieldText(kDisplayNameOffset, 325);
                return FieldText(kNameOffset, length);
            }
            // The display name may be the parent's by now: LoadParentEntryData copies it over the
            // one in EntryBuffer before the values are built.
            return anyForm ? FieldText(kDisplayNameOffset, 325) : FieldText(kNameOffset, length);
        default:
            return FieldText(kNameOffset, length);
    }
}

// Writes the value of a column that stands for a field of the entry record. Dates and amounts are
// copied as they are, a yes/no field becomes a word, the owner and name fields are worked out, and
// other text is taken from its place. A placeholder row gets blanks, except that a yes/no field
// gets the word for no.
int EntryFieldValue(uint8_t* out, int room, const ColumnDefinition& column, int mode)
{
    const int offset = ColumnFieldOffset(column);
    const uint32_t kind = ValueKind(column);
    if (kind == kValueDate || kind == kValueAmount) {
        // A field that does not lie wholly inside the record is treated as blank.
        if (mode == kRowPlaceholder || offset < 0 ||
            offset + (kind == kValueDate ? kDateSize : kAmountSize) > static_cast<int>(kEntryRecordSize))
            return WriteBlankValue(out, room, column);
        return WriteFixed(out, room, EntryFieldAddress(offset),
                          kind == kValueDate ? kDateSize : kAmountSize);
    }
    // Yes/no is marked in the kind bits of source, not in those of flags, so ValueKind does not
    // tell it.
    if ((column.source & kValueKindMask) == kValueYesNo) {
        std::string text;
        if (mode == kRowPlaceholder) {
            text = Text(kTextNo, "No");
        } else {
            // Stays 0, and so reads as no, when the field does not fit in the record.
            int16_t value = 0;
            if (offset >= 0 && offset + sizeof value <= kEntryRecordSize)
                std::memcpy(&value, EntryFieldAddress(offset), sizeof value);
            // This field has words of its own, and its value counts only for a record of kind 3;
            // the other kinds get one fixed text.
            if (offset == kSplitOffOffset) {
                text = EntryBuffer.RecType[0] != '3' ? Text(kTextSplitOffOther, "")
                       : value ? Text(kTextSplitOffYes, "Yes")
                               : Text(kTextSplitOffNo, "No");
            } else {
                text = value ? Text(kTextYes, "Yes") : Text(kTextNo, "No");
            }
        }
        return WriteCounted(out, room, text.data(), text.size());
    }
    if (mode == kRowPlaceholder) return WriteCounted(out, room, "", 0);
    std::string text;
    if (offset == kOwnerOffset)
        text = OwnerText();
    else if (offset == kNameOffset)
        text = NameFieldText(column.flags, column.length);
    else {
        const std::string_view field = FieldView(offset, column.length);
        return WriteCounted(out, room, field.data(), field.size());
    }
    return WriteCounted(out, room, text.data(), text.size());
}

// The result is the bare bit, not 1, so it has to be tested for nonzero.
int CurrentOthersRight() { return UserRecordBuffer.user.rights[0] & 0x200; }

// Declared ahead because FreeBuiltValues uses it before its definition.
void FreeValueReferences(const uint8_t* p, const uint8_t* end, const ColumnDefinition* columns,
                         int count);

}  // namespace


FileTable& RowReadTable() { return rowTable ? *rowTable : MainFileTable(); }
// Only the pointers are kept, so the table and the owner have to last until the next call. A null
// table also drops the opener and its owner, so neither is used once the builder is done.
void SetRowReadTable(FileTable* table, RowParentFileOpener opener, void* owner)
{
    rowTable = table;
    parentFileOpener = table ? opener : nullptr;
    parentFileOwner = table ? owner : nullptr;
    parentKept = false;
}
// While no test is installed, UserFieldValue goes on as if the right were there.
void SetCategoriesRightTest(CategoriesRightTest test) { categoriesRight = test; }
bool IsCategoriesRightTestInstalled() { return categoriesRight != nullptr; }

int CanAccessRecordOwner(int privateFlag, const char* owner, int othersRight)
{
    // The owner field holds no terminator when it is full.
    char ownerText[kOwnerFieldSize + 1] = {};
    std::memcpy(ownerText, owner, kOwnerFieldSize);
    // othersRight may be any nonzero value; it is turned into the one right bit the access test
    // takes.
    return CanAccessOwner(kCurrentGroupTable, CurrentUserId, privateFlag, ownerText,
                          othersRight ? kRightSeesOthersPrivate : 0, SecurityOn);
}

// Tells whether the current user may see a user-defined field. The entry type is worked out from
// the record's kind and needs no definition, so it is visible to everyone.
int CanSeeDefinition(int fieldNumber)
{
    if (fieldNumber == kEntryTypeFieldNumber) return 1;
    FileTable& table = RowReadTable();
    uint8_t key[kDefinitionKeySize] = {};
    // The key starts with three 16-bit numbers: the type of definition, the field and a
    // sub-number, which is 0 for the field itself. UserFieldValue builds the same key with the
    // sub-number of a table value.
    const uint16_t parts[3] = {kFieldDefinition, static_cast<uint16_t>(fieldNumber), 0};
    std::memcpy(key, parts, sizeof parts);
    DefinitionRecord definition{};
    uint32_t length = sizeof definition;
    // A nonzero status is a failed read, and a field without a readable definition counts as
    // hidden.
    if (GetRecord(rm::kGetEqual, kDefinitionFile, &definition, &length, key, 0, kNoLock, table))
        return 0;
    return CanAccessRecordOwner(definition.privateFlag, definition.owner, CurrentOthersRight());
}

int UserFieldValue(uint8_t* out, int room, const ColumnDefinition& column, int subIndex,
                   int mode, int* incomplete)
{
    // Nothing below this line applies to a placeholder: EntryBuffer need not hold the row's entry
    // then.
    if (mode == kRowPlaceholder) return WriteBlankValue(out, room, column);
    // A quick row saves the file reads for the second and later sub-fields of a combined column.
    // The first is still read, because CompareValueOf sorts by it. The incomplete mark makes
    // BuildEntryRow flag the row as stale.
    if (mode == kRowQuick && subIndex > 0) {
        *incomplete = 1;
        return WriteBlankValue(out, room, column);
    }
    if (column.fieldNumber == kEntryTypeFieldNumber) {
        const char k0 = EntryBuffer.RecType[0], k1 = EntryBuffer.RecType[1];
        // Record type "32" gives code 4 and so the text kTextEntryTypeFirst + 3. A type not listed
        // gives 0 and the text for other types.
        int code = k0 == '1' ? 1 : k0 == '2' ? 2 : k0 == '3' ? (k1 == '1' ? 3 : k1 == '2' ? 4 : 0)
                 : k0 == '4' ? 5 : k0 == '5' ? 6 : 0;
        const char* text = GetText(code ? kTextEntryTypeFirst + code - 1 : kTextEntryTypeOther);
        if (!text) text = "";
        return WriteCounted(out, room, text, std::strlen(text));
    }
    if (categoriesRight && !categoriesRight()) return WriteBlankValue(out, room, column);
    FileTable& table = RowReadTable();
    if (table[kFieldValueFile].openCount <= 0) return WriteBlankValue(out, room, column);

    uint8_t key[kFieldValueKeySize] = {};
    // The key is packed by hand: the entry id, the contact number at byte 24 and the field number
    // at byte 26. Whatever follows stays zero, so that a greater-or-equal read starts at the
    // field's first value.
    std::memcpy(key, EntryBuffer.key.IDentification, sizeof EntryBuffer.key.IDentification);
    std::memcpy(key + 24, &EntryBuffer.key.Contact_Number, 2);
    const uint16_t field = static_cast<uint16_t>(column.fieldNumber);
    std::memcpy(key + 26, &field, 2);
    FieldValueRecord value{};
    uint32_t length = sizeof value;
    // A greater-or-equal or next read may land on another field or another entry, so each record
    // has to pass this test before it is used. The ids are compared under the collation, not byte
    // by byte.
    auto sameField = [&] {
        return value.fieldNumber == field &&
               value.entry.Contact_Number == EntryBuffer.key.Contact_Number &&
               CollateCompare(::FieldText(value.entry.IDentification).c_str(),
                              ::FieldText(EntryBuffer.key.IDentification).c_str()) == 0;
    };
    int status = GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &value, &length, key, 0, kNoLock,
                           table);
    // A missing value and one the user may not see both give a blank, so the row does not tell
    // them apart.
    if (status || !sameField() || !CanSeeDefinition(field)) return WriteBlankValue(out, room, column);

    switch (ValueKind(column)) {
        case kValueDate: {
            CalendarDate date = value.dateMemory;
            // A year of 65535 becomes the empty date, whose month 0 is what ValueText and
            // IsBlankColumnValue take as blank.
            if (date.year == 65535) date = CalendarDate{};
            return WriteFixed(out, room, &date, kDateSize);
        }
        case kValueAmount: {
            double amount = value.numberValue;
            return WriteFixed(out, room, &amount, kAmountSize);
        }
        default: break;
    }
    // With anything in the high byte of fieldType the text stands in the value record itself;
    // otherwise the record only gives the sub-number of a table value, whose name is in the
    // definition file.
    if ((column.fieldType >> 8) != 0) {
        size_t n = strnlen(value.textValue, sizeof value.textValue);
        // A text that begins with the byte 0xFF counts as empty.
        if (n && static_cast<uint8_t>(value.textValue[0]) == 0xFF) n = 0;
        return WriteCounted(out, room, value.textValue, n);
    }
    // A table field: the names of all the entry's values of the field, sorted.
    std::vector<std::string> names;
    // The first matching record was read above, so the loop uses a record first and then reads the
    // next.
    do {
        DefinitionRecord definition{};
        uint8_t definitionKey[kDefinitionKeySize] = {};
        const uint16_t parts[3] = {kTableValueDefinition, field, value.subNumber};
        std::memcpy(definitionKey, parts, sizeof parts);
        uint32_t definitionLength = sizeof definition;
        // A table value whose definition cannot be read is left out of the names.
        if (GetRecord(rm::kGetEqual, kDefinitionFile, &definition, &definitionLength, definitionKey, 0,
                      kNoLock, table) == 0)
            names.emplace_back(definition.name, strnlen(definition.name, sizeof definition.name));
        // The length is passed by address, so it is set to the full record size again before each
        // read.
        length = sizeof value;
        status = GetRecord(rm::kGetNext, kFieldValueFile, &value, &length, key, 0, kNoLock, table);
    } while (status == 0 && sameField());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return CollateCompare(a.c_str(), b.c_str()) < 0;
    });
    std::string joined;
    for (const std::string& name : names) {
        std::string next = joined.empty() ? name : joined + ", " + name;
        // The dots show that names were left out. With 250 characters joined and a next name of
        // 10, 250 + 2 + 10 = 262 passes the limit, so the result is the 250 characters and "...",
        // 253 in all.
        if (next.size() > 253) {
            joined += "...";
            break;
        }
        joined = next;
    }
    return WriteCounted(out, room, joined.data(), joined.size());
}

// Packs the sub-field values one after another into a block of their own and returns it, or null
// without memory. The caller owns the block.
uint8_t* CombinedColumnValue(const ColumnDefinition& column, int mode, int* incomplete)
{
    uint8_t work[kCombinedBlockLimit];
    int length = 0;
    if (column.subFields) {
        const int count = std::min(column.subFields->count, kMaxCombinedFields);
        for (int j = 0; j < count && length < kCombinedBlockLimit; ++j) {
            const ColumnDefinition& sub = column.subFields->fields[j];
            // Such a sub-field takes no bytes in the block, and the readers skip it by the same
            // flag.
            if (sub.flags & kColumnNoValue) continue;
            // The position j, never negative, tells ColumnValue that it is inside a combined
            // column and tells UserFieldValue which sub-field it is reading.
            int n = ColumnValue(work + length, kCombinedBlockLimit - length, sub, j, mode, incomplete);
            if (n < 0) break;
            length += n;
        }
    }
    // At least one byte is asked for, so a column without any sub-field values still gets a block
    // and is not mistaken for a failure, which would end the row's values.
    auto* block = static_cast<uint8_t*>(AllocateMemory(std::max(length, 1)));
    if (block) std::memcpy(block, work, length);
    return block;
}

// Writes one column's value at out and returns its size, or -1 when it does not fit or its block
// cannot be made. subIndex is -1 for a column of the row itself, else the position within a
// combined column. incomplete is set when a read was put off but not cleared here, so the caller
// has to start it at 0.
int ColumnValue(uint8_t* out, int room, const ColumnDefinition& column, int subIndex, int mode,
                int* incomplete)
{
    switch (column.source & kSourceMask) {
        case kSourceEntryField: return EntryFieldValue(out, room, column, mode);
        case kSourceUserField: return UserFieldValue(out, room, column, subIndex, mode, incomplete);
        case kSourceCombined: {
            // A combined column inside a combined column has no value of its own.
            if (subIndex >= 0 || room < kReferenceSize) return subIndex >= 0 ? WriteBlankValue(out, room, column) : -1;
            uint8_t* block = CombinedColumnValue(column, mode, incomplete);
            if (!block) return -1;
            // From here on the bytes in out hold the only pointer to the block, so a row that is
            // given up has to go through FreeBuiltValues.
            std::memcpy(out, &block, kReferenceSize);
            return kReferenceSize;
        }
        default: return WriteBlankValue(out, room, column);
    }
}

// Copies the parent's fields over those in EntryBuffer. The address block comes from the alternate
// contact that listRowWord names, or from the main record when there is none; a contact also takes
// the main record's display name. Returns 0 when merged or when there is nothing to merge,
// otherwise the status of the failed read.
int LoadParentEntryData()
{
    FileTable& table = RowReadTable();
    auto read = [&](uint16_t contactNumber) {
        EntryKey key = MakeEntryKey(EntryBuffer.key.IDentification, contactNumber);
        if (parentKept && contactNumber == 0 && std::memcmp(&key, &keptParentKey, sizeof key) == 0)
            return 0;
        // The opener runs only when a record really has to be read, and its nonzero result is
        // passed on as the status.
        if (parentFileOpener)
            if (const int opened = parentFileOpener(parentFileOwner)) return opened;
        uint32_t length = sizeof parentRecord;
        const int status = GetRecord(rm::kGetEqual, kEntryFile, &parentRecord, &length, &key, 0, kNoLock, table);
        // Only the main record is kept, since that is the one the contacts of an entry share.
        // Reading an alternate, or failing to read, clears the mark because parentRecord no longer
        // holds the kept record.
        parentKept = status == 0 && contactNumber == 0 && rowTable != nullptr;
        if (parentKept) keptParentKey = key;
        return status;
    };
    auto takeAddress = [&] {
        std::memcpy(EntryFieldAddress(kAddressBlockStart),
                    reinterpret_cast<const char*>(&parentRecord) + kAddressBlockStart,
                    kAddressBlockEnd - kAddressBlockStart);
    };
    auto takeName = [&] {
        std::memcpy(EntryBuffer.displayName, parentRecord.displayName, sizeof EntryBuffer.displayName);
    };
    const bool contact = EntryBuffer.RecType[0] == '3';
    // The word is signed in the record, as the int16_t copy in BuildEntryRow shows, but contact
    // numbers are not.
    uint16_t alternate = static_cast<uint16_t>(EntryBuffer.listRowWord);
    if (!contact && alternate == 0) return 0;
    ++parentMerges;
    int status = alternate ? read(alternate) : 4;
    // An alternate that is not found is forgotten in the buffer as well, so BuildEntryRow stores 0
    // in the row, and the main record is read in its place.
    if (alternate && status == 4) {
        EntryBuffer.listRowWord = 0;
        alternate = 0;
    }
    if (!alternate) status = read(0);
    if (status) {
        if (status == 4) ShowMessage(kTextEntryMissing, 2, ::FieldText(EntryBuffer.key.IDentification).c_str());
        return status;
    }
    // The address has to be taken first: read(0) below replaces the alternate in parentRecord with
    // the main record.
    takeAddress();
    if (parentRecord.key.Contact_Number == 0) {
        takeName();
    } else if (contact) {
        // If the main record cannot be read here, the contact keeps the display name it has and
        // the merge still counts as done.
        if (read(0) == 0) takeName();
    }
    return 0;
}

uint32_t ParentEntryMerges() { return parentMerges; }

// Puts the fields that LoadParentEntryData may change back to those of blank, so that a record
// buffer used again does not carry the last parent's address, name or alternate.
void ResetParentEntryFields(EntryRecord* into, const EntryRecord& blank)
{
    std::memcpy(reinterpret_cast<char*>(into) + kAddressBlockStart,
                reinterpret_cast<const char*>(&blank) + kAddressBlockStart, kAddressBlockEnd - kAddressBlockStart);
    std::memcpy(into->displayName, blank.displayName, sizeof into->displayName);
    into->listRowWord = blank.listRowWord;
}

void KeepScannedParentEntry()
{
    // Only while a builder reads through its own table: its step forgets the record.
    if (!rowTable || EntryBuffer.key.Contact_Number != 0) return;
    parentRecord.key = EntryBuffer.key;
    std::memcpy(reinterpret_cast<char*>(&parentRecord) + kAddressBlockStart,
                EntryFieldAddress(kAddressBlockStart), kAddressBlockEnd - kAddressBlockStart);
    keptParentKey = MakeEntryKey(EntryBuffer.key.IDentification, 0);
    parentKept = true;
}

namespace {

// The buffered entry's row in two parts: its values in EntryRowBuffer (their
// length is returned) and its head in head (kRowValuesOffset bytes); -1 when a
// parent read failed. MakeEntryListNode and AppendEntryRow put them together in
// a block of their own.
int BuildEntryRow(char* nameOut, uint8_t history, int mode, const void* oldData, uint8_t* head)
{
    const ListState& state = *CurrentListState;
    uint8_t* values = EntryRowBuffer;
    values[0] = 0;
    uint8_t stale = 0;
    if (mode != kRowPlaceholder) {
        // The name is formatted before the merge, so it comes from the entry's own fields and not
        // from the parent's.
        if (nameOut) FormatEntryName(&EntryBuffer, nameOut, 0);
        if (ParentDataEnabled) {
            const bool contact = EntryBuffer.RecType[0] == '3';
            // A contact needs its parent for the second name form too, because its display name is
            // taken from the main record.
            auto needs = [&](uint32_t flags) {
                return (flags & kParentData) || (contact && (flags & kNameFlag2));
            };
            if (mode == kRowQuick) {
                // A quick row merges the parent at once only if its first line shows parent
                // fields. If just the other lines do, the read is put off and the row is marked
                // stale.
                if (needs(state.firstLineFlags)) {
                    if (LoadParentEntryData()) return -1;
                } else if (needs(state.allFieldFlags)) {
                    stale = 1;
                }
            } else if (needs(state.allFieldFlags) && LoadParentEntryData()) {
                return -1;
            }
        }
    }
    int length = 0;
    // Two bytes ahead of the values hold the alternate contact number, read after the merge since
    // that may have set it to 0. ValuesStart and FreeBuiltValues skip them by the same flag, so
    // the three places have to agree.
    if (state.allFieldFlags & kParentData) {
        const int16_t alternate = mode == kRowPlaceholder ? 0 : EntryBuffer.listRowWord;
        std::memcpy(values, &alternate, sizeof alternate);
        length = 2;
    }
    for (int i = 0; i < state.columnCount && i < kMaxListColumns; ++i) {
        const ColumnDefinition& column = state.columns[i];
        if (column.flags & kColumnNoValue) continue;
        int incomplete = 0;
        int n = ColumnValue(values + length, kEntryRowBufferSize - length, column, -1, mode,
                            &incomplete);
        // The values end at the first one that cannot be written. Readers then find no room for it
        // and take it and the later ones as missing.
        if (n < 0) break;
        length += n;
        if (incomplete) stale = 1;
        if (length >= kEntryRowBufferSize) break;
    }
    std::memset(head, 0, kRowValuesOffset);
    if (mode == kRowPlaceholder) {
        // The old head carries over the id, contact number and kind, so the placeholder can still
        // be found and filled in later. Without old data they stay zero.
        if (oldData) std::memcpy(head, oldData, kRowValuesOffset);
        head[kRowStaleOffset] = 1;
        head[kRowHistoryOffset] = history;
    } else {
        SetRowEntryId(head, EntryBuffer.key.IDentification);
        SetRowContactNumber(head, EntryBuffer.key.Contact_Number);
        head[kRowKindOffset] = static_cast<uint8_t>(EntryBuffer.RecType[0]);
        head[kRowHistoryOffset] = history;
        head[kRowStaleOffset] = stale;
    }
    return length;
}

// The blocks the values of a built row refer to, when no row takes them.
void FreeBuiltValues(int length)
{
    // Has to run before EntryRowBuffer or the current columns change, as both are needed to find
    // the blocks.
    const ListState& state = *CurrentListState;
    const int prefix = (state.allFieldFlags & kParentData) ? 2 : 0;
    FreeValueReferences(EntryRowBuffer + prefix, EntryRowBuffer + length, state.columns, state.columnCount);
}

}  // namespace

// Returns the row of the buffered entry as one block that the caller owns; it is to be freed with
// FreeEntryRowData, since its values may refer to further blocks. Null means that there is no
// EntryRowBuffer, that a parent read failed or that memory ran out. nameOut may be null.
void* MakeEntryListNode(char* nameOut, uint8_t history, int mode, const void* oldData)
{
    if (!EntryRowBuffer) return nullptr;
    uint8_t head[kRowValuesOffset];
    const int length = BuildEntryRow(nameOut, history, mode, oldData, head);
    if (length < 0) return nullptr;
    auto* data = static_cast<uint8_t*>(AllocateMemory(kRowValuesOffset + length));
    if (!data) {
        // Only EntryRowBuffer refers to the combined blocks at this point, and the next row
        // overwrites it.
        FreeBuiltValues(length);
        return nullptr;
    }
    std::memcpy(data, head, kRowValuesOffset);
    std::memcpy(data + kRowValuesOffset, EntryRowBuffer, length);
    return data;
}

// ---- Reading rows ------------------------------------------------------------------

namespace {

const uint8_t* ValuesStart(const void* data, const uint8_t** end, uint32_t allFieldFlags)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    *end = bytes + GetMemoryBlockSize(data);
    const uint8_t* p = bytes + kRowValuesOffset + ((allFieldFlags & kParentData) ? 2 : 0);
    // A block too short for the prefix gives an empty range, so its values read as missing.
    return p <= *end ? p : *end;
}

// Steps over the values before the wanted one, since no offsets are stored. The answer is null for
// a column without a value, for a value that does not fit in the row and for an index outside the
// columns.
const uint8_t* FindValueIn(const uint8_t* p, const uint8_t* end, const ColumnDefinition* columns,
                           int count, int index)
{
    for (int i = 0; i < count; ++i) {
        const ColumnDefinition& column = columns[i];
        if (column.flags & kColumnNoValue) {
            if (i == index) return nullptr;
            continue;
        }
        int size = StoredValueSize(column, p, end);
        if (size < 0) return nullptr;
        if (i == index) return p;
        p += size;
    }
    return nullptr;
}

// The block a combined value refers to, with its end.
const uint8_t* ReferencedBlock(const uint8_t* value, const uint8_t** end)
{
    const uint8_t* block;
    // The pointer may lie at an odd address within the row, so it is copied out before use.
    std::memcpy(&block, value, kReferenceSize);
    if (!block) return nullptr;
    *end = block + GetMemoryBlockSize(block);
    return block;
}

// Frees the block behind each combined column. The columns have to be those the values were built
// with: under another layout the steps land in the wrong places, and bytes that are no pointer
// would be freed.
void FreeValueReferences(const uint8_t* p, const uint8_t* end, const ColumnDefinition* columns,
                         int count)
{
    for (int i = 0; i < count; ++i) {
        const ColumnDefinition& column = columns[i];
        if (column.flags & kColumnNoValue) continue;
        int size = StoredValueSize(column, p, end);
        if (size < 0) return;
        if (IsCombined(column)) {
            void* block;
            std::memcpy(&block, p, kReferenceSize);
            FreeMemory(block);
            // ReferencedBlock then reports no block for this value instead of one already freed.
            std::memset(const_cast<uint8_t*>(p), 0, kReferenceSize);
        }
        p += size;
    }
}

void FreeReferences(void* data, const ColumnDefinition* columns, int count, uint32_t allFieldFlags)
{
    if (!data) return;
    const uint8_t* end;
    const uint8_t* p = ValuesStart(data, &end, allFieldFlags);
    FreeValueReferences(p, end, columns, count);
}

// The value a column compares by: a combined column's first sub-field value.
struct ComparedValue {
    // Null for a missing value, which CompareValues treats as empty.
    const uint8_t* value = nullptr;
    const uint8_t* end = nullptr;
    // The column that value belongs to, which for a combined column is its first sub-field. It is
    // set even when value is null, because the compare still needs the kind.
    const ColumnDefinition* column = nullptr;
};

ComparedValue CompareValueOf(const void* data, int index)
{
    ComparedValue result;
    const ListState& state = *CurrentListState;
    const ColumnDefinition& column = state.columns[index];
    result.column = &column;
    const uint8_t* end;
    const uint8_t* value = FindColumnValue(data, index, &end);
    if (!value) return result;
    if (IsCombined(column)) {
        if (!column.subFields || column.subFields->count == 0) return result;
        const uint8_t* blockEnd;
        const uint8_t* block = ReferencedBlock(value, &blockEnd);
        result.column = &column.subFields->fields[0];
        if (!block || (result.column->flags & kColumnNoValue)) return result;
        // Checked here so that the compare can read the value without testing its size again.
        if (StoredValueSize(*result.column, block, blockEnd) < 0) return result;
        result.value = block;
        result.end = blockEnd;
        return result;
    }
    result.value = value;
    result.end = end;
    return result;
}

const uint8_t kEmptyCounted[1] = {0};

// Orders two values of one column by the kind of a's column. A missing value stands in as an empty
// date, an amount of 0 or an empty text.
int CompareValues(const ComparedValue& a, const ComparedValue& b)
{
    const ColumnDefinition& column = *a.column;
    switch (ValueKind(column)) {
        case kValueDate: {
            CalendarDate da{}, db{};
            if (a.value) std::memcpy(&da, a.value, kDateSize);
            if (b.value) std::memcpy(&db, b.value, kDateSize);
            return CompareDates(da, db);
        }
        case kValueAmount: {
            double va = 0, vb = 0;
            if (a.value) std::memcpy(&va, a.value, kAmountSize);
            if (b.value) std::memcpy(&vb, b.value, kAmountSize);
            const bool blankA = IsBlankAmount(va), blankB = IsBlankAmount(vb);
            // Blank amounts are equal to each other and come before the others, whatever bytes
            // they hold.
            if (blankA || blankB) return blankA == blankB ? 0 : blankA ? -1 : 1;
            return CompareAmounts(va, vb);
        }
        default: break;
    }
    const uint8_t* ta = a.value ? a.value : kEmptyCounted;
    const uint8_t* tb = b.value ? b.value : kEmptyCounted;
    // Numeric texts of different lengths are moved to the right end of equally wide fields, so
    // that their digits line up: at width 3, "9" and "10" are compared as "  9" and " 10". Texts
    // of one length line up already.
    if ((column.flags & kColumnNumericText) && ta[0] != tb[0]) {
        // A column narrower than the longer text is widened to it. The upper bound of 255 leaves
        // room for the terminator in the buffers below.
        const int width = std::clamp<int>(column.length, std::max(ta[0], tb[0]), 255);
        char alignedA[257], alignedB[257];
        AlignTextInField(alignedA, reinterpret_cast<const char*>(ta + 1), width, 64, ta[0]);
        AlignTextInField(alignedB, reinterpret_cast<const char*>(tb + 1), width, 64, tb[0]);
        return CollateCompare(alignedA, alignedB);
    }
    return CollateCompareCounted(ta, tb);
}

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

// Finds a value in a row laid out by the current list state. When the data is null or the index is
// out of range, end is left unset, so the result has to be tested first.
const uint8_t* FindColumnValue(const void* data, int index, const uint8_t** end)
{
    const ListState& state = *CurrentListState;
    if (!data || index < 0 || index >= state.columnCount) return nullptr;
    const uint8_t* p = ValuesStart(data, end, state.allFieldFlags);
    return FindValueIn(p, *end, state.columns, state.columnCount, index);
}

// Frees only the blocks that the row's values refer to; the row's own block stays with its holder.
// FreeEntryRowData frees both.
void FreeEntryNodeData(void* data)
{
    const ListState& state = *CurrentListState;
    FreeReferences(data, state.columns, state.columnCount, state.allFieldFlags);
}

void FreeEntryRowData(void* data)
{
    if (!data) return;
    FreeEntryNodeData(data);
    FreeMemory(data);
}

// Frees by the layout of the list that owns the row, which need not be the one in use. The layout
// of the current list would misread the row if its columns differ.
void FreeEntryNodeDataOf(const ListState* owner, void* data)
{
    if (!data) return;
    if (owner == ListStateInUse()) {
        FreeEntryNodeData(data);
        return;
    }
    // The Address Book's own contents wait at the bottom of the stack while
    // another list's state is swapped in.
    const ListState& layout = owner == CurrentListState ? ListStateStack[0] : *owner;
    FreeReferences(data, layout.columns, layout.columnCount, layout.allFieldFlags);
}

void FreeEntryRowDataOf(const ListState* owner, void* data)
{
    if (!data) return;
    FreeEntryNodeDataOf(owner, data);
    FreeMemory(data);
}

// A free callback is given nothing but the data, so each of the three lists has one that names its
// state.
void FreeAddressBookRowData(void* data) { FreeEntryNodeDataOf(&AddressBookListState, data); }
void FreeContactsRowData(void* data) { FreeEntryNodeDataOf(&ContactsListState, data); }
void FreeRelatedEntriesRowData(void* data) { FreeEntryNodeDataOf(&RelatedEntriesListState, data); }

ItemNode* AppendEntryRow(int mode)
{
    // The row's bytes go straight into its node's block: one block per row.
    char name[325];
    uint8_t bytes[kRowValuesOffset + kEntryRowBufferSize];
    // Without an EntryRowBuffer nothing can be built, which is handled like a failed build.
    const int length = EntryRowBuffer ? BuildEntryRow(name, 0, mode, nullptr, bytes) : -1;
    ItemNode* row = nullptr;
    if (length >= 0) {
        std::memcpy(bytes + kRowValuesOffset, EntryRowBuffer, length);
        row = AppendItemWithData(name, bytes, kRowValuesOffset + length);
        // No node took over the bytes, so nothing in the list would ever free the combined blocks.
        if (!row) FreeBuiltValues(length);
    }
    if (!row) ShowMessage(kTextNoMemoryForRow, 2);
    return row;
}

// Call this once CurrentListState holds the new columns. The old layout, passed in, is needed to
// free what the old values refer to, while the new one shapes the placeholders. These keep id,
// contact number and history and are marked stale.
void RebuildRowsForColumns(const ColumnDefinition* oldColumns, int oldCount,
                           uint32_t oldAllFieldFlags)
{
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
        if (!node->data) continue;
        FreeReferences(node->data, oldColumns, oldCount, oldAllFieldFlags);
        // The name is not asked for, so the node keeps the one it has.
        void* data = MakeEntryListNode(nullptr, RowHistory(node->data), kRowPlaceholder, node->data);
        if (!data) {
            // Without memory the row keeps its old head and no values.
            auto* head = static_cast<uint8_t*>(node->data);
            head[kRowStaleOffset] = 1;
            continue;
        }
        // Only the block itself is left to free: its references went above, under the old layout,
        // and the current layout does not fit it.
        FreeMemory(node->data);
        node->data = data;
    }
}

// A column without a value of its own orders by the row name or by the entry id, depending on its
// flag.
int CompareEntryColumn(const ItemNode* a, const ItemNode* b, int index)
{
    const ColumnDefinition& column = CurrentListState->columns[index];
    if (column.flags & kColumnNoValue)
        return column.flags & kColumnSortsByName ? CollateCompare(a->name, b->name)
                                                 : CompareRowEntryIds(a->data, b->data);
    return CompareValues(CompareValueOf(a->data, index), CompareValueOf(b->data, index));
}

namespace {

// A character's collation value moved above 0 (1 to 256), and 0 where a text
// ends, since an ended text sorts before any other and the next column's text
// follows it in the compare. Values below 255 take one byte; 255 and 256 take
// two, 255 then 0 or 1, which keeps the byte order that of the values and lets
// a key hold twice the characters it would at two bytes each.
struct SortKeyWriter {
    unsigned char* out;
    std::size_t room;
    std::size_t length = 0;
    bool End()
    {
        if (length + 1 > room) return false;
        out[length++] = 0;
        return true;
    }
    bool Add(const std::uint8_t* table, unsigned char c)
    {
        // The table's bytes are taken as signed, so 0x80 is the lowest: -128 + 129 = 1, while 0
        // gives 129 and 127 gives 256. The result is never 0, which is kept for the end of a text.
        const unsigned value = static_cast<unsigned>(static_cast<std::int8_t>(table[c]) + 129);
        if (value < 255) {
            if (length + 1 > room) return false;
            out[length++] = static_cast<unsigned char>(value);
            return true;
        }
        // A two-byte value is written whole or not at all.
        if (length + 2 > room) return false;
        out[length++] = 255;
        out[length++] = static_cast<unsigned char>(value - 255);
        return true;
    }
};

// The values the entry compare orders by, from the sort column on as long as
// they are texts compared character by character, as bytes in the same order;
// after every column, the name, the entry id and the contact number the compare
// falls back on. Rows of a long list often agree in every column (contacts of
// one name whose parent's fields a search left blank), and the compare would
// then be asked about each such pair.
std::size_t EntrySortKey(const ItemNode* node, unsigned char* out, std::size_t room)
{
    // Each early return below gives the bytes written so far. They are the beginning of the full
    // key, so they order rows correctly as far as they reach.
    const ListState& state = *CurrentListState;
    if (!node->data) return 0;
    const std::uint8_t* table = GetCollationTable();
    SortKeyWriter key{out, room};
    const auto addText = [&](const char* text) {
        for (; *text; ++text)
            if (!key.Add(table, static_cast<unsigned char>(*text))) return false;
        return key.End();
    };
    bool namesAdded = false, idsAdded = false;
    // The row's values lie in column order: one walk steps over those before the
    // sort column and reads the rest where they stand. A value that does not fit
    // the row's block reads as missing, and so does every value after it.
    const uint8_t* end;
    const uint8_t* p = ValuesStart(node->data, &end, state.allFieldFlags);
    // A sort column below 0 starts at the first column, as it does in CompareEntryNodes.
    const int sortColumn = std::max(GetItemSortColumn(), 0);
    for (int index = 0; index < state.columnCount; ++index) {
        const ColumnDefinition& column = state.columns[index];
        if (column.flags & kColumnNoValue) {
            if (index < sortColumn) continue;
            const bool byName = column.flags & kColumnSortsByName;
            (byName ? namesAdded : idsAdded) = true;
            if (!addText(byName ? node->name : RowEntryId(node->data).c_str())) return key.length;
            continue;
        }
        const uint8_t* value = nullptr;
        if (p) {
            const int size = StoredValueSize(column, p, end);
            value = size < 0 ? nullptr : p;
            p = size < 0 ? nullptr : p + size;
        }
        // Values before the sort column had to be stepped over to move p, but they take no part in
        // the order.
        if (index < sortColumn) continue;
        const uint32_t kind = ValueKind(column);
        // These kinds are not compared character by character, so the key has to stop before them
        // and cannot go on with the columns behind.
        if (IsCombined(column) || kind == kValueDate || kind == kValueAmount || (column.flags & kColumnNumericText))
            return key.length;
        const uint8_t* text = value ? value : kEmptyCounted;
        for (int i = 1; i <= text[0]; ++i)
            if (!key.Add(table, text[i])) return key.length;
        if (!key.End()) return key.length;
    }
    // The name and the entry id are left out here if a column has added them already, just as the
    // compare skips them.
    if (!namesAdded && !addText(node->name)) return key.length;
    if (!idsAdded && !addText(RowEntryId(node->data).c_str())) return key.length;
    const uint16_t contact = RowContactNumber(node->data);
    // The high byte goes first, so that the order of the bytes is that of the numbers: 258 gives 1
    // and 2 and sorts after 3, which gives 0 and 3.
    for (const unsigned char byte : {static_cast<unsigned char>(contact >> 8), static_cast<unsigned char>(contact)}) {
        if (key.length + 1 > key.room) return key.length;
        out[key.length++] = byte;
    }
    return key.length;
}

// The variable exists only so that its initializer registers the key at program start. The key
// belongs to CompareEntryNodes, and a change to the order in one has to be made in the other.
[[maybe_unused]] const bool entrySortKeySet = (SetItemSortKey(CompareEntryNodes, EntrySortKey), true);

}  // namespace

// Orders two rows by the sort column and, while they tie, by each column after it, then by name,
// entry id and contact number. Columns before the sort column take no part. The result is -1, 0 or
// 1.
int CompareEntryNodes(const ItemNode* a, const ItemNode* b)
{
    const ListState& state = *CurrentListState;
    bool namesCompared = false, idsCompared = false;
    int result = 0;
    for (int i = std::max(GetItemSortColumn(), 0); i < state.columnCount && result == 0; ++i) {
        const ColumnDefinition& column = state.columns[i];
        // A name or id compared as a column need not be compared again at the end.
        if (column.flags & kColumnNoValue) (column.flags & kColumnSortsByName ? namesCompared : idsCompared) = true;
        result = CompareEntryColumn(a, b, i);
    }
    if (result == 0 && !namesCompared) result = CollateCompare(a->name, b->name);
    if (result == 0 && !idsCompared) result = CompareRowEntryIds(a->data, b->data);
    // Contact numbers are 16 bits wide, so their difference fits in an int.
    if (result == 0) result = Sign(RowContactNumber(a->data) - RowContactNumber(b->data));
    return Sign(result);
}

// Turns a stored value into text. out needs 256 bytes: up to 255 characters of counted text and a
// terminator. A missing, blank or cut value gives an empty text, but kindOut is filled in even
// then.
void ValueText(const uint8_t* value, const uint8_t* end, char* out, const ColumnDefinition& column,
               uint32_t* kindOut)
{
    const uint32_t kind = ValueKind(column);
    if (kindOut) *kindOut = kind;
    out[0] = 0;
    if (!value || StoredValueSize(column, value, end) < 0) return;
    switch (kind) {
        case kValueDate: {
            CalendarDate date;
            std::memcpy(&date, value, kDateSize);
            if (date.month == 0) return;
            char text[kDateTextSize];
            FormatDate(date, text, 0);
            std::snprintf(out, 256, "%s", text);
            return;
        }
        case kValueAmount: {
            double amount;
            std::memcpy(&amount, value, kAmountSize);
            if (IsBlankAmount(amount)) return;
            // The low byte of fieldType is the number of decimals: with 2, an amount of 3.5 reads
            // "3.50".
            std::snprintf(out, 256, "%.*f", column.fieldType & 0xFF, amount);
            return;
        }
        default:
            std::memcpy(out, value + 1, value[0]);
            out[value[0]] = 0;
    }
}

// In phase 1 the row's text in the sort column is compared with the first length characters typed.
// In any other phase that text is copied out through typed and the result is 0. A sort column
// outside the list gives an empty text.
int CompareEntryTypeAhead(const ItemNode* row, const char* typed, int length, int phase)
{
    const ListState& state = *CurrentListState;
    const int index = GetItemSortColumn();
    char text[400] = {};
    if (index >= 0 && index < state.columnCount) {
        const ColumnDefinition& column = state.columns[index];
        if (column.flags & kColumnNoValue) {
            std::snprintf(text, sizeof text, "%s",
                          (column.flags & kColumnSortsByName) ? row->name : RowEntryId(row->data).c_str());
        } else {
            ComparedValue value = CompareValueOf(row->data, index);
            ValueText(value.value, value.end, text, *value.column, nullptr);
        }
    }
    if (phase == 1) return CollateCompareN(text, typed, length);
    // In the other phase the list hands over its own buffer for the row's text.
    char* copy = const_cast<char*>(typed);
    // The copy takes at most length characters and then a terminator, so the list's buffer needs
    // length + 1 bytes.
    int n = static_cast<int>(strnlen(text, length));
    std::memcpy(copy, text, n);
    copy[n] = 0;
    return 0;
}

void UseEntryRowCallbacks()
{
    SetItemListCompare(CompareEntryNodes);
    SetItemTypeAheadCompare(CompareEntryTypeAhead);
    // This callback frees by the layout of AddressBookListState, so it fits only rows built for
    // that list.
    SetItemFreeCallback(FreeAddressBookRowData);
}

// Fills buffer with exactly width characters and a terminator, so it needs width + 1 bytes. Longer
// text is cut at width. An alignment of 64 to 127 puts the text at the right, 192 to 255 in the
// middle, and others leave it at the left.
char* AlignTextInField(char* buffer, const char* text, int width, int alignment, int textLength)
{
    std::memset(buffer, ' ', width);
    buffer[width] = 0;
    const int n = std::min(width, textLength);
    // As a signed byte, 200 becomes -56 and fails the first test, then passes the second on its
    // plain value. With width 10 and 4 characters it starts at (10 - 4) / 2 = 3.
    const int signedAlignment = static_cast<int8_t>(alignment);
    int at = 0;
    if (signedAlignment >= 64 && signedAlignment <= 127)
        at = width - n;
    else if (alignment >= 192 && alignment <= 255)
        at = (width - n) / 2;
    std::memcpy(buffer + at, text, n);
    return buffer;
}

bool IsBlankColumnValue(const void* data, int index)
{
    // For a combined column the first sub-field decides, as it does when rows are sorted.
    ComparedValue value = CompareValueOf(data, index);
    if (!value.value) return true;
    switch (ValueKind(*value.column)) {
        case kValueDate: {
            CalendarDate date;
            std::memcpy(&date, value.value, kDateSize);
            return date.month == 0;
        }
        case kValueAmount: {
            double amount;
            std::memcpy(&amount, value.value, kAmountSize);
            // An amount of 0 counts as blank here, while CompareValues goes by IsBlankAmount
            // alone.
            return amount == 0 || IsBlankAmount(amount);
        }
        default: return value.value[0] == 0;
    }
}

void MoveBlankRowsFirst(int index)
{
    const ListState& state = *CurrentListState;
    if (index < 0 || index >= state.columnCount) return;
    const ColumnDefinition& column = state.columns[index];
    // A column without a value or of the reference kind leaves the list as it is.
    if ((column.flags & kColumnNoValue) || ValueKind(column) == kValueReference) return;
    // Every row present when the walk begins takes part, and each group keeps its
    // order, so a sorted list stays sorted with its blank rows first.
    std::vector<ItemNode*> blank, filled;
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        (IsBlankColumnValue(node->data, index) ? blank : filled).push_back(node);
    // With one group empty the order would not change, so the list is not linked again.
    if (blank.empty() || filled.empty()) return;
    blank.insert(blank.end(), filled.begin(), filled.end());
    LinkItemsInOrder(blank.data(), blank.size());
}

// Walks the current list from its first row, so the first match wins and the cost grows with the
// list. Rows without data are passed over.
ItemNode* FindEntryNode(const char* entryId, uint16_t contactNumber)
{
    const RowIdProbe probe(entryId);
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (node->data && RowContactNumber(node->data) == contactNumber && probe.Compare(node->data) == 0)
            return node;
    return nullptr;
}

// Sets the parts of a combined column out in lines. Among several parts, one with a real label
// starts a line, with the label padded on the left to the widest one: next to "Fax no: ", "Tel: "
// gets 3 blanks. A single part is shown without its label.
std::vector<std::string> LayOutCombinedParts(const std::vector<CombinedPart>& parts)
{
    std::vector<std::string> lines;
    const bool combined = parts.size() > 1;
    size_t labelWidth = 0;
    for (const CombinedPart& part : parts)
        if (HasSignificantText(part.label.c_str())) labelWidth = std::max(labelWidth, part.label.size());
    bool atStart = true;
    // The first line is made by put, so a new line asked for at the very start, or twice in a row,
    // adds no empty line.
    auto newLine = [&] {
        if (!atStart) lines.emplace_back();
        atStart = true;
    };
    auto put = [&](const std::string& text) {
        if (lines.empty()) lines.emplace_back();
        lines.back() += text;
        atStart = false;
    };
    for (const CombinedPart& part : parts) {
        if (HasSignificantText(part.label.c_str()) && combined) {
            newLine();
            // The labels end at one place, so the values line up after them.
            put(std::string(labelWidth - part.label.size(), ' ') + part.label + part.text);
        } else if (!part.text.empty()) {
            // A part without any label begins its own line. One whose label has no significant
            // text goes on in the current line, with that label as the gap between the texts,
            // unless the line is still empty.
            if (part.label.empty()) newLine();
            if (!atStart) put(part.label);
            put(part.text);
        }
    }
    return lines;
}

// Reads a combined value back into labelled texts by stepping over the block in the order
// CombinedColumnValue filled it. Sub-fields with an empty text are left out.
std::vector<CombinedPart> CombinedColumnParts(const void* data, int index, const char* rowName)
{
    std::vector<CombinedPart> parts;
    // The index has to be that of a column in the current list, since it is used before
    // FindColumnValue tests it.
    const ColumnDefinition& column = CurrentListState->columns[index];
    if (!IsCombined(column) || !column.subFields) return parts;
    const uint8_t* end;
    const uint8_t* value = FindColumnValue(data, index, &end);
    const uint8_t* blockEnd = nullptr;
    const uint8_t* p = value ? ReferencedBlock(value, &blockEnd) : nullptr;
    const int count = std::min(column.subFields->count, kMaxCombinedFields);
    for (int j = 0; j < count; ++j) {
        const ColumnDefinition& sub = column.subFields->fields[j];
        CombinedPart part;
        part.label = sub.label;
        // This sub-field has no bytes in the block, so p stays where it is and the row's name is
        // shown.
        if (sub.flags & kColumnNoValue) {
            part.text = rowName ? rowName : "";
        } else if (p) {
            const int size = StoredValueSize(sub, p, blockEnd);
            if (size < 0) {
                // The later values cannot be located any more, so they stay empty, while
                // sub-fields that show the row's name still appear.
                p = nullptr;
            } else {
                char text[256];
                ValueText(p, blockEnd, text, sub, nullptr);
                part.text = text;
                p += size;
            }
        }
        if (!part.text.empty()) parts.push_back(std::move(part));
    }
    return parts;
}
