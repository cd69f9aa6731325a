// The all-fields criteria dialog driven offscreen: its buttons follow the list,
// negate and remove, a field added through the field chooser and the value
// dialog, the match choice, and the last search it stores and brings back.

#include "addressbook/search/all_fields_dialog.h"
#include "addressbook/search/entry_searches.h"
#include "addressbook/search/field_value_criteria.h"
#include "addressbook/search/saved_searches.h"

#include "core/file_paths.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/new_folder.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "platform/ui/tests/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Gives each test an open text store, newly created data files in a temporary folder and an empty
// item list, and answers message boxes with OK while collecting their texts. The dialogs work on
// program-wide state, so SetUp records the values it is about to replace and TearDown writes them
// back.
class AllFieldsDialogTest : public ::testing::Test {
 protected:
    void SetUp() override
    {
        // A store left open from before is closed first, so that the open below starts from the
        // program folder set on the next line.
        CloseTextStore();
        SetProgramFolder(CRV_PROGRAM_DIR);
        // The dialogs run without a user, so the sink supplies the answer to a message box. It
        // captures this, which is why TearDown has to put the previous sink back before the
        // fixture goes away.
        previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
        ASSERT_EQ(OpenTextStore(), 0);
        previousModule_ = SetDialogResourceModule(GetResourceModule());
        ASSERT_TRUE(folder_.isValid());
        // Open data files belong to the previous directory, so they are closed before the data
        // directory moves to the temporary folder and the new files are created there.
        CloseAllDataFiles();
        std::strcpy(CurrentUserId, "MASTER");
        SetDataDirectory(folder_.path().toStdString().c_str());
        ASSERT_EQ(CreateMissingDataFiles(MainFileTable()), 0);
        // Both are globals that outlive the test, and OK in a dialog may change them; TearDown
        // restores them from these copies.
        savedMode_ = LastCombineMode;
        savedMatch_ = LastMatchAll;
        ClearWindowTable();
        ResetItemList();
    }
    void TearDown() override
    {
        // Freed here rather than in the tests, so the list is released even when a failed
        // assertion leaves a test early.
        FreeSearchCriteria(criteria.criteria);
        ClearWindowTable();
        ResetItemList();
        LastCombineMode = savedMode_;
        LastMatchAll = savedMatch_;
        // Has to come before folder_ is destroyed with the fixture, because that removes the
        // directory the files are in.
        CloseAllDataFiles();
        SetDialogResourceModule(previousModule_);
        CloseTextStore();
        SetProgramFolder(nullptr);
        // Restored last, so that a message raised by the steps above is still answered by the
        // fixture.
        SetMessageBoxAnswerSink(previousSink_);
    }

