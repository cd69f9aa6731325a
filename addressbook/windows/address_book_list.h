#pragma once
// The Address Book list window and its commands: the list window the Address
// Book view hosts (control 10010), the data files it keeps open, the legacy
// Address Book commands (message 1080 and the main frame's dispatcher), the list
// window's events, the view's title with the entry counts, and the search
// history commands on top of the rows' history bytes.

#include <cstdint>
#include <functional>
#include <string>

#include "addressbook/list/address_book_files.h"
#include "addressbook/list/address_book_title.h"
#include "addressbook/search/all_fields_search.h"
#include "addressbook/list/entry_list_window.h"
#include "addressbook/search/entry_searches.h"
#include "addressbook/search/document_search.h"
#include "addressbook/search/field_searches.h"
#include "addressbook/search/last_change_search.h"
#include "addressbook/search/note_search.h"
#include "framework/list_window.h"
#include "platform/ui/window_handle.h"

inline constexpr int kAddressBookListId = 10010;
inline constexpr int kAddressBookCommandMessage = 1080;

// Options of the list window: the base set, with the right to add entries, and
// what the right to delete entries adds.
inline constexpr std::uint32_t kAddressBookListOptions = 0x3610;
inline constexpr std::uint32_t kAddressBookListOptionsAdd = 0x3652;
inline constexpr std::uint32_t kAddressBookListOptionsDelete = 0x24;

// Rights of the Address Book rights word (the first of the user's six).
inline constexpr unsigned kAddressBookRightOpen = 0x1;
inline constexpr unsigned kAddressBookRightAdd = 0x2;
inline constexpr unsigned kAddressBookRightChange = 0x4;
inline constexpr unsigned kAddressBookRightDelete = 0x8;

// Texts of the four default columns.
inline constexpr int kTextFirstDefaultHeading = 1940;

// Commands of the table.
inline constexpr int kCommandLastNameSearch = 10063;
inline constexpr int kCommandListCompaniesIndividuals = 10094;
inline constexpr int kCommandListContacts = 10095;
inline constexpr int kCommandEntryIdSearch = 10096;
inline constexpr int kCommandUndoSearch = 10097;
inline constexpr int kCommandResetHistory = 10098;
inline constexpr int kCommandRetrieveContacts = 10117;
inline constexpr int kCommandRetrieveParents = 10118;
inline constexpr int kCommandKeepMarked = 10119;
inline constexpr int kCommandSplitEntry = 10142;
inline constexpr int kCommandCombineEntries = 10143;
inline constexpr int kCommandEditDefaultEntry = 10300;
inline constexpr int kCommandGlobalEdit = 10301;
inline constexpr int kCommandRelateEntries = 10426;
inline constexpr int kCommandClearList = 10124;
inline constexpr int kCommandEndSearch = 10323;
inline constexpr int kCommandListAll = 33130;
inline constexpr int kCommandColumnSetup = 33202;

// The list window of the Address Book, seen by the list code. The rows live in
// the list window's own record; the title goes to the hosting view (and its
// frame).
class AddressBookListWindow : public EntryListWindow {
 public:
    explicit AddressBookListWindow(HWND list) : list_(list) {}

    HWND Handle() const { return list_; }
    bool IsAlive() const override;
    ItemListState& List() override;
    ItemNode* CurrentRow() const override;
    void SetCurrentRow(ItemNode* row) override;
    void ForgetRows() override;
    int PageRows() const override;
    void ResetView(ItemNode* row) override;
    void ResetTop(ItemNode* row) override;
    void Update() override;
    void RefreshHeader(int what) override;
    void SetTitle(const std::string& title) override;
    void UpdateCountsTitle() override;
    void NotifyCurrentEntryChanged() override;
    void NotifyCurrentEntryEdited() override;
    bool ParentIsCurrentEntryView() const override;
    void SetColumnCount(int count) override;
    void DefineColumn(int index, const std::string& heading, int widthChars, uint32_t colour,
                      uint32_t flags) override;
    int ColumnWidthChars(int index) const override;
    std::string ColumnHeading(int index) const override;
    int LinesPerRow() const override;
    void SetLinesPerRow(int lines) override;

    // The repaints asked for since the event loop last ran them.
    void RunPendingRepaint();

 private:
    static constexpr int kPendingUpdate = 1;
    static constexpr int kPendingResetTop = 2;
    static constexpr int kPendingResetView = 4;
    static constexpr int kPendingCounts = 8;
    void RequestRepaint(int what);

    HWND list_;
    ItemListState empty_{};
    int pending_ = 0;
    bool scheduled_ = false;
};

// The list window's adapter while the Address Book list window exists, else null.
AddressBookListWindow* GetAddressBookList();

