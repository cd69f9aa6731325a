/*
 * Lists the notes of the current entry under a date filter and two check boxes, and starts new
 * notes on request. The document holds the filter and the choices and the view shows them in its
 * bar; a change made there is stored in the document and then goes through RestartLoader, which
 * hands all three to the loader that fills the list. Creation opens the note file, makes the list
 * and enters the view in the window table, and the functions at the end find the open window
 * through that slot.
 */
#include "addressbook/windows/notes_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "addressbook/windows/address_book_window.h"
#include "addressbook/windows/view_bar.h"
#include "addressbook/windows/notes_pane.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "framework/data_window_operations.h"
#include "framework/frame_placement.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/document.h"
#include "platform/ui/frames.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

// Texts of the executable: the settings section and values of the two choices,
// and the filter names in the combo's order.
constexpr int kNotesSectionText = 34370;
constexpr int kShowAllValueText = 34371;
constexpr int kShowHistoryValueText = 34372;
// Added to a filter's number to get its name, so the texts must stay in filter order: All is
// filter 4, and 34373 + 4 = 34377 names it.
constexpr int kFirstFilterText = 34373;  // Today, This Week, This Month, Yesterday, All, Notes Search
constexpr int kShowAllText = 34322;
constexpr int kShowHistoryText = 34323;
constexpr int kPlacementText = 912;
constexpr int kFirstTip = 40150;
constexpr int kTipCount = 25;
constexpr int kViewBarHeight = 30;
constexpr int kComboWidth = 110;
// A step's event code that lists the entry again whatever it is.
constexpr int kEveryEvent = 0xFFFF;
constexpr int kListEventNewNote = 2;

}  // namespace

// ---- Document --------------------------------------------------------------------------

CNotesDoc::CNotesDoc()
{
    documentKind_ = kDocumentNotes;
    descriptionId_ = kNotesWindowDescription;
    NotesWindowSearch search;
    // A window opened while a note search runs starts on the search filter, otherwise on All.
    listSettings_[0] = GetNoteSearch(&search) ? kNotesSearch : kNotesAll;
    // The view lists the entry as soon as it is made, before the new document's
    // initialisation: the choices must be the user's from the start.
    showAll = ReadYesNoSetting(kNotesSectionText, kShowAllValueText);
    showHistory = ReadYesNoSetting(kNotesSectionText, kShowHistoryValueText);
}

// Changes made with the check boxes stay in the document until here, so the settings get the
// choices as they stand when the document goes. With two documents, the last one destroyed
// decides.
CNotesDoc::~CNotesDoc()
{
    WriteYesNoSetting(kNotesSectionText, kShowAllValueText, showAll);
    WriteYesNoSetting(kNotesSectionText, kShowHistoryValueText, showHistory);
}

bool CNotesDoc::OnNewDocument()
{
    return CBaseFollowingDoc::OnNewDocument();
}

int CNotesDoc::FillViewCombo(QComboBox* combo)
{
    if (!combo) return 0;
    combo->clear();
    NotesWindowSearch search;
    // The search filter has the highest number, so leaving it out just ends the loop one step
    // earlier.
    const int last = GetNoteSearch(&search) ? kNotesSearch : kNotesAll;
    for (int filter = kNotesToday; filter <= last; ++filter)
        combo->addItem(AnsiToQString(ProgramString(kFirstFilterText + filter).c_str()), filter);
    // findData gives -1 for a filter the combo lacks, such as the search filter after the search
    // has ended, and the combo then shows no choice.
    combo->setCurrentIndex(combo->findData(Filter()));
    return combo->count();
}

// ---- View ------------------------------------------------------------------------------

