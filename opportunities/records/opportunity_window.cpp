/*
 * Runs the Opportunities window: a document that holds the chosen filter, a view with a filter bar
 * above the opportunity list, and an MDI frame. Menu commands, the filter combo and posted
 * messages all end in the view, which loads the list and then brings combo, title and buttons into
 * line with it. Menu items and bar buttons both ask IsCommandEnabled, which judges mainly by the
 * list's current row. The window table slot set in OnCreate is how the free functions and list
 * hooks find the open view. Files must be open before the list is created, because the list closes
 * them when it is destroyed.
 */
#include "opportunities/records/opportunity_window.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

#include "addressbook/windows/address_book_window.h"
#include "addressbook/windows/view_bar.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "framework/data_window_operations.h"
#include "framework/frame_placement.h"
#include "framework/list_window.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "opportunities/records/analysis_seams.h"
#include "opportunities/records/opportunity_commands.h"
#include "opportunities/records/opportunity_list.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_search.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/document.h"
#include "platform/ui/menus.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kFilterLabelText = 34308;
constexpr int kFirstTip = 40800;
constexpr int kLastTip = 40831;
constexpr int kViewBarHeight = 30;
constexpr int kLabelWidth = 40;
constexpr int kComboWidth = 160;
constexpr int kFolderLoggedInCode = 1035;
constexpr int kFolderReplacingCode = 1037;
constexpr int kFolderOpenedCode = 1042;
constexpr int kCurrentEntryChangedCode = 2054;
constexpr int kPrintCommand = 10041;
constexpr int kKeepMarkedCommand = 10119;
constexpr int kClearListCommand = 10269;
constexpr int kStepContactCommand = 10282;
constexpr int kStepRecordContactCommand = 10287;
constexpr int kWindowMenuCommand = 10011;
// Private messages of the view, mapped in its constructor. Work that should wait until the current
// handler has returned is posted through them.
constexpr UINT WM_OPPORTUNITY_LIST_EVENT = 0x401;
constexpr UINT WM_OPPORTUNITY_LOAD = 0x407;
constexpr UINT WM_OPPORTUNITY_RELOAD = 0x436;
constexpr UINT WM_OPPORTUNITY_TRANSFER = 0x439;
constexpr UINT WM_OPPORTUNITY_QUERY_SHOWN = 0x445;
constexpr UINT WM_OPPORTUNITY_DEFERRED_DROP = 0x7EC;
// This array and the next two run in parallel: text number, fallback name and filter command at
// the same index. The search results must stay last, because FillFilterCombo leaves out the fourth
// entry when there are none.
constexpr int kFilterTexts[4] = {155, 156, 157, 163};
constexpr const char* kFilterNames[4] = {"All Opportunities", "Updated Opportunities", "My Working Opportunities",
                                         "Opportunity Search"};
constexpr int kFilterData[4] = {kFilterAllOpportunities, kFilterUpdatedOpportunities, kFilterMyWorking,
                                kFilterSearchResults};
// BuildViewBar and OnNewDocument name the same six commands. A button whose command is not listed
// here would not be refreshed by UpdateViewBarButtons.
constexpr int kBarCommands[] = {kSalesStepSummaryCommand, kOpportunityAnalysisCommand, kSearchByEntryCommand,
                                kDuplicateOpportunityCommand, kShowOpportunityEntryCommand, kUpdateOpportunitiesCommand};
// The searches come with their screens; until then they are greyed.
constexpr int kSearchCommands[] = {10271, 10272, 10273, 10274, 10276, 10277, 10285, 10286, 10288, 10401};
constexpr int kPrintDetailsCommand = 10312;
constexpr int kReportCommands[] = {10261, 10262, 10263, 10264, 10265, 10266, 10283, 10284, kPrintDetailsCommand};

// May be empty, so each use tests it before the call.
std::function<void(unsigned, unsigned)> windowMenuSeam;

