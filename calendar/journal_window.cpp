/*
 * Runs the Journal window from creation to closing, in its own frame or as a tab. User choices,
 * menu commands and the start-up message meet in RunFilterCommand, which updates the document's
 * filter, brings the combo into line with it and starts the loader on the list window. OnCreate
 * must open the journal files before it makes the list, and folder or login notices stop the
 * loader before the rows are freed. The window table slot and the Window menu item are shared with
 * the rest of the program, so OnCreate claims them and OnDestroy gives them back.
 */
#include "calendar/journal_window.h"

#include "calendar/transfer_handlers.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "addressbook/windows/personal_window.h"
#include "addressbook/windows/view_bar.h"
#include "calendar/calendar_window.h"
#include "calendar/journal_list.h"
#include "calendar/journal_loader.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "framework/data_window_operations.h"
#include "framework/frame_placement.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/document.h"
#include "platform/ui/menus.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

// Transfers the marked notes to another folder.
constexpr int kJournalTransferCommand = 10177;

constexpr int kFilterLabelText = 34308;
constexpr int kTitleText = 34175;
constexpr int kFirstTip = 40350;
constexpr int kLastTip = 40357;
constexpr int kViewBarHeight = 30;
constexpr int kLabelWidth = 40;
constexpr int kComboWidth = 128;
constexpr int kEveryEvent = 0xFFFF;
constexpr int kUserLoggedInCode = 1035;
constexpr int kFolderReplacingCode = 1037;
constexpr int kFolderOpenedCode = 1042;
constexpr int kFilterCommands[] = {kJournalListAll, kJournalToday, kJournalYesterday, kJournalThisWeek,
                                   kJournalThisMonth};
// Shown when the program's resources lack a filter's prompt.
constexpr const char* kFilterNames[] = {"List All", "Today", "Yesterday", "This Week", "This Month"};

// Empty until SetJournalWindowMenuSeam fills it, so each use has to test it first; calling an
// empty std::function throws.
std::function<void(unsigned, unsigned)> windowMenuSeam;

void EnableJournalMenuItem(bool enable)
{
    if (windowMenuSeam) windowMenuSeam(kOpenJournalCommand, enable ? 0u : MF_GRAYED);
}

// The short form of a command's prompt: the text after its line break.
std::string ShortPrompt(int command, const char* fallback)
{
    const std::string prompt = ProgramString(command);
    const std::size_t cut = prompt.find('\n');
    // A prompt "Show the notes of today\nToday" gives "Today", and one without a line break is
    // used whole. A prompt that ends with the break leaves nothing, so the fallback is taken, as
    // it is for an absent text.
    const std::string shortForm = cut == std::string::npos ? prompt : prompt.substr(cut + 1);
    return shortForm.empty() ? fallback : shortForm;
}

bool IsFilterCommand(int command)
{
    for (int filter : kFilterCommands)
        if (filter == command) return true;
    // The unset command counts as a filter although the combo has no entry for it, so it takes the
    // same route through OnCommand and RunFilterCommand.
    return command == kJournalUnsetFilter;
}

}  // namespace

void SetJournalWindowMenuSeam(std::function<void(unsigned command, unsigned flags)> enableItem)
{
    windowMenuSeam = std::move(enableItem);
}

// ---- Document --------------------------------------------------------------------------

CDiaryDoc::CDiaryDoc()
{
    documentKind_ = kDocumentDiary;
    descriptionId_ = kJournalWindowCommand;
    listSettings_[0] = kJournalListAll;
}

bool CDiaryDoc::OnNewDocument()
{
    if (!CBaseOleDocument::OnNewDocument()) return false;
    buttons_ = {0, kJournalSearchDates, kJournalSearchText};
    viewBarBitmaps_[0] = 211;
    viewBarBitmaps_[1] = 237;
    viewBarBitmaps_[2] = 236;
    viewBitmaps_[0] = 305;
    // A caption that is already set is kept; the program's text only fills an empty one.
    if (caption1_.empty()) caption1_ = ProgramString(kFilterLabelText);
    return true;
}