CNotesView::CNotesView()
{
    SetViewKind(kViewNotes);
    firstTipId_ = kFirstTip;
    lastTipId_ = kFirstTip + kTipCount;
    // The clock's milliseconds pick the first tip, so it varies from window to window: a reading
    // of 1007 gives 1007 % 25 = 7, tip 40157.
    nextTipId_ = kFirstTip + static_cast<int>(QDeadlineTimer::current().deadline() % kTipCount);
    MapUpdate(kCommandPrintList, [this](CCmdUI* ui) {
        const ListWindowData* window = GetListWindowData(list_);
        ui->Enable(GetNotesPanePrinter() && window && window->current);
    });
    // A list event the Notes window fires on its own pane (the high word of wParam).
    MapMessage(WM_USER + 1, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
        // The event goes on only while the entry view has a current entry, since a new note needs
        // one to belong to. lParam names the list that gets the event.
        ItemNode** current = GetListWindowCurrentItemRef(GetViewListWindow(GetCurrentEntryView()));
        if (current && *current)
            FireListWindowEvent(HIWORD(wParam), HandleFromParam(static_cast<std::intptr_t>(lParam)), kEveryEvent, 0,
                                nullptr);
        return 0;
    });
    MapMessage(WM_LIST_EVENT, [](WPARAM, LPARAM) -> LRESULT {
        RefreshHotLinks();
        return 0;
    });
    MapMessage(WM_WRITE_NOTE, [this](WPARAM, LPARAM) -> LRESULT {
        // Posted, not sent, so the sender gets its answer before the note editor opens.
        // MAKEWPARAM(0, 2) is 0x20000, whose high word gives the handler above event 2.
        PostMessage(WM_USER + 1, MAKEWPARAM(0, kListEventNewNote), HandleToParam(list_));
        return 0;
    });
    MapMessage(WM_ACTIVATE_DATA_WINDOW, [this](WPARAM, LPARAM) -> LRESULT {
        ActivateDataWindow(GetSafeHwnd());
        return 1;
    });
    // Climbs to the MDI child around the view and answers 0 only when that is minimized. A view
    // with no MDI child above it counts as shown.
    MapMessage(WM_QUERY_SHOWN, [this](WPARAM, LPARAM) -> LRESULT {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (qobject_cast<QMdiSubWindow*>(w)) return w->isMinimized() ? 0 : 1;
        return 1;
    });
}

CNotesView::~CNotesView() = default;

CNotesDoc* CNotesView::GetNotesDocument() const { return dynamic_cast<CNotesDoc*>(GetDocument()); }

// The unchecked cast relies on OnCreate, which gives this view an EntryNotesLoader; a loader of
// another type must not be set.
EntryNotesLoader* CNotesView::GetNotesLoader() const { return static_cast<EntryNotesLoader*>(GetLoader()); }

int CNotesView::OnCreate()
{
    if (CBaseFollowingView::OnCreate() == -1) return -1;
    if (OpenDataFile(kNoteFile, 0, "", 0, MainFileTable(), 0) != 0) return -1;
    list_ = CreateNotesPane(GetSafeHwnd());
    if (!list_) {
        CloseDataFile(kNoteFile, MainFileTable());
        return -1;
    }
    // From here on the functions at the end of the file reach this view; a second Notes view would
    // take the slot over.
    SetWindowTableSlot(kKindNotes, GetSafeHwnd());
    // RestartLoader does nothing without a loader, so this has to come before it.
    SetLoader(std::make_unique<EntryNotesLoader>());
    // A view made by its template gets its document's choices at the initial
    // update; listing before that would title the window by the defaults.
    if (GetNotesDocument()) RestartLoader();
    return 0;
}

// The order matters: the bar must exist before its combo, label and boxes are filled, the loader
// starts once the document's choices are shown, and the layout comes last because it depends on
// the bar.
void CNotesView::OnInitialUpdate()
{
    CBaseFollowingView::OnInitialUpdate();
    // The cast gives null when the view sits in another kind of window, such as a tab, whose
    // placement is not the Notes window's to change.
    if (auto* frame = dynamic_cast<CNotesWnd*>(GetParentFrame())) frame->ApplySavedPlacement();
    BuildViewBar();
    if (CNotesDoc* document = GetNotesDocument()) {
        document->FillViewCombo(combo_);
        label_->setText(AnsiToQString(document->GetCaption1().c_str()));
        showAll_->setChecked(document->showAll);
        showHistory_->setChecked(document->showHistory);
    }
    RestartLoader();
    LayoutView(width(), height());
}

void CNotesView::BuildViewBar()
{
    // A second initial update keeps the bar and its connections instead of building a duplicate.
    if (bar_) return;
    bar_ = MakeViewBar(this, viewBar_ ? viewBar_.widget() : nullptr, "NotesViewBar");
    label_ = new QLabel(bar_);
    combo_ = new QComboBox(bar_);
    combo_->setObjectName(QString::number(kNotesFilterComboId));
    combo_->setFixedWidth(kComboWidth);
    // activated and, below, clicked fire for the user's actions only. Code that sets the index or
    // the check state therefore does not come back here and list the entry twice.
    connect(combo_, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { ApplyFilter(combo_->itemData(index).toInt()); });
    showAll_ = new QCheckBox(AnsiToQString(ProgramString(kShowAllText).c_str()), bar_);
    showAll_->setObjectName(QString::number(kShowAllCheckId));
    connect(showAll_, &QCheckBox::clicked, this, [this](bool on) { SetShowAll(on); });
    showHistory_ = new QCheckBox(AnsiToQString(ProgramString(kShowHistoryText).c_str()), bar_);
    showHistory_->setObjectName(QString::number(kShowHistoryCheckId));
    connect(showHistory_, &QCheckBox::clicked, this, [this](bool on) { SetShowHistory(on); });
    if (auto* layout = qobject_cast<QHBoxLayout*>(bar_->layout())) {
        layout->addWidget(label_);
        layout->addWidget(combo_);
        layout->addWidget(showAll_);
        layout->addWidget(showHistory_);
        AddViewBarButtons(bar_, this, {kCommandPreviousEntry, kCommandNextEntry});
        layout->addStretch(1);
    }
    bar_->show();
    viewBarHeight_ = kViewBarHeight;
}

