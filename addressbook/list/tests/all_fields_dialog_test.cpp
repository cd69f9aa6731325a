// The all-fields criteria dialog driven offscreen: its buttons follow the list,
// negate and remove, a field added through the field chooser and the value
// dialog, the match choice, and the last search it stores and brings back.

#include "addressbook/list/all_fields_dialog.h"
#include "addressbook/list/entry_searches.h"
#include "addressbook/list/field_value_criteria.h"
#include "addressbook/list/saved_searches.h"

#include "core/file_paths.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/new_folder.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tests/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Gives each test an open text store, empty data files in a temporary folder and the user MASTER.
// What it replaces in the process (message box sink, dialog module, combine mode, match choice) is
// kept in the private members and put back in TearDown, so one test's choices do not reach the
// next.
class AllFieldsDialogTest : public ::testing::Test {
 protected:
    void SetUp() override
    {
        CloseTextStore();
        SetProgramFolder(CRV_PROGRAM_DIR);
        // Answers OK to message boxes in place of a user, who is not there to close them, and
        // keeps their texts in boxes.
        previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
        ASSERT_EQ(OpenTextStore(), 0);
        // The dialogs come from the text store's own module, so the store must be open by now;
        // TearDown likewise puts the previous module back before it closes the store.
        previousModule_ = SetDialogResourceModule(GetResourceModule());
        ASSERT_TRUE(folder_.isValid());
        // Files left open from an earlier folder are closed before the data directory changes, so
        // that the new files are made and opened in the temporary one.
        CloseAllDataFiles();
        std::strcpy(CurrentUserId, "MASTER");
        SetDataDirectory(folder_.path().toStdString().c_str());
        ASSERT_EQ(CreateMissingDataFiles(MainFileTable()), 0);
        savedMode_ = LastCombineMode;
        savedMatch_ = LastMatchAll;
        ClearWindowTable();
        ResetItemList();
    }
    void TearDown() override
    {
        // The criteria list handed back by the dialog belongs to the test, and is freed here even
        // when an assertion ended the test early.
        FreeSearchCriteria(criteria.criteria);
        ClearWindowTable();
        ResetItemList();
        LastCombineMode = savedMode_;
        LastMatchAll = savedMatch_;
        CloseAllDataFiles();
        SetDialogResourceModule(previousModule_);
        CloseTextStore();
        SetProgramFolder(nullptr);
        SetMessageBoxAnswerSink(previousSink_);
    }

    // Runs `drive` on the first modal dialog shown whose title is `title` (any
    // when empty), polling until it is up.
    static void WhenTitled(const std::string& title, std::function<void(HWND)> drive)
    {
        // The timer lives on the heap because this function returns before the dialog exists. The
        // test then blocks in the modal dialog, whose event loop keeps the timer firing until the
        // wanted title is on top.
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, title, drive] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || (!title.empty() && dialog->windowTitle().toStdString() != title)) return;
            // Stopped before drive runs: drive can open further dialogs with event loops of their
            // own, in which a running timer would fire again and drive the wrong dialog or the
            // same one twice.
            timer->stop();
            timer->deleteLater();
            ShowActive(dialog);
            drive(HWND(dialog));
        });
        timer->start();
    }

    static void Click(HWND dialog, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id).widget());
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }
    static int Rows(HWND dialog) { return static_cast<int>(SendDlgItemMessage(dialog, kCriteriaListBox, LB_GETCOUNT)); }
    static std::string Row(HWND dialog, int index)
    {
        // LB_GETTEXT is given no buffer size, so a row must fit 512 characters with its
        // terminator. Returning c_str() cuts the string at that terminator.
        std::string text(512, '\0');
        SendDlgItemMessage(dialog, kCriteriaListBox, LB_GETTEXT, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(text.data()));
        return text.c_str();
    }
    static std::string Caption(HWND dialog, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id).widget());
        return button ? button->text().toStdString() : std::string();
    }

    // A last search of two criteria for the current user.
    void StoreLastSearch()
    {
        AllFieldsSearchCriteria stored;
        SearchCriterion city{};
        city.kind = kCriterionEntryField;
        city.fieldNumber = kFieldCity;
        // The type goes in the high byte and 40 in the low one; << binds before |, so no
        // parentheses are needed.
        city.fieldType = kFieldTypeText << 8 | 40;
        std::strcpy(city.fromText, "Boston");
        AppendSearchCriterion(stored.criteria, "City", city);
        // Starts as a copy of the city criterion and so keeps its kind and field type; the texts,
        // the field number and the sequence are what differ.
        SearchCriterion name = city;
        name.fieldNumber = kFieldLastName;
        std::strcpy(name.fromText, "A");
        std::strcpy(name.toText, "M");
        name.sequence = 1;
        AppendSearchCriterion(stored.criteria, "Last Name", name);
        stored.matchAll = 0;
        ASSERT_NE(SaveLastSearch(stored), 0);
        FreeSearchCriteria(stored.criteria);
    }

    AllFieldsSearchCriteria criteria;
    std::vector<std::string> boxes;

 private:
    MessageBoxAnswerSink previousSink_;
    const ResourceModule* previousModule_ = nullptr;
    int savedMode_ = 0;
    int savedMatch_ = 1;
    QTemporaryDir folder_;
};

