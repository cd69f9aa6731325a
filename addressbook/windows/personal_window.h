#pragma once
// The Personal window: the user's personal registers, the Journal and the income
// and expense register, as two tabs of one MDI frame. The frame keeps its active
// tab in the profile ("Personal Window" / "Active Tab": 0 Journal, 1 Expenses; a
// named workspace puts its prefix before the section name). The registers' views
// come from the calendar's windows, which give their makers at start-up; a tab
// without one shows the not-available notice.

#include <memory>
#include <string>

#include "addressbook/windows/client_info.h"
#include "addressbook/windows/pane_views.h"
#include "framework/base_documents.h"
#include "framework/base_view.h"

class CDocTemplate;
class SECTabWnd;

inline constexpr int kPersonalTabsId = 59652;
inline constexpr int kPersonalPageId = 59661;
inline constexpr int kPersonalWindowCommand = 34605;
inline constexpr int kPersonalPlacementText = 6115;
inline constexpr int kTextJournalTab = 33151;
inline constexpr int kTextExpensesTab = 33152;
inline constexpr int kTextPersonalTitle = 38350;
inline constexpr const char* kPersonalSection = "Personal Window";
inline constexpr const char* kPersonalActiveTabEntry = "Active Tab";

// Tab kinds of SelectTab and the kinds GetActiveTabKind answers.
inline constexpr int kPersonalSelectJournal = 7;
inline constexpr int kPersonalSelectExpenses = 8;
inline constexpr int kPersonalJournalKind = 8;
inline constexpr int kPersonalExpensesKind = 9;
inline constexpr int kPersonalMailKind = 10;

class CPersonalTabWindowDoc : public CBaseFollowingDoc {
 public:
    const char* GetClassName() const override { return "CPersonalTabWindowDoc"; }
    bool OnNewDocument() override { return CBaseOleDocument::OnNewDocument(); }
};

class CPersonalTabWindowView : public CClientInfo {
 public:
    CPersonalTabWindowView();
    ~CPersonalTabWindowView() override;
    int OnCreate() override;
    void OnInitialUpdate() override;
    // The active tab's index: 0 Journal, 1 Expenses; 0 without a tab window.
    int GetActiveTabIndex() const;
    SECTabWnd* GetTabWindow() const { return tabs_.get(); }

 private:
    PaneDocuments documents_;
    std::unique_ptr<SECTabWnd> tabs_;
};

class CPersonalTabWindowWnd : public CBaseMDIChildWnd {
 public:
    CPersonalTabWindowWnd();
    CPersonalTabWindowView* GetPersonalView();
    // 7 the Journal tab, 8 the Expenses tab; any other kind changes nothing.
    void SelectTab(int kind);
    void SelectKindTab(int kind) override;
    // 1035 (a new log-in) and 1042 (a folder opened) reach every register's page,
    // which reopens its files or closes the window.
    int NotifyActiveView(int code) override;
    // 8 while the Journal tab is active, 9 while the Expenses tab is.
    int GetActiveTabKind();
    void SaveActiveTab(const std::string& prefix = {});
    void SelectJournalTab() { SelectTab(kPersonalSelectJournal); }
    // The tab kind the main frame keeps (8 or 9): 9 the Expenses tab, anything else
    // the Journal tab.
    void RestoreActiveTab(int tabKind);
    // The frame shows the icon of the register of `kind` (8 Journal, 9 Expenses,
    // 10 E-mail), set only when the shown kind changes; any other kind forgets
    // the shown one and leaves the icon.
    void SetTabIcon(int kind);
    int GetShownTabIcon() const { return shownTabIcon_; }

 private:
    int shownTabIcon_ = -1;
};

// A register's page became active: when it is a page of a Personal window, that
// window takes the register's icon (`kind` as SetTabIcon) and the page
// document's title as its caption.
void ShowRegisterInPersonalWindow(CView* page, int kind);

// The maker of a tab's page (kind 7 the Journal, 8 Expenses); an empty maker
// leaves the notice.
void SetPersonalPageMaker(int kind, PaneMaker maker);

// The tab kind stored under prefix + "Personal Window": 9 when "Active Tab" is 1,
// else 8.
int StoredPersonalTabKind(const std::string& prefix = {});

// The template of the Personal window (document template index 14).
CDocTemplate* CreatePersonalWindowTemplate(int resource);