int CDiaryDoc::FillFilterCombo(QComboBox* combo)
{
    if (!combo) return 0;
    // Emptying first lets the combo be filled again without doubling its entries.
    combo->clear();
    for (int i = 0; i < 5; ++i)
        combo->addItem(AnsiToQString(ShortPrompt(kFilterCommands[i], kFilterNames[i]).c_str()), kFilterCommands[i]);
    if (Filter() != -1) {
        // The lookup goes by the command stored as item data, not by position. A filter without an
        // entry, such as the unset command, gives -1 and leaves the selection as it is.
        const int index = combo->findData(Filter());
        if (index >= 0) combo->setCurrentIndex(index);
    }
    return combo->count();
}

// ---- View --------------------------------------------------------------------------------

CDiaryView::CDiaryView()
{
    SetViewKind(kKindJournal);
    firstTipId_ = kFirstTip;
    lastTipId_ = kLastTip;
    // Starts the tips at a varying place: a clock reading of 10 gives 40350 + 10 % 7 = 40353.
    nextTipId_ = kFirstTip + static_cast<int>(ReadClockMilliseconds() % (kLastTip - kFirstTip));
    MapMessage(WM_JOURNAL_LIST_EVENT, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
        // A sender may leave the list handle null; the event then counts as coming from this
        // view's own list.
        HWND list = HandleFromParam(static_cast<std::intptr_t>(lParam));
        FireListWindowEvent(HIWORD(wParam), list ? list : list_, 0, LOWORD(wParam), nullptr);
        return 0;
    });
    MapMessage(WM_JOURNAL_LIST_ALL, [this](WPARAM, LPARAM) -> LRESULT {
        // Going through WM_COMMAND gives the first load the same path as a user's choice:
        // OnCommand, then RunFilterCommand.
        SendMessage(WM_COMMAND, kJournalListAll, 0);
        return 0;
    });
    MapMessage(WM_ACTIVATE_DATA_WINDOW, [this](WPARAM, LPARAM) -> LRESULT {
        ActivateDataWindow(GetSafeHwnd());
        return 1;
    });
    // Each handler captures its command by value, since the loop variable is gone by the time the
    // menus ask for their state.
    for (int command : {kJournalListAll, kJournalToday, kJournalYesterday, kJournalThisWeek, kJournalThisMonth,
                        kJournalSearchDates, kJournalSearchText, kJournalPrintCommand})
        MapUpdate(static_cast<UINT>(command), [this, command](CCmdUI* ui) {
            ui->Enable(IsCommandEnabled(command) != 0);
            if (IsFilterCommand(command)) {
                const CDiaryDoc* document = GetDiaryDocument();
                // Only filters carry a check mark. Without a document no filter is checked.
                ui->SetCheck(document && document->Filter() == command ? 1 : 0);
            }
        });
    // The transfer depends on a registered handler as well as on the list, so it has its own rule
    // and is not part of the loop above.
    MapUpdate(kJournalTransferCommand,
              [this](CCmdUI* ui) { ui->Enable(list_ && GetCalendarTransferHandlers().journal != nullptr); });
}

CDiaryView::~CDiaryView() = default;

// Null when the view has no document or one of another type, which is why the callers test the
// result.
CDiaryDoc* CDiaryView::GetDiaryDocument() const { return dynamic_cast<CDiaryDoc*>(GetDocument()); }

// Returns -1 when a step fails, and each failure undoes what came before it. The menu item and the
// window table slot are touched only after the list exists, so a failed creation leaves both
// alone.
int CDiaryView::OnCreate()
{
    if (CBaseView::OnCreate() == -1) return -1;
    // The list's destroy handler closes the files again.
    if (OpenJournalFiles() != 0) return -1;
    list_ = CreateJournalList(GetSafeHwnd());
    if (!list_) {
        // Without a list there is no destroy handler to close the files, so they are closed here.
        CloseJournalFiles(HWND());
        return -1;
    }
    // OpenJournalView finds the view through this slot.
    SetWindowTableSlot(kKindJournal, GetSafeHwnd());
    EnableJournalMenuItem(false);
    // Sent, not posted, so the load has been requested before creation returns; list_ must be set
    // by now.
    SendMessage(WM_JOURNAL_LIST_ALL, 0, 0);
    return 0;
}

