/*
 * Reads an entry's field values from the value file, joins them with the definitions the user may
 * see, and writes changed ones back. LoadEntryFieldValues builds the list, and
 * SortEditorFieldValues puts the values of one field next to each other, which the row functions
 * rely on. Edits only set marks in the list: changed, state 1 for deleted, and stored for a value
 * that has a record. WriteEntryFieldValues turns those marks into deletes, updates and inserts, so
 * code that alters a value must set the marks too.
 */
#include "addressbook/entry/entry_field_values.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "addressbook/list/open_files.h"
#include "core/collation.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/record_calls.h"

namespace {

struct Definition {
    std::string name;
    uint16_t valueFormat = 0;
    unsigned appliesTo = 0;
};

// Gathers the field numbers that FillDefinitionList reports as item data. The names are ignored,
// and AddItem only hands back a running index.
class VisibleFields : public DefinitionListTarget {
 public:
    int AddItem(const char*) override { return count_++; }
    void SetItemData(int, uint32_t data) override { numbers.insert(static_cast<uint16_t>(data)); }
    std::set<uint16_t> numbers;

 private:
    int count_ = 0;
};

// Every field definition the user may see, by number.
std::map<uint16_t, Definition> ReadVisibleDefinitions()
{
    std::map<uint16_t, Definition> out;
    VisibleFields visible;
    // The visible numbers are needed before the scan, which filters by them. When this call or the
    // opening of the file fails the map stays empty, and a load then leaves out every value.
    if (FillDefinitionList(1, 0, 0, nullptr, visible) != 0) return out;
    OpenFiles open({kDefinitionFile});
    if (!open.ok) return out;
    // Only the record kind is set and the rest of the key is zero, so the search enters at the
    // start of that kind and the loop runs until the kind changes.
    char key[256] = {};
    const uint16_t kind = kFieldDefinition;
    std::memcpy(key, &kind, 2);
    DefinitionRecord record;
    uint32_t length = sizeof record;
    int status = GetRecord(rm::kGetGreaterOrEqual, kDefinitionFile, &record, &length, key, 0, kNoLock, MainFileTable());
    while (status == 0 && record.kind == kFieldDefinition) {
        // Sub-number 0 is the definition of the field itself. The names of table values are
        // fetched one by one in TableValueName.
        if (record.subNumber == 0 && visible.numbers.count(record.fieldNumber)) {
            record.name[sizeof record.name - 1] = 0;
            out[record.fieldNumber] = Definition{record.name, record.valueFormat, record.appliesTo};
        }
        // The length is passed by address, so it is set back to the full buffer size before each
        // read.
        length = sizeof record;
        status = GetRecord(rm::kGetNext, kDefinitionFile, &record, &length, key, 0, kNoLock, MainFileTable());
    }
    return out;
}

// Fixed-point text: 2.5 with 2 decimals gives "2.50".
std::string FormatNumberText(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A failed lookup gives an empty text; the value keeps its sequence and stays in the list.
std::string TableValueName(uint16_t field, uint16_t sub)
{
    char name[64] = {};
    if (ReadDefinitionName(field, sub, name) != 0) return {};
    return name;
}

}  // namespace

// The result is tested with a bitwise and, so one shared bit is enough: 5 accepts a field for
// companies (1) or contacts (4) but not one for individuals only (2).
unsigned EntryValueTypeBits(char kind, bool globalEdit, bool newTopLevel)
{
    if (globalEdit) return 7;
    switch (kind) {
    case '1': return kAppliesCompany;
    case '2': return kAppliesIndividual;
    case '5': return 7;
    default: return newTopLevel ? kAppliesCompany | kAppliesContact : kAppliesContact;
    }
}

// The format's high byte is the type and its low byte the attribute: 0x0202 gives a number (2)
// with 2 decimals. The result is neither stored nor changed, so a write passes over it until
// something is entered.
EditorFieldValue EmptyFieldValue(uint16_t fieldNumber, const char* name, uint16_t valueFormat, unsigned appliesTo)
{
    EditorFieldValue v;
    v.fieldNumber = fieldNumber;
    v.name = name ? name : "";
    v.type = static_cast<uint8_t>(valueFormat >> 8);
    v.attribute = static_cast<uint8_t>(valueFormat & 0xFF);
    v.appliesTo = appliesTo;
    return v;
}

// The list is cleared first. A read error part way returns before the empty rows and the sort,
// leaving the values read so far in the list.
int LoadEntryFieldValues(const char* id, uint16_t contact, unsigned typeBits, bool onlyApplying, bool addEmpty,
                         EditorFieldValues* out)
{
    out->clear();
    const std::map<uint16_t, Definition> definitions = ReadVisibleDefinitions();
    OpenFiles open({kFieldValueFile});
    if (!open.ok) return -1;
    FieldValueRecord record;
    char key[256] = {};
    // The bytes after the entry key stay zero, so the search enters at the first value of this
    // contact, whatever its field.
    EntryKey start{};
    std::strncpy(start.IDentification, id, sizeof start.IDentification - 1);
    start.Contact_Number = contact;
    std::memcpy(key, &start, sizeof start);
    uint32_t length = sizeof record;
    int status = GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &record, &length, key, 0, kNoLock, MainFileTable());
    std::set<uint16_t> withValue;
    while (status == 0 && std::strncmp(record.entry.IDentification, start.IDentification, 24) == 0 &&
           record.entry.Contact_Number == contact) {
        const auto d = definitions.find(record.fieldNumber);
        // The entry lock is kept among the values under a field number of its own and must not
        // show up as an editable field.
        if (record.fieldNumber != kEntryLockFieldNumber && d != definitions.end() &&
            (!onlyApplying || (d->second.appliesTo & typeBits))) {
            EditorFieldValue v = EmptyFieldValue(record.fieldNumber, d->second.name.c_str(), d->second.valueFormat,
                                                 d->second.appliesTo);
            v.stored = true;
            // Remembers the sub-number the record was found under. The write looks the old record
            // up by it, even when the value's sequence has changed since.
            v.storedSequence = record.subNumber;
            switch (v.type) {
            case kTableValue:
                v.sequence = record.subNumber;
                v.text = TableValueName(record.fieldNumber, record.subNumber);
                break;
            case kDateValue:
                // A month outside 1 to 12 leaves the date zero and the text empty, which counts as
                // no date everywhere else.
                if (record.dateMemory.month >= 1 && record.dateMemory.month <= 12) {
                    v.date = record.dateMemory;
                    char text[64] = {};
                    FormatDateText(text, v.date.year, v.date.month, v.date.day, 0);
                    v.text = text;
                }
                break;
            case kNumberValue:
                v.number = record.numberValue;
                v.text = FormatNumberText(v.number, v.attribute);
                break;
            default:
                // Ends the text inside its buffer before it is copied as a C string.
                record.textValue[sizeof record.textValue - 1] = 0;
                v.text = record.textValue;
                break;
            }
            withValue.insert(v.fieldNumber);
            out->push_back(std::move(v));
        }
        length = sizeof record;
        status = GetRecord(rm::kGetNext, kFieldValueFile, &record, &length, key, 0, kNoLock, MainFileTable());
    }
    // End of file and key not found are the normal ends of the scan, for instance for an entry
    // without values.
    if (status != 0 && status != rm::kStatusEndOfFile && status != rm::kStatusKeyNotFound) return status;
    if (addEmpty) {
        for (const auto& [number, d] : definitions) {
            // Only the empty rows are tested here. Without onlyApplying, a stored value is listed
            // even if its field does not apply to the entry type.
            if (withValue.count(number) || !(d.appliesTo & typeBits)) continue;
            out->push_back(EmptyFieldValue(number, d.name.c_str(), d.valueFormat, d.appliesTo));
        }
    }
    SortEditorFieldValues(out);
    return 0;
}

