#pragma once
// The Notes window: an MDI child frame (CNotesWnd) with one view (CNotesView) of
// one document (CNotesDoc). The view hosts the notes pane, its loader, and a view
// bar with the date filter, the "Show All" and "Show History" check boxes and the
// previous and next entry buttons. The document keeps the filter and the two
// choices; the choices also live in the user's settings.

#include "addressbook/windows/entry_notes_loader.h"
#include "framework/base_documents.h"
#include "framework/base_view.h"

class CDocTemplate;
class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;

inline constexpr int kNotesFilterComboId = 34404;
inline constexpr int kShowAllCheckId = 195;
inline constexpr int kShowHistoryCheckId = 196;
inline constexpr int kNotesWindowDescription = 34150;
inline constexpr int kCommandPrintList = 10041;
inline constexpr int kCommandToggleNoteSearch = 10302;
// The message that starts a new note for the current entry.
inline constexpr UINT WM_WRITE_NOTE = 0x7EC;

class CNotesDoc : public CBaseFollowingDoc {
 public:
    CNotesDoc();
    ~CNotesDoc() override;
    const char* GetClassName() const override { return "CNotesDoc"; }
    bool OnNewDocument() override;

    // Fills the combo with the filters (Notes Search only while a search runs)
    // and selects the document's; the item count.
    int FillViewCombo(QComboBox* combo);

    int Filter() const { return GetListSetting(1); }
    void SetFilter(int filter) { SetListSetting(filter, 1); }
    bool showAll = true;
    bool showHistory = true;
};

class CNotesView : public CBaseFollowingView {
 public:
    CNotesView();
    ~CNotesView() override;
    const char* RunTimeClassName() const override { return "CNotesView"; }

    CNotesDoc* GetNotesDocument() const;
    EntryNotesLoader* GetNotesLoader() const;
    HWND GetListWindow() const { return list_; }
    QComboBox* FilterCombo() const { return combo_; }
    QCheckBox* ShowAllBox() const { return showAll_; }
    QCheckBox* ShowHistoryBox() const { return showHistory_; }

    int OnCreate() override;
    void OnInitialUpdate() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    int OnViewBarNotify(int code) override;
    int LayoutView(int width, int height) override;
    int ApplyListSetting() override;

    // Stores the filter in the document and lists the entry again.
    void ApplyFilter(int filter);
    // Refills the combo when asked, then applies `filter`.
    void SetFilter(int filter, bool refill);
    // The combo index of a filter, -1 when none.
    int FindFilterIndex(int filter) const;
    void SetShowAll(bool on);
    void SetShowHistory(bool on);
    void RestartLoader();

 protected:
    void focusInEvent(QFocusEvent* event) override;

 private:
    void BuildViewBar();

    HWND list_;
    QWidget* bar_ = nullptr;
    QLabel* label_ = nullptr;
    QComboBox* combo_ = nullptr;
    QCheckBox* showAll_ = nullptr;
    QCheckBox* showHistory_ = nullptr;
    // The choices while the view has no document of its own.
    bool showAllOn_ = true;
    bool showHistoryOn_ = true;
};

class CNotesWnd : public CBaseMDIChildWnd {
 public:
    CNotesWnd();
    int NotifyActiveView(int code) override;
    void OnClose() override;
    // The saved placement; without one the frame covers the MDI client.
    void ApplySavedPlacement();
};

// The template of the Notes window (document template index 4).
CDocTemplate* CreateNotesTemplate(int resource);

// Lets an open Notes window (or the given kind's) take list setting 1 and, with
// apply, show it: the notes search turns the window to filter 5 and back to 4.
void SetKindListSetting(int kind, int value, bool apply);
// An open Notes window applies its combo's choice again.
void RefreshNotesFilter();
// Command 33403: brings the Notes window up (opening it through the main frame's
// command 10241 when it is not open) and starts a new note for the current entry.
int WriteNoteToCurrentEntry(HWND frame);
