/*
 * Answers two events of the Address Book list, code 2 by adding an entry and code 16 by editing
 * the row passed with the event, once InstallEntryEditorSeams has registered the handler.
 */
#include "addressbook/list/entry_editor_seams.h"

#include "addressbook/list/address_book_list.h"
#include "addressbook/list/entry_add_edit.h"

namespace {

inline constexpr int kInsertEvent = 2;
inline constexpr int kEditEvent = 16;

void EntryOperationsListEvent(int code, HWND list, ItemNode* row, std::intptr_t, std::intptr_t)
{
    AddressBookListWindow* window = GetAddressBookList();
    const HWND owner = list.widget() ? HWND(list.widget()->window()) : HWND();
    switch (code) {
    case kInsertEvent: {
        int added = 0;
        AddEntry(window, owner, 0, 0, nullptr, nullptr, nullptr, &added);
        break;
    }
    case kEditEvent:
        // An edit event that comes without a row is ignored, whereas an insert event needs none.
        if (row) EditEntryRow(window, owner, row);
        break;
    default: break;
    }
}

}  // namespace

void InstallEntryEditorSeams()
{
    SetAddressBookEventHandler(&EntryOperationsListEvent);
}

bool IsEntryEditorEventHandlerInstalled() { return GetAddressBookEventHandler() == &EntryOperationsListEvent; }