// Goes through the full load, so the user's view of the definitions limits this lookup as well.
// Both flags are off, so the type bits filter nothing.
std::string ReadEntryFieldText(const char* id, uint16_t contact, uint16_t fieldNumber)
{
    EditorFieldValues values;
    const unsigned everyType = kAppliesCompany | kAppliesIndividual | kAppliesContact;
    if (fieldNumber == 0 || LoadEntryFieldValues(id, contact, everyType, false, false, &values) != 0) return {};
    for (const EditorFieldValue& value : values)
        if (value.fieldNumber == fieldNumber && value.type == kTextValue && value.state != 1) return value.text;
    return {};
}

// The field number comes before the text so that two fields of the same name do not mix their
// values, which would split a table field into several rows.
void SortEditorFieldValues(EditorFieldValues* values)
{
    std::stable_sort(values->begin(), values->end(), [](const EditorFieldValue& a, const EditorFieldValue& b) {
        if (int c = CollateCompare(a.name.c_str(), b.name.c_str())) return c < 0;
        if (a.fieldNumber != b.fieldNumber) return a.fieldNumber < b.fieldNumber;
        if (int c = CollateCompare(a.text.c_str(), b.text.c_str())) return c < 0;
        return a.sequence < b.sequence;
    });
}

// With three values of a table field followed by one text field, row 0 starts at index 0, row 1 at
// index 3, and row 2 gives -1. Deleted values never start a row.
int FieldValueRowStart(const EditorFieldValues& values, int row)
{
    int r = 0;
    for (size_t i = 0; i < values.size();) {
        if (values[i].state == 1) {
            ++i;
            continue;
        }
        if (r == row) return static_cast<int>(i);
        const uint16_t field = values[i].fieldNumber;
        const bool table = values[i].type == kTableValue;
        ++i;
        // Passes over the rest of the table field, deleted values included, so it counts as one
        // row.
        if (table)
            while (i < values.size() && values[i].fieldNumber == field) ++i;
        ++r;
    }
    return -1;
}