// The base lays the view out when viewBar_ is set or the bar does not exist yet. Otherwise the bar
// takes the top 30 pixels and the list's layout is given the same height to leave free.
int CNotesView::LayoutView(int width, int height)
{
    if (!bar_ || viewBar_) return CBaseFollowingView::LayoutView(width, height);
    bar_->setGeometry(0, 0, width, kViewBarHeight);
    if (list_) LayoutListWindow(GetSafeHwnd(), width, height, kViewBarHeight);
    return 1;
}

// Reads the filter and choices from the document, so callers store their change first. With no
// document it lists all notes by the view's own two flags; a negative filter also becomes
// kNotesAll.
void CNotesView::RestartLoader()
{
    EntryNotesLoader* loader = GetNotesLoader();
    CNotesDoc* document = GetNotesDocument();
    if (!loader) return;
    const int filter = document ? document->Filter() : kNotesAll;
    loader->Restart(list_, filter < 0 ? kNotesAll : filter, document ? document->showAll : showAllOn_,
                    document ? document->showHistory : showHistoryOn_);
}

// Storing comes first because RestartLoader takes the filter from the document, not from this
// argument.
void CNotesView::ApplyFilter(int filter)
{
    if (CNotesDoc* document = GetNotesDocument()) document->SetFilter(filter);
    if (combo_) combo_->setCurrentIndex(FindFilterIndex(filter));
    RestartLoader();
}

void CNotesView::SetFilter(int filter, bool refill)
{
    if (refill && combo_) {
        // Refilling comes before applying: when a search starts, the combo gets its search item
        // here, and only then can ApplyFilter select it.
        if (CNotesDoc* document = GetNotesDocument()) document->FillViewCombo(combo_);
        if (combo_->currentIndex() < 0 && combo_->count() > 0) combo_->setCurrentIndex(0);
    }
    ApplyFilter(filter);
}

int CNotesView::ApplyListSetting()
{
    const CNotesDoc* document = GetNotesDocument();
    SetFilter(document ? document->Filter() : kNotesAll, true);
    return 0;
}

int CNotesView::FindFilterIndex(int filter) const { return combo_ ? combo_->findData(filter) : -1; }

// Serves both the box's click and the command with its id. The view keeps the flag too, so that
// RestartLoader still has it without a document.
void CNotesView::SetShowAll(bool on)
{
    showAllOn_ = on;
    if (CNotesDoc* document = GetNotesDocument()) document->showAll = on;
    if (showAll_) showAll_->setChecked(on);
    RestartLoader();
}

void CNotesView::SetShowHistory(bool on)
{
    showHistoryOn_ = on;
    if (CNotesDoc* document = GetNotesDocument()) document->showHistory = on;
    if (showHistory_) showHistory_->setChecked(on);
    RestartLoader();
}

// Box commands read the box's present state rather than flipping it. Other commands go to the list
// first, whose nonzero answer means it took them; the base gets what is left.
bool CNotesView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int command = LOWORD(wParam);
    ListWindowData* window = GetListWindowData(list_);
    switch (command) {
    case kShowAllCheckId: SetShowAll(showAll_ && showAll_->isChecked()); return true;
    case kShowHistoryCheckId: SetShowHistory(showHistory_ && showHistory_->isChecked()); return true;
    case kCommandPrintList:
        // The current note is tested again here because a command can arrive without its menu
        // state having been updated. Without one nothing is printed, yet the command counts as
        // handled.
        if (window && window->current) FireListWindowEvent(kListEventPrint, list_, kEveryEvent, 0, nullptr);
        return true;
    default: break;
    }
    // New, change, delete and marking reach the notes list, as in the other data
    // windows.
    if (list_ && ::SendMessage(list_, WM_COMMAND, static_cast<WPARAM>(command), 0) != 0) return true;
    return CBaseFollowingView::OnCommand(wParam, lParam);
}

