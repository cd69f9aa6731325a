/*
 * Hosts two register pages as tabs of one MDI frame and keeps the frame's icon, caption and stored
 * tab in step with them. Page makers are put in file-level variables first, because the view's
 * OnCreate reads them when it builds the tabs. The frame's methods look the view up on each call
 * and cope with its absence. Three numberings meet here: tab indexes 0 and 1, selection kinds 7
 * and 8, and reported kinds 8 and 9. The number 8 therefore means Expenses to SelectTab but
 * Journal to GetActiveTabKind.
 */
#include "addressbook/windows/personal_window.h"

#include "addressbook/windows/tab_data_window.h"
#include "framework/frame_placement.h"
#include "framework/tab_window.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/document.h"
#include "platform/ui/drawing_context.h"

#include <QIcon>
#include <QPixmap>

namespace {

PaneMaker journalMaker;
PaneMaker expensesMaker;

// The large icons of the registers, by tab kind.
constexpr int kJournalIcon = 135;
constexpr int kExpensesIcon = 136;
// No tab built here has the mail kind; this icon shows when a caller passes kind 10 to SetTabIcon.
constexpr int kMailIcon = 413;

}  // namespace

// Expects selection kinds, so 8 sets the Expenses maker and the reported kind 9 is ignored. A
// second call for the same kind replaces the maker.
void SetPersonalPageMaker(int kind, PaneMaker maker)
{
    if (kind == kPersonalSelectJournal) journalMaker = std::move(maker);
    else if (kind == kPersonalSelectExpenses) expensesMaker = std::move(maker);
}

CPersonalTabWindowView::CPersonalTabWindowView() = default;

CPersonalTabWindowView::~CPersonalTabWindowView() = default;

int CPersonalTabWindowView::OnCreate()
{
    // If the base fails, the tabs are not built and tabs_ stays null, which the accessors allow
    // for.
    if (CClientInfo::OnCreate() == -1) return -1;
    // The pages title their own views; the frame takes its title from this
    // view's document.
    const std::string title = TabLabel(kTextPersonalTitle, "Personal");
    setWindowTitle(AnsiToQString(title));
    if (CDocument* document = GetDocument()) document->SetTitle(title);
    // The order of the pages fixes the indexes used elsewhere: SelectTab, GetActiveTabKind and the
    // stored setting all take 0 as Journal and 1 as Expenses. As documents_ is declared before
    // tabs_, the tab window is destroyed first.
    tabs_ = CreatePageTabs(this, kDataTabWindowStyle, kPersonalTabsId,
                           {{kTextJournalTab, "Journal", journalMaker, kPersonalPageId},
                            {kTextExpensesTab, "Expenses", expensesMaker, kPersonalPageId}},
                           documents_);
    return 0;
}

void CPersonalTabWindowView::OnInitialUpdate()
{
    CClientInfo::OnInitialUpdate();
    // In a frame that is not an MDI child the cast gives null and no placement is applied.
    if (auto* frame = dynamic_cast<CMDIChildWnd*>(GetParentFrame()))
        ApplySavedFramePlacement(frame, kPersonalPlacementText);
}

int CPersonalTabWindowView::GetActiveTabIndex() const
{
    int index = 0;
    // The index counts only when GetActivePage succeeds; otherwise the answer is 0, the Journal.
    return tabs_ && tabs_->GetActivePage(&index) ? index : 0;
}

CPersonalTabWindowWnd::CPersonalTabWindowWnd() { windowCommandId = kPersonalWindowCommand; }

CPersonalTabWindowView* CPersonalTabWindowWnd::GetPersonalView()
{
    for (CView* view : GetViews())
        if (auto* personal = dynamic_cast<CPersonalTabWindowView*>(view)) return personal;
    return nullptr;
}