    // Runs `drive` on the first modal dialog shown whose title is `title` (any
    // when empty), polling until it is up.
    static void WhenTitled(const std::string& title, std::function<void(HWND)> drive)
    {
        // A modal call blocks its caller, so the driver has to be armed before the dialog is
        // opened; the dialog's own event loop then fires the timer. Several waits can be pending
        // together, since each one passes over dialogs that have another title.
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, title, drive] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || (!title.empty() && dialog->windowTitle().toStdString() != title)) return;
            // Stopped before drive runs: drive may open another modal dialog, whose event loop
            // would otherwise fire this timer again and start drive a second time.
            timer->stop();
            // Deletion is deferred because the running lambda, with the copy of drive it holds,
            // belongs to this timer's connection and must survive until it returns.
            timer->deleteLater();
            ShowActive(dialog);
            drive(HWND(dialog));
        });
        timer->start();
    }

    static void Click(HWND dialog, int id)
    {
        // The cast gives null when the control is not a button. The assertion then ends only this
        // helper, and the caller goes on after a reported failure.
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id).widget());
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }
    static int Rows(HWND dialog) { return static_cast<int>(SendDlgItemMessage(dialog, kCriteriaListBox, LB_GETCOUNT)); }
    static std::string Row(HWND dialog, int index)
    {
        std::string text(512, '\0');
        SendDlgItemMessage(dialog, kCriteriaListBox, LB_GETTEXT, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(text.data()));
        // Going through c_str() ends the result at the terminator; returning the buffer itself
        // would give a string of 512 characters that equals no expected row.
        return text.c_str();
    }
    static std::string Caption(HWND dialog, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id).widget());
        return button ? button->text().toStdString() : std::string();
    }

    // Checks the chooser's row named `name` as the user does: selects it alone and
    // presses Space.
    static void CheckRow(HWND chooser, const std::string& name, int listId = kSearchFieldList)
    {
        const HWND list = GetDlgItem(chooser, listId);
        // A start index of -1 searches from the first row, and the exact form compares whole rows,
        // so "Region" does not stop at a longer name that begins with it. A missing row gives a
        // negative index.
        const LRESULT index =
            SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
        ASSERT_GE(index, 0) << name;
        // An index of -1 addresses all rows, so this clears the selection. Without it, Space could
        // act on rows still selected from an earlier call. LB_SETSEL takes the flag first and the
        // row second.
        SendMessage(list, LB_SETSEL, 0, -1);
        SendMessage(list, LB_SETSEL, 1, index);
        SendMessage(list, LB_SETCARETINDEX, static_cast<WPARAM>(index), 0);
        // The key is sent straight to the list, so the call does not depend on where the keyboard
        // focus is.
        SendMessage(list, WM_KEYDOWN, VK_SPACE, 0);
    }
    static std::vector<std::string> ChooserRows(HWND chooser)
    {
        std::vector<std::string> rows;
        const HWND list = GetDlgItem(chooser, kSearchFieldList);
        const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            std::string text(256, '\0');
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
            rows.push_back(text.c_str());
        }
        return rows;
    }
    // A user-defined field for `usage` (0x8000: an opportunity's).
    static uint16_t AddField(const char* name, uint16_t format, uint16_t usage)
    {
        DefinitionRecord definition;
        InitDefinitionRecord(&definition);
        std::strcpy(definition.name, name);
        definition.valueFormat = format;
        definition.appliesTo = usage;
        // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that
        // returns void. The field number is read from the record after the insert, as nothing here
        // sets it.
        EXPECT_EQ(InsertNewFieldDefinition(&definition), 0);
        return definition.fieldNumber;
    }

    // A last search of two criteria for the current user.
    void StoreLastSearch()
    {
        AllFieldsSearchCriteria stored;
        SearchCriterion city{};
        city.kind = kCriterionEntryField;
        city.fieldNumber = kFieldCity;
        // The shift binds tighter than the or, so the type goes into the high byte and 40 into the
        // low byte.
        city.fieldType = kFieldTypeText << 8 | 40;
        std::strcpy(city.fromText, "Boston");
        AppendSearchCriterion(stored.criteria, "City", city);
        // Starts as a copy of the city criterion, so kind and type word carry over and only the
        // field, the two bounds and the sequence are set.
        SearchCriterion name = city;
        name.fieldNumber = kFieldLastName;
        std::strcpy(name.fromText, "A");
        std::strcpy(name.toText, "M");
        name.sequence = 1;
        AppendSearchCriterion(stored.criteria, "Last Name", name);
        // Match any is stored on purpose: the test sees that radio checked after loading and then
        // switches to match all, which tells the loaded value from the one OK stores.
        stored.matchAll = 0;
        // Success is a nonzero result here, unlike OpenTextStore and CreateMissingDataFiles, where
        // it is 0.
        ASSERT_NE(SaveLastSearch(stored), 0);
        FreeSearchCriteria(stored.criteria);
    }

    AllFieldsSearchCriteria criteria;
    std::vector<std::string> boxes;

 private:
    MessageBoxAnswerSink previousSink_;
    const ResourceModule* previousModule_ = nullptr;
    // These initial values count only if an assertion in SetUp fails before the globals are saved:
    // TearDown runs even then and writes them to LastCombineMode and LastMatchAll.
    int savedMode_ = 0;
    int savedMatch_ = 1;
    QTemporaryDir folder_;
};