// A filter without a mask of its own, such as the search results, falls to My Working. A Reload
// while search results are shown therefore loads the working opportunities instead of repeating
// the search.
int MaskOfFilter(int filter)
{
    switch (filter) {
    case kFilterAllOpportunities: return kMaskAll;
    case kFilterUpdatedOpportunities: return kMaskUpdated;
    default: return kMaskMyWorking;
    }
}

// The way back from MaskOfFilter for the three loadable filters; an unknown mask also counts as My
// Working.
int FilterOfMask(int mask)
{
    return mask == kMaskAll ? kFilterAllOpportunities
                            : (mask == kMaskUpdated ? kFilterUpdatedOpportunities : kFilterMyWorking);
}

// The frame goes as the main frame's close of a data window would take it.
void CloseOwnFrame(CFrameWnd* frame)
{
    // The cast gives null for a missing frame or one that is not an MDI child, and then nothing is
    // closed.
    auto* child = dynamic_cast<CMDIChildWnd*>(frame);
    if (!child) return;
    HWND window(child->GetWidget());
    ::PostMessage(window, WM_FRAME_DESTROYING, 0, 0);
    // Both messages are posted, so the frame is still there when the view's handler that asked for
    // the close returns.
    if (CMDIFrameWnd* main = child->GetMDIFrame())
        ::PostMessage(HWND(main->MDIGetClient()), WM_MDIDESTROY, static_cast<WPARAM>(HandleToParam(window)), 0);
}

bool Contains(const int* first, const int* last, int command) { return std::find(first, last, command) != last; }

const OpportunityListItem* CurrentItem(HWND list)
{
    // The list can be without a current row, for instance when it is empty, so callers must expect
    // null.
    ItemNode** current = GetListWindowCurrentItemRef(list);
    return current ? OpportunityRow(*current) : nullptr;
}

}  // namespace

void SetOpportunityWindowMenuSeam(std::function<void(unsigned command, unsigned flags)> enableItem)
{
    windowMenuSeam = std::move(enableItem);
}

// ---- Document ---------------------------------------------------------------------------

COpportunityDoc::COpportunityDoc()
{
    documentKind_ = kDocumentOther;
    descriptionId_ = kOpportunitiesWindowCommand;
}

bool COpportunityDoc::OnNewDocument()
{
    if (!CBaseOleDocument::OnNewDocument()) return false;
    buttons_ = {0, kSalesStepSummaryCommand, kOpportunityAnalysisCommand, kSearchByEntryCommand,
                kDuplicateOpportunityCommand, kShowOpportunityEntryCommand, kUpdateOpportunitiesCommand};
    viewBarBitmaps_[0] = 425;
    viewBarBitmaps_[1] = 424;
    viewBarBitmaps_[2] = 423;
    viewBitmaps_[0] = 420;
    // Only an empty caption is filled, so one that is already set is kept. OnInitialUpdate shows
    // it as the label of the filter combo.
    if (caption1_.empty()) caption1_ = ProgramString(kFilterLabelText);
    return true;
}

int COpportunityDoc::FillFilterCombo(QComboBox* combo)
{
    if (!combo) return 0;
    // Clearing, filling and selecting would each make Qt signal a changed index. Blocking the
    // signals keeps a mere refresh from looking like a choice made by the user.
    combo->blockSignals(true);
    combo->clear();
    for (int i = 0; i < (searchResults_ ? 4 : 3); ++i) {
        std::string text = ProgramString(kFilterTexts[i]);
        combo->addItem(AnsiToQString((text.empty() ? kFilterNames[i] : text).c_str()), kFilterData[i]);
    }
    // The entry is found by its filter command, not by position. If the current filter is not
    // offered, the result is -1 and the selection is left alone.
    const int index = combo->findData(filter_);
    if (index >= 0) combo->setCurrentIndex(index);
    combo->blockSignals(false);
    return combo->count();
}

// ---- View ---------------------------------------------------------------------------------

