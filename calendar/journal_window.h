#pragma once
// The Journal window: an MDI child frame (CDiaryWnd) with one view (CDiaryView) of
// one document (CDiaryDoc); or the same view as the Journal tab of the Personal
// window. The view hosts the list of the user's journal notes and a view bar with
// the filter combo and the two search buttons. Every new Journal starts with
// "List All".

#include <functional>

#include "framework/base_documents.h"
#include "framework/base_view.h"

class CDocTemplate;
class QComboBox;
class QLabel;
class QWidget;

inline constexpr int kJournalFilterCombo = 206;
inline constexpr int kJournalFilterLabel = 188;
inline constexpr int kJournalWindowCommand = 32817;
inline constexpr int kOpenJournalCommand = 10014;
inline constexpr int kJournalPrintCommand = 10041;
inline constexpr int kJournalPlacementText = 915;
// Messages of the view: a list event relayed (wParam high word: the event), and
// the start with "List All".
inline constexpr UINT WM_JOURNAL_LIST_EVENT = 1025;
inline constexpr UINT WM_JOURNAL_LIST_ALL = 1078;

// The Window menu's item of the Journal (flags 0 enabled, MF_GRAYED greyed): the
// shell fills it at start-up; unset it does nothing.
void SetJournalWindowMenuSeam(std::function<void(unsigned command, unsigned flags)> enableItem);

class CDiaryDoc : public CBaseOleDocument {
 public:
    CDiaryDoc();
    const char* GetClassName() const override { return "CDiaryDoc"; }
    bool OnNewDocument() override;
    // The five filters with their commands as item data; the document's filter
    // selected (none when it is -1 or not one of them).
    int FillFilterCombo(QComboBox* combo);
    int Filter() const { return GetListSetting(1); }
    void SetFilter(int command) { SetListSetting(command, 1); }
};

class CDiaryView : public CBaseView {
 public:
    CDiaryView();
    ~CDiaryView() override;
    const char* RunTimeClassName() const override { return "CDiaryView"; }

    CDiaryDoc* GetDiaryDocument() const;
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

    // Selects the combo's entry of the document's filter.
    void SelectFilterFromDocument();
    // A filter command (stored as the document's filter) or a search (after which
    // the document's filter is "List All"); the list is loaded again.
    void RunFilterCommand(int command);

 protected:
    void focusInEvent(QFocusEvent* event) override;

 private:
    void BuildViewBar();
    void EmptyList();

    HWND list_;
    QWidget* bar_ = nullptr;
    QLabel* label_ = nullptr;
    QComboBox* combo_ = nullptr;
};

class CDiaryWnd : public CBaseMDIChildWnd {
 public:
    CDiaryWnd();
    void OnClose() override;
    // The main frame's step before it closes the frame: the loading stops and its
    // rows are dropped.
    LRESULT BeforeClose(WPARAM wParam, LPARAM lParam) override;
    void ApplySavedPlacement();
};

// The template of the Journal window (document template index 8).
CDocTemplate* CreateJournalTemplate(int resource);
// The open Journal's view (own frame or Personal tab); null when none.
CDiaryView* OpenJournalView();
