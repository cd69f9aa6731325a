#include "list_print_fixture.h"

#include "addressbook/list/entry_rows.h"
#include "addressbook/list/list_state.h"
#include "core/amounts.h"
#include "core/date_time.h"
#include "core/fields/number_text.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/list_print_dialogs.h"
#include "printing/list_report.h"
#include "printing/print_commands.h"
#include "printing/print_dialogs.h"

namespace {

// Entry rows of three columns: a name text, a date and an amount of two decimals.
class ListReportFixture : public ListPrintFixture {
protected:
    void SetUp() override {
        ListPrintFixture::SetUp();
        saved_ = *CurrentListState;
        NumberLocale locale;
        ForgetNumberLocale(&locale);
        ListState& s = *CurrentListState;
        s.columnCount = 3;
        s.allFieldFlags = 0;
        s.setupNumber = 0;
        for (int i = 0; i < kMaxListColumns; ++i) s.columns[i] = ColumnDefinition{};
        s.columns[0].source = kSourceEntryField;
        s.columns[0].flags = kValueText;
        s.columns[1].source = kSourceEntryField;
        s.columns[1].flags = kValueDate;
        s.columns[2].source = kSourceEntryField;
        s.columns[2].flags = kValueAmount;
        s.columns[2].fieldType = 2;  // decimals
    }
    void TearDown() override {
        ListPrintFixture::TearDown();
        *CurrentListState = saved_;
        ForgetNumberLocale();
    }

    struct Entry {
        std::string name;
        CalendarDate date;
        double amount;
    };
    // The list window over rows built the way the entry lists store their values.
    void MakeEntries(const std::vector<Entry>& entries) {
        std::vector<std::string> names;
        for (const Entry& e : entries) names.push_back(e.name);
        MakeList({{20, "Name"}, {34, "Since"}, {50, "Amount"}}, names);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            const std::size_t size = kRowValuesOffset + 1 + e.name.size() + sizeof e.date + sizeof e.amount;
            auto* data = static_cast<uint8_t*>(AllocateMemory(size));
            std::memset(data, 0, size);
            char id[8];
            std::snprintf(id, sizeof id, "ID%02d", static_cast<int>(i));
            SetRowEntryId(data, id);
            uint8_t* p = data + kRowValuesOffset;
            *p++ = static_cast<uint8_t>(e.name.size());
            std::memcpy(p, e.name.data(), e.name.size());
            p += e.name.size();
            std::memcpy(p, &e.date, sizeof e.date);
            p += sizeof e.date;
            std::memcpy(p, &e.amount, sizeof e.amount);
            ItemNode* node = Row(static_cast<int>(i));
            FreeMemory(node->data);
            node->data = data;
        }
    }

    PrintJobRequest RecordsJob(bool fieldNames, bool totals) {
        PrintJobRequest r = Report(kPrintToPrinter, PrintListRecords);
        r.parameters = ListRecordParameters{list, fieldNames, totals};
        return r;
    }

    ListState saved_;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        const auto first = line.find_first_not_of(' ');
        if (first != std::string::npos) lines.push_back(line.substr(first, line.find_last_not_of(' ') - first + 1));
        start = end + 1;
    }
    return lines;
}

}  // namespace

// The values as a row shows them: an empty date and a blank amount print nothing,
// and the totals line (no row) gives the sum of an amount column only.
TEST_F(ListReportFixture, CellValuesFollowTheKindOfTheirColumn) {
    MakeEntries({{"Abbott", {2024, 3, 5}, 12.5}, {"Baker", {0, 0, 0}, BlankAmount}});
    char date[64];
    FormatDateText(date, 2024, 3, 5, 1);
    struct Case {
        int row;  // -1: the totals line
        int column;
        std::string text;
    } cases[] = {
        {0, 0, "Abbott"}, {0, 1, date}, {0, 2, "12.50"}, {1, 1, ""}, {1, 2, ""}, {-1, 0, ""}, {-1, 1, ""},
    };
    for (const Case& c : cases) {
        std::string text = "unchanged";
        int lines = 0, offset = 7;
        EXPECT_EQ(FormatListCellValue(c.row < 0 ? nullptr : Row(c.row), &lines, &text, c.column, &offset), 0);
        EXPECT_EQ(text, c.text) << "row " << c.row << " column " << c.column;
        EXPECT_EQ(lines, 1);
        EXPECT_EQ(offset, 0);
    }
}

