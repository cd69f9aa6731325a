// Writing field value rows back: a replaced table value is one update, and a
// write that does not happen leaves records, rows and the entry as they were.

#include "addressbook/windows/field_value_writer.h"

#include "addressbook/windows/categories_pane.h"
#include "addressbook/windows/field_value_rows.h"
#include "addressbook/list/tests/list_folder_fixture.h"
#include "core/memory.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "framework/framework_seams.h"

namespace {

// Edits an entry's field values as list rows, writes them with WriteFieldValueRows, and compares
// the stored records, the entry's bytes and the window's update count with what they were before.
// SetUp takes the first entry of a search as the subject and LoadRows reads its values into
// `rows`. The item functions work on one current list, so `rows` is pushed in, loaded, changed,
// stored back and popped in that order.
class WriterTest : public list_test::ListFolderTest {
protected:
    void SetUp() override
    {
        ListFolderTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before the folder is used.
        if (HasFatalFailure()) return;
        rights = 0xFFFF;
        GetFrameworkSeams().rightsWord = [](int) { return rights; };
        Search(kCombineNewList);
        ASSERT_GT(window.list.count, 0);
        // GetFirstItem reads the current list, so window.list is made current for a moment.
        // Nothing is stored back because the list is just read.
        PushItemList();
        LoadItemListState(&window.list);
        ItemNode* first = GetFirstItem();
        std::memcpy(id, RowEntryId(first->data).c_str(), 24);
        contact = RowContactNumber(first->data);
        PopItemList();
        // Starts `rows` as an empty list, because LoadRows frees the old content before its first
        // load.
        InitItemListState(&rows);
    }
    void TearDown() override
    {
        FreeSavedItemList(&rows);
        GetFrameworkSeams().rightsWord = nullptr;
        ListFolderTest::TearDown();
    }

    // The stored values of the entry as rows, in key order.
    void LoadRows()
    {
        // Drops the rows of an earlier load, so a pointer taken from RowOfField must not be used
        // after another LoadRows.
        FreeSavedItemList(&rows);
        ASSERT_EQ(Open(kFieldValueFile), 0);
        ASSERT_EQ(Open(kDefinitionFile), 0);
        PushItemList();
        LoadItemListState(&rows);
        AppendEntryFieldValueRows(id, contact, Main());
        // Must come before PopItemList: appending changed the current list, and the pop replaces
        // that with the list saved by the push.
        StoreItemListState(&rows);
        PopItemList();
        CloseDataFile(kDefinitionFile, Main());
        CloseDataFile(kFieldValueFile, Main());
    }
    // Gives the first row of the field, still belonging to `rows`, so changes made through the
    // pointer are what the writer sees; null when the entry has no such row.
    FieldValueRow* RowOfField(uint16_t field)
    {
        for (ItemNode* n = rows.head; n; n = n->next)
            if (static_cast<FieldValueRow*>(n->data)->fieldNumber == field) return static_cast<FieldValueRow*>(n->data);
        return nullptr;
    }
    // The entry's stored records of a field.
    std::vector<FieldValueRecord> Stored(uint16_t field)
    {
        // Scans the whole value file through a context of its own instead of Main(), keeping the
        // records whose id, contact number and field all match. A file that cannot be opened gives
        // an empty result.
        std::vector<FieldValueRecord> found;
        RecordContext context;
        if (OpenDataFile(kFieldValueFile, 0, "", 0, context.Table(), 0) != 0) return found;
        FieldValueRecord record;
        uint32_t length = sizeof record;
        for (int s = StepFirstRecord(kFieldValueFile, &record, &length, context.Table()); s == 0;
             s = StepNextRecord(kFieldValueFile, &record, &length, context.Table())) {
            if (std::strncmp(record.entry.IDentification, id, 24) == 0 && record.entry.Contact_Number == contact &&
                record.fieldNumber == field)
                found.push_back(record);
            // The length is passed by address and may come back as the size of the record read, so
            // it is set to the full buffer again before the next step.
            length = sizeof record;
        }
        CloseDataFile(kFieldValueFile, context.Table());
        return found;
    }
    // Returns the raw stored bytes so that a comparison notices a change in any field of the
    // entry; an entry that is not found gives an empty vector.
    std::vector<uint8_t> EntryBytes()
    {
        for (const EntryRecord& e : list_test::ReadEntryRecords())
            if (std::strncmp(e.key.IDentification, id, 24) == 0 && e.key.Contact_Number == contact)
                return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&e),
                                            reinterpret_cast<const uint8_t*>(&e) + sizeof e);
        return {};
    }
    // Picks a value number that differs from the given one: 2 gives 3, and 3 or anything else
    // gives 2.
    uint16_t OtherRegion(uint16_t sub) { return sub == 2 ? 3 : 2; }

    inline static unsigned rights = 0xFFFF;
    // One byte longer than the 24 copied in SetUp, so the zero at the end remains as terminator.
    char id[25] = {};
    uint16_t contact = 0;
    ItemListState rows{};
};

