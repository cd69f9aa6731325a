// The Contacts and Related Entries views relay their current row to the windows
// that follow them, and hand the current-entry role back when they close.

#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "addressbook/windows/contacts_window.h"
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
        {"Related Entries", [] { return std::unique_ptr<CContactView>(new CRelatedEntriesView); },
         {kKindUserFields, kKindNotes, kKindDocuments, kKindEmail}},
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

}  // namespace