// The totals sum every amount printed; a column of blank amounts totals 0 with the
// column's decimals.
TEST_F(ListReportFixture, TheTotalsRowSumsTheAmountColumn) {
    struct Case {
        std::vector<double> amounts;
        std::string total;
    } cases[] = {
        {{1200.25, BlankAmount, 50.5}, "1,250.75"},
        {{BlankAmount, BlankAmount}, "0.00"},
        {{-20.0, 5.25}, "-14.75"},
    };
    for (const Case& c : cases) {
        std::vector<Entry> entries;
        for (double a : c.amounts) entries.push_back({"Entry " + std::to_string(entries.size()), {0, 0, 0}, a});
        MakeEntries(entries);
        ASSERT_EQ(RunPrintJob(RecordsJob(false, true)), 0);
        const std::vector<std::string> lines = Lines(PdfPages().at(0));
        const auto totals = std::find(lines.begin(), lines.end(), "Totals");
        ASSERT_NE(totals, lines.end()) << c.total;
        // The name and date columns total nothing: the sum is the next line printed.
        ASSERT_NE(totals + 1, lines.end());
        EXPECT_EQ(*(totals + 1), c.total);
        TearDown();
        SetUp();
    }
}

TEST_F(ListReportFixture, TheRecordLayoutPrintsEachValueOnItsOwnLineHeadedByItsColumnWhenAsked) {
    MakeEntries({{"Abbott", {0, 0, 0}, 1200.25}, {"Carter", {0, 0, 0}, 50.5}});
    for (const bool names : {false, true}) {
        ASSERT_EQ(RunPrintJob(RecordsJob(names, true)), 0);
        const std::vector<std::string> lines = Lines(PdfPages().at(0));
        const std::vector<std::string> expected =
            names ? std::vector<std::string>{"Name      - Abbott", "Amount    - 1,200.25"}
                  : std::vector<std::string>{"Abbott", "1,200.25", "Carter", "50.50", "Totals", "1,250.75"};
        auto at = lines.begin();
        for (const std::string& want : expected) {
            if (names) {
                // The heading, its dash and the value, whatever the blanks between.
                const std::string head = want.substr(0, want.find(' '));
                const std::string value = want.substr(want.find("- ") + 2);
                at = std::find_if(at, lines.end(), [&](const std::string& l) {
                    return l.rfind(head, 0) == 0 && l.find("- " + value) != std::string::npos;
                });
            } else {
                at = std::find(at, lines.end(), want);
            }
            EXPECT_NE(at, lines.end()) << (names ? "with" : "without") << " names: " << want;
        }
    }
}

// The list command of a window prints the window's list with the options of its
// dialog, asks which entries only before the first copy, and prints every copy.
TEST_F(ListReportFixture, TheListCommandAsksItsOptionsAndTheScopeOnceAndPrintsEachCopy) {
    MakeEntries({{"Abbott", {0, 0, 0}, 10.0}, {"Baker", {0, 0, 0}, 20.0}, {"Carter", {0, 0, 0}, 30.0}});
    MakeCurrent(1);
    const ResourceModule* dialogs = SetDialogResourceModule(GetResourceModule());
    std::vector<UINT> asked;
    const PrintDialogRunner previous = SetPrintDialogRunner([&](CDialog& dialog) -> INT_PTR {
        asked.push_back(dialog.GetTemplateId());
        if (!dialog.Create()) return -1;
        HWND self = dialog.GetSafeHwnd();
        if (dialog.GetTemplateId() == kListReportDialog) {
            EXPECT_EQ(GetDlgItemText(self, 102), GetText(566));
            SetDlgItemText(self, 102, "Customers");
            SetDlgItemText(self, 105, "2");
            CheckDlgButton(self, 118, BST_CHECKED);
        }
        // The scope: the current entry only.
        SendMessage(self, WM_COMMAND, IDOK, 0);
        return dialog.result();
    });
    SetPrintPreviewOpener(nullptr);
    const int result = PrintListCommand(GetParent(list), 1);
    SetPrintDialogRunner(previous);
    SetDialogResourceModule(dialogs);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(asked, (std::vector<UINT>{kListReportDialog, kPrintScopeDialog}));
    // Two copies, one question each: the options and the entries.
    // The last copy (the file of the first is written over): the title and the
    // current entry alone; totals belong to the Address Book and Contacts lists.
    const std::string page = PdfPages().at(0);
    EXPECT_NE(page.find("Customers"), std::string::npos);
    EXPECT_NE(page.find("Baker"), std::string::npos);
    EXPECT_EQ(page.find("Abbott"), std::string::npos);
    EXPECT_EQ(page.find("Totals"), std::string::npos);
}
