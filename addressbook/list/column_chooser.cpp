/*
 * Turns stored column set-ups into an editable model and back. Fields reach the model from the
 * fixed entry ids, from the user's field definitions or from stored descriptors, and carry their
 * ColumnFieldDescriptor along, so ToBody can write them out without looking anything up again.
 * Load or StartNew resets the model first; Add, Remove, Move and SetLabel then work on
 * columns[current], and ToBody produces the body to store. The default label ends in ": ", which
 * Add relies on when it makes a heading from it.
 */
#include "addressbook/list/column_chooser.h"

#include <algorithm>
#include <cstring>

#include "addressbook/list/entry_rows.h"
#include "addressbook/list/open_files.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "framework/framework_seams.h"

namespace {

constexpr int kNameField = 324;
// The entry fields in the order the field list offers them.
constexpr int kOfferedEntryFields[] = {299, 300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313,
                                       314, 315, 316, 317, 318, 319, 320, 321, 322, 323, 324, 325, 332, 328};
// Fields labelled by a text other than their name.
constexpr struct {
    // Both members are text numbers, because an entry field's id is also the number of its name's
    // text. Field 301 is named by text 301 but labelled by text 340.
    int field, label;
} kLabelTexts[] = {{301, 340}, {311, 341}, {312, 342}, {315, 343}, {317, 344}, {319, 345}, {321, 346}, {322, 347}};
// Definitions from this number on are the program's own.
constexpr int kFirstBuiltInDefinition = 60000;
// A bit of a definition's appliesTo word; OfferedChooserFields leaves out definitions that have it
// set.
constexpr uint16_t kHiddenDefinition = 0x8000;

// The high byte of the type word decides and the low byte is ignored: 0x0100 gives a date, 0x0205
// an amount. The mask undoes the sign extension of the shift, so a negative word ends up in the
// text case.
int ChooserKindForType(int16_t typeWord)
{
    switch ((typeWord >> 8) & 0xFF) {
    case 0: return kChooserTableField;
    case 1: return kChooserDateField;
    case 2: return kChooserAmountField;
    default: return kChooserTextField;
    }
}

// A field of a stored descriptor; false for a descriptor that names none.
bool FieldFromDescriptor(const ColumnDescriptor& d, ChooserField* out)
{
    // The default kind is kChooserEntryField, so the entry-field branch below sets none.
    ChooserField field;
    if ((d.head.source & kSourceMask) == kSourceUserField) {
        field.number = d.head.fieldNumber;
        if (field.number == kEntryTypeFieldNumber) {
            field.kind = kChooserTableField;
            // The entry's type takes its name from the text store, not from a definition.
            field.name = GetText(kEntryTypeFieldNumber);
        } else {
            field.kind = ChooserKindForType(d.head.fieldType);
            char name[kDefinitionNameLength + 1] = {};
            // If the definition cannot be read, the name stays empty but the field is kept, so its
            // column survives a later ToBody.
            if (ReadDefinitionName(static_cast<uint16_t>(field.number), 0, name) == 0) field.name = name;
        }
    } else {
        field.number = FieldIdForDescriptor(d.head);
        // An unknown offset or a nested combined descriptor without an offset ends here, and Load
        // drops that field.
        if (field.number == 0) return false;
        field.name = GetText(field.number);
    }
    field.descriptor = d.head;
    // For a field inside a combined column the stored heading is its label. For a plain column it
    // is the column's heading, and Load replaces the label afterwards.
    field.label = d.heading.substr(0, kChooserLabelLength);
    *out = std::move(field);
    return true;
}

}  // namespace

bool IsSignificantLabel(const std::string& label) { return HasSignificantText(label.c_str()) != 0; }

std::string DefaultFieldLabel(const ChooserField& field)
{
    // The entry's type has the table kind, so it is labelled by its own name as a user-defined
    // field is.
    if (field.kind != kChooserEntryField) return field.name + ": ";
    int text = field.number;
    for (const auto& entry : kLabelTexts)
        if (entry.field == field.number) text = entry.label;
    return std::string(GetText(text)) + ": ";
}