COpportunityView::COpportunityView()
{
    SetViewKind(kKindOpportunities);
    firstTipId_ = kFirstTip;
    lastTipId_ = kLastTip;
    // The clock picks the first tip, from 40800 to 40830: a reading of 100 gives 100 % 31 = 7 and
    // so tip 40807.
    nextTipId_ = kFirstTip + static_cast<int>(ReadClockMilliseconds() % 31);
    // The high word of wParam is the event and the low word its value. A null handle in lParam
    // stands for the view's own list.
    MapMessage(WM_OPPORTUNITY_LIST_EVENT, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
        HWND list = HandleFromParam(static_cast<std::intptr_t>(lParam));
        FireListWindowEvent(HIWORD(wParam), list ? list : list_, 0, LOWORD(wParam), nullptr);
        return 0;
    });
    // The first load, posted by OnCreate. It asks for My Working directly, whatever filter the
    // document holds.
    MapMessage(WM_OPPORTUNITY_LOAD, [this](WPARAM, LPARAM) -> LRESULT {
        LoadOpportunityList(list_, kMaskMyWorking, false);
        UpdateOpportunitiesTitle(list_);
        UpdateViewBarButtons();
        return 1;
    });
    MapMessage(WM_OPPORTUNITY_RELOAD, [this](WPARAM, LPARAM) -> LRESULT {
        Reload();
        return 1;
    });
    MapMessage(WM_OPPORTUNITY_TITLE, [this](WPARAM, LPARAM) -> LRESULT {
        UpdateOpportunitiesTitle(list_);
        UpdateViewBarButtons();
        return 1;
    });
    MapMessage(WM_ACTIVATE_DATA_WINDOW, [this](WPARAM, LPARAM) -> LRESULT {
        ActivateDataWindow(GetSafeHwnd());
        return 1;
    });
    // The transfer of the current row, and the shown test of the data windows.
    MapMessage(WM_OPPORTUNITY_TRANSFER, [this](WPARAM wParam, LPARAM) -> LRESULT {
        if (list_ && CurrentItem(list_)) FireListWindowEvent(0x1000, list_, 65535, static_cast<std::intptr_t>(wParam), nullptr);
        return 0;
    });
    // Answers 0 only when the frame is minimized; a view without a frame counts as shown.
    MapMessage(WM_OPPORTUNITY_QUERY_SHOWN, [this](WPARAM, LPARAM) -> LRESULT {
        CFrameWnd* frame = GetParentFrame();
        return frame && frame->GetWidget() && frame->GetWidget()->isMinimized() ? 0 : 1;
    });
    // A drop whose event waited for the drag to end.
    MapMessage(WM_OPPORTUNITY_DEFERRED_DROP, [this](WPARAM, LPARAM) -> LRESULT {
        // Goes round through the list event message, so the drop takes the same path as any other
        // event. MAKEWPARAM puts the drop code in the high word, where that handler looks for the
        // event.
        PostMessage(WM_OPPORTUNITY_LIST_EVENT, MAKEWPARAM(0, kListEventDrop),
                    static_cast<LPARAM>(HandleToParam(list_)));
        return 0;
    });
    // Collects the commands whose menu items follow IsCommandEnabled. A command handled in
    // OnCommand but missing here gets no update handler from this loop.
    std::vector<int> updated(std::begin(kBarCommands), std::end(kBarCommands));
    for (int command : {kFilterAllOpportunities, kFilterUpdatedOpportunities, kFilterMyWorking, kPrintCommand,
                        kKeepMarkedCommand, kClearListCommand})
        updated.push_back(command);
    updated.insert(updated.end(), std::begin(kSearchCommands), std::end(kSearchCommands));
    updated.insert(updated.end(), std::begin(kReportCommands), std::end(kReportCommands));
    for (int command : updated)
        MapUpdate(static_cast<UINT>(command), [this, command](CCmdUI* ui) {
            ui->Enable(IsCommandEnabled(command) != 0);
            if (command == kFilterAllOpportunities || command == kFilterUpdatedOpportunities ||
                command == kFilterMyWorking) {
                const COpportunityDoc* document = GetOpportunityDocument();
                ui->SetCheck(document && document->Filter() == command ? 1 : 0);
            }
        });
    // These four are enabled whatever the list holds.
    for (int command : {33314, 33315, 33311, 33312})
        MapUpdate(static_cast<UINT>(command), [](CCmdUI* ui) { ui->Enable(true); });
    // The hook is not tied to one view, so it captures no view pointer and looks up the open one
    // when it runs. A call for a list other than that view's is ignored, and nothing dangles after
    // the view is gone.
    SetOpportunitySearchDoneHook([](HWND list) {
        COpportunityView* view = OpenOpportunityView();
        if (!view || view->GetListWindow() != list) return;
        if (CBaseView* base = view) base->SetStatusText("");
        if (COpportunityDoc* document = view->GetOpportunityDocument()) {
            // The results flag must be set before the combo is filled, or the fourth entry would
            // be missing and could not be selected.
            document->SetSearchResults(true);
            document->SetFilter(kFilterSearchResults);
            document->FillFilterCombo(view->FilterCombo());
        }
    });
    // The counterpart of the search hook: once a filter has been loaded, the list no longer holds
    // search results, so their entry leaves the combo and the loaded mask decides the selection.
    OpportunityListHooks().filterLoaded = [](HWND list, int mask) {
        COpportunityView* view = OpenOpportunityView();
        if (!view || view->GetListWindow() != list) return;
        if (COpportunityDoc* document = view->GetOpportunityDocument()) {
            document->SetSearchResults(false);
            document->SetFilter(FilterOfMask(mask));
            document->FillFilterCombo(view->FilterCombo());
        }
    };
}