void CDiaryView::OnInitialUpdate()
{
    CBaseView::OnInitialUpdate();
    // In the Personal window the parent is not a CDiaryWnd, the cast gives null and no saved
    // placement is applied.
    if (auto* frame = dynamic_cast<CDiaryWnd*>(GetParentFrame())) frame->ApplySavedPlacement();
    // Creates combo_ and label_, which the lines below use.
    BuildViewBar();
    if (CDiaryDoc* document = GetDiaryDocument()) {
        document->FillFilterCombo(combo_);
        const std::string label = document->GetCaption1();
        label_->setText(AnsiToQString((label.empty() ? ProgramString(kFilterLabelText) : label).c_str()));
        const std::string title = ProgramString(kTitleText);
        document->SetTitle(title.empty() ? "Journal" : title);
    }
    // Comes after BuildViewBar, because LayoutView leaves everything to the base class while there
    // is no bar.
    LayoutView(width(), height());
}

void CDiaryView::BuildViewBar()
{
    // The bar is built once; a second initial update keeps the existing widgets.
    if (bar_) return;
    // A choice, the current one too, loads the list again.
    const ChoiceViewBar made = BuildChoiceViewBar(
        this, viewBar_ ? viewBar_.widget() : nullptr, "JournalViewBar",
        {kJournalFilterLabel, kLabelWidth, kJournalFilterCombo, kComboWidth}, {kJournalSearchDates, kJournalSearchText},
        [this](int, int command) { RunFilterCommand(command); });
    bar_ = made.bar;
    label_ = made.label;
    label_->setText(QStringLiteral("Filter By:"));
    combo_ = made.combo;
    viewBarHeight_ = kViewBarHeight;
}

int CDiaryView::LayoutView(int width, int height)
{
    // With a view bar supplied from outside, the base class does the layout. Otherwise the view
    // places its own bar across the top and the list under it.
    if (!bar_ || viewBar_) return CBaseView::LayoutView(width, height);
    bar_->setGeometry(0, 0, width, kViewBarHeight);
    if (list_) LayoutListWindow(GetSafeHwnd(), width, height, kViewBarHeight);
    return 1;
}

void CDiaryView::SelectFilterFromDocument()
{
    CDiaryDoc* document = GetDiaryDocument();
    if (!combo_ || !document || document->Filter() == -1) return;
    const int index = combo_->findData(document->Filter());
    if (index >= 0) combo_->setCurrentIndex(index);
}

// The two kinds of command differ in order. A filter is stored before its load starts, whatever
// the loader returns, while a search resets the filter only once its loader has started.
void CDiaryView::RunFilterCommand(int command)
{
    CDiaryDoc* document = GetDiaryDocument();
    if (command == kJournalSearchDates || command == kJournalSearchText) {
        // The list then holds the search's rows while the combo offers "List All"
        // again.
        if (StartJournalLoader(list_, command) != -1 && document) document->SetFilter(kJournalListAll);
        SelectFilterFromDocument();
        return;
    }
    if (document) document->SetFilter(command);
    SelectFilterFromDocument();
    StartJournalLoader(list_, command);
}

// Frees the rows through the current item list, which is pushed first and popped at the end so
// that a caller's own list survives. If the push fails, nothing has changed.
void CDiaryView::EmptyList()
{
    if (!list_ || !PushItemList()) return;
    BindListWindowList(list_);
    FreeItemList();
    // The emptied list goes back to the window before the view is reset, so that the window does
    // not draw from freed rows.
    StoreListWindowList(list_);
    ResetListWindowView(list_, nullptr, true, true);
    PopItemList();
}

void CDiaryView::OnActivateView(bool activate, CView* activated, CView* deactivated)
{
    // A tip appears when the user arrives from something other than a Journal view. Reactivating
    // the same view shows none.
    if (activate && deactivated != activated && !dynamic_cast<CDiaryView*>(deactivated)) ShowNextTip(0);
    if (activate) ShowRegisterInPersonalWindow(this, kPersonalJournalKind);
    CBaseView::OnActivateView(activate, activated, deactivated);
}

// The view handles its own commands first, then offers the rest to the list, and passes to the
// base class only what the list answers with 0.
bool CDiaryView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int command = LOWORD(wParam);
    if (IsFilterCommand(command) || command == kJournalSearchDates || command == kJournalSearchText) {
        RunFilterCommand(command);
        return true;
    }
    if (command == kJournalPrintCommand) {
        FireListWindowEvent(kJournalPrintEvent, list_, kEveryEvent, 0, nullptr);
        return true;
    }
    if (command == kJournalTransferCommand) {
        if (list_) FireListWindowEvent(kJournalTransferEvent, list_, kEveryEvent, 0, nullptr);
        return true;
    }
    if (list_ && ::SendMessage(list_, WM_COMMAND, static_cast<WPARAM>(command), 0) != 0) return true;
    return CBaseView::OnCommand(wParam, lParam);
}