// Makes the edit by hand: the old number goes to previousSequence, the new one to sequence, and
// the row is marked as replaced and changed. With 2 stored, the single record must end with
// subNumber 3 and valueFlags 2.
TEST_F(WriterTest, ReplacingATableValueUpdatesTheOneRecordAndTheAddressBookRow)
{
    LoadRows();
    FieldValueRow* region = RowOfField(counts.tableField);
    ASSERT_NE(region, nullptr);
    const uint16_t before = region->sequence;
    const uint16_t after = OtherRegion(before);
    region->previousSequence = before;
    region->sequence = after;
    region->tableMark = kTableMarkReplaced;
    region->changed = 1;
    const int updates = window.updates;
    // Starts at -1, which is none of the expected results, so a writer that leaves the count unset
    // is noticed.
    int changes = -1;
    EXPECT_EQ(WriteFieldValueRows(&rows, id, contact, FieldValueWriteOptions{}, &changes), 0);
    EXPECT_EQ(changes, kValueChanged);
    const auto stored = Stored(counts.tableField);
    ASSERT_EQ(stored.size(), 1u) << "an update, not a delete and an insert";
    EXPECT_EQ(stored[0].subNumber, after);
    EXPECT_EQ(stored[0].valueFlags, before) << "the replaced value is kept as the previous one";
    EXPECT_GT(window.updates, updates) << "the entry's Address Book row was rebuilt";
}

TEST_F(WriterTest, ADeferredWriteLeavesTheEntryToItsCaller)
{
    LoadRows();
    FieldValueRow* region = RowOfField(counts.tableField);
    ASSERT_NE(region, nullptr);
    region->previousSequence = region->sequence;
    region->sequence = OtherRegion(region->sequence);
    region->tableMark = kTableMarkReplaced;
    region->changed = 1;
    const std::vector<uint8_t> entryBefore = EntryBytes();
    // Cleared first because the check below compares the whole flag word, and a bit left from
    // earlier work would spoil it.
    EntryBuffer.changeFlags = 0;
    FieldValueWriteOptions options;
    options.defer = true;
    int changes = -1;
    EXPECT_EQ(WriteFieldValueRows(&rows, id, contact, options, &changes), 0);
    EXPECT_EQ(changes, kValueChanged);
    EXPECT_EQ(EntryBytes(), entryBefore) << "the stored entry is the caller's to re-write";
    EXPECT_EQ(FieldValue(EntryBuffer.changeFlags), static_cast<uint32_t>(kValueChanged) | kEntryChangeFlagTouched)
        << "the change kinds wait in the entry buffer";
}