// The list window in hostView with the Address Book's callbacks and the user's
// column set-up; null when hostView is no window or the list state cannot be
// reset. rightsWord is the user's Address Book rights word.
HWND CreateAddressBookList(HWND hostView, unsigned rightsWord);
void DefineDefaultAddressBookColumns(HWND list);
// The Address Book's part of a sort of its list window by a column (the list
// made current by the sort): the rows still waiting for their values get them
// first. Another list window is left alone. Filled into the framework's seams.
void PrepareAddressBookColumnSort(HWND list, int column);
// The row painter of the Address Book list, for the lists that show its columns
// (the current list state's columns).
void PaintAddressBookRow(HWND list, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height,
                         int lineHeight, const ListColumn* columns, int row);
// Back to the four default columns, then the current user's column set-up. The
// rows shown keep their old values until the next list replaces them.
void ResetAddressBookColumns(HWND list);

// The command that the last search started (the macro and criteria code read it).
extern int LastSearchCommand;

// 0 when command is an Address Book command (the title then shows the counts),
// -1 otherwise (the caller passes it on). view is the Address Book view hosting
// the list window, owner the window that owns dialogs, conversation the command
// layer's conversation whose arguments carry the criteria (null from a menu); for
// the search commands it is a SearchConversation (search_by_command.h).
int RunAddressBookCommand(HWND view, HWND owner, int command, void* conversation);
// Whether RunAddressBookCommand knows the command (the menus grey the others).
bool IsAddressBookTableCommand(int command);

// The criteria dialogs the table runs for a menu command: each fills the search's
// criteria and answers 1 when confirmed, 0 when cancelled. They start as the
// program's dialogs; a command whose dialog is taken away leaves the table.
struct AddressBookSearchDialogs {
    std::function<int(HWND owner, LastNameSearchCriteria& criteria)> lastName;
    std::function<int(HWND owner, EntryIdSearchCriteria& criteria)> entryId;
    std::function<int(HWND owner, FieldSearchCriteria& criteria, int command)> field;
    // selector: 0 the note search, 1 web orders, 2 web inquiries.
    std::function<int(HWND owner, NoteSearchCriteria& criteria, int selector)> notes;
    std::function<int(HWND owner, LastChangeSearchCriteria& criteria)> lastChange;
    std::function<int(HWND owner, DocumentSearchCriteria& criteria)> documents;
    std::function<int(HWND owner, AllFieldsSearchCriteria& criteria, int command)> allFields;
};
AddressBookSearchDialogs& GetAddressBookSearchDialogs();
void ResetAddressBookSearchDialogs();

// countRows: the title with the counts of companies, individuals and contacts;
// notify: message 1030 to the view first; loadList: the list window's list is
// made current first.
void UpdateAddressBookTitle(HWND view, int countRows, int notify, int loadList);

// Frees the parked rows of the current list state.
void ClearAddressBookList();
// The list window's event procedure.
int AddressBookListEvent(int code, ItemNode** current, HWND list, std::intptr_t arg1, std::intptr_t arg2,
                         void* further);
// What a drop (64) or transfer (0x1000) event does to the list (insert, edit and
// delete are handled here): the drop dialogs and the transfer belong to other
// parts of the program, which fill this in. Null: the event changes nothing.
using AddressBookEventHandler = void (*)(int code, HWND list, ItemNode* row, std::intptr_t arg1,
                                         std::intptr_t arg2);
void SetAddressBookEventHandler(AddressBookEventHandler handler);
// The editor of a contact row (the edit event on a row with a contact number);
// the Contacts window fills it in. Null: EditEntryRow edits contacts too.
using ContactRowEditor = bool (*)(EntryListWindow* window, HWND owner, ItemNode* row);
void SetContactRowEditor(ContactRowEditor editor);
AddressBookEventHandler GetAddressBookEventHandler();

// Frees the parked rows, keeps only the marked rows when keepMarkedOnly, clears
// every remaining row's history and shows the list from its first row.
void ResetSearchHistory(EntryListWindow& window, int keepMarkedOnly);

// 1 company, 2 individual, 3 company contact, 4 individual contact, 5 alternate
// address, 6 Default Entry, 0 anything else.
int EntryTypeCode(const char* kindText);
// Text 34607 to 34612 for the buffered entry's type code and 1, or text 34613
// and 0.
int GetEntryTypeText(std::string* out);

// The numeric arguments of a command of the command layer, by position.
class CommandArguments {
 public:
    virtual ~CommandArguments() = default;
    // false when the command has no argument at that position or it is no number.
    virtual bool ArgumentLong(int position, long* value) const = 0;
};
// The position of the first argument of a macro or DDE search command that is
// missing or out of range (combine mode 0 to 2, flags 0 or 1), -1 when all are
// valid.
int ValidateSearchArguments(int command, const CommandArguments& arguments);