TEST_F(AllFieldsDialogTest, LastSearchNegateAndRemoveFollowTheList)
{
    StoreLastSearch();
    // A failed ASSERT inside the lambda leaves only the lambda, not the test. The flag, set just
    // before OK, proves that the steps ran to the end.
    bool checked = false;
    WhenTitled("", [&](HWND dialog) {
        // A stored search is not loaded by itself: the list starts empty, with the buttons that
        // need a row disabled, until Last Search is clicked.
        EXPECT_EQ(Rows(dialog), 0);
        for (int id : {kChangeCriterionButton, kRemoveCriterionButton, kNegateCriterionButton})
            EXPECT_FALSE(Enabled(dialog, id)) << id;
        ASSERT_TRUE(Enabled(dialog, kLastSearchButton));
        Click(dialog, kLastSearchButton);
        ASSERT_EQ(Rows(dialog), 2);
        EXPECT_EQ(Row(dialog, 0), "City = Boston");
        EXPECT_EQ(Row(dialog, 1), std::string("Last Name = A") + GetText(kTextRangeJoin) + "M");
        EXPECT_TRUE(IsDlgButtonChecked(dialog, kMatchAnyRadio));
        for (int id : {kChangeCriterionButton, kRemoveCriterionButton, kNegateCriterionButton})
            EXPECT_TRUE(Enabled(dialog, id)) << id;
        SendDlgItemMessage(dialog, kCriteriaListBox, LB_SETCURSEL, 1);
        Click(dialog, kNegateCriterionButton);
        // A negated row shows /= and puts its value in brackets, and the button's caption turns to
        // the way back.
        EXPECT_EQ(Row(dialog, 1), std::string("Last Name /= [A") + GetText(kTextRangeJoin) + "M]");
        EXPECT_EQ(Caption(dialog, kNegateCriterionButton), GetText(kTextMakeCriterionPositive));
        SendDlgItemMessage(dialog, kCriteriaListBox, LB_SETCURSEL, 0);
        // Removing City moves Last Name from row 1 to row 0. Its sequence, stored as 1, must
        // therefore come back as 0 in the checks after the dialog.
        Click(dialog, kRemoveCriterionButton);
        ASSERT_EQ(Rows(dialog), 1);
        EXPECT_EQ(SendDlgItemMessage(dialog, kCriteriaListBox, LB_GETCURSEL), 0) << "the row before, or the first";
        Click(dialog, kMatchAllRadio);
        checked = true;
        Click(dialog, IDOK);
    });
    ASSERT_EQ(AskAllFieldsCriteria(HWND(), criteria, kCommandSearchAllFields), 1);
    ASSERT_TRUE(checked);
    EXPECT_EQ(criteria.matchAll, 1);
    const std::vector<SearchCriterion> list = CriteriaOf(criteria.criteria);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].fieldNumber, kFieldLastName);
    EXPECT_EQ(list[0].negate, 1);
    EXPECT_EQ(list[0].sequence, 0) << "numbered in the list's order";

    // OK stored the list shown as the last search.
    AllFieldsSearchCriteria last;
    ASSERT_EQ(LoadLastSearch(last, 0), 1);
    ASSERT_EQ(last.criteria.count, 1);
    EXPECT_EQ(last.matchAll, 1);
    EXPECT_EQ(CriteriaOf(last.criteria)[0].negate, 1);
    FreeSearchCriteria(last.criteria);
}