int CountFieldValueRows(const EditorFieldValues& values)
{
    int rows = 0;
    while (FieldValueRowStart(values, rows) >= 0) ++rows;
    return rows;
}

// Joins from the given index onward, so it should be the row start; an index outside the list
// gives an empty text.
std::string JoinedTableValues(const EditorFieldValues& values, int first)
{
    std::string joined;
    if (first < 0 || first >= static_cast<int>(values.size())) return joined;
    const uint16_t field = values[first].fieldNumber;
    for (size_t i = first; i < values.size() && values[i].fieldNumber == field; ++i) {
        // The empty row of a table field has sequence 0 and adds neither text nor comma.
        if (values[i].state == 1 || values[i].sequence == 0) continue;
        if (!joined.empty()) joined += ",";
        joined += values[i].text;
    }
    return joined;
}

// Two decimals give 9,999,999,999,999.99, which keeps the total at fifteen digits.
double NumberFieldBound(int decimals)
{
    double bound = 999999999999999.0;
    for (int i = 0; i < decimals; ++i) bound /= 10;
    return bound;
}

namespace {

// A number is never empty: a changed value of 0 is stored as 0 and does not remove the record.
bool IsEmptyValue(const EditorFieldValue& v)
{
    switch (v.type) {
    case kTableValue: return v.sequence == 0;
    case kDateValue: return v.date.month == 0;
    case kNumberValue: return false;
    default: return v.text.empty();
    }
}

// A table value is carried by the sub-number alone, so its record is set up with no value part.
// Other types use sub-number 0, and a long text is cut to leave room for its final zero.
void FillValueRecord(const EditorFieldValue& v, const EntryKey& entry, FieldValueRecord* record)
{
    const int type = v.type == kTableValue ? static_cast<int>(kNoFieldValue) : v.type;
    InitFieldValueRecord(type, record);
    record->entry = entry;
    record->fieldNumber = v.fieldNumber;
    record->subNumber = v.type == kTableValue ? v.sequence : 0;
    if (v.type == kDateValue) record->dateMemory = v.date;
    if (v.type == kNumberValue) record->numberValue = v.number;
    if (v.type == kTextValue) {
        std::memset(record->textValue, 0, sizeof record->textValue);
        std::strncpy(record->textValue, v.text.c_str(), sizeof record->textValue - 1);
    }
}

}  // namespace

