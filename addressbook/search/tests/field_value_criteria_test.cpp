// The value dialogs of a user-defined field criterion driven offscreen: a table
// value replaces both its number and its text, a cancel keeps the criterion, an
// empty amount range becomes 0 to 0 and a reversed one is refused.

#include "addressbook/search/field_value_criteria.h"

#include "addressbook/search/search_criteria.h"
#include "core/amounts.h"
#include "core/file_paths.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/new_folder.h"
#include "data/record_calls.h"
#include "framework/item_list.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Each test queues a driver with WhenShown, then calls a function that opens a modal dialog; that
// dialog's event loop runs the driver, and the outcome is read from the criterion attached to a
// list item. SetUp points the program at a temporary data folder and stores one field with two
// table values, whose numbers the tests compare. Message boxes go to a sink that answers IDOK at
// once and keeps the text in boxes, so no box waits for a user.
class CriterionDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloseTextStore();
        SetProgramFolder(CRV_PROGRAM_DIR);
        // The sink captures this fixture, so TearDown has to put the previous one back before the
        // object is destroyed.
        previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
        ASSERT_EQ(OpenTextStore(), 0);
        previousModule_ = SetDialogResourceModule(GetResourceModule());
        ASSERT_TRUE(folder_.isValid());
        CloseAllDataFiles();
        std::strcpy(CurrentUserId, "MASTER");
        // Set before the data files are created, so that they are made in the temporary folder and
        // each test starts with its own set.
        SetDataDirectory(folder_.path().toStdString().c_str());
        ASSERT_EQ(CreateMissingDataFiles(MainFileTable()), 0);
        ASSERT_EQ(OpenDataFile(kDefinitionFile, 0, "", 0, MainFileTable(), 0), 0);
        region = AddFieldDefinition(0x001D, "Region", 0);
        north = AddTableValueRecord(region, "North");
        east = AddTableValueRecord(region, "East");
        ResetItemList();
    }
    void TearDown() override
    {
        FreeItemList();
        CloseAllDataFiles();
        SetDialogResourceModule(previousModule_);
        CloseTextStore();
        SetProgramFolder(nullptr);
        SetMessageBoxAnswerSink(previousSink_);
    }

    // A criteria list item for a field: its data the criterion.
    ItemNode* Item(const char* name, int16_t field, int16_t type)
    {
        // The memory comes back raw; clearing it makes the amounts, texts and table value start at
        // zero unless a test sets them.
        auto* criterion = static_cast<SearchCriterion*>(AllocateMemory(sizeof(SearchCriterion)));
        std::memset(criterion, 0, sizeof *criterion);
        criterion->fieldNumber = field;
        criterion->fieldType = type;
        return AppendItem(name, criterion);
    }
    // Valid only for items made by Item, since the cast relies on data pointing to a
    // SearchCriterion.
    static SearchCriterion& Of(ItemNode* item) { return *static_cast<SearchCriterion*>(item->data); }

    // Must be called before the function that opens the dialog: the zero timer fires only once an
    // event loop runs, which here is the dialog's own. The drivers capture test locals by
    // reference, which works because the modal call returns before those locals go out of scope.
    void WhenShown(std::function<void(HWND)> drive)
    {
        QTimer::singleShot(0, [drive] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            ShowActive(dialog);
            drive(HWND(dialog));
            RunQueue(2);
            // A dialog still open after the driver would keep the modal call from returning, so it
            // is cancelled. The reversed range 9 to 2 ends this way: OK leaves the dialog up, and
            // the cancel yields the expected 0.
            if (QApplication::activeModalWidget() == dialog) Click(HWND(dialog), IDCANCEL);
        });
    }
    static void Click(HWND dialog, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id).widget());
        // A failed assertion leaves only this helper; the driver goes on, and WhenShown still
        // cancels the dialog.
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    static void Type(HWND dialog, int id, const char* text)
    {
        auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, id).widget());
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(QString::fromLatin1(text));
    }

    std::vector<std::string> boxes;
    uint16_t region = 0, north = 0, east = 0;

private:
    MessageBoxAnswerSink previousSink_;
    const ResourceModule* previousModule_ = nullptr;
    // Deletes the folder when the fixture is destroyed, which is after TearDown has closed the
    // data files in it.
    QTemporaryDir folder_;
};

TEST_F(CriterionDialogsTest, ATableValueReplacesNumberAndTextAndACancelKeepsTheCriterion)
{
    // Both rounds select East and differ only in the closing button, so the cancel round proves
    // that a changed selection alone does not reach the criterion.
    for (bool confirm : {true, false}) {
        ItemNode* item = Item("Region", static_cast<int16_t>(region), 0x001D);
        Of(item).tableValue = static_cast<int16_t>(north);
        std::strcpy(Of(item).fromText, "North");
        std::string selected;
        WhenShown([&](HWND dialog) {
            auto* list = qobject_cast<QListWidget*>(GetDlgItem(dialog, kChoiceList).widget());
            ASSERT_NE(list, nullptr);
            // Read before the loop below moves the current row; it stays empty if the dialog
            // opened with no row selected, which then fails the comparison with North.
            selected = list->currentItem() ? list->currentItem()->text().toStdString() : "";
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == "East") list->setCurrentRow(i);
            Click(dialog, confirm ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(ChooseTableValue(HWND(), item), confirm ? 1 : 0);
        EXPECT_EQ(selected, "North") << "opens on the criterion's value";
        EXPECT_EQ(Of(item).tableValue, confirm ? east : north);
        EXPECT_STREQ(Of(item).fromText, confirm ? "East" : "North");
    }
}

TEST_F(CriterionDialogsTest, AmountRangesAreNormalisedOrRefused)
{
    struct Case {
        const char* from;
        const char* to;
        bool accepted;
        // Compared only for accepted cases; the zeros of the refused one are fillers.
        double lo, hi;
    };
    // A lone lower amount also serves as the upper one: "5" and "" give 5 to 5.
    const Case cases[] = {
        {"", "", true, 0, 0},
        {"5", "", true, 5, 5},
        {"2", "9.5", true, 2, 9.5},
        {"9", "2", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the count of one box belongs to the reversed range alone.
        boxes.clear();
        ItemNode* item = Item("Amount", 7, 0x0202);
        WhenShown([&](HWND dialog) {
            Type(dialog, kRangeAmountFrom, c.from);
            Type(dialog, kRangeAmountTo, c.to);
            Click(dialog, IDOK);
        });
        EXPECT_EQ(EditFieldValueRange(HWND(), item), c.accepted ? 1 : 0) << c.from << ".." << c.to;
        if (c.accepted) {
            EXPECT_EQ(Of(item).fromAmount, c.lo) << c.from << ".." << c.to;
            EXPECT_EQ(Of(item).toAmount, c.hi) << c.from << ".." << c.to;
            EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
        } else {
            EXPECT_EQ(boxes.size(), 1u) << "the reversed range is said and the dialog stays";
        }
    }
}

}  // namespace