// Regression: a write refused for a missing definition or right still counted as
// a change, re-wrote the entry and moved the row's previous value.
TEST_F(WriterTest, AWriteThatDoesNotHappenChangesNothing)
{
    enum Refusal { kNoDefinition, kNoAddRight, kNoChangeRight, kNoDeleteRight };
    // Each round reloads the rows from the file and restores full rights, so the edits and the
    // refusal of the round before do not carry over.
    for (Refusal refusal : {kNoDefinition, kNoAddRight, kNoChangeRight, kNoDeleteRight}) {
        LoadRows();
        rights = 0xFFFF;
        FieldValueRow* region = RowOfField(counts.tableField);
        ASSERT_NE(region, nullptr);
        // Uses at(0), which throws and fails the test if the stored value has gone, instead of
        // reading past an empty vector.
        const FieldValueRecord storedBefore = Stored(counts.tableField).at(0);
        uint16_t field = counts.tableField;
        FieldValueRow* row = region;
        switch (refusal) {
        case kNoDefinition:
        case kNoAddRight: {
            // A new text value; for the first case of a field no one defined.
            row = AllocateFieldValueRow();
            *row = *RowOfField(counts.textField);
            // Clears the position copied from the stored row, so that the copy stands for a value
            // not yet in the file.
            row->position = 0;
            // Sets `field` together with the row's number, because the record counts below must
            // look at the field the refused row belongs to.
            row->fieldNumber = field = refusal == kNoDefinition ? 999 : counts.textField;
            std::strcpy(row->valueText, "NEW");
            if (refusal == kNoAddRight) {
                // Another field's row so the insert does not meet the stored one.
                ASSERT_EQ(Open(kDefinitionFile), 0);
                // A newly defined field has no stored value, so here the missing add right is the
                // one reason left for refusing the insert. That right is taken away after the
                // definition has been made.
                field = row->fieldNumber = AddFieldDefinition(0x0314, "Extra", 0);
                CloseDataFile(kDefinitionFile, Main());
                rights = 0xFFFF & ~kCategoriesAddRight;
            }
            PushItemList();
            LoadItemListState(&rows);
            AppendItem(id, row);
            StoreItemListState(&rows);
            PopItemList();
            break;
        }
        // Prepares the same replacement of a value as the tests above, but without the table mark,
        // and withdraws the change right.
        case kNoChangeRight:
            region->previousSequence = region->sequence;
            region->sequence = OtherRegion(region->sequence);
            region->changed = 1;
            rights = 0xFFFF & ~kCategoriesChangeRight;
            break;
        case kNoDeleteRight:
            region->tableMark = kTableMarkDelete;
            rights = 0xFFFF & ~kCategoriesDeleteRight;
            break;
        }
        // Taken after the row was prepared and before the write, so a difference found later comes
        // from the writer and not from the setup.
        const FieldValueRow rowBefore = *row;
        const size_t storedCount = Stored(field).size();
        const std::vector<uint8_t> entryBefore = EntryBytes();
        const int updates = window.updates;
        int changes = -1;
        // The return value is left unchecked; a refusal is judged by its effects on the count, the
        // records, the row, the entry and the window.
        WriteFieldValueRows(&rows, id, contact, FieldValueWriteOptions{}, &changes);
        EXPECT_EQ(changes, 0) << "case " << refusal;
        EXPECT_EQ(Stored(field).size(), storedCount) << "case " << refusal;
        // The table field's record is compared in every case, including those that try to add a
        // value to another field.
        const FieldValueRecord storedAfter = Stored(counts.tableField).at(0);
        EXPECT_EQ(storedAfter.subNumber, storedBefore.subNumber) << "case " << refusal;
        EXPECT_EQ(row->previousSequence, rowBefore.previousSequence) << "case " << refusal;
        EXPECT_EQ(row->position, rowBefore.position) << "case " << refusal;
        EXPECT_EQ(EntryBytes(), entryBefore) << "case " << refusal << ": the entry was not touched";
        EXPECT_EQ(window.updates, updates) << "case " << refusal;
    }
}

}  // namespace
