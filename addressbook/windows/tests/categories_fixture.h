#pragma once
// A folder with four user-defined fields (a table, a date, a number and a text)
// and the values of two entries; a stand-in Address Book whose list holds those
// entries; and a following view with the Categories pane and its loader.

#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/windows/categories_pane.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/record_calls.h"
#include "framework/entry_row_head.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "data/tests/records_fixture.h"
#include "framework/base_view.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_messages.h"

namespace categories_test {

// The first line of the busy window that counts what a run found or deleted.
inline constexpr int kTextSearchingBusy = 396;

// The default handling is enough, as the book only has to be the parent of a list window.
inline LRESULT BookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

// A following view holding the pane, as the Categories view does.
class PaneView : public CBaseFollowingView {
public:
    explicit PaneView(QWidget* parent)
    {
        setParent(parent);
        resize(300, 400);
        // The pane is created as a child of this view's window, so the view's handle has to be
        // available by now.
        pane = CreateFieldValuesPane(GetSafeHwnd());
        SetWindowTableSlot(kKindUserFields, GetSafeHwnd());
        SetLoader(std::make_unique<EntryCategoriesLoader>());
    }
    // Empties the slot, so the table does not keep the handle of a destroyed view.
    ~PaneView() override { SetWindowTableSlot(kKindUserFields, HWND()); }
    // The cast holds because the constructor installs exactly this type of loader.
    EntryCategoriesLoader* Loader() { return static_cast<EntryCategoriesLoader*>(GetLoader()); }
    HWND pane;
};

// One row as the pane shows it: "name=value".
inline std::string RowText(const ItemNode* node)
{
    // Only for rows of the pane: the book's nodes carry a plain block with an entry id, not a
    // FieldValueRow.
    const auto* row = static_cast<const FieldValueRow*>(node->data);
    char value[120];
    // A number is shown with two decimals, so 12.5 in the field Amount gives "Amount=12.50".
    FieldValueRowText(*row, value, sizeof value);
    return std::string(row->fieldName) + "=" + value;
}

// Lists the rows of any stored list without disturbing the current one. Nothing is changed, so
// nothing is stored back before Pop.
inline std::vector<std::string> Rows(ItemListState* list)
{
    std::vector<std::string> rows;
    PushItemList();
    LoadItemListState(list);
    for (ItemNode* n = GetFirstItem(); n; n = n->next) rows.push_back(RowText(n));
    PopItemList();
    return rows;
}

class CategoriesTest : public records_test::RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        if (HasFatalFailure()) return;
        CloseTextStore();
        // The strings are written while the text store is closed, and opening it afterwards makes
        // them available to GetText.
        WriteProgramStrings([](ResourceModuleWriter& strings) {
            strings.AddString(kTextNoEntryTitle, "No entry");
            strings.AddString(kTextEntryValuesTitle, "Values of %s");
            strings.AddString(kTextSearchingBusy, "Searching.");
        });
        ASSERT_EQ(OpenTextStore(), 0);
        ASSERT_TRUE(RegisterListWindowClasses());
        WNDCLASS book;
        book.lpszClassName = "TestCategoriesBook";
        book.lpfnWndProc = &BookProc;
        RegisterClass(book);
        ClearWindowTable();
        ResetItemList();
        // Answers every rights question with all 16 bits set, so no right is missing unless a test
        // takes it away through the reserved field's source.
        GetFrameworkSeams().rightsWord = [](int) { return 0xFFFFu; };
        ASSERT_EQ(Open(kDefinitionFile), 0);
        ASSERT_EQ(Open(kFieldValueFile), 0);
        region = AddFieldDefinition(0x001D, "Region", 0);
        birthday = AddFieldDefinition(0x0100, "Birthday", 0);
        amount = AddFieldDefinition(0x0202, "Amount", 0);
        code = AddFieldDefinition(0x0314, "Code", 0);
        // A field number of 0 means that the definition was not added.
        ASSERT_TRUE(region && birthday && amount && code);
        north = AddTableValueRecord(region, "North");
        east = AddTableValueRecord(region, "East");
        south = AddTableValueRecord(region, "South");
        // The values go in as South, North, East, which is neither the alphabetical order nor the
        // order of their numbers. A sorted pane therefore proves that the rows were sorted.
        for (uint16_t sub : {south, north, east}) InsertTable("ENTRY1", region, sub);
        InsertNumber("ENTRY1", amount, 12.5);
        InsertText("ENTRY1", code, "Zed");
        InsertText("ENTRY2", code, "Abc");
        CloseDataFile(kFieldValueFile, Main());
        CloseDataFile(kDefinitionFile, Main());
    }
    void TearDown() override
    {
        // The view is a child widget of top_, and deleting top_ would delete it as well. Releasing
        // it first keeps it from being destroyed twice.
        view_.reset();
        delete top_;
        ClearWindowTable();
        ResetItemList();
        GetFrameworkSeams().rightsWord = nullptr;
        RecordsTest::TearDown();
    }

    FieldValueRecord Value(const char* entry, uint16_t field, int type)
    {
        FieldValueRecord value;
        InitFieldValueRecord(type, &value);
        std::snprintf(value.entry.IDentification, sizeof value.entry.IDentification, "%s", entry);
        value.fieldNumber = field;
        return value;
    }
    // The field value file must already be open in the main context.
    void Insert(FieldValueRecord& value)
    {
        uint32_t length = kFieldValueRecordSize;
        char key[256] = {};
        ASSERT_EQ(InsertRecord(kFieldValueFile, &value, &length, key, 0, Main()), 0);
    }
    void InsertTable(const char* entry, uint16_t field, uint16_t sub)
    {
        FieldValueRecord value = Value(entry, field, kNoFieldValue);
        // A table value carries no content of its own, only the number of the value record that
        // holds its text.
        value.subNumber = sub;
        Insert(value);
    }
    void InsertDate(const char* entry, uint16_t field, CalendarDate date)
    {
        FieldValueRecord value = Value(entry, field, kDateFieldValue);
        value.dateMemory = date;
        Insert(value);
    }
    void InsertNumber(const char* entry, uint16_t field, double number)
    {
        FieldValueRecord value = Value(entry, field, kNumberFieldValue);
        value.numberValue = number;
        Insert(value);
    }
    void InsertText(const char* entry, uint16_t field, const char* text)
    {
        FieldValueRecord value = Value(entry, field, kTextFieldValue);
        std::snprintf(value.textValue, sizeof value.textValue, "%s", text);
        Insert(value);
    }

    // The stand-in Address Book: ENTRY1 and ENTRY2, the first current.
    HWND MakeBook()
    {
        top_ = new QWidget;
        top_->resize(700, 400);
        book_ = CreateWindowEx(0, "TestCategoriesBook", "", WS_CHILD | WS_VISIBLE, 320, 0, 300, 200, HWND(top_), 1);
        ResetItemList();
        for (const char* id : {"ENTRY1", "ENTRY2"}) {
            char* data = static_cast<char*>(AllocateMemory(32));
            std::memset(data, 0, 32);
            SetRowEntryId(data, id);
            AppendItem(id, data);
        }
        ListWindowCreation creation;
        creation.columnCount = 1;
        // ENTRY1 becomes the current row, so a first load lists its values without a call to
        // SelectEntry.
        creation.firstCurrent = GetFirstItem();
        // The new list window takes its rows from the current item list, which is why that list is
        // filled before and reset after.
        CreateListWindow(book_, creation);
        ResetItemList();
        SetCurrentEntryView(book_);
        SetMainListView(book_);
        return book_;
    }
    // Makes the book's row `index` current (-1: none).
    void SelectEntry(int index)
    {
        PushItemList();
        // Binding makes the book's list the current one and returns the address of its current-row
        // pointer. GetItemAt then counts in that list: 0 is ENTRY1 and 1 is ENTRY2.
        ItemNode** current = BindListWindowList(GetFirstChildWindow(book_));
        *current = index < 0 ? nullptr : GetItemAt(index);
        PopItemList();
    }
    PaneView& MakeView()
    {
        if (!book_) MakeBook();
        view_ = std::make_unique<PaneView>(top_);
        return *view_;
    }
    // Steps the loader until it has listed the whole entry.
    void LoadAll(PaneView& view, int flags = 0)
    {
        SendMessage(view.GetSafeHwnd(), WM_LOADER_STEP, static_cast<WPARAM>(HandleToParam(book_)), flags);
        // No message loop runs the loader here, so the batches are called directly. The limit of
        // 50 turns a loader that never finishes into a failed check and not a hang.
        for (int i = 0; i < 50 && view.Loader()->GetStatus() == kLoaderReading; ++i)
            view.Loader()->LoadBatch(view.pane, 0);
    }
    std::vector<std::string> Shown(PaneView& view) { return Rows(&GetListWindowData(view.pane)->list); }
    // Rows that the view filter holds back wait in the window's second list.
    std::vector<std::string> Hidden(PaneView& view) { return Rows(&GetListWindowData(view.pane)->secondList); }
    std::string Title(PaneView& view) { return GetWindowText(view.GetSafeHwnd()); }

    uint16_t region = 0, birthday = 0, amount = 0, code = 0;
    uint16_t north = 0, east = 0, south = 0;
    QWidget* top_ = nullptr;
    HWND book_;
    std::unique_ptr<PaneView> view_;
};

}  // namespace categories_test