bool MakeEntryChooserField(int fieldId, ChooserField* out)
{
    ChooserField field;
    if (fieldId == kEntryTypeFieldNumber) {
        field.kind = kChooserTableField;
        // The entry's type is stored as a user field under its own number, because the entry-field
        // table has no row for it.
        field.descriptor = DescriptorForUserField(fieldId, 0);
    } else if (!DescriptorForFieldId(fieldId, &field.descriptor)) {
        return false;
    }
    field.number = fieldId;
    field.name = GetText(fieldId);
    // Number, kind and name have to be set by now, since DefaultFieldLabel reads them.
    field.label = DefaultFieldLabel(field).substr(0, kChooserLabelLength);
    *out = std::move(field);
    return true;
}

ChooserField MakeUserChooserField(int fieldNumber, const std::string& name, int16_t typeWord)
{
    ChooserField field;
    field.kind = ChooserKindForType(typeWord);
    field.number = fieldNumber;
    field.name = name;
    field.descriptor = DescriptorForUserField(fieldNumber, typeWord);
    field.label = DefaultFieldLabel(field).substr(0, kChooserLabelLength);
    return field;
}

std::vector<ChooserField> OfferedChooserFields()
{
    std::vector<ChooserField> fields;
    for (int id : kOfferedEntryFields) {
        ChooserField field;
        if (MakeEntryChooserField(id, &field)) fields.push_back(std::move(field));
    }
    ChooserField type;
    if (MakeEntryChooserField(kEntryTypeFieldNumber, &type)) fields.push_back(std::move(type));
    // Bit 0 is needed in both rights words; without it the list ends after the entry fields and
    // the type.
    if (!(UserRightsWord(2) & 1) || !(UserRightsWord(3) & 1)) return fields;
    OpenFiles files{kDefinitionFile};
    if (!files.ok) return fields;
    uint8_t key[kDefinitionKeySize] = {};
    const uint16_t first[3] = {kFieldDefinition, 0, 0};
    // Kind followed by zeros is the lowest key of the field definitions, so the greater-or-equal
    // read starts at the first one.
    std::memcpy(key, first, sizeof first);
    DefinitionRecord definition{};
    uint32_t length = sizeof definition;
    int status = GetRecord(rm::kGetGreaterOrEqual, kDefinitionFile, &definition, &length, key, 0, kNoLock,
                           MainFileTable());
    // The walk stops at the first built-in number instead of skipping it, which relies on the
    // definitions arriving in number order.
    while (status == 0 && definition.kind == kFieldDefinition && definition.fieldNumber < kFirstBuiltInDefinition) {
        if (!(definition.appliesTo & kHiddenDefinition) && CanSeeDefinition(definition.fieldNumber))
            fields.push_back(MakeUserChooserField(definition.fieldNumber, FieldText(definition.name),
                                                  static_cast<int16_t>(definition.valueFormat)));
        // GetRecord takes the length by address, so it is set back to the full buffer size before
        // the next read.
        length = sizeof definition;
        status = GetRecord(rm::kGetNext, kDefinitionFile, &definition, &length, key, 0, kNoLock, MainFileTable());
    }
    return fields;
}

void ColumnChooserModel::StartNew()
{
    *this = ColumnChooserModel{};
    ChooserField name;
    if (!MakeEntryChooserField(kNameField, &name)) return;
    // The model was just reset, so current is 0 and the column is empty; Add therefore sets the
    // heading too.
    Add(name, -1);
}

void ColumnChooserModel::Load(const ColumnSetupBody& body)
{
    *this = ColumnChooserModel{};
    // User-defined fields are named from their definitions.
    OpenFiles files{kDefinitionFile};
    // Stored columns past the twelfth are not taken into the model.
    const size_t count = std::min<size_t>(body.columns.size(), kChooserColumns);
    for (size_t i = 0; i < count; ++i) {
        const SetupColumn& stored = body.columns[i];
        ChooserColumn& column = columns[i];
        column.heading = stored.column.heading;
        // The stored width is a double; the fraction is cut off, so 15.7 becomes 15.
        column.width = static_cast<int>(stored.column.head.width);
        ChooserField field;
        if ((stored.column.head.source & kSourceMask) == kSourceCombined) {
            for (const ColumnDescriptor& sub : stored.subFields)
                if (FieldFromDescriptor(sub, &field)) column.fields.push_back(field);
        } else if (FieldFromDescriptor(stored.column, &field)) {
            // A plain column keeps the heading; its field gets its default label.
            field.label = DefaultFieldLabel(field).substr(0, kChooserLabelLength);
            column.fields.push_back(field);
        }
    }
}

