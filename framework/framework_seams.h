#pragma once
// What the window framework needs of libraries above it. Each higher library fills
// its entry at start-up (the program's seam wiring); until then the defaults below
// answer, doing the least: no calendar view, no rights, no mail store.
//
//   calendarViewType, dailyCalendarWindow   filled by the calendar library
//   mayOpenDataWindow, rightsWord            filled by folders/ (users, rights, access test)
//   mailStoreOpen, emailAllowsDocumentDrop,
//     notifyEmailDragEnd, dropEmailRow       filled by the e-mail library
//   prepareAddressBookSort                   filled by the Address Book list engine
//                                            (through its list window)
//   showFrameTip, activateDataWindowOf,
//     activeDataView                         filled by the application shell
//   viewKindOf                               filled by the base views
//   inputWaiting                             filled by the application shell
//   macroPlaying                             filled by the macro library
//   createViewBar                            filled by the tool-bar library
//   formatBarCommand, showTip                filled by its format and Smart Tip bars
//   mailSystemsInstalled                     filled by the e-mail library
//   selectedEntryIdentity                    filled by the window operations
//   webPageField, entryFieldText,
//     mayViewFieldDefinition, mayAccessEntry filled by the Address Book's entries
//                                            (the field definitions, the values
//                                            and the access test)
//   addWebPageNote                           filled by the Address Book windows
//   startWithLastSessionList                 filled by the application shell
//   currentEntryChanged                      filled by the command interface (integration/)
//   commandTransfer                          filled by the application shell (integration/, exchange/)

#include "platform/ui/window_handle.h"

#include <functional>
#include <string>

struct ItemNode;

struct FrameworkSeams {
    // The open Calendar's view as its command id (33147 monthly, 33148 weekly,
    // 33149 daily, 33156 two-month); 0 while no calendar tells.
    std::function<int()> calendarViewType;
    // The daily calendar's window; its first child is the day's list in daily view.
    std::function<HWND()> dailyCalendarWindow;
    // Bit 0 (may open) of the current user's rights word for the window of a
    // placement id 10050 to 10053. Default: refused, so that nothing opens unchecked.
    std::function<bool(int placementId)> mayOpenDataWindow;
    // The current user's rights word `word` (0 to 5, the words at 994, 998, 1000,
    // 1002, 1006, 1008 of the user's record). Default: 0 (no rights).
    std::function<unsigned(int word)> rightsWord;
    std::function<bool()> mailStoreOpen;
    // May the message row being dragged from the E-mail list be dropped on the
    // Documents list (it files the message as a document of the entry shown)?
    // Default: no.
    std::function<bool()> emailAllowsDocumentDrop;
    std::function<void()> notifyEmailDragEnd;
    // A message row of the E-mail list dropped on the Address Book (kind 0),
    // Contacts (1) or Documents (4) list, with the row under the drop (may be
    // null). Default: nothing happens.
    std::function<void(int targetKind, HWND list, const ItemNode* target)> dropEmailRow;
    // The Address Book prepares its sort by a column before its list (made
    // current) is sorted: the rows still waiting for their values get them.
    // Default: nothing, and such rows sort by the blanks they wait with.
    std::function<void(HWND list, int column)> prepareAddressBookSort;
    // The main frame shows its next tip of a kind (2 marked rows, 3 dragging).
    std::function<void(int kind)> showFrameTip;
    // Brings the data window that holds the window to the front; false when the
    // window belongs to no open data window.
    std::function<bool(HWND window)> activateDataWindowOf;
    // The view of the active data window, or null.
    std::function<HWND()> activeDataView;
    // The view kind of the base view that owns a window (walking up its parents),
    // -1 when no view owns it. Filled by the base views.
    std::function<int(HWND window)> viewKindOf;

    // Keyboard or mouse input is waiting to be handled: a loader's step then reads
    // nothing. Filled by the application shell; default: none waiting.
    std::function<bool()> inputWaiting;
    // A keystroke macro is being played back (the loaders then wait). Filled by the
    // macro library; default: none.
    std::function<bool()> macroPlaying;

    // The view bar of a data view (a child of the view with id 204), made by the
    // tool-bar library; default: none, and the list fills the view.
    std::function<HWND(HWND view, bool visible)> createViewBar;
    // The format bar's bold, italic, underline and colour commands. Filled by the
    // tool-bar library; default: nothing.
    std::function<void(int command)> formatBarCommand;
    // The main frame's tip bar shows an executable string: flag 1 forced; kind 1
    // general, 2 list selection, 3 dragging, -1 none (a view's or a bar's own).
    std::function<void(int text, int flag, int kind)> showTip;
    // The mail layer reports installed mail systems. Default: none.
    std::function<bool()> mailSystemsInstalled;
    // The entry the window shows as current (Address Book, Contacts or the
    // Opportunities window): its id and contact number; false when none. Default:
    // the current entry of the current-entry list.
    std::function<bool(HWND window, std::string* id, int* contact)> selectedEntryIdentity;
    // The web page field (the field definition marked as the web page): its number,
    // 0 when the folder has none. Filled by the field definitions; default: 0.
    std::function<int()> webPageField;
    // May the user see that field definition? Default: only definition 0 (none).
    std::function<bool(int field)> mayViewFieldDefinition;
    // The field's text for the entry and contact number. Default: empty.
    std::function<std::string(const std::string& id, int contact, int field)> entryFieldText;
    // The access test for an entry and contact (folders/). Default: refused.
    std::function<bool(const std::string& id, int contact)> mayAccessEntry;
    // The automatic history note of kind 7 for an opened web page. Default: nothing.
    std::function<void(const std::string& id, int contact, const std::string& address)> addWebPageNote;
    // The list the Address Book opens on, by the start-up setting or the user's
    // answer: true for the last session's list. Unset: the last session's list.
    std::function<bool()> startWithLastSessionList;
    // The entry windows' current entry changed (they handle message 1030): other
    // programs' hot links are looked at again.
    std::function<void()> currentEntryChanged;
    // Another program's "Transfer": the Address Book or Hotlist view got message
    // 1081 with the conversation's window and transfers its marked entries with the
    // options of the conversation's arguments. Default: nothing.
    std::function<void(HWND view, HWND conversation)> commandTransfer;
};

FrameworkSeams& GetFrameworkSeams();
// The current user's rights word `word` through the seam; 0 (no rights) while
// nothing fills it.
unsigned UserRightsWord(int word);
// Puts every entry back to its default.
void ResetFrameworkSeams();
