#pragma once
// The Address Book window: an MDI child frame (CClientWnd) with one view
// (CClientView) of one document (CClientDoc). The view hosts the Address Book
// list window and a view bar with the "Columns:" label, the combo of named column
// set-ups and the Column Setup and Search All Fields buttons. While its frame is
// active the view is the source of the current entry: every list event and every
// activation is relayed (message 0x407) to the windows that follow the entry.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "addressbook/windows/view_bar.h"
#include "framework/base_documents.h"
#include "framework/base_view.h"

class CDocTemplate;
class QComboBox;
class QLabel;
class QMdiSubWindow;
class QWidget;

// Messages of the view.
inline constexpr UINT WM_CHOOSE_STARTUP_LIST = 0x436;
inline constexpr UINT WM_RUN_ADDRESS_BOOK_COMMAND = 0x438;
inline constexpr UINT WM_RUN_SET_COLUMNS_COMMAND = 0x43F;
inline constexpr UINT WM_CHECK_ADDRESS_BOOK_RIGHT = 0x426;
inline constexpr UINT WM_LIST_DROPPED = 0x7EC;
inline constexpr UINT WM_TRANSFER_ENTRIES = 0x439;

inline constexpr int kColumnSetupComboId = 34404;
inline constexpr int kColumnsLabelId = 188;
inline constexpr int kAddressBookWindowCommand = 32814;
inline constexpr int kTextColumnsCaption = 34305;
inline constexpr int kFirstAddressBookTip = 40000;
inline constexpr int kLastAddressBookTip = 40046;

// Broadcast codes of folders and users.
inline constexpr int kUserLoggedIn = 1035;
inline constexpr int kFolderReplacing = 1037;
inline constexpr int kFolderOpened = 1042;
inline constexpr int kRecheckAddressBookRight = 1062;

class CClientDoc : public CBaseOleDocument {
 public:
    CClientDoc();
    const char* GetClassName() const override { return "CClientDoc"; }
    bool OnNewDocument() override;

    // Fills the combo with the column set-ups the user may see and selects the one
    // in use (list setting 1 then holds its id, 0 when none); while a choice is
    // being applied it only selects that choice again. The item count.
    int FillViewCombo(QComboBox* combo);
    void ClearViewCombo(QComboBox* combo);

    bool selectionInProgress = false;
};

class CClientView : public CBaseView {
 public:
    CClientView();
    ~CClientView() override;
    const char* RunTimeClassName() const override { return "CClientView"; }

    CClientDoc* GetClientDocument() const;
    HWND GetListWindow() const { return list_; }
    QComboBox* ColumnSetupCombo() const { return combo_; }

    int OnCreate() override;
    void OnInitialUpdate() override;
    void OnActivateView(bool activate, CView* activated, CView* deactivated) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void OnFolderNotify(int code) override;
    void ClearShownRows();
    int OnViewBarNotify(int code) override;
    int IsCommandEnabled(int command) override;
    int LayoutView(int width, int height) override;

    // Applies the combo's choice: 1 when applied, 0 when not.
    int ApplyColumnSetupChoice(int index, int setupId);
    void FillColumnSetupCombo();
    // Selects the item of the document's list setting 1 (nothing when missing).
    void SyncFilterCombo();
    // The index of the first combo item with that set-up id; -1 when none.
    int FindViewComboItem(int setupId) const;
    // The last-used list is kept; outside split mode the windows that follow the
    // current entry lose their source.
    void PrepareClose();
    // Outside split mode: closes the Contacts, Categories, Notes, Documents and
    // Related Entries windows.
    void CloseFollowingWindows();

    // The current entry changed (message 0x406): relayed to the following windows.
    LRESULT OnEntryChanged(int eventCode);
    // A list event (message 0x401).
    LRESULT OnListEvent(int eventCode, HWND list);

 protected:
    void focusInEvent(QFocusEvent* event) override;

 private:
    void BuildViewBar();
    void ClearFollowingLists();

    HWND list_;
    QWidget* bar_ = nullptr;
    QLabel* label_ = nullptr;
    QComboBox* combo_ = nullptr;
};

class CClientWnd : public CBaseMDIChildWnd {
 public:
    CClientWnd();
    LRESULT BeforeClose(WPARAM wParam, LPARAM lParam) override;
    int NotifyActiveView(int code) override;
    void OnClose() override;
    // The saved placement (text 909); without one the frame covers the MDI client.
    void ApplySavedPlacement();
};

// The "Columns:" label, the combo of column set-ups and the document's buttons in
// the view bar of a list view: in host (the tool-bar library's bar) when given,
// else in a bar of the view's own. Choosing a set-up calls onChoice(index, id).
using ColumnsViewBar = ChoiceViewBar;
ColumnsViewBar BuildColumnsViewBar(CBaseView* view, QWidget* host, const CBaseOleDocument* document,
                                   const char* name, int comboWidth, const std::function<void(int, int)>& onChoice);

// Fills a "Columns:" combo with the column set-ups the user may see and selects
// inUse (list setting 1 of the document then holds it, 0 when it is not there);
// while a choice is being applied it only selects that choice again. The item
// count.
int FillColumnSetupCombo(QComboBox* combo, CBaseOleDocument& document, bool selectionInProgress, int inUse);

// The command text "SetListColumns(name)" for the Address Book list: the visible
// set-up of that name is applied and kept as the user's. 0, or -100 when the name
// is missing or names no set-up the user sees.
int SetAddressBookListColumns(const std::string& name);

// Commands 10050 to 10053 bring up the Contacts, Categories, Notes or Documents
// window (activated when open, else opened by the main frame); 10054 all of them
// from `first` on. False for any other command and for those below `first`.
bool RunOpenFollowingCommand(int command, int first);

// Sends the source view's current entry (message 0x407 with the event code) to
// the open windows of those kinds; the caller's item list is kept.
void RelayCurrentEntry(HWND source, int eventCode, std::initializer_list<int> kinds);

// Other programs' hot links look at the current entry again: the Notes and
// Categories windows ask for it after every list event of their panes, where a
// note or a field value of the entry may have changed. The command interface
// (integration) fills it in at start-up; unset, nothing is done.
using HotLinksRefresher = void (*)();
void SetHotLinksRefresher(HotLinksRefresher refresher);
bool IsHotLinksRefresherInstalled();
void RefreshHotLinks();


// The template of the Address Book window (document template index 1).
CDocTemplate* CreateAddressBookTemplate(int resource);

// Whether the Address Book view runs the command: its list engine's table, the
// list's own add, change, delete, marking and sort commands, the three new-entry
// commands and the opening of the windows that follow the entry.
bool IsAddressBookViewCommand(int command);

// The print menu of the entry lists (10153 to 10160, not 10156) is run by the
// printing library: (view, command, list selector: 0 Contacts, 1 the view's own,
// 2 Related Entries) → 0 when it took the command. Until it is installed the
// commands go on like any other.
using ListPrintCommandRunner = int (*)(HWND view, int command, int listSelector);
void SetListPrintCommandRunner(ListPrintCommandRunner runner);
// Runs a print menu command through the installed runner; false when it is none or
// nobody took it.
bool RunListPrintMenuCommand(HWND view, int command, int listSelector);
// The print menu's items are available in a list view while the runner is
// installed: the frame counts a command as run when the active view answers for
// it.
void MapListPrintUpdates(CCmdTarget& view);
