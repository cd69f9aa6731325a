#pragma once
// Writing an entry's field value rows back to file 2, and bringing the rows that
// show them up to date: the pane, and the entry's Address Book row whose columns
// may show user-defined fields.
//
// A write that does not happen (the field's definition is gone, the user lacks
// the right, the record manager refuses) is not done: it sets no change kind,
// touches no entry and leaves the row as it was.

#include <cstdint>

#include "framework/item_list.h"

struct FieldValueRow;

// The previous-value word written after an edit of a date, number or text value.
inline constexpr std::uint16_t kEditedValueMark = 0x8001;
// Entry-type mask of the merge mode: an existing value is updated, nothing else
// is touched.
inline constexpr unsigned kMergeMask = 0x8000;

struct FieldValueWriteOptions {
    unsigned mask = 7;      // entry types whose fields a new entry stores
    bool defer = false;     // the caller re-writes the entry record itself
    bool newEntry = false;  // only inserts, of non-empty values that apply
};

// Writes `rows` (the rows of one table field consecutive) for the entry. The
// change kinds written (0x40 inserted, 0x80 changed, 0x100 deleted) go to
// *changes; the return is the last record status (0 when every write went
// through). After a change, rows left unstored are dropped, the entry's
// Address Book row is rebuilt and, unless deferred, the entry re-written with
// the change kinds; when the Categories pane is open its rows become the
// written ones (and `rows` is left empty).
int WriteFieldValueRows(ItemListState* rows, const char* entryId, std::uint16_t contact,
                        const FieldValueWriteOptions& options, int* changes);

// A call or timed activity under way records a value just stored in its note:
// "field name - value", a date in its long form.
void NoteFieldValueActivity(const FieldValueRow& row, const char* entryId, std::uint16_t contact);

// Rebuilds the Address Book row of the entry from what is stored now: 1 when it
// is listed.
int RefreshEntryRowForFieldValues(const char* entryId, std::uint16_t contact);

// By field number, then sequence: the rows of one field consecutive.
int CompareFieldValueRowsByNumber(const ItemNode* a, const ItemNode* b);