ColumnSetupBody ColumnChooserModel::ToBody() const
{
    ColumnSetupBody body;
    // RowLines gives 0 for a model without fields; a stored row has at least one line.
    body.linesPerRow = std::max(RowLines(), 1);
    for (const ChooserColumn& column : columns) {
        // Skipping closes the gaps: fields in columns 1 and 3 come out as columns 1 and 2 of the
        // body.
        if (column.fields.empty()) continue;
        SetupColumn setup;
        setup.column.heading = column.heading;
        if (column.fields.size() == 1) {
            // A single field's label is not stored, as the column's heading takes its place.
            setup.column.head = column.fields[0].descriptor;
            setup.column.head.width = column.width;
        } else {
            ColumnFieldDescriptor& head = setup.column.head;
            head = ColumnFieldDescriptor{};
            head.writtenHere = 1;
            head.width = column.width;
            head.source = kSourceCombined;
            // ParseColumnSetupBody reads this as the number of descriptors that follow, so it must
            // equal the size of subFields. Add's limit of 20 keeps it within a byte.
            head.length = static_cast<uint8_t>(column.fields.size());
            for (const ChooserField& field : column.fields) {
                ColumnDescriptor sub;
                sub.head = field.descriptor;
                sub.head.width = column.width;
                sub.heading = field.label;
                setup.subFields.push_back(std::move(sub));
            }
        }
        body.columns.push_back(std::move(setup));
    }
    return body;
}

int ColumnChooserModel::Add(const ChooserField& field, int after)
{
    ChooserColumn& column = columns[current];
    if (column.fields.size() >= kChooserFieldsPerColumn) return -1;
    ChooserField added = field;
    added.label = DefaultFieldLabel(field).substr(0, kChooserLabelLength);
    // Clamping accepts any `after`: -1 gives place 0, and 5 in a column of three fields gives
    // place 3.
    const int place = std::clamp(after + 1, 0, static_cast<int>(column.fields.size()));
    // Must be read before the insertion, which makes the column non-empty.
    const bool wasEmpty = column.fields.empty();
    column.fields.insert(column.fields.begin() + place, added);
    if (wasEmpty) {
        std::string heading = added.label;
        // Takes off the ": " of the default label, so "City: " heads the column "City".
        if (heading.size() >= 2) heading.resize(heading.size() - 2);
        column.heading = heading;
    }
    return place;
}

int ColumnChooserModel::Remove(int place)
{
    ChooserColumn& column = columns[current];
    if (place < 0 || place >= static_cast<int>(column.fields.size())) return -1;
    column.fields.erase(column.fields.begin() + place);
    // Heading and width stay behind when the last field goes; ToBody skips the column, and the
    // next Add gives it a new heading.
    if (column.fields.empty()) return -1;
    // Selects the field above the removed one: removing place 2 gives 1, removing place 0 gives 0,
    // now the next field.
    return place > 0 ? place - 1 : 0;
}

bool ColumnChooserModel::Move(int direction)
{
    const int other = current + direction;
    if (direction == 0 || other < 0 || other >= kChooserColumns) return false;
    // Heading and width travel with the fields, as whole columns are swapped.
    std::swap(columns[current], columns[other]);
    current = other;
    return true;
}

void ColumnChooserModel::SetLabel(int place, const std::string& label)
{
    ChooserColumn& column = columns[current];
    if (place >= 0 && place < static_cast<int>(column.fields.size()))
        column.fields[place].label = label.substr(0, kChooserLabelLength);
}

// The index is not checked here; it must be 0 to 11.
std::vector<std::string> ColumnChooserModel::PreviewLines(int index) const
{
    std::vector<CombinedPart> parts;
    for (const ChooserField& field : columns[index].fields) parts.push_back({field.label, field.name});
    return LayOutCombinedParts(parts);
}

int ColumnChooserModel::RowLines() const
{
    int tallest = 0;
    for (const ChooserColumn& column : columns) {
        int lines = 0;
        // A label of mere punctuation keeps its field on the line before, while an empty or
        // significant label starts a line. Labels "Name: ", ", " and "City: " therefore count two
        // lines.
        for (const ChooserField& field : column.fields)
            if (field.label.empty() || IsSignificantLabel(field.label)) ++lines;
        // A column whose labels are all bare separators still fills one line.
        if (lines == 0 && !column.fields.empty() && !column.fields[0].label.empty()) lines = 1;
        tallest = std::max(tallest, lines);
    }
    return tallest;
}