COpportunityView::~COpportunityView() = default;

COpportunityDoc* COpportunityView::GetOpportunityDocument() const
{
    return dynamic_cast<COpportunityDoc*>(GetDocument());
}

int COpportunityView::OnCreate()
{
    if (CBaseView::OnCreate() == -1) return -1;
    // The list's destroy handler closes the files again.
    if (OpenOpportunityWindowFiles() != 0) return -1;
    list_ = CreateOpportunityList(GetSafeHwnd());
    if (!list_) {
        // Without a list there is no destroy handler to close the files, so they are closed here.
        CloseOpportunityWindowFiles();
        return -1;
    }
    // From here on OpenOpportunityView finds this view, which the list hooks need before the first
    // load runs.
    SetWindowTableSlot(kKindOpportunities, GetSafeHwnd());
    if (windowMenuSeam) windowMenuSeam(kWindowMenuCommand, MF_GRAYED);
    // Posted rather than called, so that the list is filled only after the creation has returned.
    PostMessage(WM_OPPORTUNITY_LOAD, 0, 0);
    return 0;
}

void COpportunityView::OnInitialUpdate()
{
    CBaseView::OnInitialUpdate();
    if (auto* frame = dynamic_cast<COpportunityWnd*>(GetParentFrame())) frame->ApplySavedPlacement();
    // Must come before the lines below, because it creates the combo and the label they use.
    BuildViewBar();
    if (COpportunityDoc* document = GetOpportunityDocument()) {
        document->FillFilterCombo(combo_);
        const std::string label = document->GetCaption1();
        label_->setText(AnsiToQString((label.empty() ? std::string("Filter:") : label).c_str()));
        document->SetTitle(OpportunitiesTitle(0));
    }
    LayoutView(width(), height());
}

void COpportunityView::BuildViewBar()
{
    if (bar_) return;
    // The bar goes into the base class's view bar if there is one, and otherwise straight into the
    // view. LayoutView makes the same distinction.
    const ChoiceViewBar made = BuildChoiceViewBar(
        this, viewBar_ ? viewBar_.widget() : nullptr, "OpportunityViewBar",
        {kOpportunityFilterLabel, kLabelWidth, kOpportunityFilterCombo, kComboWidth},
        {kSalesStepSummaryCommand, kOpportunityAnalysisCommand, kSearchByEntryCommand, kDuplicateOpportunityCommand,
         kShowOpportunityEntryCommand, kUpdateOpportunitiesCommand},
        [this](int, int command) {
            // The results are already in the list. Passing this entry on would load My Working
            // over them, since it has no mask of its own.
            if (command == kFilterSearchResults) return;
            ApplyFilter(command, true);
        });
    bar_ = made.bar;
    label_ = made.label;
    label_->setText(QStringLiteral("Filter By:"));
    combo_ = made.combo;
    viewBarHeight_ = kViewBarHeight;
}