void CPersonalTabWindowWnd::SelectTab(int kind)
{
    CPersonalTabWindowView* view = GetPersonalView();
    SECTabWnd* tabs = view ? view->GetTabWindow() : nullptr;
    if (!tabs) return;
    const int index = kind == kPersonalSelectJournal ? 0 : kind == kPersonalSelectExpenses ? 1 : -1;
    // An unknown kind gives -1 and leaves the selection alone, as does an index beyond the tabs
    // that exist.
    if (index < 0 || index >= tabs->GetTabCount()) return;
    tabs->SelectPageAt(index);
    tabs->ScrollToTab(index);
}

void CPersonalTabWindowWnd::SelectKindTab(int kind)
{
    // Window kinds: 7 the Journal, 8 Income/Expense.
    SelectTab(kind);
}

int CPersonalTabWindowWnd::NotifyActiveView(int code)
{
    constexpr int kUserLoggedInCode = 1035;
    constexpr int kFolderOpenedCode = 1042;
    if (code != kUserLoggedInCode && code != kFolderOpenedCode) return 0;
    CPersonalTabWindowView* view = GetPersonalView();
    if (!view) return 0;
    // The search goes through nested children too, so the page behind the inactive tab is told as
    // well as the visible one.
    for (CBaseView* page : view->findChildren<CBaseView*>()) page->OnViewBarNotify(code);
    return 0;
}

int CPersonalTabWindowWnd::GetActiveTabKind()
{
    CPersonalTabWindowView* view = GetPersonalView();
    return view && view->GetActiveTabIndex() == 1 ? kPersonalExpensesKind : kPersonalJournalKind;
}

// Stores the index, not a kind. With Expenses active it writes 1; StoredPersonalTabKind reads that
// as 9, RestoreActiveTab turns 9 into selection kind 8, and SelectTab turns 8 back into index 1.
void CPersonalTabWindowWnd::SaveActiveTab(const std::string& prefix)
{
    CPersonalTabWindowView* view = GetPersonalView();
    WriteWindowSetting(prefix + kPersonalSection, kPersonalActiveTabEntry, view ? view->GetActiveTabIndex() : 0);
}

void CPersonalTabWindowWnd::RestoreActiveTab(int tabKind)
{
    SelectTab(tabKind == kPersonalExpensesKind ? kPersonalSelectExpenses : kPersonalSelectJournal);
}

void CPersonalTabWindowWnd::SetTabIcon(int kind)
{
    const int icon = kind == kPersonalJournalKind    ? kJournalIcon
                     : kind == kPersonalExpensesKind ? kExpensesIcon
                     : kind == kPersonalMailKind     ? kMailIcon
                                                     : 0;
    if (icon == 0) {
        // Forgetting the shown kind makes the next known kind load its icon again, even if it is
        // the one shown before.
        shownTabIcon_ = -1;
        return;
    }
    if (kind == shownTabIcon_) return;
    shownTabIcon_ = kind;
    if (HICON loaded = LoadIcon(nullptr, ResourceId(static_cast<std::uint32_t>(icon)))) setWindowIcon(QIcon(QPixmap::fromImage(loaded->image)));
}

void ShowRegisterInPersonalWindow(CView* page, int kind)
{
    auto* personal = page ? dynamic_cast<CPersonalTabWindowWnd*>(page->GetParentFrame()) : nullptr;
    if (!personal) return;
    personal->SetTabIcon(kind);
    // The caption is set on every call, unlike the icon, because the title can change while the
    // kind stays the same.
    if (CDocument* document = page->GetDocument()) personal->setWindowTitle(AnsiToQString(document->GetTitle()));
}

int StoredPersonalTabKind(const std::string& prefix)
{
    // A missing setting defaults to 0, and a stored value other than 1 also reads as the Journal.
    return ReadWindowSetting(prefix + kPersonalSection, kPersonalActiveTabEntry, 0) == 1 ? kPersonalExpensesKind
                                                                                          : kPersonalJournalKind;
}

CDocTemplate* CreatePersonalWindowTemplate(int resource)
{
    return new CMultiDocTemplate(
        static_cast<UINT>(resource), [] { return new CPersonalTabWindowDoc; },
        [] { return new CPersonalTabWindowWnd; }, [] { return new CPersonalTabWindowView; });
}