TEST_F(AllFieldsDialogTest, AFieldIsAddedWithTheValueItsDialogGives)
{
    WhenTitled("", [&](HWND dialog) {
        // The value dialog of the new criterion follows the field chooser.
        WhenTitled(GetText(kFieldCity), [](HWND range) {
            auto* from = qobject_cast<QLineEdit*>(GetDlgItem(range, kRangeTextFrom).widget());
            ASSERT_NE(from, nullptr);
            from->setText("Bos");
            Click(range, IDOK);
        });
        WhenTitled("Select Field for Search", [](HWND chooser) {
            const std::string city = GetText(kFieldCity);
            // A start index of -1 searches the list from the top; the result is the row found, or
            // negative when there is none.
            ASSERT_GE(SendDlgItemMessage(chooser, kSearchFieldList, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(city.c_str())),
                      0);
            Click(chooser, IDOK);
        });
        Click(dialog, kAddCriterionButton);
        ASSERT_EQ(Rows(dialog), 1);
        EXPECT_EQ(Row(dialog, 0), std::string(GetText(kFieldCity)) + " = Bos");
        Click(dialog, IDOK);
    });
    ASSERT_EQ(AskAllFieldsCriteria(HWND(), criteria, kCommandCategoriesSearch), 1);
    const std::vector<SearchCriterion> list = CriteriaOf(criteria.criteria);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, kCriterionEntryField);
    EXPECT_EQ(list[0].fieldNumber, kFieldCity);
    EXPECT_STREQ(list[0].fromText, "Bos");
}

TEST_F(AllFieldsDialogTest, AnEmptyListStoresNoLastSearch)
{
    WhenTitled("", [](HWND dialog) {
        // The data folder is new, so there is no last search to offer. OK on the empty list still
        // answers 1 but must leave nothing stored.
        EXPECT_FALSE(Enabled(dialog, kLastSearchButton));
        Click(dialog, IDOK);
    });
    ASSERT_EQ(AskAllFieldsCriteria(HWND(), criteria, kCommandSearchAllFields), 1);
    AllFieldsSearchCriteria last;
    EXPECT_EQ(LoadLastSearch(last, 1), 0);
}

TEST_F(AllFieldsDialogTest, RowsShowRangesNegationAndAmounts)
{
    struct Case {
        SearchCriterion criterion;
        const char* row;
    };
    // Calls the row formatter directly, without a dialog. Each case ends up as a single value:
    // equal bounds of 5 and 5 give 5.00 rather than a range, and the negated one gets its
    // brackets.
    SearchCriterion text{};
    text.fieldType = kFieldTypeText << 8;
    std::strcpy(text.fromText, "a");
    std::strcpy(text.toText, "A");  // the same by the collation: no range shown
    SearchCriterion amount{};
    amount.fieldType = kFieldTypeAmount << 8 | 2;
    amount.fromAmount = 5;
    amount.toAmount = 5;
    SearchCriterion table{};
    table.fieldType = 0;
    table.negate = 1;
    std::strcpy(table.fromText, "North");
    const Case cases[] = {{text, "F = a"}, {amount, "F = 5.00"}, {table, "F /= [North]"}};
    for (const Case& c : cases) EXPECT_EQ(CriterionRowText("F", c.criterion), c.row);
}

}  // namespace