int COpportunityView::LayoutView(int width, int height)
{
    // Before the bar exists, or when it sits in the base class's bar, the base class does the
    // layout. Otherwise the bar takes the top 30 pixels and the list starts below it.
    if (!bar_ || viewBar_) return CBaseView::LayoutView(width, height);
    bar_->setGeometry(0, 0, width, kViewBarHeight);
    if (list_) LayoutListWindow(GetSafeHwnd(), width, height, kViewBarHeight);
    return 1;
}

void COpportunityView::SelectFilterFromDocument()
{
    if (COpportunityDoc* document = GetOpportunityDocument()) document->FillFilterCombo(combo_);
}

// The filter is stored first, because the combo is selected from the document. Title and buttons
// come last, as they depend on the rows and current row that the load leaves.
void COpportunityView::ApplyFilter(int command, bool busy)
{
    if (COpportunityDoc* document = GetOpportunityDocument()) document->SetFilter(command);
    LoadOpportunityList(list_, MaskOfFilter(command), busy);
    SelectFilterFromDocument();
    UpdateOpportunitiesTitle(list_);
    UpdateViewBarButtons();
}

void COpportunityView::Reload()
{
    const COpportunityDoc* document = GetOpportunityDocument();
    ApplyFilter(document ? document->Filter() : kFilterMyWorking, false);
}

void COpportunityView::UpdateViewBarButtons()
{
    if (!bar_) return;
    // Buttons are found by object name, which is the command number as text; a command without a
    // button is skipped.
    for (int command : kBarCommands)
        if (auto* button = bar_->findChild<QToolButton*>(QString::number(command)))
            button->setEnabled(IsCommandEnabled(command) != 0);
}

void COpportunityView::OnActivateView(bool activate, CView* activated, CView* deactivated)
{
    // A tip appears only on arriving from something else. Moving between opportunity views, or
    // activating the same view again, shows none, while a null previous view counts as arriving.
    if (activate && deactivated != activated && !dynamic_cast<COpportunityView*>(deactivated)) ShowNextTip(0);
    CBaseView::OnActivateView(activate, activated, deactivated);
}

bool COpportunityView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int command = LOWORD(wParam);
    // Without its document the view handles none of its own commands and leaves them all to the
    // base class.
    if (!GetOpportunityDocument()) return CBaseView::OnCommand(wParam, lParam);
    OpportunityAnalysisSeams& analysis = GetOpportunityAnalysisSeams();
    switch (command) {
    case kPrintCommand: FireListWindowEvent(kOpportunityPrintEvent, list_, 0xFFFF, 0, nullptr); return true;
    case kKeepMarkedCommand:
        KeepMarkedOpportunities(list_);
        // The title message also refreshes the bar buttons. Being posted, it runs after the
        // command has finished with the list.
        PostMessage(WM_OPPORTUNITY_TITLE, 0, 0);
        return true;
    case kFilterAllOpportunities:
    case kFilterUpdatedOpportunities:
    case kFilterMyWorking: ApplyFilter(command, true); return true;
    case kClearListCommand:
        ClearListWindow(list_);
        PostMessage(WM_OPPORTUNITY_TITLE, 0, 0);
        return true;
    case kSalesStepSummaryCommand:
    case kOpportunityAnalysisCommand:
        RunStepSummaryOrAnalysis(list_, command);
        PostMessage(WM_OPPORTUNITY_TITLE, 0, 0);
        return true;
    case kDuplicateOpportunityCommand:
        // Only of a chosen opportunity, by a user who may add opportunities.
        if (IsCommandEnabled(command)) DuplicateOpportunity(list_);
        return true;
    case 10051:
    case 10052:
    case 10053:
        // The Categories, Notes and Documents windows come forward, or open.
        RunOpenFollowingCommand(command, 10051);
        return true;
    case kShowOpportunityEntryCommand: ShowOpportunityEntry(list_); return true;
    case kUpdateOpportunitiesCommand: UpdateOpportunities(list_); return true;
    case kStepContactCommand:
    case kStepRecordContactCommand: ShowStepActionEntry(list_); return true;
    default: break;
    }
    if (Contains(std::begin(kReportCommands), std::end(kReportCommands), command)) {
        // The command counts as handled even when no report runner is set, so it does not travel
        // on to the list or the base class.
        if (analysis.runOpportunityReport) analysis.runOpportunityReport(GetSafeHwnd(), command);
        return true;
    }
    if (command == kSearchByEntryCommand || Contains(std::begin(kSearchCommands), std::end(kSearchCommands), command)) {
        RunOpportunitySearch(list_, command);
        PostMessage(WM_OPPORTUNITY_TITLE, 0, 0);
        return true;
    }
    // A command not known here is offered to the list first. A nonzero answer means that the list
    // took it; otherwise the base class gets it.
    if (list_ && ::SendMessage(list_, WM_COMMAND, static_cast<WPARAM>(command), 0) != 0) return true;
    return CBaseView::OnCommand(wParam, lParam);
}