TEST_F(AllFieldsDialogTest, LastSearchNegateAndRemoveFollowTheList)
{
    // Must precede the dialog, which opens with Last Search enabled only if the user has a stored
    // search; AnEmptyListStoresNoLastSearch covers the opposite case.
    StoreLastSearch();
    // Set just before the closing click. A failed ASSERT inside the lambda leaves only the lambda,
    // so this flag tells the test body that the whole sequence was run.
    bool checked = false;
    WhenTitled("", [&](HWND dialog) {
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
        // The range row is chosen so that the brackets a negated row gets are seen around both
        // bounds.
        SendDlgItemMessage(dialog, kCriteriaListBox, LB_SETCURSEL, 1);
        Click(dialog, kNegateCriterionButton);
        EXPECT_EQ(Row(dialog, 1), std::string("Last Name /= [A") + GetText(kTextRangeJoin) + "M]");
        EXPECT_EQ(Caption(dialog, kNegateCriterionButton), GetText(kTextMakeCriterionPositive));
        // Row 0 has no row before it, so after the removal the selection is expected on the new
        // row 0, which is the Last Name criterion that was row 1.
        SendDlgItemMessage(dialog, kCriteriaListBox, LB_SETCURSEL, 0);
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
    // The criterion was stored with sequence 1 and became the only row when City was removed, so 0
    // shows that OK numbers the rows anew.
    EXPECT_EQ(list[0].sequence, 0) << "numbered in the list's order";

    // OK stored the list shown as the last search.
    AllFieldsSearchCriteria last;
    ASSERT_EQ(LoadLastSearch(last, 0), 1);
    ASSERT_EQ(last.criteria.count, 1);
    EXPECT_EQ(last.matchAll, 1);
    EXPECT_EQ(CriteriaOf(last.criteria)[0].negate, 1);
    // A local record is not covered by TearDown, which frees only the fixture's criteria.
    FreeSearchCriteria(last.criteria);
}

// A field added through the chooser takes its value from the dialog its kind
// asks with at once: a text field its range, the owner the value chooser (a
// criterion for each user or group checked, with no range dialog between).
TEST_F(AllFieldsDialogTest, AFieldIsAddedWithTheValueItsDialogGives)
{
    // One field to add, the title by which its value dialog is recognised, the steps that fill
    // that dialog in, and the criterion expected afterwards.
    struct Case {
        int field;
        std::string valueDialog;
        std::function<void(HWND)> giveValue;
        std::string row;  // empty: the row's text is not checked
        int16_t fieldType;  // 0: not checked
        const char* value;
    };
    // A field's number is also the number of the text that names it, so GetText(kFieldCity) gives
    // the row to check in the chooser, the title of the range dialog and the start of the expected
    // list row.
    const Case cases[] = {
        {kFieldCity, GetText(kFieldCity),
         [](HWND range) {
             auto* from = qobject_cast<QLineEdit*>(GetDlgItem(range, kRangeTextFrom).widget());
             ASSERT_NE(from, nullptr);
             from->setText("Bos");
             Click(range, IDOK);
         },
         std::string(GetText(kFieldCity)) + " = Bos", 0, "Bos"},
        {kFieldOwner, "Select Table Field Values for Search",
         [](HWND values) {
             // The value dialog has its own list, so its id replaces the field chooser's default.
             CheckRow(values, "MASTER", kSearchValueList);
             Click(values, IDOK);
         },
         "", 808, "MASTER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GetText(c.field));
        // The empty title accepts the first modal dialog, which is the all-fields one. Its timer
        // has stopped by the time the inner waits are armed, so it cannot take the chooser for its
        // own.
        WhenTitled("", [&](HWND dialog) {
            // The value dialog of the new criterion follows the field chooser.
            WhenTitled(c.valueDialog, c.giveValue);
            WhenTitled("Select Fields for Search", [&](HWND chooser) {
                CheckRow(chooser, GetText(c.field));
                Click(chooser, IDOK);
            });
            // The click returns only after the field chooser and the value dialog have closed.
            // Both waits therefore have to be armed before it, and the new row can be counted
            // right after it.
            Click(dialog, kAddCriterionButton);
            ASSERT_EQ(Rows(dialog), 1);
            if (!c.row.empty()) EXPECT_EQ(Row(dialog, 0), c.row);
            Click(dialog, IDOK);
        });
        // The second case passes the record still filled by the first, yet one row is expected in
        // the dialog and one criterion in the result: a run starts with an empty list and replaces
        // what the record held.
        ASSERT_EQ(AskAllFieldsCriteria(HWND(), criteria, kCommandCategoriesSearch), 1);
        const std::vector<SearchCriterion> list = CriteriaOf(criteria.criteria);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].kind, kCriterionEntryField);
        EXPECT_EQ(list[0].fieldNumber, c.field);
        if (c.fieldType) EXPECT_EQ(list[0].fieldType, c.fieldType);
        EXPECT_STREQ(list[0].fromText, c.value);
    }
}

TEST_F(AllFieldsDialogTest, AnEmptyListStoresNoLastSearch)
{
    WhenTitled("", [](HWND dialog) {
        // The data files are new for this test, so there is no earlier search to bring back.
        EXPECT_FALSE(Enabled(dialog, kLastSearchButton));
        Click(dialog, IDOK);
    });
    // OK on an empty list still counts as confirmed and returns 1; only the storing of the last
    // search is left out, as the load below shows.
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
    SearchCriterion text{};
    text.fieldType = kFieldTypeText << 8;
    std::strcpy(text.fromText, "a");
    std::strcpy(text.toText, "A");  // the same by the collation: no range shown
    SearchCriterion amount{};
    amount.fieldType = kFieldTypeAmount << 8 | 2;
    // Equal bounds are shown as a single value, so the expected row is "F = 5.00" with no range
    // join.
    amount.fromAmount = 5;
    amount.toAmount = 5;
    SearchCriterion table{};
    table.fieldType = 0;
    // A negated row puts brackets around a single value too, not only around a range.
    table.negate = 1;
    std::strcpy(table.fromText, "North");
    const Case cases[] = {{text, "F = a"}, {amount, "F = 5.00"}, {table, "F /= [North]"}};
    // The field's name is passed separately because the criterion identifies its field by number
    // only.
    for (const Case& c : cases) EXPECT_EQ(CriterionRowText("F", c.criterion), c.row);
}

// The entry's own fields a search offers: texts 299 to 332 less 301 and 323 to
// 331, each searched as text of its own length (the owner as word 808).
TEST(SearchFieldRows, EntryFieldsAndTheirCriteria)
{
    // This test has no fixture, so it opens the text store itself and closes it again at the end.
    CloseTextStore();
    SetProgramFolder(CRV_PROGRAM_DIR);
    ASSERT_EQ(OpenTextStore(), 0);
    const std::vector<SearchFieldRow> rows = EntrySearchFieldRows();
    std::vector<int> numbers;
    for (const SearchFieldRow& row : rows) {
        // The low 16 bits of data hold the text number and the bits above them mark the row as one
        // of the entry's own fields.
        EXPECT_EQ(row.data & ~0xFFFFu, kEntryFieldRow);
        EXPECT_EQ(row.name, GetText(static_cast<int>(row.data & 0xFFFF)));
        numbers.push_back(static_cast<int>(row.data & 0xFFFF));
    }
    std::vector<int> expected;
    for (int n = 299; n <= 332; ++n)
        if (n != 301 && (n < 323 || n > 331)) expected.push_back(n);
    EXPECT_EQ(numbers, expected);
    // 299 to 332 are 34 numbers; without 301 and the nine from 323 to 331, 24 remain.
    EXPECT_EQ(rows.size(), 24u);

    struct Case {
        int text;
        int word;
    };
    // Each word has 3 in its high byte and the length in its low byte: 808 is 3 * 256 + 40, 828 is
    // 3 * 256 + 60 and 774 is 3 * 256 + 6.
    const Case cases[] = {{299, 808}, {302, 828}, {303, 828}, {305, 828}, {312, 788}, {314, 790},
                          {315, 774}, {321, 774}, {322, 792}, {332, 808}};
    for (const Case& c : cases) {
        SearchCriterion criterion{};
        // Set beforehand so that the 0 expected below can only come from SearchFieldCriterion
        // resetting the record it is given.
        criterion.negate = 1;
        ASSERT_TRUE(SearchFieldCriterion({"x", static_cast<uint32_t>(c.text) | kEntryFieldRow}, criterion)) << c.text;
        EXPECT_EQ(criterion.kind, kCriterionEntryField) << c.text;
        EXPECT_EQ(criterion.fieldNumber, c.text);
        EXPECT_EQ(criterion.fieldType, c.word) << c.text;
        EXPECT_EQ(criterion.negate, 0) << "a criterion starts clean";
    }
    SearchCriterion criterion{};
    EXPECT_FALSE(SearchFieldCriterion({"x", 301u | kEntryFieldRow}, criterion)) << "301 is not offered";
    CloseTextStore();
    SetProgramFolder(nullptr);
}

// The box leaves the entry's fields out and is kept for the next run; the
// summary lists the checked rows; OK gives one criterion per checked row in list
// order, and an opportunity's field is never offered.
TEST_F(AllFieldsDialogTest, TheFieldChooserOffersChecksAndRemembers)
{
    const uint16_t region = AddField("Region", kFieldTypeText << 8 | 30, 0x0003);
    // The one definition with usage 0x8000. The other two have different usage bits and are both
    // expected in the chooser, while this one must be missing whether the box is set or not.
    AddField("Deal size", kFieldTypeAmount << 8 | 2, 0x8000);
    const uint16_t since = AddField("Client since", kFieldTypeDate << 8, 0x0002);
    const std::string owner = GetText(kFieldOwner);
    const bool savedBox = ShowUserFieldsOnly;
    // Gives the first run a known starting state for the box; the caller's setting is put back at
    // the end of the test.
    ShowUserFieldsOnly = true;
    std::vector<std::pair<std::string, SearchCriterion>> chosen;
    std::vector<std::string> userRows;
    std::vector<std::string> allRows;
    std::string summary;
    WhenTitled("Select Fields for Search", [&](HWND chooser) {
        EXPECT_EQ(SendDlgItemMessage(chooser, kUserFieldsOnlyBox, BM_GETCHECK), BST_CHECKED);
        userRows = ChooserRows(chooser);
        // Checked while the list shows user fields only. Clearing the box then refills the list,
        // and Region is still expected in the summary and the result, so a check has to survive
        // the refill.
        CheckRow(chooser, "Region");
        Click(chooser, kUserFieldsOnlyBox);
        allRows = ChooserRows(chooser);
        // The owner is one of the entry's own fields and has a row only once the box has been
        // cleared.
        CheckRow(chooser, owner);
        CheckRow(chooser, "Client since");
        // Read before OK, while the dialog and its fields still exist.
        summary = GetDlgItemText(chooser, kSearchFieldSummary);
        Click(chooser, IDOK);
    });
    ASSERT_EQ(ChooseSearchFields(HWND(), 1, chosen), 1);
    auto has = [](const std::vector<std::string>& rows, const std::string& name) {
        return std::find(rows.begin(), rows.end(), name) != rows.end();
    };
    EXPECT_TRUE(has(userRows, "Region") && has(userRows, "Client since"));
    EXPECT_FALSE(has(userRows, "Deal size")) << "an opportunity's field";
    EXPECT_FALSE(has(userRows, owner)) << "the box leaves the entry's fields out";
    // Clearing the box adds exactly the 24 entry fields that EntrySearchFieldRows supplies.
    EXPECT_EQ(allRows.size(), userRows.size() + 24);
    EXPECT_FALSE(has(allRows, "Deal size"));
    // The summary and the criteria follow the list's order.
    std::vector<std::string> checkedInOrder;
    std::string expectedSummary;
    // The rows were checked in the order Region, owner, Client since. Building the expectation
    // from allRows instead makes the test demand list order, not the order of the clicks.
    for (const std::string& row : allRows) {
        if (row != "Region" && row != "Client since" && row != owner) continue;
        checkedInOrder.push_back(row);
        expectedSummary += row + "\r\n";
    }
    EXPECT_EQ(summary, expectedSummary);
    // The first run began with true and cleared the box, so false shows that OK remembers the
    // change.
    EXPECT_FALSE(ShowUserFieldsOnly);
    std::vector<std::string> chosenNames;
    for (const auto& [name, criterion] : chosen) {
        chosenNames.push_back(name);
        struct Expected {
            int kind;
            int number;
            int word;
        };
        // An entry field is identified by its fixed text number, a user-defined one by the number
        // its insert gave it, together with the format word it was defined with.
        const Expected e = name == owner    ? Expected{kCriterionEntryField, kFieldOwner, 808}
                           : name == "Region" ? Expected{kCriterionFieldValue, region, kFieldTypeText << 8 | 30}
                                              : Expected{kCriterionFieldValue, since, kFieldTypeDate << 8};
        EXPECT_EQ(criterion.kind, e.kind) << name;
        EXPECT_EQ(criterion.fieldNumber, e.number) << name;
        EXPECT_EQ(criterion.fieldType, e.word) << name;
    }
    EXPECT_EQ(chosenNames, checkedInOrder);

    // Start flag 0 always starts with the box set; cancelled, nothing is chosen
    // and the remembered setting stays.
    chosen.clear();
    WhenTitled("Select Fields for Search", [&](HWND chooser) {
        // The remembered setting is false by now, so a checked box shows that start flag 0 does
        // not use it.
        EXPECT_EQ(SendDlgItemMessage(chooser, kUserFieldsOnlyBox, BM_GETCHECK), BST_CHECKED);
        EXPECT_EQ(ChooserRows(chooser), userRows);
        Click(chooser, IDCANCEL);
    });
    EXPECT_EQ(ChooseSearchFields(HWND(), 0, chosen), 0);
    EXPECT_TRUE(chosen.empty());
    EXPECT_FALSE(ShowUserFieldsOnly);
    ShowUserFieldsOnly = savedBox;
}

// Dialog 275: a Table field offers all its values, the owner the users and
// groups; Select All checks every row; OK gives one criterion per checked row
// (a table value by its number and definition word 0, the owner as word 808).
TEST_F(AllFieldsDialogTest, TheValueChooserGivesOneCriterionPerCheckedRow)
{
    const uint16_t industry = AddField("Industry", kFieldTypeTable << 8, 0x0003);
    // The values have to exist before the chooser opens, as its rows come from them; their numbers
    // are what the resulting criteria carry in tableValue.
    const uint16_t retail = AddTableValueRecord(industry, "Retail");
    const uint16_t banking = AddTableValueRecord(industry, "Banking");
    ASSERT_NE(retail, 0);
    ASSERT_NE(banking, 0);
    SearchCriterion table{};
    table.kind = kCriterionFieldValue;
    table.fieldNumber = static_cast<int16_t>(industry);
    // The word passed in is not 0, so the 0 expected for table values shows that the chooser
    // replaces it instead of copying the field's word.
    table.fieldType = static_cast<int16_t>(kFieldTypeTable << 8 | 5);
    SearchCriterion owner{};
    owner.kind = kCriterionEntryField;
    owner.fieldNumber = kFieldOwner;
    owner.fieldType = 808;
    EXPECT_TRUE(SearchesChosenValues(table));
    EXPECT_TRUE(SearchesChosenValues(owner));
    // Kind and type word stay the same as the owner's, so only the field number can account for
    // the different answer.
    SearchCriterion city = owner;
    city.fieldNumber = kFieldCity;
    EXPECT_FALSE(SearchesChosenValues(city));

    struct Case {
        const char* what;
        SearchCriterion field;
        bool selectAll;
        const char* check;  // the row checked when not all are
        std::vector<std::string> texts;
        std::vector<int16_t> subNumbers;
        int16_t word;
    };
    const Case cases[] = {
        {"all of a table's values", table, true, nullptr, {"Retail", "Banking"},
         {static_cast<int16_t>(retail), static_cast<int16_t>(banking)}, 0},
        {"one table value", table, false, "Banking", {"Banking"}, {static_cast<int16_t>(banking)}, 0},
        {"the current user as owner", owner, false, "MASTER", {"MASTER"}, {0}, 808},
    };
    for (const Case& c : cases) {
        std::vector<SearchCriterion> chosen;
        std::string summary;
        WhenTitled("Select Table Field Values for Search", [&](HWND chooser) {
            EXPECT_EQ(GetDlgItemText(chooser, kSearchValueField), "Field A");
            if (c.selectAll) {
                Click(chooser, kSelectAllValues);
            } else {
                CheckRow(chooser, c.check, kSearchValueList);
            }
            summary = GetDlgItemText(chooser, kSearchValueSummary);
            Click(chooser, IDOK);
        });
        ASSERT_EQ(ChooseSearchValues(HWND(), "Field A", c.field, chosen), 1) << c.what;
        std::string expectedSummary;
        for (const std::string& text : c.texts) expectedSummary += text + "\r\n";
        // With all rows chosen the summary follows the list's order, which this test leaves open,
        // so the text is compared only for a single row.
        if (!c.selectAll) {
            EXPECT_EQ(summary, expectedSummary) << c.what;
        }
        std::vector<std::string> texts;
        std::vector<int16_t> subNumbers;
        for (const SearchCriterion& v : chosen) {
            texts.push_back(v.fromText);
            subNumbers.push_back(v.tableValue);
            EXPECT_EQ(v.kind, c.field.kind) << c.what;
            EXPECT_EQ(v.fieldNumber, c.field.fieldNumber) << c.what;
            EXPECT_EQ(v.fieldType, c.word) << c.what;
        }
        // Both sides are sorted before the texts are compared. The value numbers are matched by
        // count alone here, because sorting the texts separates them from their numbers; the
        // single-row cases compare the numbers themselves.
        if (c.selectAll) {
            // All rows, in the list's order, whatever that order is.
            std::sort(texts.begin(), texts.end());
            std::vector<std::string> expected = c.texts;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(texts, expected) << c.what;
            EXPECT_EQ(subNumbers.size(), c.subNumbers.size()) << c.what;
        } else {
            EXPECT_EQ(texts, c.texts) << c.what;
            EXPECT_EQ(subNumbers, c.subNumbers) << c.what;
        }
    }
}

}  // namespace
