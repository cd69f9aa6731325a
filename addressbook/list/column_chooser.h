#pragma once
// The columns of one column set-up while the column field chooser edits them:
// twelve columns, each an ordered list of fields with the label or separator put
// before each field inside a combined column, the column's heading and its width
// in characters. A column of one field becomes a plain column of the set-up, a
// column of two or more a combined column followed by its fields; empty columns
// are left out.

#include <array>
#include <string>
#include <vector>

#include "addressbook/list/column_setup.h"

// Kinds of a chooser field.
inline constexpr int kChooserEntryField = 1;
inline constexpr int kChooserTableField = 2;  // also the entry's type (333)
inline constexpr int kChooserTextField = 3;
inline constexpr int kChooserAmountField = 4;
inline constexpr int kChooserDateField = 5;

inline constexpr int kChooserColumns = 12;
inline constexpr int kChooserFieldsPerColumn = 20;
inline constexpr size_t kChooserLabelLength = 39;
// A new column's width in characters.
inline constexpr int kChooserDefaultWidth = 15;

// Texts of the chooser.
inline constexpr int kTextColumnNumber = 2321;        // "Column %d"
inline constexpr int kMessageColumnFull = 33722;      // a 21st field in a column

struct ChooserField {
    int kind = kChooserEntryField;
    int number = 0;
    std::string label;  // at most 39 characters
    std::string name;
    ColumnFieldDescriptor descriptor{};
};

struct ChooserColumn {
    std::vector<ChooserField> fields;
    std::string heading;
    int width = kChooserDefaultWidth;
};

// The field's default label: the name of its label text (or its own name for a
// user-defined field) followed by ": ".
std::string DefaultFieldLabel(const ChooserField& field);
// An entry field (ids 299 to 333 that have a descriptor); false for the others.
bool MakeEntryChooserField(int fieldId, ChooserField* out);
// A user-defined field from its definition's number, name and type word.
ChooserField MakeUserChooserField(int fieldNumber, const std::string& name, int16_t typeWord);
// The fields the field list offers the current user, in its order: the entry
// fields, then, with both rights to user-defined fields, the definitions the
// user may see that are not hidden.
std::vector<ChooserField> OfferedChooserFields();
// Whether a label holds more than punctuation and blanks.
bool IsSignificantLabel(const std::string& label);

class ColumnChooserModel {
 public:
    std::array<ChooserColumn, kChooserColumns> columns;
    int current = 0;  // the column shown, 0 to 11

    // A new set-up: the name field (324) in column 1, headed by its label.
    void StartNew();
    // The columns of a stored set-up.
    void Load(const ColumnSetupBody& body);
    // The set-up's body; lines per row as the preview counts them.
    ColumnSetupBody ToBody() const;

    // Inserts a field into the current column after place `after` (-1: at the
    // top) with its default label; heads an empty column with that label. The
    // new field's place, or -1 when the column holds 20 fields.
    int Add(const ChooserField& field, int after);
    // Removes the field at that place of the current column; the place to select
    // afterwards (-1 when the column is empty).
    int Remove(int place);
    // Swaps the current column with its left (-1) or right (+1) neighbour, which
    // becomes the current column; false at the ends.
    bool Move(int direction);
    void SetLabel(int place, const std::string& label);

    // The preview's lines of a column: the labels and field names as a row shows
    // them.
    std::vector<std::string> PreviewLines(int column) const;
    // The lines a row needs (its tallest column); 0 lets OK be refused.
    int RowLines() const;
};
