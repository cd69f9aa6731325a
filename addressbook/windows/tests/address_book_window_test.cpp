// The Address Book view's relay of the current entry to the windows that follow
// it, its place in the window table, and the information pane's layout.

#include <QComboBox>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "addressbook/list/fixture/fixture_folder.h"
#include "addressbook/windows/address_book_list.h"
#include "addressbook/list/column_setup.h"
#include "addressbook/list/list_state.h"
#include "addressbook/windows/address_book_window.h"
#include "core/text_store.h"
#include "data/tests/records_fixture.h"
#include "addressbook/windows/client_info.h"
#include "framework/window_table.h"
#include "addressbook/windows/tests/follower.h"
#include "platform/ui/wnd.h"

namespace {

using windows_test::Follower;

// The window table is shared by the whole process, so it is emptied after each test. Otherwise the
// next test would find handles of widgets that no longer exist.
class AddressBookViewTest : public ::testing::Test {
 protected:
    void TearDown() override { ClearWindowTable(); }
};

TEST_F(AddressBookViewTest, TheCurrentEntryIsRelayedToTheFollowingWindowsOnly)
{
    // (message to the view, its lParam, the code the followers receive)
    const struct {
        UINT message;
        LPARAM lParam;
        // The expected code equals the lParam in both cases. The zero case shows that a code of 0
        // is relayed too, not taken as nothing to tell.
        int code;
    } kCases[] = {{WM_LIST_EVENT, 16, 16}, {WM_LIST_EVENT, 0, 0}};
    for (const auto& c : kCases) {
        CClientView view;
        // Every window kind gets a follower, including those that must stay silent, so a relay to
        // a wrong kind shows up as a recorded step. The map owns the followers; the table holds
        // only their handles.
        std::map<int, std::unique_ptr<Follower>> windows;
        for (int kind = 0; kind < kWindowKindCount; ++kind) {
            windows[kind] = std::make_unique<Follower>();
            SetWindowTableSlot(kind, HWND(windows[kind].get()));
        }
        ::SendMessage(HWND(&view), c.message, 0, c.lParam);
        const std::vector<int> following = {kKindContacts, kKindUserFields, kKindNotes,
                                            kKindDocuments, kKindEmail, kKindRelatedEntries};
        for (int kind = 0; kind < kWindowKindCount; ++kind) {
            const bool follows = std::find(following.begin(), following.end(), kind) != following.end();
            if (follows) {
                // This has to be an ASSERT, since the next two checks read steps[0]. Exactly one
                // step is wanted: a second would mean the entry was relayed twice.
                ASSERT_EQ(windows[kind]->steps.size(), 1u) << "message " << c.message << ", kind " << kind;
                // A step is a pair: the handle of the window that sent it, here the view, and the
                // code.
                EXPECT_EQ(windows[kind]->steps[0].first, HWND(&view));
                EXPECT_EQ(windows[kind]->steps[0].second, c.code);
            } else {
                EXPECT_TRUE(windows[kind]->steps.empty()) << "kind " << kind << " does not follow the entry";
            }
        }
        // The followers are destroyed when this round ends, so their slots are emptied first and
        // the next case starts from a clean table.
        ClearWindowTable();
    }
}

TEST_F(AddressBookViewTest, ActivationMakesTheViewTheEntrySourceAndDestructionClearsIt)
{
    auto view = std::make_unique<CClientView>();
    const HWND handle(view.get());
    // No frame registers the view here, so the test fills the slot itself. That gives the
    // destruction below something to clear.
    SetWindowTableSlot(kKindAddressBook, handle);
    view->OnActivateView(true, view.get(), nullptr);
    EXPECT_EQ(GetCurrentEntryView(), handle);
    EXPECT_EQ(GetMainListView(), handle);

    // The handler is called directly, so the object stays alive while the three places that held
    // its handle are checked. The unique_ptr deletes it at the end of the test.
    view->OnDestroy();
    EXPECT_EQ(GetCurrentEntryView(), HWND());
    EXPECT_EQ(GetMainListView(), HWND());
    EXPECT_EQ(GetWindowTableSlot(kKindAddressBook), HWND());
}

TEST_F(AddressBookViewTest, ColumnSetupIsAlwaysEnabledAndSearchAllFieldsWhileNoSearchRuns)
{
    CClientView view;
    EXPECT_EQ(view.IsCommandEnabled(33202), 1);
    EXPECT_EQ(view.IsCommandEnabled(33404), 1);
    // A command answered with 0 proves that the two answers above are not simply 1 for every
    // number.
    EXPECT_EQ(view.IsCommandEnabled(10050), 0);
}

TEST_F(AddressBookViewTest, TheDispatchersMessageSaysWhenTheListEngineDidNotRunTheCommand)
{
    // Fault guarded: the command layer's message of the same number answered 1 for
    // every command, so the frame took the list's own commands (add, change,
    // delete) as done and they never reached the list.
    CClientView view;
    // The message goes through the window's dispatching and not to a method, because the point is
    // which handler answers this number.
    for (WPARAM command : {10024, 10025, 10026, 10094})
        EXPECT_EQ(::SendMessage(HWND(&view), 1080, command, 0), -1) << command;
}

// The "Columns:" combo of a new folder was empty: the program had no column layout,
// so no set-up was made for the user and the columns in use had no name to show.
class NewFolderColumnsTest : public records_test::RecordsTest {
 protected:
    void SetUp() override
    {
        records_test::RecordsTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function. Without this check the
        // set-up would carry on in a folder that is only half made.
        if (HasFatalFailure()) return;
        // The program's own modules, as a new folder meets them.
        CloseTextStore();
        for (const char* module : {kStringModuleFile, kResourceModuleFile}) {
            // QFile::copy refuses to overwrite, so a module left by the base set-up has to go
            // first.
            QFile::remove(QString::fromStdString(ProgramPath(module)));
            ASSERT_TRUE(QFile::copy(QString::fromStdString(std::string(CRV_PROGRAM_DIR) + "/" + module),
                                    QString::fromStdString(ProgramPath(module))))
                << module;
        }
        // The store is opened again only when both modules are in place, so its texts come from
        // the copies.
        ASSERT_EQ(OpenTextStore(), 0);
        FixtureCounts counts;
        ASSERT_EQ(FillFixtureFolder(DataPath().c_str(), 3, 7, &counts, 0, 0), 0);
        ResetItemList();
        // The item list and the list state are global. Both start empty, so the set-up in use can
        // only come from the list the test creates.
        ClearListStateColumns(CurrentListState);
        ASSERT_EQ(ResetListState(0), 1);
    }
    void TearDown() override
    {
        // The list state is emptied before the base takes its folder down.
        ClearListStateColumns(CurrentListState);
        ResetListState(0);
        records_test::RecordsTest::TearDown();
    }
};

TEST_F(NewFolderColumnsTest, TheComboShowsTheSetUpInUseByName)
{
    ASSERT_EQ(OpenAddressBookFiles(), 0);
    auto host = std::make_unique<QWidget>();
    host->resize(600, 400);
    ASSERT_TRUE(CreateAddressBookList(HWND(host.get()), 0xF));
    // The number is noted before the combo is filled, so the combo and the document are compared
    // with what creating the list chose.
    const int inUse = CurrentListState->setupNumber;
    EXPECT_NE(inUse, 0) << "the columns in use come from a named set-up";

    CClientDoc document;
    QComboBox combo;
    EXPECT_GE(document.FillViewCombo(&combo), 1);
    EXPECT_EQ(combo.currentText().toStdString(), GetText(kTextAddressBookSetupName));
    // The set-up number travels as the item's data, so text, data and document setting must all
    // point to the same set-up.
    EXPECT_EQ(combo.currentData().toInt(), inUse);
    EXPECT_EQ(document.GetListSetting(1), inUse);
    host.reset();  // the list window goes with its host and closes the files
}

TEST_F(NewFolderColumnsTest, TheProgramsLayoutsReadBackWithTheirHeadings)
{
    const struct {
        int layoutText;
        std::vector<std::string> headings;
        // The ids run parallel to the headings: in the first layout "City" is field 310 and
        // "State" is 311.
        std::vector<int> fields;
    } kLayouts[] = {{kTextAddressBookLayout, {"Name", "City", "State", "Postal Code"}, {324, 310, 311, 312}},
                    {kTextContactsLayout, {"Name", "Position", "Phone", "Ext."}, {324, 303, 314, 315}}};
    for (const auto& layout : kLayouts) {
        const std::string name = GetText(layout.layoutText);
        SCOPED_TRACE(name);
        // The layout's resource name is itself a text from the text store, so this lookup also
        // checks that the string module and the resource module agree.
        auto found = GetResourceModule()->Find(ResourceId(kColumnLayoutResourceType), ResourceId::Named(name));
        ASSERT_TRUE(found);
        ColumnSetupBody body;
        ASSERT_TRUE(ParseColumnSetupBody(found->data(), found->size(), &body));
        std::vector<std::string> headings;
        std::vector<int> fields;
        for (const SetupColumn& column : body.columns) {
            headings.push_back(column.column.heading);
            // The field id is worked out from the column's descriptor, so a heading placed over
            // the wrong field fails even when its text is right. Comparing whole vectors checks
            // the column order as well.
            fields.push_back(FieldIdForDescriptor(column.column.head));
        }
        EXPECT_EQ(headings, layout.headings);
        EXPECT_EQ(fields, layout.fields);
    }
}

TEST(ClientInfoTest, ResizingFillsTheFirstChildAndTheOneAfterIt)
{
    const struct {
        int children;
        // With three children only two are filled, and the third must keep its place.
        int filled;
    } kCases[] = {{1, 1}, {2, 2}, {3, 2}};
    for (const auto& c : kCases) {
        CClientInfo pane;
        std::vector<QWidget*> children;
        for (int i = 0; i < c.children; ++i) {
            children.push_back(new QWidget(&pane));
            // A small rectangle away from the corner makes an untouched child easy to tell from a
            // filled one. The pane is the parent and deletes the children.
            children.back()->setGeometry(5, 5, 10, 10);
        }
        pane.resize(300, 200);
        // Qt holds back the resize event of a hidden widget until it is shown, so the layout runs
        // here and not at resize().
        pane.show();
        for (int i = 0; i < c.children; ++i) {
            const QRect expected = i < c.filled ? QRect(0, 0, 300, 200) : QRect(5, 5, 10, 10);
            EXPECT_EQ(children[i]->geometry(), expected) << c.children << " children, child " << i;
        }
    }
}

}  // namespace
