#pragma once
// A clean Address Book list state, an empty current item list with the row
// callbacks, and an empty EntryBuffer; helpers that fill the buffer and add rows.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "addressbook/list/entry_rows.h"
#include "addressbook/list/list_state.h"
#include "data/entry_record.h"
#include "data/record_heads.h"

namespace list_test {

class RowTest : public ::testing::Test {
 protected:
    void SetUp() override
    {
        ResetItemList();
        ClearListStateColumns(CurrentListState);
        CurrentListState->columnCount = 0;
        ASSERT_EQ(ResetListState(0), 1);
        // Each test sets the columns it needs.
        ClearListStateColumns(CurrentListState);
        CurrentListState->columnCount = 0;
        CurrentListState->allFieldFlags = CurrentListState->firstLineFlags = 0;
        UseEntryRowCallbacks();
        ParentDataEnabled = 0;
        std::memset(&EntryBuffer, 0, sizeof EntryBuffer);
    }
    void TearDown() override
    {
        FreeItemList();
        ResetItemList();
        ClearListStateColumns(CurrentListState);
        CurrentListState->columnCount = 0;
        ResetListState(0);
        ParentDataEnabled = 1;
    }

    // One entry in EntryBuffer.
    static void SetEntry(const char* kind, const char* id, uint16_t contact, const char* last,
                         const char* first = "", const char* company = "")
    {
        std::memset(&EntryBuffer, 0, sizeof EntryBuffer);
        std::memcpy(EntryBuffer.RecType, kind, std::min<size_t>(2, std::strlen(kind)));
        EntryBuffer.key = MakeEntryKey(id, contact);
        CopyTextField(EntryBuffer.Last_Name, sizeof EntryBuffer.Last_Name, last);
        CopyTextField(EntryBuffer.First_Name, sizeof EntryBuffer.First_Name, first);
        CopyTextField(EntryBuffer.Company, sizeof EntryBuffer.Company, company);
        EntryBuffer.nameKind[0] = kind[0] == '1' ? 'C' : 'I';
    }

    // Builds the buffered entry's row and appends it to the current list.
    static ItemNode* AddRow(int mode = kRowFull)
    {
        char name[325] = {};
        void* data = MakeEntryListNode(name, 0, mode, nullptr);
        if (!data) return nullptr;
        return AppendItem(name, data);
    }

    // One plain column at `index`; columnCount and the flags follow.
    static void SetColumn(int index, int offset, uint32_t source, uint32_t flags, uint32_t length)
    {
        ColumnDefinition& c = CurrentListState->columns[index];
        std::memset(&c, 0, sizeof c);
        c.field = offset ? EntryFieldAddress(offset) : nullptr;
        c.width = 10;
        c.source = source;
        c.flags = flags;
        c.length = length;
        if (index >= CurrentListState->columnCount) CurrentListState->columnCount = index + 1;
        CurrentListState->allFieldFlags = 0;
        CurrentListState->firstLineFlags = 0;
        for (int i = 0; i < CurrentListState->columnCount; ++i) {
            CurrentListState->allFieldFlags |= CurrentListState->columns[i].flags;
            CurrentListState->firstLineFlags |= CurrentListState->columns[i].flags;
        }
    }

    static std::string Text(const ItemNode* row, int column)
    {
        const uint8_t* end;
        const uint8_t* value = FindColumnValue(row->data, column, &end);
        char text[256];
        ValueText(value, end, text, CurrentListState->columns[column], nullptr);
        return text;
    }
};

}  // namespace list_test
