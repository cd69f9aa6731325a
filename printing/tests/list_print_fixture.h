#pragma once
// A list window of the test's rows and columns in a host window, printed through
// the list bodies, with the output read back from the PDF or RTF file.

#include "framework/entry_row_head.h"
#include "print_fixture.h"

#include "framework/item_list.h"
#include "framework/list_window.h"
#include "core/memory.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_messages.h"
#include "printing/list_print.h"
#include "printing/rtf_writer.h"

#include <QWidget>

#include <map>

class ListPrintFixture : public PrintFixture {
protected:
    void SetUp() override {
        PrintFixture::SetUp();
        ASSERT_TRUE(RegisterListWindowClasses());
        WNDCLASS host;
        host.lpszClassName = "TestListPrintHost";
        host.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); };
        RegisterClass(host);
        top_ = new QWidget;
        top_->resize(640, 480);
        PrintCurrentEntryOnly = 0;
    }
    void TearDown() override {
        if (list) {
            PushItemList();
            LoadListWindowList(list);
            FreeItemList();
            StoreListWindowList(list);
            PopItemList();
        }
        delete top_;
        ResetItemList();
        PrintCurrentEntryOnly = 0;
        PrintFixture::TearDown();
    }

    // Columns by right edge (characters) and heading; rows by name. Each cell's text
    // is the test's (cells[row name][column]).
    void MakeList(const std::vector<std::pair<int, std::string>>& columns, const std::vector<std::string>& rows,
                  int linesPerRow = 1) {
        HWND host = CreateWindowEx(0, "TestListPrintHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 600, 400, HWND(top_), 1);
        ResetItemList();
        for (const std::string& name : rows) {
            // Entry-like data: rows without an id are never printed from entry lists.
            char* data = static_cast<char*>(AllocateMemory(32));
            std::memset(data, 0, 32);
            SetRowEntryId(data, name.c_str());
            AppendItem(name.c_str(), data);
        }
        ListWindowCreation creation;
        creation.columnCount = static_cast<int>(columns.size());
        creation.headerLines = 1;
        creation.initialLines = linesPerRow;
        list = CreateListWindow(host, creation);
        ASSERT_TRUE(list);
        SetListColumnCount(list, static_cast<int>(columns.size()));
        for (std::size_t i = 0; i < columns.size(); ++i)
            DefineListColumn(list, static_cast<int>(i), columns[i].first, 0, columns[i].second.c_str(), 0, nullptr);
        ResetItemList();
    }

    ItemNode* Row(int n) {
        PushItemList();
        LoadListWindowList(list);
        ItemNode* node = GetItemAt(n);
        PopItemList();
        return node;
    }
    void Mark(std::initializer_list<int> rows) {
        for (int n : rows) Row(n)->flags |= kItemMarked;
    }
    void MakeCurrent(int n) { *GetListWindowCurrentItemRef(list) = Row(n); }

    // Column c of a row reads "<name>/<c>"; the totals row "sum/<c>".
    ListPrintParameters Parameters(bool totals = false) {
        ListPrintParameters p{list, {}, totals, {}};
        p.rowText = [](ItemNode* node, int*, std::string* text, int column, int*) {
            *text = (node ? std::string(node->name) : std::string("sum")) + "/" + std::to_string(column);
            return 0;
        };
        return p;
    }

    PrintJobRequest ListJob(int mode, const ListPrintParameters& p) {
        PrintJobRequest r = Report(mode, PrintListRows);
        r.header = PrintListColumnHeadings;
        r.parameters = p;
        if (mode == kPrintToRtfFile) r.rtfPath = &rtfPath;
        return r;
    }

    std::string RtfFile() { return (folder.path() + "/list.rtf").toStdString(); }

    HWND list;
    std::string rtfPath;
    QWidget* top_ = nullptr;
};
