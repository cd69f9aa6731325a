#pragma once
// The Opportunities window (kind 9, command 32825): an MDI child frame
// (COpportunityWnd) with one view (COpportunityView) of one document
// (COpportunityDoc). The view hosts the list of the opportunities the user may
// see and a view bar with the filter combo and six command buttons; every new
// window starts with "My Working Opportunities".

#include "framework/base_documents.h"
#include "framework/base_view.h"

class CDocTemplate;
class QComboBox;
class QLabel;
class QWidget;

inline constexpr int kOpportunityFilterCombo = 34404;
inline constexpr int kOpportunityFilterLabel = 188;
inline constexpr int kOpportunitiesWindowCommand = 32825;
inline constexpr int kOpportunityPlacementText = 2400;
// Filters (combo item data, also the commands).
inline constexpr int kFilterAllOpportunities = 10268;
inline constexpr int kFilterUpdatedOpportunities = 10280;
inline constexpr int kFilterMyWorking = 10281;
inline constexpr int kFilterSearchResults = 207;
// The view bar's commands.
inline constexpr int kSalesStepSummaryCommand = 33341;
inline constexpr int kOpportunityAnalysisCommand = 33342;
inline constexpr int kSearchByEntryCommand = 33352;
inline constexpr int kDuplicateOpportunityCommand = 33349;
inline constexpr int kShowOpportunityEntryCommand = 33360;
inline constexpr int kUpdateOpportunitiesCommand = 33361;

class COpportunityDoc : public CBaseOleDocument {
public:
    COpportunityDoc();
    const char* GetClassName() const override { return "COpportunityDoc"; }
    bool OnNewDocument() override;
    int FillFilterCombo(QComboBox* combo);
    int Filter() const { return filter_; }
    void SetFilter(int filter) { filter_ = filter; }
    bool SearchResults() const { return searchResults_; }
    void SetSearchResults(bool on) { searchResults_ = on; }

private:
    int filter_ = kFilterMyWorking;
    bool searchResults_ = false;
};

class COpportunityView : public CBaseView {
public:
    COpportunityView();
    ~COpportunityView() override;
    const char* RunTimeClassName() const override { return "COpportunityView"; }

    COpportunityDoc* GetOpportunityDocument() const;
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

    // Loads the list for a filter command (All, Updated, My Working).
    void ApplyFilter(int command, bool busy);
    void SelectFilterFromDocument();
    // The list again with the document's filter (folder notices, refresh).
    void Reload();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void BuildViewBar();
    void UpdateViewBarButtons();

    HWND list_;
    QWidget* bar_ = nullptr;
    QLabel* label_ = nullptr;
    QComboBox* combo_ = nullptr;
};

class COpportunityWnd : public CBaseMDIChildWnd {
public:
    COpportunityWnd();
    void OnClose() override;
    void ApplySavedPlacement();
};

// The template of the Opportunities window (document template index 0).
CDocTemplate* CreateOpportunityTemplate(int resource);
// The open window's view; null when none.
COpportunityView* OpenOpportunityView();
// The entry of the current row of the open window (for the current-entry
// source): false when there is none.
bool OpportunityWindowEntry(std::string* id, int* contact);
// The refresh of the window kind's list (the frame's Refresh command).
int RefreshOpportunityWindow();
// The Window menu's item of the window (flags 0 enabled, MF_GRAYED greyed): the
// shell fills it at start-up; unset it does nothing.
void SetOpportunityWindowMenuSeam(std::function<void(unsigned command, unsigned flags)> enableItem);
