// The Contacts and Related Entries views relay their current row to the windows
// that follow them, and hand the current-entry role back when they close.

#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "addressbook/windows/contacts_window.h"
#include "addressbook/windows/view_bar.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "platform/codepage/cp1252.h"
#include "framework/window_table.h"
#include "addressbook/windows/tests/follower.h"
#include "platform/ui/wnd.h"

namespace {

using windows_test::Follower;

class EntryPaneViewTest : public ::testing::Test {
 protected:
    void TearDown() override { ClearWindowTable(); }
};

TEST_F(EntryPaneViewTest, EachViewRelaysItsCurrentRowToTheWindowsAfterItOnly)
{
    const struct {
        const char* name;
        std::function<std::unique_ptr<CContactView>()> make;
        std::vector<int> followers;
    } kCases[] = {
        {"Contacts", [] { return std::make_unique<CContactView>(); },
         {kKindUserFields, kKindNotes, kKindDocuments, kKindEmail, kKindRelatedEntries}},
        // The related entries are other entries: the Notes and User-Defined Fields
        // panes showed the related entry in place of the current one.
        {"Related Entries", [] { return std::unique_ptr<CContactView>(new CRelatedEntriesView); }, {}},
    };
    for (const auto& c : kCases) {
        auto view = c.make();
        std::map<int, std::unique_ptr<Follower>> windows;
        for (int kind = 0; kind < kWindowKindCount; ++kind) {
            windows[kind] = std::make_unique<Follower>();
            SetWindowTableSlot(kind, HWND(windows[kind].get()));
        }
        ::SendMessage(HWND(view.get()), WM_LIST_EVENT, 0, 16);
        for (int kind = 0; kind < kWindowKindCount; ++kind) {
            const bool follows = std::find(c.followers.begin(), c.followers.end(), kind) != c.followers.end();
            ASSERT_EQ(windows[kind]->steps.size(), follows ? 1u : 0u) << c.name << ", kind " << kind;
            if (follows) EXPECT_EQ(windows[kind]->steps[0], std::make_pair(HWND(view.get()), 16)) << c.name;
        }
        ClearWindowTable();
    }
}

// Fault guarded: activating the Related Entries view made its own row the current
// entry, which the Notes and User-Defined Fields panes then showed.
TEST_F(EntryPaneViewTest, OnlyTheContactsViewTakesTheCurrentEntryRoleWhenActivated)
{
    QWidget book;
    const struct {
        const char* name;
        std::function<std::unique_ptr<CContactView>()> make;
        bool takesRole;
    } kCases[] = {
        {"Contacts", [] { return std::make_unique<CContactView>(); }, true},
        {"Related Entries", [] { return std::unique_ptr<CContactView>(new CRelatedEntriesView); }, false},
    };
    for (const auto& c : kCases) {
        auto view = c.make();
        SetCurrentEntryView(HWND(&book));
        view->OnActivateView(true, view.get(), nullptr);
        EXPECT_EQ(GetCurrentEntryView(), c.takesRole ? HWND(view.get()) : HWND(&book)) << c.name;
        ClearWindowTable();
    }
}

TEST_F(EntryPaneViewTest, ClosingTheCurrentEntryViewHandsTheRoleBackOnlyToAMainListThatStillHasAList)
{
    auto view = std::make_unique<CContactView>();
    const HWND handle(view.get());
    SetWindowTableSlot(kKindContacts, handle);
    SetCurrentEntryView(handle);
    view->OnDestroy();
    EXPECT_EQ(GetWindowTableSlot(kKindContacts), HWND());
    EXPECT_EQ(GetCurrentEntryView(), HWND()) << "no main list to take it";
}

// The previous and next buttons of these windows carried the Address Book's
// captions, which speak of moving in the Address Book list itself.
TEST_F(EntryPaneViewTest, ThePreviousAndNextButtonsSayTheyMoveTheAddressBooksEntry)
{
    CloseTextStore();
    SetProgramFolder(CRV_PROGRAM_DIR);
    ASSERT_EQ(OpenTextStore(), 0);
    CContactView view;
    QWidget* bar = MakeViewBar(&view, nullptr, "TestBar");
    AddViewBarButtons(bar, &view, {kCommandPreviousEntry, kCommandNextEntry});
    CaptionEntryButtons(bar);
    const struct {
        int command;
        const char* caption;
    } kCases[] = {{kCommandPreviousEntry, "Previous Address Book Entry"},
                  {kCommandNextEntry, "Next Address Book Entry"}};
    for (const auto& c : kCases) {
        auto* button = bar->findChild<QToolButton*>(QString::number(c.command));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(QStringToAnsi(button->text()), c.caption);
        EXPECT_FALSE(button->statusTip().isEmpty());
    }
    CloseTextStore();
    SetProgramFolder(nullptr);
}

}  // namespace
