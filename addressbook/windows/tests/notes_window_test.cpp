// The Notes view: its pane follows the stand-in Address Book's current entry
// through the loader steps the Address Book relays, and its check boxes list
// the entry again.

#include "addressbook/windows/address_book_window.h"
#include "addressbook/windows/categories_window.h"
#include "addressbook/windows/notes_window.h"
#include "addressbook/windows/tests/notes_fixture.h"
#include "platform/ui/command_target.h"

namespace notes_test {
namespace {

class NotesWindowTest : public NotesTest {};

int hotLinkRefreshes = 0;

// Fault guarded: a note or a field value changed in the Notes or Categories
// window never reached other programs' hot links; every list event of either
// pane lets them look at the entry again.
TEST_F(NotesWindowTest, PaneListEventsRefreshTheHotLinks)
{
    SetHotLinksRefresher([] { ++hotLinkRefreshes; });
    CNotesView notes;
    CCategoryView categories;
    for (CBaseView* view : {static_cast<CBaseView*>(&notes), static_cast<CBaseView*>(&categories)}) {
        hotLinkRefreshes = 0;
        ::SendMessage(HWND(view), WM_LIST_EVENT, 0, 0);
        EXPECT_EQ(hotLinkRefreshes, 1) << view->RunTimeClassName();
    }
    SetHotLinksRefresher(nullptr);
}

TEST_F(NotesWindowTest, FollowsTheAddressBookAndItsChoices)
{
    HWND book = MakeBook();
    auto view = std::make_unique<CNotesView>();
    view->setParent(top_);
    view->resize(400, 300);
    ASSERT_EQ(view->OnCreate(), 0);
    EXPECT_EQ(GetWindowTableSlot(kKindNotes), HWND(view.get()));
    HWND list = view->GetListWindow();
    auto step = [&](int code) {
        ::SendMessage(HWND(view.get()), WM_LOADER_STEP, static_cast<WPARAM>(HandleToParam(book)), code);
        for (int guard = 0; guard < 200 && view->GetNotesLoader()->GetStatus() == kLoaderReading; ++guard)
            view->GetNotesLoader()->LoadBatch(list);
    };
    step(kLoaderForceRestart);
    // Without a document: every date, Show All and Show History.
    EXPECT_EQ(RowTexts(list).size(), 7u);

    SelectBookRow(2);
    step(0);
    EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"other entry"}));

    SelectBookRow(0);
    view->SetShowAll(false);
    for (int guard = 0; guard < 200 && view->GetNotesLoader()->GetStatus() == kLoaderReading; ++guard)
        view->GetNotesLoader()->LoadBatch(list);
    EXPECT_EQ(RowTexts(list).size(), 6u) << "the contact's note is left out";
    view->SetShowHistory(false);
    for (int guard = 0; guard < 200 && view->GetNotesLoader()->GetStatus() == kLoaderReading; ++guard)
        view->GetNotesLoader()->LoadBatch(list);
    EXPECT_EQ(RowTexts(list).size(), 5u) << "the history note is left out";

    // The list commands (new, change, delete, marking) reach the notes list:
    // Edit > New Note and Insert did nothing in the Notes window.
    view->OnCommand(10080, 0);
    int marked = 0;
    PushItemList();
    LoadListWindowList(list);
    for (ItemNode* n = GetFirstItem(); n; n = n->next) marked += (n->flags & kItemMarked) ? 1 : 0;
    PopItemList();
    EXPECT_EQ(marked, 5) << "Mark All marks every note";

    view->OnDestroy();
    EXPECT_FALSE(GetWindowTableSlot(kKindNotes));
    EXPECT_STREQ(NotesShownEntryId, "");
}

TEST_F(NotesWindowTest, PrintingWaitsForThePrintingLibrary)
{
    HWND book = MakeBook();
    auto view = std::make_unique<CNotesView>();
    view->setParent(top_);
    view->resize(400, 300);
    ASSERT_EQ(view->OnCreate(), 0);
    HWND list = view->GetListWindow();
    ::SendMessage(HWND(view.get()), WM_LOADER_STEP, static_cast<WPARAM>(HandleToParam(book)), kLoaderForceRestart);
    for (int guard = 0; guard < 200 && view->GetNotesLoader()->GetStatus() == kLoaderReading; ++guard)
        view->GetNotesLoader()->LoadBatch(list);
    ASSERT_TRUE(GetListWindowData(list)->current);
    static HWND printed;
    printed = HWND();
    for (NotesPanePrinter printer : {NotesPanePrinter(nullptr), NotesPanePrinter([](HWND pane, HWND) {
                                         printed = pane;
                                         return 0;
                                     })}) {
        SetNotesPanePrinter(printer);
        CCmdUI ui(kCommandPrintList);
        ui.DoUpdate(view.get());
        EXPECT_EQ(ui.enabled, printer != nullptr);
        view->OnCommand(kCommandPrintList, 0);
        EXPECT_EQ(printed, printer ? list : HWND());
    }
    SetNotesPanePrinter(nullptr);
    view->OnDestroy();
}

}  // namespace
}  // namespace notes_test