int COpportunityView::IsCommandEnabled(int command)
{
    const OpportunityListItem* row = list_ ? CurrentItem(list_) : nullptr;
    // A row with an empty entry text does not count as an opportunity, so commands that need one
    // stay disabled on it.
    const bool rowCounts = row && row->entryText[0] != '\0';
    switch (command) {
    case kSalesStepSummaryCommand:
        // An opportunity without a strategy has a summary of its own.
        return rowCounts && (row->strategy == kNotUsingStrategy || !GetOpportunityAnalysisSeams().stepSummaryStandIn) ? 1 : 0;
    case kOpportunityAnalysisCommand:
        // Of a strategy's factors the analysis comes with its own subsystem; an
        // opportunity without a strategy has its own screen.
        return rowCounts && (row->strategy == kNotUsingStrategy || !GetOpportunityAnalysisSeams().analysisStandIn) ? 1 : 0;
    case kUpdateOpportunitiesCommand: return rowCounts ? 1 : 0;
    case kDuplicateOpportunityCommand: return rowCounts && (OpportunityRights() & kMayAddOpportunities) ? 1 : 0;
    // Needs three things: a row that counts, an Address Book that can be opened, and an entry id
    // to look for.
    case kShowOpportunityEntryCommand: return rowCounts && CanOpenAddressBook() == 1 && row->entryId[0] != '\0' ? 1 : 0;
    case kSearchByEntryCommand: return HasOpportunitySearchScreen(command) ? 1 : 0;
    case kFilterAllOpportunities:
    case kFilterUpdatedOpportunities:
    case kFilterMyWorking:
    case kPrintCommand:
    case kKeepMarkedCommand:
    case kClearListCommand: return list_ ? 1 : 0;
    default: break;
    }
    // The searches wait for their screens.
    if (Contains(std::begin(kSearchCommands), std::end(kSearchCommands), command))
        return list_ && HasOpportunitySearchScreen(command) ? 1 : 0;
    // The reports read the opportunity file whatever the list holds; the detail
    // printout is of the current opportunity.
    if (Contains(std::begin(kReportCommands), std::end(kReportCommands), command)) {
        if (!GetOpportunityAnalysisSeams().runOpportunityReport) return 0;
        // Of the reports only the detail printout depends on the row: without one 10312 gives 0,
        // while 10261 still gives 1.
        return command != kPrintDetailsCommand || rowCounts ? 1 : 0;
    }
    return CBaseView::IsCommandEnabled(command);
}

