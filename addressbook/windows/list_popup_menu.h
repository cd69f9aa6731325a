#pragma once
// The right-button menu of the data windows' list windows: its items follow the
// window kind of the list, the list's options, its current row and the user's
// rights. A chosen item goes to the main frame as a menu command, so it runs the
// operation the menus run, which checks the rights again itself; the menu only
// reflects them.
//
// A Documents row holding an OLE document offers its object's verbs (commands
// 10850 and on).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/item_list.h"
#include "platform/ui/gdi_types.h"
#include "platform/ui/window_handle.h"

struct PopupEntry {
    int command = 0;         // 0: a separator, or a submenu when it has children
    std::string text;
    bool enabled = true;
    bool isDefault = false;  // shown bold
    std::vector<PopupEntry> children;
};

// What the menu is built from.
struct ListPopupFacts {
    int kind = -1;              // WindowKind of the list
    std::uint32_t options = 0;  // the list's options: 0x2 adding, 0x10 editing, 0x4 deleting
    bool hasRow = false;
    std::string rowName;
    bool rowHasEntryId = false;
    bool rowMarked = false;
    // The current-entry list has a current row with an entry id.
    bool currentEntry = false;
    // The user's six rights words (Address Book, Categories, field definitions,
    // Notes, the fifth, Documents).
    std::array<unsigned, 6> rights{};
    // States of the main frame and of the other subsystems.
    bool documentLayer = false;
    bool frameAllowsPaste = false;
    bool frameGraysSendEmail = true;
    bool mayShowInAddressBook = false;
    // The E-mail list: a mail store is open (it decodes messages and sets their
    // read marks), and which of Decode, Mark as Read and Mark as Unread the
    // message list allows on its current message.
    bool mailStoreOpen = false;
    bool mayDecode = false;
    bool mayMarkRead = false;
    bool mayMarkUnread = false;
    // The Calendar's lists: the shown view's command (33149 daily, 33148 weekly,
    // 33147 and 33156 the month grids), the day view's list (1 appointments, 2
    // tasks) and whether the list is a month grid.
    int calendarView = 0;
    int subList = 0;
    bool calendarGrid = false;
    // The Documents list's row holds an OLE document: its verb's text ("Open").
    std::string documentVerb;
};

class QMenu;
// Adds the items (separators, sub-menus) to a menu; an item's data is its command.
void FillPopupMenu(QMenu* menu, const std::vector<PopupEntry>& items);

// The menu's items for the facts; empty for a kind that has no menu yet.
std::vector<PopupEntry> BuildListPopupItems(const ListPopupFacts& facts);

// The verb text of a Documents row that holds an OLE document, empty for any
// other row; filled by the documents library.
void SetDocumentRowVerbSource(std::function<std::string(const ItemNode*)> source);

// The facts of a list window as the program has them now.
ListPopupFacts ReadListPopupFacts(HWND list, const ItemNode* current);

// The list's right-button handler: tracks the menu at the point (list
// coordinates) and sends the chosen command to the main frame.
void ShowListPopupMenu(HWND list, ItemNode** current, POINT point);