int CDiaryView::IsCommandEnabled(int command)
{
    if (IsFilterCommand(command) || command == kJournalSearchDates || command == kJournalSearchText ||
        command == kJournalPrintCommand)
        return list_ ? 1 : 0;
    return CBaseView::IsCommandEnabled(command);
}

// Returns 1 for the notices handled here. In each of them the loader stops before EmptyList, as a
// running loader could otherwise add rows of the old folder or user to the emptied list.
int CDiaryView::OnViewBarNotify(int code)
{
    switch (code) {
    case kFolderOpenedCode:
        // Another folder: its journal files must open, or the window goes.
        if (OpenJournalFiles() != 0) {
            StopJournalLoader(1);
            if (CFrameWnd* frame = GetParentFrame()) CloseMdiDataWindow(HWND(frame->GetWidget()));
            return 1;
        }
        CloseJournalFiles(HWND());  // the view keeps its own open
        EnableJournalMenuItem(false);
        StopJournalLoader(1);
        EmptyList();
        // Posted, so the load starts from the message queue after this notice has been dealt with.
        PostMessage(WM_JOURNAL_LIST_ALL, 0, 0);
        return 1;
    case kUserLoggedInCode:
        StopJournalLoader(1);
        EmptyList();
        PostMessage(WM_JOURNAL_LIST_ALL, 0, 0);
        return 1;
    // Only empties the list while the folder is being replaced; the load is requested in the
    // kFolderOpenedCode case.
    case kFolderReplacingCode:
        StopJournalLoader(1);
        EmptyList();
        return 1;
    default: return CBaseView::OnViewBarNotify(code);
    }
}

void CDiaryView::OnDestroy()
{
    // A loader that fills some other list is left running.
    if (const JournalLoader* loader = GetJournalLoader(); loader && loader->GetListWindow() == list_)
        StopJournalLoader(1);
    CBaseView::OnDestroy();
    HWND self = GetSafeHwnd();
    // The slot is cleared only while it still names this view, so a Journal registered since then
    // keeps its entry.
    if (GetWindowTableSlot(kKindJournal) == self) SetWindowTableSlot(kKindJournal, HWND());
    EnableJournalMenuItem(true);
}

void CDiaryView::focusInEvent(QFocusEvent* event)
{
    CBaseView::focusInEvent(event);
    // Keyboard input belongs to the list, so the view hands on any focus it receives.
    if (list_ && list_.widget()) list_.widget()->setFocus();
}

// ---- Frame ---------------------------------------------------------------------------------

CDiaryWnd::CDiaryWnd() { windowCommandId = kJournalWindowCommand; }

void CDiaryWnd::OnClose()
{
    // The loader must stop while the list it fills still exists, so this comes before the base
    // class closes the frame.
    StopJournalLoader(1);
    CBaseMDIChildWnd::OnClose();
}

LRESULT CDiaryWnd::BeforeClose(WPARAM, LPARAM)
{
    StopJournalLoader(1);
    EnableJournalMenuItem(true);
    return 0;
}

void CDiaryWnd::ApplySavedPlacement()
{
    const bool minimized = PlaceFrameAsSaved(this, kJournalPlacementText);
    QMdiArea* area = mdiArea();
    // A maximized neighbour wins over the saved state: the new frame is then maximized too, even
    // if it was saved as minimized.
    if (area && area->activeSubWindow() && area->activeSubWindow() != this && area->activeSubWindow()->isMaximized())
        showMaximized();
    else if (minimized)
        showMinimized();
}

CDocTemplate* CreateJournalTemplate(int resource)
{
    // The template keeps these three factories and calls them when a Journal is opened, so nothing
    // is created here.
    return new CMultiDocTemplate(
        static_cast<UINT>(resource), [] { return new CDiaryDoc; }, [] { return new CDiaryWnd; },
        [] { return new CDiaryView; });
}

// An empty slot, or one that holds another type of widget, gives null.
CDiaryView* OpenJournalView() { return dynamic_cast<CDiaryView*>(GetWindowTableSlot(kKindJournal).widget()); }