// After a login or folder change the notes are listed anew. A new folder also resets the loader
// before that, and a search filter falls back to All. The combo is filled while the document may
// still hold the search filter; ApplyFilter then corrects its selection.
int CNotesView::OnViewBarNotify(int code)
{
    if (code != kUserLoggedIn && code != kFolderOpened) return CBaseFollowingView::OnViewBarNotify(code);
    if (code == kFolderOpened)
        if (EntryNotesLoader* loader = GetNotesLoader()) loader->Reset();
    CNotesDoc* document = GetNotesDocument();
    if (document) {
        document->FillViewCombo(combo_);
        if (document->Filter() == kNotesSearch) document->SetFilter(kNotesAll);
    }
    ApplyFilter(document ? document->Filter() : kNotesAll);
    return 1;
}

void CNotesView::OnDestroy()
{
    CBaseFollowingView::OnDestroy();
    // The slot may already belong to a newer Notes view, so it is emptied only when it still names
    // this one.
    if (GetWindowTableSlot(kKindNotes) == GetSafeHwnd()) SetWindowTableSlot(kKindNotes, HWND());
    ClearNotesShownEntry();
    CloseDataFile(kNoteFile, MainFileTable());
}

void CNotesView::focusInEvent(QFocusEvent* event)
{
    CBaseFollowingView::focusInEvent(event);
    // The view itself takes no typing, so the keyboard goes on to the list.
    if (list_ && list_.widget()) list_.widget()->setFocus();
}

// ---- Frame -----------------------------------------------------------------------------

CNotesWnd::CNotesWnd() { windowCommandId = kNotesWindowDescription; }

// Rights are asked again because they may differ for the new user or folder. Without the open
// right the frame closes and the view is not notified, so it does not list the notes again.
int CNotesWnd::NotifyActiveView(int code)
{
    if ((code == kUserLoggedIn || code == kFolderOpened) && !(NotesRights() & kNotesRightOpen)) {
        close();
        return 0;
    }
    return CBaseMDIChildWnd::NotifyActiveView(code);
}

void CNotesWnd::OnClose() { CBaseMDIChildWnd::OnClose(); }

// PlaceFrameAsSaved answers whether the frame is to start minimized, which is done after the
// placement.
void CNotesWnd::ApplySavedPlacement()
{
    if (PlaceFrameAsSaved(this, kPlacementText)) showMinimized();
}

// The three functions run for each window opened, so every Notes window gets a document, frame and
// view of its own.
CDocTemplate* CreateNotesTemplate(int resource)
{
    return new CMultiDocTemplate(
        static_cast<UINT>(resource), [] { return new CNotesDoc; }, [] { return new CNotesWnd; },
        [] { return new CNotesView; });
}

// ---- Operations on the open window -----------------------------------------------------

namespace {

// Null when the slot is empty or holds another kind of view, so callers must test it.
CNotesView* OpenNotesView()
{
    HWND view = GetWindowTableSlot(kKindNotes);
    return dynamic_cast<CNotesView*>(view.widget());
}

}  // namespace

// Without apply only the stored filter changes, and the list follows at its next restart. With no
// Notes window open the value is not kept.
void SetKindListSetting(int kind, int value, bool apply)
{
    if (kind != kKindNotes) return;
    CNotesView* view = OpenNotesView();
    if (!view || !view->GetNotesDocument()) return;
    view->GetNotesDocument()->SetFilter(value);
    if (apply) view->ApplyListSetting();
}

void RefreshNotesFilter()
{
    CNotesView* view = OpenNotesView();
    if (!view || !view->FilterCombo()) return;
    // Goes by the combo, not the document; with nothing selected (index -1) All is applied.
    const int index = view->FilterCombo()->currentIndex();
    view->ApplyFilter(index >= 0 ? view->FilterCombo()->itemData(index).toInt() : kNotesAll);
}

int WriteNoteToCurrentEntry(HWND frame)
{
    constexpr int kOpenNotesCommand = 10241;
    HWND notes = GetWindowTableSlot(kKindNotes);
    if (notes) {
        ActivateDataWindow(notes);
    } else {
        // Sent, not posted: a window opened by the command has filled the slot in its OnCreate by
        // the time this returns. If the slot is still empty, no note is started.
        SendMessage(frame, WM_COMMAND, static_cast<WPARAM>(kOpenNotesCommand), 0);
        notes = GetWindowTableSlot(kKindNotes);
    }
    if (notes) SendMessage(notes, WM_WRITE_NOTE, 0, 0);
    return 0;
}