int COpportunityView::OnViewBarNotify(int code)
{
    switch (code) {
    case kFolderOpenedCode:
        if (OpenOpportunityWindowFiles() != 0 || !(OpportunityRights() & kMayOpenOpportunities)) {
            CloseOwnFrame(GetParentFrame());
            return 1;
        }
        CloseOpportunityWindowFiles();  // the view keeps its own set open
        if (windowMenuSeam) windowMenuSeam(kWindowMenuCommand, MF_GRAYED);
        // Posted, so the list is reloaded after the notification has been dealt with. The
        // document's filter is kept.
        PostMessage(WM_OPPORTUNITY_RELOAD, 1, 0);
        return 1;
    case kFolderLoggedInCode:
        // The rights are read afresh, because another user may have logged in: the window either
        // reloads or closes itself.
        if (OpportunityRights() & kMayOpenOpportunities) PostMessage(WM_OPPORTUNITY_RELOAD, 1, 0);
        else CloseOwnFrame(GetParentFrame());
        return 1;
    // Empties the list at once, so that no rows of the old folder stay on screen while it is being
    // replaced.
    case kFolderReplacingCode: ClearListWindow(list_); return 1;
    case kCurrentEntryChangedCode: UpdateViewBarButtons(); return 1;
    default: return CBaseView::OnViewBarNotify(code);
    }
}

void COpportunityView::OnDestroy()
{
    CBaseView::OnDestroy();
    HWND self = GetSafeHwnd();
    // The slot and the current-entry view are cleared only if they still point to this view, so
    // another window that has taken them over keeps them.
    if (GetWindowTableSlot(kKindOpportunities) == self) SetWindowTableSlot(kKindOpportunities, HWND());
    if (GetCurrentEntryView() == self) SetCurrentEntryView(HWND());
    // Flag 0 enables the menu item again that OnCreate had greyed.
    if (windowMenuSeam) windowMenuSeam(kWindowMenuCommand, 0);
}

void COpportunityView::focusInEvent(QFocusEvent* event)
{
    CBaseView::focusInEvent(event);
    // The view passes the focus on, so that keys reach the list.
    if (list_ && list_.widget()) list_.widget()->setFocus();
}

// ---- Frame ---------------------------------------------------------------------------------

COpportunityWnd::COpportunityWnd() { windowCommandId = kOpportunitiesWindowCommand; }

void COpportunityWnd::OnClose()
{
    // The Address Book is the current-entry source again.
    if (COpportunityView* view = OpenOpportunityView(); view && GetCurrentEntryView() == view->GetSafeHwnd())
        SetCurrentEntryView(GetMainListView());
    // Comes after the handover, because closing may destroy the view that the test above looks
    // for.
    CBaseMDIChildWnd::OnClose();
}

void COpportunityWnd::ApplySavedPlacement()
{
    const bool minimized = PlaceFrameAsSaved(this, kOpportunityPlacementText);
    QMdiArea* area = mdiArea();
    // If another window is active and maximized, this one opens maximized as well, even when it
    // was saved as minimized.
    if (area && area->activeSubWindow() && area->activeSubWindow() != this && area->activeSubWindow()->isMaximized())
        showMaximized();
    else if (minimized)
        showMinimized();
}

CDocTemplate* CreateOpportunityTemplate(int resource)
{
    return new CMultiDocTemplate(
        static_cast<UINT>(resource), [] { return new COpportunityDoc; }, [] { return new COpportunityWnd; },
        [] { return new COpportunityView; });
}

COpportunityView* OpenOpportunityView()
{
    // Gives null when the slot is empty or holds a widget of another type, so every caller has to
    // test the answer.
    return dynamic_cast<COpportunityView*>(GetWindowTableSlot(kKindOpportunities).widget());
}

bool OpportunityWindowEntry(std::string* id, int* contact)
{
    COpportunityView* view = OpenOpportunityView();
    const OpportunityListItem* row = view ? CurrentItem(view->GetListWindow()) : nullptr;
    // On false neither *id nor *contact is touched. A row without an entry id counts as no entry.
    if (!row || row->entryId[0] == '\0') return false;
    *id = RecordText(row->entryId, sizeof row->entryId);
    *contact = row->entryContactNumber;
    return true;
}

int RefreshOpportunityWindow()
{
    COpportunityView* view = OpenOpportunityView();
    if (!view) return 0;
    // Reloads at once, not by a posted message, so the list is up to date when 1 is returned; 0
    // means that no window is open.
    view->Reload();
    return 1;
}
