// Printing the Contacts pane's list of the current entry, with the Address Book's
// own columns set up differently, before and after the main list's current row
// moves on.

#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addressbook/list/entry_rows.h"
#include "addressbook/list/list_state.h"
#include "addressbook/entry/tests/entry_operations_fixture.h"
#include "addressbook/windows/contacts_pane.h"
#include "addressbook/windows/tests/combined_book_column.h"
#include "core/memory.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/window_classes.h"
#include "printing/list_print.h"
#include "printing/list_report.h"
#include "printing/print_job.h"
#include "printing/printer_device.h"

namespace {

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

class PaneListPrintTest : public list_test::EntryOperationsTest {
 protected:
    void SetUp() override
    {
        EntryOperationsTest::SetUp();
        if (HasFatalFailure()) return;
        CopyTextField(CurrentUserId, sizeof CurrentUserId, "MASTER");
        AddEntry("PRN-A", 0, '1', "Zenith");
        AddEntry("PRN-A", 1, '3', "Young");
        AddEntry("PRN-B", 0, '1', "Orchard");
        for (auto& s : UserRecordBuffer.user.printers) {
            std::snprintf(s.fontFace, sizeof s.fontFace, "Arial");
            s.fontPoints = 10;
            s.paperSize = 1;
            s.topMargin = s.bottomMargin = s.leftMargin = s.rightMargin = 50;
        }
        ASSERT_TRUE(output_.isValid());
        pdf_ = (output_.path() + "/out.pdf").toStdString();
        SetPrinterOutputFile(pdf_);
        ASSERT_TRUE(RegisterListWindowClasses());
        WNDCLASS plain;
        plain.lpszClassName = "TestPanePrintHost";
        plain.lpfnWndProc = &PlainProc;
        RegisterClass(plain);
        ClearWindowTable();
        ASSERT_EQ(ResetListState(0), 1);
    }
    void TearDown() override
    {
        PrintCurrentEntryOnly = 0;
        SetPrinterOutputFile("");
        FreePrintJob();
        delete top_;
        ClearWindowTable();
        ResetItemList();
        EntryOperationsTest::TearDown();
    }

    // The main list of the two companies (the first current) and the pane.
    HWND MakeWindows()
    {
        top_ = new QWidget;
        top_->resize(700, 300);
        book_ = CreateWindowEx(0, "TestPanePrintHost", "", WS_CHILD | WS_VISIBLE, 320, 0, 300, 200, HWND(top_), 1);
        PushItemList();
        ResetItemList();
        for (const char* id : {"PRN-A", "PRN-B"}) {
            char* data = static_cast<char*>(AllocateMemory(32));
            std::memset(data, 0, 32);
            SetRowEntryId(data, id);
            AppendItem(id, data);
        }
        ListWindowCreation creation;
        creation.columnCount = 1;
        CreateListWindow(book_, creation);
        PopItemList();
        SetMainListView(book_);
        SetCurrentEntryView(book_);
        HWND host = CreateWindowEx(0, "TestPanePrintHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, HWND(top_), 2);
        return CreateContactsPane(host, 0xFF);
    }

    void Follow(EntryContactsLoader& loader, HWND pane, int flags)
    {
        loader.Step(pane, book_, flags);
        for (int guard = 0; guard < 100 && loader.GetStatus() == kLoaderReading; ++guard) loader.LoadBatch(pane, 0);
    }

    // Prints the pane's list as File > Print > List does; the text of the PDF.
    std::string Print(HWND pane)
    {
        PrintJobRequest request;
        request.mode = kPrintToPrinter;
        request.title1 = "Contacts";
        request.header = PrintListColumnHeadings;
        request.body = PrintListRows;
        ListPrintParameters parameters{pane, {}, false};
        parameters.rowText = [](ItemNode* node, int*, std::string* text, int column, int* indent) {
            int lines = 1;
            return FormatListCellValue(node, &lines, text, column, indent);
        };
        request.parameters = parameters;
        EXPECT_EQ(RunPrintJob(std::move(request)), 0);
        QProcess text;
        text.start("pdftotext", {"-layout", QString::fromStdString(pdf_), "-"});
        EXPECT_TRUE(text.waitForFinished(-1));
        return QString::fromUtf8(text.readAllStandardOutput()).toStdString();
    }

    QTemporaryDir output_;
    std::string pdf_;
    QWidget* top_ = nullptr;
    HWND book_;
};

// Fault guarded: with a combined column in the Address Book's set-up, the second
// print after moving the main list's row crashed: the pane's reload had freed its
// rows by the Address Book's columns, and the rows painted and printed after were
// garbage.
TEST_F(PaneListPrintTest, TheCurrentEntryPrintsFromThePaneBeforeAndAfterTheMainRowMoves)
{
    HWND pane = MakeWindows();
    ASSERT_TRUE(pane);
    windows_test::CombinedBookColumn combined;
    EntryContactsLoader loader;
    Follow(loader, pane, kLoaderForceRestart);
    PrintCurrentEntryOnly = 1;
    const std::string first = Print(pane);
    EXPECT_NE(first.find("Zenith"), std::string::npos) << first;
    EXPECT_EQ(first.find("Young"), std::string::npos) << "only the current row: " << first;

    ItemNode** current = GetListWindowCurrentItemRef(GetViewListWindow(book_));
    ASSERT_TRUE(current && *current);
    *current = (*current)->next;
    Follow(loader, pane, 0);
    top_->show();
    (void)top_->grab();
    const std::string second = Print(pane);
    EXPECT_NE(second.find("Orchard"), std::string::npos) << second;
    EXPECT_EQ(second.find("Zenith"), std::string::npos) << second;
}

// A print job lets messages through while it prints: a change of the current
// entry reaching the pane meanwhile waits until the rows are printed.
TEST_F(PaneListPrintTest, AStepAskedForWhileTheRowsAreHeldWaitsForTheHoldToEnd)
{
    HWND pane = MakeWindows();
    ASSERT_TRUE(pane);
    EntryContactsLoader loader;
    Follow(loader, pane, kLoaderForceRestart);
    ItemNode* shown = nullptr;
    {
        ListRowsHold hold(pane);
        PushItemList();
        LoadListWindowList(pane);
        shown = GetFirstItem();
        PopItemList();
        ItemNode** current = GetListWindowCurrentItemRef(GetViewListWindow(book_));
        *current = (*current)->next;
        Follow(loader, pane, 0);
        PushItemList();
        LoadListWindowList(pane);
        EXPECT_EQ(GetFirstItem(), shown) << "the rows held stay";
        EXPECT_STREQ(RowEntryId(GetFirstItem()->data).c_str(), "PRN-A");
        PopItemList();
    }
    // The host of this pane is a plain window: the step that waited runs here.
    Follow(loader, pane, 0);
    PushItemList();
    LoadListWindowList(pane);
    ASSERT_NE(GetFirstItem(), nullptr);
    EXPECT_STREQ(RowEntryId(GetFirstItem()->data).c_str(), "PRN-B");
    PopItemList();
}

}  // namespace
