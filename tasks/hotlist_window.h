#pragma once
// The Hotlist window: an MDI child frame (CHotlistWnd) with one view
// (CHotlistView) of one document (CHotlistDoc). The view hosts the list of the
// user's tasks and appointments of a date range and a view bar with the range
// filter and the Build, View in Address Book and Refresh buttons. While it is
// active it is the source of the current entry, as the Address Book is.

#include <string>

#include "framework/base_documents.h"
#include "framework/base_view.h"

class CDocTemplate;
class QComboBox;
class QLabel;
class QWidget;

inline constexpr int kHotlistFilterComboId = 34404;
inline constexpr int kHotlistWindowCommand = 32815;
inline constexpr int kViewInAddressBookCommand = 33378;
inline constexpr int kToggleOverdueCommand = 10344;
inline constexpr int kChangeCodeCommand = 10150;
inline constexpr int kCompleteCommand = 10151;
inline constexpr int kRemoveRowsCommand = 10185;
inline constexpr int kHotlistPrintCommand = 10167;
// Messages of the view.
inline constexpr UINT WM_HOTLIST_LIST_EVENT = 0x401;
inline constexpr UINT WM_HOTLIST_REBUILD = 0x436;
inline constexpr UINT WM_HOTLIST_NEW_TASK = 0x7EC;

class CHotlistDoc : public CBaseOleDocument {
 public:
    CHotlistDoc();
    const char* GetClassName() const override { return "CHotlistDoc"; }
    bool OnNewDocument() override;
    // Fills the combo with the six range kinds and selects the document's.
    int FillRangeCombo(QComboBox* combo);
    int Filter() const { return GetListSetting(1); }
    void SetFilter(int kind) { SetListSetting(kind, 1); }
};

class CHotlistView : public CBaseView {
 public:
    CHotlistView();
    ~CHotlistView() override;
    const char* RunTimeClassName() const override { return "CHotlistView"; }

    CHotlistDoc* GetHotlistDocument() const;
    HWND GetListWindow() const { return list_; }
    QComboBox* FilterCombo() const { return combo_; }

    int OnCreate() override;
    void OnInitialUpdate() override;
    void OnActivateView(bool activate, CView* activated, CView* deactivated) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    int OnViewBarNotify(int code) override;
    int IsCommandEnabled(int command) override;
    int LayoutView(int width, int height) override;

    // The filter combo's choice: Custom opens the date-range dialog, the others
    // build at once.
    void SelectRangeKind(int kind);
    // Selects the combo entry of the document's filter.
    void SelectFilterFromDocument();
    int FindFilterIndex(int kind) const;
    // Ends a running build: keep moves the rows gathered so far into the list.
    void EndBuild(bool keep);
    // Runs a range command (33230, 33231, 10328-10332); -1 when the dialog was
    // cancelled.
    int RunRangeCommand(int command);
    // The current row changed: the following windows list its entry, and the
    // tool windows and other programs' hot links are told.
    void OnEntryChanged(int eventCode);

 protected:
    void focusInEvent(QFocusEvent* event) override;

 private:
    void BuildViewBar();

    HWND list_;
    QWidget* bar_ = nullptr;
    QLabel* label_ = nullptr;
    QComboBox* combo_ = nullptr;
};

class CHotlistWnd : public CBaseMDIChildWnd {
 public:
    CHotlistWnd();
    int NotifyActiveView(int code) override;
    void OnClose() override;
    void ApplySavedPlacement();
};

// The template of the Hotlist window (document template index 6).
CDocTemplate* CreateHotlistTemplate(int resource);

// What the list's transfer event does with the marked rows: the transfer to
// another folder, filled by data exchange. Null: the event only updates the title.
using HotlistTransferHandler = void (*)(HWND list);
void SetHotlistTransferHandler(HotlistTransferHandler handler);
HotlistTransferHandler GetHotlistTransferHandler();

// The open Hotlist's view and list; null when it is not open.
CHotlistView* OpenHotlistView();
HWND HotlistListWindow();

// Sets the title of the Hotlist's document (the frame shows it).
void SetHotlistTitleText(const std::string& title);
// Titles the Hotlist by its rows: "Hotlist", the number of rows and how many are
// not completed. With reload the caller's current list is kept.
void UpdateHotlistTitle(int reload);

// Creates the Hotlist's list window in the host.
HWND CreateHotlistList(HWND host);
// Opens the data files of the Hotlist (tasks, appointments, the Address Book's);
// 0 when all are open, else the ones opened are closed again.
int OpenHotlistFiles();
void CloseHotlistFiles(HWND list);