// A failure does not stop the loop: later values are still tried, and only the first failing
// status is kept.
int WriteEntryFieldValues(EditorFieldValues* values, const char* id, uint16_t contact, int* status)
{
    *status = 0;
    OpenFiles open({kFieldValueFile});
    if (!open.ok) {
        *status = -1;
        return 0;
    }
    EntryKey entry{};
    std::strncpy(entry.IDentification, id, sizeof entry.IDentification - 1);
    entry.Contact_Number = contact;
    int written = 0;
    for (EditorFieldValue& v : *values) {
        if (!v.changed && v.state != 1) continue;
        if (v.fieldNumber == kCategoryFieldNumber && !HoldsReservedFieldRights()) {
            if (*status == 0) *status = rm::kStatusAccessDenied;
            continue;
        }
        FieldValueRecord record;
        char key[256] = {};
        uint32_t length = sizeof record;
        int s = 0;
        if (v.stored) {
            FieldValueRecord old{};
            old.entry = entry;
            old.fieldNumber = v.fieldNumber;
            // The key is the first 30 bytes of a record with the entry, field and old sub-number
            // filled in.
            old.subNumber = v.storedSequence;
            std::memcpy(key, &old, 30);
            s = GetRecord(rm::kGetEqual, kFieldValueFile, &record, &length, key, 0, kLockWait, MainFileTable());
            if (s == 0) {
                // Clearing a stored value removes its record, just as marking it deleted does.
                if (v.state == 1 || IsEmptyValue(v)) {
                    length = sizeof record;
                    s = DeleteRecord(kFieldValueFile, &record, &length, key, 0, MainFileTable());
                    if (s == 0) v.stored = false;
                } else {
                    FillValueRecord(v, entry, &record);
                    length = kFieldValueRecordSize;
                    s = UpdateRecord(kFieldValueFile, &record, &length, key, 0, MainFileTable());
                    if (s == 0) v.storedSequence = record.subNumber;
                }
            } else if (s == rm::kStatusKeyNotFound) {
                // The record has gone since the load. Treating the value as not stored lets the
                // insert below write it again if it still holds something.
                v.stored = false;
                s = 0;
            }
        }
        if (!v.stored && v.state != 1 && !IsEmptyValue(v) && s == 0) {
            FillValueRecord(v, entry, &record);
            length = kFieldValueRecordSize;
            std::memset(key, 0, sizeof key);
            s = InsertRecord(kFieldValueFile, &record, &length, key, 0, MainFileTable());
            if (s == 0) {
                v.stored = true;
                v.storedSequence = record.subNumber;
            }
        }
        if (s == 0) {
            ++written;
            // Cleared only on success, so a value that failed is tried again by a later write.
            v.changed = 0;
        } else if (*status == 0) {
            *status = s;
        }
    }
    return written;
}

// Needs at least one value of the field in the list, which may be its empty row: that value is the
// pattern for the name, type and attribute of the added ones.
void ApplyChosenTableValues(EditorFieldValues* values, uint16_t field,
                            const std::vector<std::pair<std::string, uint16_t>>& offered,
                            const std::set<uint16_t>& chosen)
{
    EditorFieldValue pattern;
    bool found = false;
    for (EditorFieldValue& v : *values) {
        if (v.fieldNumber != field) continue;
        if (!found) pattern = v, found = true;
        if (!v.sequence) continue;
        const bool keep = chosen.count(v.sequence) != 0;
        // A value already in the wanted state keeps its marks. One that was deleted and is chosen
        // again is revived here with its stored mark intact, so it is not added a second time
        // below.
        if (keep == (v.state != 1)) continue;
        v.state = keep ? 0 : 1;
        v.changed = 1;
    }
    if (!found) return;
    for (const auto& [name, sub] : offered) {
        if (!chosen.count(sub)) continue;
        bool present = false;
        for (const EditorFieldValue& v : *values) present = present || (v.fieldNumber == field && v.sequence == sub);
        if (present) continue;
        EditorFieldValue added = pattern;
        added.sequence = sub;
        added.text = name;
        // The pattern may be deleted or stored itself, so these marks are set afresh; stored must
        // be false for the write to insert a record.
        added.state = 0;
        added.changed = 1;
        added.stored = false;
        values->push_back(added);
    }
    // The added values sit at the end of the list until the sort moves them beside the others of
    // their field.
    SortEditorFieldValues(values);
}
