#pragma once
// Shared by the loader and view tests: a stand-in Address Book (a view whose list
// window holds entry nodes: a 24-character entry id and a 16-bit contact number)
// and a host for the list a loader fills.

#include "core/file_paths.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "framework/entry_row_head.h"
#include "framework/framework_seams.h"
#include "framework/list_loader.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_messages.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

inline LRESULT PlainHostProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(host, message, wParam, lParam);
}

// The data block of an entry node.
inline void* EntryData(const std::string& id, std::uint16_t contact)
{
    char* data = static_cast<char*>(AllocateMemory(32));
    std::memset(data, 0, 32);
    char padded[25];
    std::snprintf(padded, sizeof padded, "%-24s", id.c_str());
    SetRowEntryId(data, padded);
    SetRowContactNumber(data, contact);
    return data;
}

// Gives a view its list window (one column, a one-line header), as a data view's
// creation does; the caller's current list ends empty.
inline HWND CreateViewList(HWND view, ListRowPainter painter = nullptr)
{
    ResetItemList();
    ListWindowCreation creation;
    creation.columnCount = 1;
    creation.headerLines = 1;
    creation.painter = painter;
    HWND list = CreateListWindow(view, creation);
    ResetItemList();
    return list;
}

// The names of the rows of a view's list window, in order.
inline std::vector<std::string> ListNames(HWND view)
{
    std::vector<std::string> names;
    PushItemList();
    LoadListWindowList(GetFirstChildWindow(view));
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        names.push_back(node->name);
    PopItemList();
    return names;
}

// The data of an Address Book row: the entry id (NUL-padded) and contact number.
inline void* BookRow(const char* id, std::uint16_t contact)
{
    char* data = static_cast<char*>(AllocateMemory(32));
    std::memset(data, 0, 32);
    SetRowEntryId(data, id);
    SetRowContactNumber(data, contact);
    return data;
}

// The stand-in Address Book of the window tests, a window of the class `hostClass`
// in the right of `top`: its list holds ACME, ACME's contact 1 and OTHER, and it
// is the view of the current entry and of the main list.
inline HWND MakeStandInBook(QWidget* top, const char* hostClass)
{
    HWND book = CreateWindowEx(0, hostClass, "", WS_CHILD | WS_VISIBLE, 320, 0, 300, 200, HWND(top), 1);
    ResetItemList();
    AppendItem("Acme", BookRow("ACME", 0));
    AppendItem("Acme contact", BookRow("ACME", 1));
    AppendItem("Other", BookRow("OTHER", 0));
    ListWindowCreation creation;
    creation.columnCount = 1;
    CreateListWindow(book, creation);
    ResetItemList();
    SetCurrentEntryView(book);
    SetMainListView(book);
    return book;
}

// Makes the book's row `index` current (none past its last row).
inline void SelectStandInBookRow(HWND book, int index)
{
    PushItemList();
    ItemNode** current = BindListWindowList(GetFirstChildWindow(book));
    *current = GetItemAt(index);
    PopItemList();
}

class LoaderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramFolder(CRV_PROGRAM_DIR);
        ASSERT_EQ(OpenTextStore(), 0);
        ASSERT_TRUE(RegisterListWindowClasses());
        WNDCLASS host;
        host.lpszClassName = "TestLoaderHost";
        host.lpfnWndProc = &PlainHostProc;
        RegisterClass(host);
        ResetFrameworkSeams();
        ClearWindowTable();
        ResetItemList();
        top_ = new QWidget;
        top_->resize(640, 480);
        top_->show();
    }
    void TearDown() override
    {
        delete top_;
        ResetItemList();
        ResetFrameworkSeams();
        ClearWindowTable();
        CloseTextStore();
        SetProgramFolder(nullptr);
    }

    // A host window with a list window of the given rows (names; entry data when ids
    // are given), the first row current.
    HWND MakeListHost(const std::vector<std::string>& names, bool entries, int x = 0)
    {
        HWND host = CreateWindowEx(0, "TestLoaderHost", "", WS_CHILD | WS_VISIBLE, x, 0, 300, 300, HWND(top_), 1);
        ResetItemList();
        std::uint16_t contact = 0;
        for (const std::string& name : names)
            AppendItem(name.c_str(), entries ? EntryData(name, contact++) : nullptr);
        SetItemListSorted(1);
        ListWindowCreation creation;
        creation.columnCount = 1;
        creation.headerLines = 1;
        creation.controlId = 5;
        HWND list = CreateListWindow(host, creation);
        ResetItemList();
        return host;
    }

    // The stand-in Address Book: the view of the current entry and of the main list.
    HWND MakeAddressBook(const std::vector<std::string>& ids)
    {
        HWND view = MakeListHost(ids, true, 320);
        SetCurrentEntryView(view);
        SetMainListView(view);
        return view;
    }

    static HWND ListOf(HWND view) { return GetFirstChildWindow(view); }
    static ItemNode* Current(HWND view) { return *GetListWindowCurrentItemRef(ListOf(view)); }
    static std::vector<std::string> Names(HWND view) { return ListNames(view); }
    static void MoveCurrent(HWND view, int position)
    {
        PushItemList();
        ItemNode** current = BindListWindowList(ListOf(view));
        *current = GetItemAt(position);
        PopItemList();
    }

    QWidget* top_ = nullptr;
};

// Lists the rows "<entry id> row NN" for the followed entry, one per batch, in
// descending order so that the final sort shows.
class CountingLoader : public ListLoader {
public:
    explicit CountingLoader(int rowsPerEntry) : ListLoader(key_, &contact_), rowsPerEntry_(rowsPerEntry) {}

    int prepared = 0, opened = 0, closed = 0, titles = 0, restarts = 0;
    std::string alreadyListed;  // a row with this name is never handed over
    std::string listedFor;

protected:
    void Prepare() override { ++prepared; }
    int OpenFiles() override
    {
        ++opened;
        return 0;
    }
    void CloseFiles() override { ++closed; }
    // Restarts only for another entry than the one listed, or when forced.
    int BeginEntry(HWND list, HWND source, int flags) override
    {
        const ItemNode* entry = *GetListWindowCurrentItemRef(GetViewListWindow(source));
        const std::string id = entry ? RowEntryId(entry->data).c_str() : "";
        if (flags == kLoaderForceRestart || id != listedFor) {
            ListLoader::BeginEntry(list, source, flags);
            firstBatch_ = 1;
            ++restarts;
            listedFor = id;
            next_ = rowsPerEntry_;
            status_ = kLoaderReading;
        }
        return 1;
    }
    void ReadBatch(HWND, int) override
    {
        if (next_ > 0) {
            char name[64];
            std::snprintf(name, sizeof name, "%.6s row %02d", key_, next_);
            AppendItem(name, nullptr);
            --next_;
        }
        if (next_ == 0)
            status_ = 1;
    }
    void UpdateTitle(HWND) override { ++titles; }
    int IsAlreadyListed(ItemNode* node) override { return alreadyListed == node->name; }

private:
    char key_[kEntryIdLength + 1] = {};
    std::uint16_t contact_ = 0;
    int rowsPerEntry_;
    int next_ = 0;
};
